#pragma once
// Test helpers: drive a sim::Engine and take a scanraw stream apart.
#include <QByteArray>
#include <QVector>

#include "sim/lib/Engine.h"

namespace simtest {

inline sim::Options options(sim::Model model = sim::Model::Ultra, int build = 240, const QString &fault = {},
                            sim::Speed speed = sim::Speed::Max) {
    sim::Options o;
    o.model = model;
    o.build = build;
    o.fault = fault;
    o.speed = speed;
    return o;
}

// Feeds the bytes and returns everything the instrument sends at once.
inline QByteArray exchange(sim::Engine &engine, const QByteArray &in, int max = 1 << 24) {
    engine.feed(in);
    return engine.take(max);
}

// One sweep of a stream: its raw levels, and how it ended.
struct Sweep {
    QVector<quint16> raw;
    QByteArray end;  // "}{", "}", or whatever came instead of a point
};

// Splits a stream that starts right after "{" into sweeps: groups of
// 'x' + 2 bytes, each sweep ended by "}{" (continuing) or "}" (last).
// Parsing stops at the first byte that is neither 'x' nor '}'; `rest`
// receives the bytes after the last sweep.
inline QVector<Sweep> parseStream(const QByteArray &bytes, QByteArray *rest = nullptr) {
    QVector<Sweep> sweeps;
    Sweep current;
    int i = 0;
    for (;;) {
        if (i + 3 <= bytes.size() && bytes[i] == 'x') {
            current.raw.append(quint16(quint8(bytes[i + 1]) | (quint8(bytes[i + 2]) << 8)));
            i += 3;
            continue;
        }
        if (i < bytes.size() && bytes[i] == '}') {
            if (i + 1 < bytes.size() && bytes[i + 1] == '{') {
                current.end = "}{";
                sweeps.append(current);
                current = Sweep{};
                i += 2;
                continue;
            }
            current.end = "}";
            sweeps.append(current);
            ++i;
            break;
        }
        if (!current.raw.isEmpty()) {
            current.end = bytes.mid(i, 2);
            sweeps.append(current);
        }
        break;
    }
    if (rest) *rest = bytes.mid(i);
    return sweeps;
}

inline double dBm(quint16 raw, int zero) { return raw / 32.0 - zero; }

}  // namespace simtest
