// The sweep stream parser against a plain model of the firmware's layout.
//
// Input: 4 bytes that choose the case, then the bytes of the stream.
//   byte 0: bit 0 wait for the echo of the scanraw command (else points
//           follow at once), bit 1 continuous streaming, bit 2 the Ultra's
//           level offset (174; else the basic's 128)
//   bytes 1-2: points per sweep, 1 + (value % 600), little-endian
//   byte 3: seed of the slicing
// Properties:
//   - the events, their byte positions, the levels of every finished sweep and
//     of every sweep ended early, and a refused command's reply are those of
//     the model, which reads the whole stream at once;
//   - the same holds when the stream arrives cut into arbitrary pieces;
//   - the parser never writes past the row it is given (AddressSanitizer).
#include <QByteArray>
#include <algorithm>
#include <vector>

#include "FuzzCheck.h"
#include "sweep/StreamParser.h"

using orvanta::StreamParser;
using Event = StreamParser::Event;

namespace {

struct Seen {
    Event event;
    long long offset;  // end of the event in the stream
    std::vector<double> levels;
    QByteArray reply;
    bool operator==(const Seen &o) const {
        return event == o.event && offset == o.offset && levels == o.levels && reply == o.reply;
    }
};

struct Case {
    bool echo = false;
    bool continuous = false;
    double scale = 128;
    int points = 1;
    QByteArray command;
};

double level(unsigned char lo, unsigned char hi, double scale) { return double(lo | (hi << 8)) / 32.0 - scale; }

// The firmware's layout read straight from the whole stream.
std::vector<Seen> model(const Case &c, const QByteArray &s) {
    std::vector<Seen> out;
    const auto *d = reinterpret_cast<const unsigned char *>(s.constData());
    const int n = s.size();
    int pos = 0;
    if (c.echo) {
        QByteArray echo = c.command;
        echo.chop(1);
        echo += "\r\n";
        const int at = s.indexOf(echo);
        if (at < 0) return out;
        pos = at + echo.size();
        if (pos >= n) return out;
        if (d[pos] != '{') {
            QByteArray reply;
            while (pos < n) {
                reply += char(d[pos++]);
                if (reply.endsWith("ch> ") || reply.size() >= StreamParser::kMaxReply) {
                    out.push_back({Event::Refused, pos, {}, reply});
                    return out;
                }
            }
            return out;
        }
        ++pos;
        out.push_back({Event::Started, pos, {}, {}});
    }
    const QByteArray sep = c.continuous ? QByteArray("}{") : QByteArray("}ch> ");
    for (;;) {
        std::vector<double> row;
        while (int(row.size()) < c.points) {
            if (pos >= n) return out;
            if (d[pos] == 'x') {
                if (pos + 3 > n) return out;
                row.push_back(level(d[pos + 1], d[pos + 2], c.scale));
                pos += 3;
            } else {
                out.push_back({d[pos] == '}' ? Event::EarlyEnd : Event::BadTag,
                               pos + 1,
                               d[pos] == '}' ? row : std::vector<double>{},
                               {}});
                return out;
            }
        }
        for (char want : sep) {
            if (pos >= n) return out;
            if (char(d[pos]) != want) {
                out.push_back({Event::BadSeparator, pos + 1, {}, {}});
                return out;
            }
            ++pos;
        }
        out.push_back({Event::SweepDone, pos, row, {}});
        if (!c.continuous) return out;
    }
}

void start(StreamParser &p, const Case &c) {
    if (c.echo) p.expectEcho(c.command, c.points, c.continuous);
    else p.expectPoints(c.points, c.continuous);
}

// What the parser reports for the stream cut into pieces of the sizes `piece` gives.
template <typename Piece>
std::vector<Seen> parse(const Case &c, const QByteArray &s, Piece piece) {
    StreamParser p;
    start(p, c);
    std::vector<double> row(size_t(c.points), -1e9);  // exactly one sweep long
    std::vector<Seen> out;
    long long pos = 0;
    while (pos < s.size()) {
        const int len = int(std::min<long long>(piece(), s.size() - pos));
        int used = 0;
        while (used < len) {
            const StreamParser::Step st = p.parse(s.constData() + pos + used, len - used, row.data(), c.scale);
            FUZZ_CHECK(st.used >= 0 && st.used <= len - used);
            FUZZ_CHECK(p.point() >= 0 && p.point() <= p.points());
            used += st.used;
            if (st.event == Event::NeedMore) {
                // Every byte is used, unless nothing more is expected.
                FUZZ_CHECK(used == len || p.idle());
                if (p.idle()) return out;
                break;
            }
            FUZZ_CHECK(st.used > 0, "an event without a byte");
            Seen seen{st.event, pos + used, {}, {}};
            if (st.event == Event::SweepDone) seen.levels = row;
            if (st.event == Event::EarlyEnd) seen.levels.assign(row.begin(), row.begin() + p.point());
            if (st.event == Event::Refused) seen.reply = p.reply();
            out.push_back(seen);
        }
        pos += len;
    }
    return out;
}

const char *name(Event e) {
    switch (e) {
    case Event::NeedMore:
        return "NeedMore";
    case Event::Started:
        return "Started";
    case Event::Refused:
        return "Refused";
    case Event::SweepDone:
        return "SweepDone";
    case Event::EarlyEnd:
        return "EarlyEnd";
    case Event::BadTag:
        return "BadTag";
    case Event::BadSeparator:
        return "BadSeparator";
    }
    return "?";
}

void same(const std::vector<Seen> &want, const std::vector<Seen> &got, const char *how) {
    for (size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
        if (i < want.size() && i < got.size() && want[i] == got[i]) continue;
        FUZZ_CHECK(false, "%s: event %zu: model %s at %lld, parser %s at %lld", how, i,
                   i < want.size() ? name(want[i].event) : "none", i < want.size() ? want[i].offset : -1,
                   i < got.size() ? name(got[i].event) : "none", i < got.size() ? got[i].offset : -1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    orvanta::fuzz::Head head(data, size);
    Case c;
    const uint8_t flags = head.byte();
    c.echo = flags & 1;
    c.continuous = flags & 2;
    c.scale = (flags & 4) ? 174 : 128;
    c.points = 1 + head.u16() % 600;
    const uint8_t seed = head.byte();
    c.command = "scanraw 0 800000000 " + QByteArray::number(c.points) + (c.continuous ? " 3\r" : " 1\r");
    const QByteArray stream = head.rest();

    const std::vector<Seen> want = model(c, stream);
    same(want, parse(c, stream, [&] { return int(stream.size()); }), "whole");
    orvanta::fuzz::Slicer slicer(seed);
    same(want, parse(c, stream, [&] { return slicer.next(seed % 2 ? 7 : 200); }), "sliced");
    return 0;
}
