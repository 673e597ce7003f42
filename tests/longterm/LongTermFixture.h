#pragma once
// Sweeps laid out as the tinySA Ultra sends them: raw 16-bit readings,
// level = raw / 32 - 174 dBm, at the frequencies the sweep settings ask for,
// each with the UTC time it finished. A quiet band reads a noise floor that
// jitters by up to 2 dB; carriers sit on chosen points of chosen sweeps.
#include <QDateTime>
#include <QVector>
#include <cmath>

#include "sweep/SweepFrame.h"
#include "sweep/SweepMath.h"

namespace orvanta::test {

// Raw reading of a level on the Ultra.
inline unsigned ultraRaw(double dBm) { return unsigned(std::lround((dBm + 174.0) * 32.0)); }
inline double ultraLevel(unsigned raw) { return sweepmath::level(raw, 174); }

// ms since 1970-01-01T00:00Z of a UTC clock time on 2026-12-16.
inline qint64 utcMs(int h, int m, int s = 0, int ms = 0) {
    return QDateTime(QDate(2026, 12, 16), QTime(h, m, s, ms), Qt::UTC).toMSecsSinceEpoch();
}

struct Night {
    QVector<qint64> frequencies;
    double floorDbm = -100;
    int jitterRaw = 64;  // the noise's spread either side of floorDbm, 1/32 dB

    explicit Night(int points = 450, double startHz = 470e6, double stopHz = 700e6)
        : frequencies(sweepmath::frequencies(startHz, stopHz, points)) {}

    // The quiet band in sweep `k`: floorDbm jittered by up to jitterRaw raw steps either side.
    SweepRow quiet(int k) const {
        SweepRow row(frequencies.size());
        for (int p = 0; p < row.size(); ++p) {
            const int span = 2 * jitterRaw + 1;
            const int jitter = int((unsigned(k) * 7919u + unsigned(p) * 104729u) % unsigned(span)) - jitterRaw;
            row[p] = ultraLevel(ultraRaw(floorDbm) + unsigned(jitter));
        }
        return row;
    }
    // Sweep `k` with a carrier of `dBm` on point `point`.
    SweepRow withCarrier(int k, int point, double dBm) const {
        SweepRow row = quiet(k);
        row[point] = ultraLevel(ultraRaw(dBm));
        return row;
    }
    int pointNear(double hz) const {
        int best = 0;
        for (int p = 1; p < frequencies.size(); ++p)
            if (std::abs(double(frequencies[p]) - hz) < std::abs(double(frequencies[best]) - hz)) best = p;
        return best;
    }
};

}  // namespace orvanta::test
