// Frequency arrays, automatic points, read time-outs, mixer scan ranges and
// the frequency-field forms, as tables.
#include <QtTest>
#include <cmath>

#include "sweep/SweepMath.h"

using namespace orvanta;
namespace sm = orvanta::sweepmath;

// Registers QVector<qint64> with Qt's meta-type system so that a QVariant can hold it.
Q_DECLARE_METATYPE(QVector<qint64>)

class TestSweepMath : public QObject {
    Q_OBJECT
private slots:
    // The labels against the instrument: for "scanraw {start} {stop} {N}" the
    // firmware measures point i at start + i*((stop - start)/N), whole hertz,
    // integer division (its last point is stop - step). Whatever the program
    // asks for, each label must be the frequency measured there.
    static QVector<qint64> firmwarePoints(qint64 start, qint64 stop, int n) {
        QVector<qint64> f;
        // Whole-hertz integer division, as the firmware does it. For "scanraw 100000000 200222650
        // 450", the step is 100222650 / 450 = 222717, so point 449 is 100000000 + 449·222717 =
        // 199999933. Callers pass n of at least 1.
        const qint64 step = (stop - start) / n;
        for (int i = 0; i < n; ++i) f << start + step * i;
        return f;
    }

    // Rows cover ordinary spans, the degenerate one-point and zero-span cases, and an external
    // mixer with its LO below or above the displayed range.
    void labelsAreMeasuredFrequencies_data() {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("stop");
        QTest::addColumn<int>("n");
        QTest::addColumn<double>("lo");
        QTest::newRow("FM band, 615 points") << 87.5e6 << 108e6 << 615 << 0.0;
        QTest::newRow("100-200 MHz, 450 points") << 100e6 << 200e6 << 450 << 0.0;
        QTest::newRow("0-6 GHz, 10000 points") << 0.0 << 6e9 << 10000 << 0.0;
        QTest::newRow("span not a multiple of anything") << 433.05e6 << 434.79e6 << 291 << 0.0;
        QTest::newRow("two points") << 1e6 << 2e6 << 2 << 0.0;
        // With one point only the start is labelled; the stop is ignored, and the last-point
        // tolerance check below is skipped.
        QTest::newRow("one point") << 433.92e6 << 500e6 << 1 << 0.0;
        QTest::newRow("zero span") << 300e6 << 300e6 << 4 << 0.0;
        // LO below the range: each label is scan frequency + LO, so the instrument scans 100–200
        // MHz.
        QTest::newRow("mixer LO below the range") << 1100e6 << 1200e6 << 450 << 1e9;
        // LO above the range: each label is LO − scan frequency, so the instrument scans 50–100
        // MHz in the reverse order of the labels.
        QTest::newRow("mixer LO above: inverted sides") << 900e6 << 950e6 << 450 << 1e9;
        QTest::newRow("mixer LO above, zero span") << 900e6 << 900e6 << 10 << 1e9;
    }
    // Builds the labels, turns them into the scanraw command the program would send, replays that
    // command with firmwarePoints, and requires each label to equal the radio frequency of the
    // scan point it is paired with.
    void labelsAreMeasuredFrequencies() {
        QFETCH(double, start);
        QFETCH(double, stop);
        QFETCH(int, n);
        QFETCH(double, lo);
        const QVector<qint64> labels = sm::frequencies(start, stop, n);
        QCOMPARE(labels.size(), n);
        QCOMPARE(labels.first(), qint64(std::llround(start)));  // the user's start stays
        // The last point lies within half a hertz per step of the user's stop.
        if (n > 1)
            QVERIFY2(std::abs(double(labels.last()) - stop) <= (n - 1) / 2.0 + 0.5,
                     qPrintable(QString::number(labels.last())));

        const sm::ScanRange r = sm::scanRequest(labels, lo);
        QVERIFY(!r.error);
        const QByteArray command = sm::scanCommand(r.start, r.stop, n);
        // The command ends in "\r", so it is trimmed before splitting. Word 1 is the start, word 2
        // the stop and word 3 the point count.
        const QList<QByteArray> words = command.trimmed().split(' ');
        QCOMPARE(words.value(3).toInt(), n);
        const QVector<qint64> measured = firmwarePoints(words.value(1).toLongLong(), words.value(2).toLongLong(), n);
        // What each label's level was measured at: the radio frequency, LO - scan
        // frequency when the LO is above the range (scan point j is label N-1-j).
        for (int i = 0; i < n; ++i) {
            qint64 radio = measured.at(i);
            int label = i;
            // The comparison is strict, so an LO equal to the first label counts as below. With
            // labels 900–950 MHz and an LO of 1 GHz, scan point 0 (50 MHz) is 950 MHz, the last
            // label.
            if (lo != 0 && lo > labels.first()) {
                radio = qint64(lo) - measured.at(i);
                label = n - 1 - i;
            } else if (lo != 0) {
                radio = measured.at(i) + qint64(lo);
            }
            QCOMPARE(labels.at(label), radio);
        }
    }

    // Spans where whole-hertz steps cannot place the points asked for: fewer
    // points, never another range. Every label is a frequency the firmware
    // measures for the command sent, all lie between start and stop, and the
    // last is within a step (or half a percent of the span) of the stop.
    void narrowSpans_data() {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("stop");
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("points");
        QTest::addColumn<qint64>("step");
        // Expected counts are span / step + 1: 1000 Hz / 1 Hz + 1 = 1001 points.
        QTest::newRow("1 kHz, 10000 points: 1 Hz apart") << 100e6 << 100.001e6 << 10000 << 1001 << qint64(1);
        QTest::newRow("5 kHz, 10000 points: 1 Hz apart") << 100e6 << 100.005e6 << 10000 << 5001 << qint64(1);
        // A 15 kHz span cannot hold 10000 points at whole-hertz steps. At 2 Hz it holds 15000 / 2
        // + 1 = 7501.
        QTest::newRow("15 kHz, 10000 points: 2 Hz apart") << 100e6 << 100.015e6 << 10000 << 7501 << qint64(2);
        QTest::newRow("45 kHz, 30000 points: 2 Hz apart") << 433.9e6 << 433.945e6 << 30000 << 22501 << qint64(2);
        QTest::newRow("100 Hz, 450 points") << 1000.0 << 1100.0 << 450 << 101 << qint64(1);
        QTest::newRow("1 Hz, 450 points") << 100e6 << 100000001.0 << 450 << 2 << qint64(1);
        QTest::newRow("1 Hz, 2 points") << 100e6 << 100000001.0 << 2 << 2 << qint64(1);
        // Rows marked "kept" divide evenly enough to keep the asked count: 1 MHz / 10000 = 100 Hz.
        QTest::newRow("1 MHz, 10000 points: kept") << 100e6 << 101e6 << 10000 << 10000 << qint64(100);
        QTest::newRow("450 kHz, 30000 points: kept") << 100e6 << 100.45e6 << 30000 << 30000 << qint64(15);
        // Here the step is the span over the count, truncated: 100e6 / 30000 = 3333 Hz, and all
        // 30000 points stay.
        QTest::newRow("100 MHz, 30000 points: kept") << 100e6 << 200e6 << 30000 << 30000 << qint64(3333);
    }
    void narrowSpans() {
        QFETCH(double, start);
        QFETCH(double, stop);
        QFETCH(int, asked);
        QFETCH(int, points);
        QFETCH(qint64, step);
        const sm::SweepGrid g = sm::sweepGrid(start, stop, asked);
        QCOMPARE(g.points, points);
        QCOMPARE(g.step, step);
        const QVector<qint64> labels = g.frequencies();
        const sm::ScanRange r = sm::scanRequest(labels, 0);
        const QList<QByteArray> words = sm::scanCommand(r.start, r.stop, g.points).trimmed().split(' ');
        QCOMPARE(words.value(3).toInt(), points);
        // The strongest check: the grid's labels equal, point for point, what the firmware
        // measures for the command built from them.
        QCOMPARE(firmwarePoints(words.value(1).toLongLong(), words.value(2).toLongLong(), points), labels);
        QCOMPARE(labels.first(), qint64(std::llround(start)));
        const qint64 last = qint64(std::llround(stop));
        for (qint64 f : labels) QVERIFY2(f >= labels.first() && f <= last, qPrintable(QString::number(f)));
        // The last label may fall short of the stop by one step, or by the span fraction
        // kSpanSlack, whichever is larger.
        const double slack = std::max(double(step), (stop - start) * sm::kSpanSlack);
        QVERIFY2(double(last - labels.last()) <= slack, qPrintable(QString::number(labels.last())));
        // The user notice exists only when points were dropped, and it must name both the swept
        // and the asked counts.
        if (points < asked) {
            const QString note = sm::loweredPointsText(asked, g, last - labels.first());
            QVERIFY2(note.startsWith(QStringLiteral("Sweeping %1 points instead of %2").arg(points).arg(asked)),
                     qPrintable(note));
        }
    }

    // Each value takes the largest unit it reaches, with no trailing zeros: 5000 gives "5 kHz" and
    // 1500000 gives "1.5 MHz".
    void hertzTexts() {
        QCOMPARE(sm::hertzText(999), QStringLiteral("999 Hz"));
        QCOMPARE(sm::hertzText(5000), QStringLiteral("5 kHz"));
        QCOMPARE(sm::hertzText(15000), QStringLiteral("15 kHz"));
        QCOMPARE(sm::hertzText(1500000), QStringLiteral("1.5 MHz"));
        // 6000000000 exceeds the int range, so the literal is already a 64-bit integer type.
        QCOMPARE(sm::hertzText(6000000000), QStringLiteral("6 GHz"));
    }

    void labelsForTheUsualRange() {
        // 100-200 MHz, 450 points: a step of 222717 Hz; the instrument is asked
        // for 450 steps from 100 MHz, so its last point is 199999933 Hz.
        const QVector<qint64> f = sm::frequencies(100e6, 200e6, 450);
        QCOMPARE(f.mid(0, 3), (QVector<qint64>{100000000, 100222717, 100445434}));
        QCOMPARE(f.last(), qint64(199999933));
        const sm::ScanRange r = sm::scanRequest(f, 0);
        // The command's stop is start + N·step = 100000000 + 450·222717 = 200222650. That is one
        // step past the last label, because the firmware stops at stop − step.
        QCOMPARE(sm::scanCommand(r.start, r.stop, 450), QByteArray("scanraw 100000000 200222650 450 3\r"));
    }

    void frequenciesOutOfRange_data() {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("stop");
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("size");
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("last");
        QTest::newRow("N below 1 counts as 1") << 5e6 << 6e6 << 0 << 1 << qint64(5000000) << qint64(5000000);
        QTest::newRow("negative N counts as 1") << 5e6 << 6e6 << -7 << 1 << qint64(5000000) << qint64(5000000);
        // Stop below start gives a zero step, so every point sits at the start.
        QTest::newRow("stop below start: zero step") << 6e6 << 5e6 << 3 << 3 << qint64(6000000) << qint64(6000000);
        QTest::newRow("start not a number counts as 0")
            << std::nan("") << 1e6 << 3 << 3 << qint64(0) << qint64(1000000);
        QTest::newRow("stop not a number: zero span")
            << 1e6 << std::nan("") << 3 << 3 << qint64(1000000) << qint64(1000000);
    }
    // Only the size and both ends are compared; the points between them are not checked here.
    void frequenciesOutOfRange() {
        QFETCH(double, start);
        QFETCH(double, stop);
        QFETCH(int, n);
        QFETCH(int, size);
        QFETCH(qint64, first);
        QFETCH(qint64, last);
        const QVector<qint64> f = sm::frequencies(start, stop, n);
        QCOMPARE(f.size(), size);
        QCOMPARE(f.first(), first);
        QCOMPARE(f.last(), last);
    }

    void scanRequestError() {
        // The LO inside the displayed range: the fallback range, as the offset gives it.
        const sm::ScanRange r = sm::scanRequest(sm::frequencies(950e6, 1050e6, 5), 1e9);
        // An LO of 1 GHz inside 950–1050 MHz has no single-sided offset, so the request is flagged
        // as an error and carries the fixed 88–108 MHz range.
        QVERIFY(r.error);
        QCOMPARE(r.start, 88e6);
        QCOMPARE(r.stop, 108e6);
    }

    void autoPoints_data() {
        QTest::addColumn<double>("span");
        QTest::addColumn<QString>("rbw");
        QTest::addColumn<int>("rbwX");
        QTest::addColumn<int>("minP");
        QTest::addColumn<int>("maxP");
        QTest::addColumn<int>("expected");
        // Span in MHz over RBW in kHz, times rbwX: 100 MHz / 100 kHz = 1000, times 3 = 3000. That
        // lies between minP and maxP, so it is returned unchanged.
        QTest::newRow("100 MHz at 100 kHz, x3") << 100.0 << "100" << 3 << 1 << 100000 << 3000;
        QTest::newRow("raised to minPoints") << 1.0 << "100" << 3 << 450 << 30000 << 450;
        QTest::newRow("lowered to maxPoints") << 1000.0 << "10" << 3 << 450 << 30000 << 30000;
        QTest::newRow("zero span gives minPoints") << 0.0 << "100" << 3 << 450 << 30000 << 450;
        QTest::newRow("truncated toward zero") << 0.25 << "100" << 2 << 1 << 30000 << 4;
        // With maxP below minP the upper bound is applied last, so 200 wins over 500.
        QTest::newRow("max wins over min") << 100.0 << "100" << 3 << 500 << 200 << 200;
        QTest::newRow("bounds below 1 give 1") << 0.0 << "100" << 3 << 0 << 0 << 1;
        // The product is 100000 / 0.2 · 1000 = 5e8. It ends at kMaxPoints, so that constant caps
        // the result even though maxP would allow more.
        QTest::newRow("huge product does not overflow")
            << 100000.0 << "0.2" << 1000 << 1 << 2000000000 << sm::kMaxPoints;
        // Empty or zero RBW text falls back to 0.2 kHz: 1 MHz / 0.2 kHz = 5000.
        QTest::newRow("RBW text not a number: smallest RBW") << 1.0 << "" << 1 << 1 << 100000 << 5000;
        QTest::newRow("RBW 0 clipped to 0.2") << 1.0 << "0" << 1 << 1 << 100000 << 5000;
    }
    void autoPoints() {
        QFETCH(double, span);
        QFETCH(QString, rbw);
        QFETCH(int, rbwX);
        QFETCH(int, minP);
        QFETCH(int, maxP);
        QFETCH(int, expected);
        QCOMPARE(sm::autoPoints(span, rbw, rbwX, minP, maxP), expected);
    }

    void sweepTimeout_data() {
        QTest::addColumn<qint64>("f0");
        QTest::addColumn<qint64>("f1");
        QTest::addColumn<int>("n");
        QTest::addColumn<bool>("rbwAuto");
        QTest::addColumn<QString>("rbw");
        QTest::addColumn<QString>("spur");
        QTest::addColumn<double>("expected");
        // Expected values follow 1 + (span/20000/RBW² + N/500)·20/N. Here 1e8/20000/100² = 0.5,
        // plus 450/500 = 0.9, gives 1.4, and 1 + 1.4·20/450 = 1.0622.
        QTest::newRow("100-200 MHz, RBW 100, spur off")
            << qint64(100000000) << qint64(200000000) << 450 << false << "100"
            << "off" << 1.0 + 1.4 * 20 / 450;
        // Spur "auto" doubles the whole bracket: 2.8 instead of 1.4.
        QTest::newRow("same with spur auto") << qint64(100000000) << qint64(200000000) << 450 << false << "100"
                                             << "auto" << 1.0 + 2.8 * 20 / 450;
        // With zero span and auto RBW only the N/500 term remains: 1 + 0.9·20/450 = 1.04.
        QTest::newRow("zero span, auto RBW") << qint64(100000000) << qint64(100000000) << 450 << true << "100"
                                             << "off" << 1.04;
        QTest::newRow("spur on below 800 MHz not doubled")
            << qint64(100000000) << qint64(200000000) << 450 << false << "100"
            << "on" << 1.0 + 1.4 * 20 / 450;
        // Spur "on" doubles the bracket only for a range above 800 MHz; the row below 800 MHz
        // keeps 1.4.
        QTest::newRow("spur on above 800 MHz doubled")
            << qint64(900000000) << qint64(1000000000) << 450 << false << "100"
            << "on" << 1.0 + 2.8 * 20 / 450;
        // An RBW of 5000 is clipped to 850 before squaring.
        QTest::newRow("RBW clipped to 850") << qint64(0) << qint64(850000000) << 100 << false << "5000"
                                            << "off" << 1.0 + (850e6 / 20000 / (850.0 * 850) + 0.2) * 20 / 100;
        // N = 0 is treated as 1, giving 1 + (1/500)·20.
        QTest::newRow("N 0 counts as 1") << qint64(0) << qint64(0) << 0 << false << "100"
                                         << "off" << 1.0 + (1.0 / 500) * 20;
        // Unparseable RBW text counts as 0.2, so RBW² is 0.04 and 1e6/20000/0.04 = 1250 dominates.
        QTest::newRow("RBW not a number counts as 0.2") << qint64(0) << qint64(1000000) << 1 << false << "x"
                                                        << "off" << 1.0 + (1e6 / 20000 / 0.04 + 1.0 / 500) * 20;
    }
    void sweepTimeout() {
        QFETCH(qint64, f0);
        QFETCH(qint64, f1);
        QFETCH(int, n);
        QFETCH(bool, rbwAuto);
        QFETCH(QString, rbw);
        QFETCH(QString, spur);
        QFETCH(double, expected);
        const double t = sm::sweepTimeout(f0, f1, n, rbwAuto, rbw, spur);
        QVERIFY2(std::abs(t - expected) < 1e-9, qPrintable(QString::number(t, 'g', 12)));
    }

    // Rounded to four decimals: 1.0622, 1.1244 and 1.04 match the table rows' formulas.
    void sweepTimeoutRounded() {
        // The figures as written for the three reference cases.
        QCOMPARE(std::round(sm::sweepTimeout(100000000, 200000000, 450, false, "100", "off") * 1e4) / 1e4, 1.0622);
        QCOMPARE(std::round(sm::sweepTimeout(100000000, 200000000, 450, false, "100", "auto") * 1e4) / 1e4, 1.1244);
        QCOMPARE(std::round(sm::sweepTimeout(5000000, 5000000, 450, true, "100", "off") * 1e4) / 1e4, 1.04);
    }

    void freqOffset_data() {
        QTest::addColumn<qint64>("first");
        QTest::addColumn<qint64>("last");
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("stop");
        QTest::addColumn<bool>("error");
        QTest::newRow("LO above: reversed difference")
            << qint64(900000000) << qint64(950000000) << 1e9 << 50e6 << 100e6 << false;
        QTest::newRow("LO below: difference")
            << qint64(1100000000) << qint64(1200000000) << 1e9 << 100e6 << 200e6 << false;
        QTest::newRow("LO inside: error, fallback")
            << qint64(950000000) << qint64(1050000000) << 1e9 << 88e6 << 108e6 << true;
        // An LO equal to the first label is treated as below the range, giving a scan from 0 Hz to
        // 100 MHz.
        QTest::newRow("LO at the start edge")
            << qint64(1000000000) << qint64(1100000000) << 1e9 << 0.0 << 100e6 << false;
    }
    void freqOffset() {
        QFETCH(qint64, first);
        QFETCH(qint64, last);
        QFETCH(double, lo);
        QFETCH(double, start);
        QFETCH(double, stop);
        QFETCH(bool, error);
        const sm::ScanRange r = sm::freqOffset(first, last, lo);
        QCOMPARE(r.start, start);
        QCOMPARE(r.stop, stop);
        QCOMPARE(r.error, error);
    }

    void forms_data() {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("stop");
        QTest::addColumn<double>("orderedStop");
        QTest::addColumn<double>("centre");
        QTest::addColumn<double>("span");
        QTest::newRow("ordinary") << 100.0 << 200.0 << 200.0 << 150.0 << 100.0;
        // When start exceeds stop, stop is raised to start, giving a zero span centred on start.
        QTest::newRow("start above stop: zero span at start") << 300.0 << 200.0 << 300.0 << 300.0 << 0.0;
    }
    // A round trip: start/stop is ordered, converted to centre/span, and converted back, which
    // must return the same ordered pair.
    void forms() {
        QFETCH(double, start);
        QFETCH(double, stop);
        QFETCH(double, orderedStop);
        QFETCH(double, centre);
        QFETCH(double, span);
        const sm::StartStop o = sm::orderedStartStop(start, stop);
        QCOMPARE(o.start, start);
        QCOMPARE(o.stop, orderedStop);
        const sm::CentreSpan cs = sm::centreSpan(o.start, o.stop);
        QCOMPARE(cs.centre, centre);
        QCOMPARE(cs.span, span);
        const sm::StartStop back = sm::startStop(cs.centre, cs.span);
        QCOMPARE(back.start, o.start);
        QCOMPARE(back.stop, o.stop);
    }

    void edgeLines() {
        // Inputs are in MHz and outputs in Hz. For 100–200 each line sits 5 MHz inside an edge.
        const sm::EdgeLines e = sm::edgeLines(100, 200, 100);
        QVERIFY(e.valid);
        QCOMPARE(e.lowHz, 105e6);
        QCOMPARE(e.highHz, 195e6);
        // A zero-width range yields no valid edge lines.
        QVERIFY(!sm::edgeLines(300, 300, 0).valid);
    }

    void commands_data() {
        QTest::addColumn<bool>("rbwAuto");
        QTest::addColumn<QString>("rbw");
        QTest::addColumn<QString>("expected");
        QTest::newRow("value") << false << "10"
                               << "rbw 10\r";
        // With auto RBW the value text is ignored and "auto" is sent.
        QTest::newRow("auto") << true << "10"
                              << "rbw auto\r";
    }
    void commands() {
        QFETCH(bool, rbwAuto);
        QFETCH(QString, rbw);
        QFETCH(QString, expected);
        QCOMPARE(sm::rbwCommand(rbwAuto, rbw), expected);
    }

    void scanCommand() {
        // The fractional 0.9 Hz is dropped rather than rounded, and every command ends with "
        // 3\r".
        QCOMPARE(sm::scanCommand(100000000.9, 200000000, 450), QByteArray("scanraw 100000000 200000000 450 3\r"));
        QCOMPARE(sm::scanCommand(88e6, 108e6, 1), QByteArray("scanraw 88000000 108000000 1 3\r"));
    }

    void level() {
        QCOMPARE(sm::level(0, 174), -174.0);
        // Level is raw / 32 − offset: 2·32 + 16 = 80 gives 2.5 dB above −128.
        QCOMPARE(sm::level(2 * 32 + 16, 128), -128.0 + 2.5);
        // The largest 16-bit raw value gives 2047.97 − 174, about 1874 dBm; no clamp is applied.
        QCOMPARE(sm::level(65535, 174), 65535 / 32.0 - 174);
    }
};

// Runs without a QApplication; these pure-function tests need no event loop or widgets.
QTEST_APPLESS_MAIN(TestSweepMath)
#include "test_sweep_math.moc"
