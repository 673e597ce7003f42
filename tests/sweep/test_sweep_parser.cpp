// The sweep-stream parser on its own: streams laid out as the firmware sends
// them (echo, "{", 'x' + 16-bit level per point, "}{" or "}ch> "), fed in
// every slicing, and what it makes of an early end, a bad tag, a bad
// separator, a refused command and bytes left over from earlier exchanges.
#include <QtTest>
#include <cmath>

#include "sweep/StreamParser.h"

using namespace orvanta;
using Event = StreamParser::Event;

namespace {

// Every parse here gets this as its scale, and point() inverts it: -100 dBm becomes raw (−100 +
// 174) × 32 = 2368, which the parser should read back as 2368 / 32 − 174.
constexpr double kScale = 174;  // the Ultra's zero level

// One point as the firmware writes it: 'x', raw level low byte, high byte.
QByteArray point(double dBm) {
    // Rounding lands on whole raw steps only for levels in 1/32 dB steps, so the test levels are
    // chosen that way. For example, -41.5 gives 132.5 × 32 = 4240 and -125.03125 gives exactly
    // 1567.
    const unsigned raw = unsigned(std::lround((dBm + kScale) * 32));
    // Low byte first: 4240 is 0x1090, so it is written as 'x', 0x90, 0x10. The raw value must stay
    // below 65536 for the high byte to fit one char.
    return QByteArray("x") + char(raw & 0xff) + char(raw >> 8);
}
// Points only, with no braces between them; each test row adds the "{", "}{" or "}ch> " framing
// itself.
QByteArray sweep(const QVector<double> &levels) {
    QByteArray b;
    for (double v : levels) b += point(v);
    return b;
}

// The expected event lists are compared as these strings; "?" covers values outside the switch.
const char *name(Event e) {
    switch (e) {
    case Event::NeedMore:
        return "more";
    case Event::Started:
        return "started";
    case Event::Refused:
        return "refused";
    case Event::SweepDone:
        return "done";
    case Event::EarlyEnd:
        return "early end";
    case Event::BadTag:
        return "bad tag";
    case Event::BadSeparator:
        return "bad separator";
    }
    return "?";
}

// Feeds `bytes` in slices of `slice` bytes; records every event, the levels
// of each completed sweep, and how many bytes were left unused after the
// parser went idle.
struct Outcome {
    QStringList events;
    QVector<QVector<double>> sweeps;
    int unused = 0;
};
// The outer loop hands out slices. The inner loop keeps calling parse on the rest of a slice until
// the slice is used up or the parser takes nothing. A NeedMore that consumed bytes only means the
// parser wants more input.
Outcome run(StreamParser &p, const QByteArray &bytes, int slice) {
    Outcome o;
    // The parser writes levels into this row in place. It starts as NaN and is copied at each
    // SweepDone, so a later sweep overwrites it.
    QVector<double> row(p.points(), std::nan(""));
    int at = 0;
    while (at < bytes.size()) {
        const int len = std::min(slice, int(bytes.size()) - at);
        int used = 0;
        while (used < len) {
            const StreamParser::Step s = p.parse(bytes.constData() + at + used, len - used, row.data(), kScale);
            used += s.used;
            if (s.event == Event::NeedMore) {
                if (s.used == 0) break;  // idle: takes nothing more
                continue;
            }
            o.events << name(s.event);
            if (s.event == Event::SweepDone) o.sweeps << row;
        }
        at += len;
        if (used < len) {
            // The unused count is the bytes after this slice plus those left in it. Here the
            // bytes-left-unused is "{" plus all of B, for every slicing.
            o.unused = int(bytes.size()) - at + (len - used);
            break;
        }
    }
    return o;
}

const QByteArray kCommand = QByteArrayLiteral("scanraw 100000000 100000600 3 3\r");
// The device echoes the command with "\r\n" in place of "\r"; expectEcho is given the command
// itself.
const QByteArray kEcho = QByteArrayLiteral("scanraw 100000000 100000600 3 3\r\n");

}  // namespace

class TestSweepParser : public QObject {
    Q_OBJECT
private slots:
    void streams_data() {
        QTest::addColumn<bool>("continuous");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<int>("sweeps");  // complete sweeps, the first ones of {A, B}
        QTest::addColumn<int>("unused");
        const QByteArray a = sweep({-100, -41.5, -125.03125});
        const QByteArray b = sweep({-90, -90.5, 10});
        QTest::newRow("continuous: sweep after sweep")
            << true << kEcho + "{" + a + "}{" + b + "}{" << QStringList{"started", "done", "done"} << 2 << 0;
        QTest::newRow("one sweep per command, then the prompt")
            << false << kEcho + "{" + a + "}ch> " << QStringList{"started", "done"} << 1 << 0;
        // Bytes before the echo yield no event and are all consumed.
        QTest::newRow("what an earlier exchange left is passed over")
            << false << QByteArray("}ch> abort?\r\nch> scanraw 1 2 3 3\r\n") + kEcho + "{" + a + "}ch> "
            << QStringList{"started", "done"} << 1 << 0;
        // One whole point of B and then "}" stands for an early end, not a finished sweep.
        QTest::newRow("early end: screen touched") << true << kEcho + "{" + a + "}{" + b.left(3) + "}"
                                                   << QStringList{"started", "done", "early end"} << 1 << 0;
        // Of the three stray bytes, the parser takes one and then goes idle, leaving two.
        QTest::newRow("bad tag: random bytes where a point is due")
            << true << kEcho + "{" + a + "}{" + b.left(3) + "\x9c\x07\x07" << QStringList{"started", "done", "bad tag"}
            << 1 << 2;
        // The "]" is consumed. A is not counted as done, because a sweep finishes only with a
        // valid separator.
        QTest::newRow("bad separator in a continuous stream")
            << true << kEcho + "{" + a + "]{" + b << QStringList{"started", "bad separator"} << 0 << b.size() + 1;
        QTest::newRow("continuous stream needs the brace")
            << true << kEcho + "{" + a + "}x" << QStringList{"started", "bad separator"} << 0 << 0;
        QTest::newRow("one-sweep reply needs the prompt")
            << false << kEcho + "{" + a + "}{" << QStringList{"started", "bad separator"} << 0 << 0;
        // The expected result has no event at all and no byte left unused.
        QTest::newRow("garbage after the echo is not a stream")
            << true << kEcho + "\xff\xfe\x01" << QStringList{} << 0 << 0;
    }
    void streams() {
        QFETCH(bool, continuous);
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, events);
        QFETCH(int, sweeps);
        QFETCH(int, unused);
        const QVector<QVector<double>> levels{{-100, -41.5, -125.03125}, {-90, -90.5, 10}};
        // Every slicing of the same stream gives the same result.
        for (int slice : {1, 2, 3, 4, 5, 7, 64, int(bytes.size())}) {
            StreamParser p;
            // 3 points, matching the count in kCommand.
            p.expectEcho(kCommand, 3, continuous);
            const Outcome o = run(p, bytes, slice);
            QCOMPARE(o.events, events);
            // Sweeps compare exactly because every test level is a whole raw step.
            QCOMPARE(o.sweeps, levels.mid(0, sweeps));
            QCOMPARE(o.unused, unused);
        }
    }

    void refusedCommand_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("older firmware: usage") << QByteArray("usage: scanraw {start(Hz)} {stop(Hz)} [points]\r\nch> ");
        QTest::newRow("unknown command") << QByteArray("scanraw?\r\nch> ");
        // The reply has no prompt, so what the parser keeps is capped at kMaxReply.
        QTest::newRow("no prompt, reply cut") << QByteArray(400, 'u');
    }
    void refusedCommand() {
        QFETCH(QByteArray, reply);
        StreamParser p;
        p.expectEcho(kCommand, 3, true);
        double row[3];
        const QByteArray bytes = kEcho + reply;
        const StreamParser::Step s = p.parse(bytes.constData(), bytes.size(), row, kScale);
        QCOMPARE(s.event, Event::Refused);
        QCOMPARE(p.reply(), reply.left(StreamParser::kMaxReply));
        // Only the echo and the kept part of the reply count as consumed.
        QCOMPARE(s.used, kEcho.size() + p.reply().size());
        QVERIFY(p.idle());
    }

    void levelsAreDbmFromRawSixteenBits_data() {
        QTest::addColumn<QByteArray>("group");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("dBm");
        QTest::newRow("raw 0 on an Ultra") << QByteArray("x\x00\x00", 3) << 174.0 << -174.0;
        QTest::newRow("raw 0 on a basic") << QByteArray("x\x00\x00", 3) << 128.0 << -128.0;
        // 0x0d20 is 3360, and 3360 / 32 − 174 = -69 dBm.
        QTest::newRow("least significant byte first") << QByteArray("x\x20\x0d", 3) << 174.0 << 0x0d20 / 32.0 - 174;
        // The 0x7d inside a point is level data and must not close the sweep.
        QTest::newRow("a level byte that reads as '}'") << QByteArray("x}\x0a", 3) << 174.0 << 0x0a7d / 32.0 - 174;
        QTest::newRow("largest raw") << QByteArray("x\xff\xff", 3) << 174.0 << 65535 / 32.0 - 174;
    }
    void levelsAreDbmFromRawSixteenBits() {
        QFETCH(QByteArray, group);
        QFETCH(double, scale);
        QFETCH(double, dBm);
        StreamParser p;
        // These bytes carry no echo and no "{", so this call sets the parser straight to reading
        // points.
        p.expectPoints(1, false);
        double level = 0;
        const QByteArray bytes = group + "}ch> ";
        const StreamParser::Step s = p.parse(bytes.constData(), bytes.size(), &level, scale);
        QCOMPARE(s.event, Event::SweepDone);
        // The whole buffer, including the prompt, is consumed in one call.
        QCOMPARE(s.used, bytes.size());
        QCOMPARE(level, dBm);
    }

    void stateBetweenCalls() {
        StreamParser p;
        p.expectEcho(kCommand, 2, true);
        QVERIFY(p.inEcho());
        double row[2];
        const QByteArray start = kEcho + "{" + point(-50) + point(-60) + "}";
        // Parsing stops at Started once the echo and "{" are consumed, leaving the points for the
        // next call.
        const StreamParser::Step s = p.parse(start.constData(), start.size(), row, kScale);
        QCOMPARE(s.event, Event::Started);
        QVERIFY(p.inSweep());
        const StreamParser::Step t = p.parse(start.constData() + s.used, start.size() - s.used, row, kScale);
        // Both points and "}" are consumed, but the parser still waits to see what follows the
        // brace.
        QCOMPARE(t.event, Event::NeedMore);
        QCOMPARE(p.point(), 2);  // both points in; the sweep is done only with its separator
        // All points and "}" and then silence: how a touch at the end of a sweep looks.
        QVERIFY(p.afterClosingBrace());
        p.reset();
        QVERIFY(p.idle());
        // Once reset, the parser is idle and consumes nothing, even a well-formed point.
        QCOMPARE(p.parse("x\0\0", 3, row, kScale).used, 0);
    }
};

// The tests run without an application object.
QTEST_APPLESS_MAIN(TestSweepParser)
#include "test_sweep_parser.moc"
