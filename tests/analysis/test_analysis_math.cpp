// The arithmetic of the analysis windows: phase noise of one sideband (shape
// correction, bandwidth term, guard count) and the polar pattern's radii,
// bearings, headings and peak-up turn.
#include <QtTest>
#include <cmath>

#include "analysis/PatternMath.h"
#include "analysis/PhaseNoiseMath.h"

using namespace orvanta;

namespace {

// Evenly spaced sweep from 100 MHz: the carrier at `carrier` at -10 dBm,
// every other point `below` dB under it.
void carrierSweep(int points, double stepHz, int carrier, double below, QVector<double> &f, QVector<double> &l) {
    // Both vectors are cleared first, so the same pair can be refilled between cases; f climbs by
    // stepHz and l holds -10 dBm only at the carrier index.
    f.clear();
    l.clear();
    for (int i = 0; i < points; ++i) {
        f.append(100e6 + i * stepHz);
        l.append(i == carrier ? -10.0 : -10.0 - below);
    }
}

// peakUpBearing returns radians, while the rows state degrees.
double degrees(double radians) { return radians * 180.0 / M_PI; }

}  // namespace

// Data-driven checks of the free functions in PhaseNoiseMath and PatternMath, run without a
// QApplication because nothing is drawn.
class TestAnalysisMath : public QObject {
    Q_OBJECT
private slots:
    void shapeCorrectionTable_data();
    void shapeCorrectionTable();
    void sideband_data();
    void sideband();
    void sidebandAtNearestPoint();
    void descendingDataHasNoNonPositiveOffsets();
    void invalidInputGivesEmptyCurve();
    void levelAxisRange_data();
    void levelAxisRange();
    void noiseAtAnOffset_data();
    void noiseAtAnOffset();
    void decades();

    void radii_data();
    void radii();
    void timedBearing_data();
    void timedBearing();
    void statistics();
    void sampleProgress();
    void peakUpBearing_data();
    void peakUpBearing();
    void rotationBringsPeakUp_data();
    void rotationBringsPeakUp();
};

// The rows pin the table: 0.2, 1 and 3 kHz give +3.4, -0.6 and -5.3 dB, while 10 and 850 kHz and
// the unlisted 2 and 0.3 kHz give 0.
void TestAnalysisMath::shapeCorrectionTable_data() {
    QTest::addColumn<double>("rbw");
    QTest::addColumn<double>("correction");
    QTest::newRow("0.2 kHz") << 0.2 << 3.4;
    QTest::newRow("1 kHz") << 1.0 << -0.6;
    QTest::newRow("3 kHz") << 3.0 << -5.3;
    QTest::newRow("10 kHz") << 10.0 << 0.0;
    QTest::newRow("850 kHz") << 850.0 << 0.0;
    QTest::newRow("not a filter: 2 kHz") << 2.0 << 0.0;
    QTest::newRow("not a filter: 0.3 kHz") << 0.3 << 0.0;
}

void TestAnalysisMath::shapeCorrectionTable() {
    QFETCH(double, rbw);
    QFETCH(double, correction);
    QCOMPARE(shapeCorrection(rbw), correction);
}

void TestAnalysisMath::sideband_data() {
    QTest::addColumn<double>("step");  // Hz between points
    QTest::addColumn<int>("carrier");  // index of 41 points
    QTest::addColumn<double>("rbw");   // kHz
    QTest::addColumn<int>("rbwX");
    QTest::addColumn<double>("below");  // dB under the carrier
    QTest::addColumn<bool>("lsb");
    QTest::addColumn<int>("guard");
    QTest::addColumn<int>("count");       // points on the curve
    QTest::addColumn<double>("nearest");  // smallest offset, Hz
    QTest::addColumn<double>("noise");    // dBc/Hz of every point

    // Expected noise is the level under the carrier, minus 10·log10 of the RBW in Hz, plus the
    // shape correction: -60 - 40 + 0 = -100 here, -40 - 34.77 - 5.3 = -80.07 for 3 kHz, -50 - 30 -
    // 0.6 = -80.6 for 1 kHz and -50 - 46.99 = -96.99 for the unlisted 50 kHz.
    QTest::newRow("RBW 10 kHz, 60 dB below, upper")
        << 20e3 << 20 << 10.0 << 1 << 60.0 << false << 1 << 20 << 20e3 << -100.0;
    QTest::newRow("RBW 10 kHz, 60 dB below, lower")
        << 20e3 << 20 << 10.0 << 1 << 60.0 << true << 1 << 20 << 20e3 << -100.0;
    QTest::newRow("RBW 3 kHz, 40 dB below") << 5e3 << 20 << 3.0 << 1 << 40.0 << false << 1 << 20 << 5e3 << -80.07;
    // The guard in points follows RBW times rbwX over the step and is at least one. Here 10 kHz
    // over 5 kHz gives 2, so the upper side starts at index 22 and holds 19 points (22..40), the
    // nearest at 10 kHz. With rbwX 3 the guard is 6, leaving 15 points from 30 kHz, and 50 kHz
    // gives 10, leaving 11.
    QTest::newRow("5 kHz points, RBW 10, upper from 10 kHz")
        << 5e3 << 20 << 10.0 << 1 << 50.0 << false << 2 << 19 << 10e3 << -90.0;
    QTest::newRow("5 kHz points, RBW 10, lower from 10 kHz")
        << 5e3 << 20 << 10.0 << 1 << 50.0 << true << 2 << 19 << 10e3 << -90.0;
    QTest::newRow("rbw_x 3 widens the guard") << 5e3 << 20 << 10.0 << 3 << 50.0 << false << 6 << 15 << 30e3 << -90.0;
    QTest::newRow("RBW 1 kHz corrected -0.6 dB") << 5e3 << 20 << 1.0 << 1 << 50.0 << true << 1 << 20 << 5e3 << -80.6;
    QTest::newRow("RBW not in the table: uncorrected")
        << 5e3 << 20 << 50.0 << 1 << 50.0 << false << 10 << 11 << 50e3 << -96.98970004;
    // With the carrier at an end, the side beyond it has no points but still reports its guard;
    // carrier 1 with guard 2 leaves no index on the lower side.
    QTest::newRow("carrier on the first point: no lower")
        << 5e3 << 0 << 10.0 << 1 << 50.0 << true << 2 << 0 << 0.0 << 0.0;
    QTest::newRow("carrier on the first point: upper")
        << 5e3 << 0 << 10.0 << 1 << 50.0 << false << 2 << 39 << 10e3 << -90.0;
    QTest::newRow("carrier on the last point: no upper")
        << 5e3 << 40 << 10.0 << 1 << 50.0 << false << 1 << 0 << 0.0 << 0.0;
    QTest::newRow("carrier on the last point: lower")
        << 5e3 << 40 << 10.0 << 1 << 50.0 << true << 1 << 40 << 5e3 << -90.0;
    QTest::newRow("carrier next to the first point: guard covers it")
        << 5e3 << 1 << 10.0 << 1 << 50.0 << true << 2 << 0 << 0.0 << 0.0;
}

void TestAnalysisMath::sideband() {
    QFETCH(double, step);
    QFETCH(int, carrier);
    QFETCH(double, rbw);
    QFETCH(int, rbwX);
    QFETCH(double, below);
    QFETCH(bool, lsb);
    QFETCH(int, guard);
    QFETCH(int, count);
    QFETCH(double, nearest);
    QFETCH(double, noise);

    QVector<double> f, l;
    carrierSweep(41, step, carrier, below, f, l);
    // Qualified because the slot named sideband hides the free function inside member functions;
    // the same holds for sampleProgress and peakUpBearing.
    const NoiseCurve c = orvanta::sideband(f, l, carrier, rbw, rbwX, lsb);
    QCOMPARE(c.guard, guard);
    QCOMPARE(c.offsets.size(), count);
    QCOMPARE(c.dbcHz.size(), count);
    // An empty curve has no minimum to check, so the test stops before min_element would return
    // end().
    if (count == 0) return;
    QCOMPARE(*std::min_element(c.offsets.begin(), c.offsets.end()), nearest);
    for (int i = 0; i < count; ++i) {
        QVERIFY2(c.offsets[i] > 0, qPrintable(QString::number(c.offsets[i])));
        QVERIFY2(std::fabs(c.dbcHz[i] - noise) < 0.005, qPrintable(QString::number(c.dbcHz[i], 'f', 4)));
    }
    // The offsets lie on the curve's own side: lower sideband points lie below the carrier.
    const double far = *std::max_element(c.offsets.begin(), c.offsets.end());
    // The farthest offset reaches the end of the sweep on the chosen side: carrier 20 with 5 kHz
    // steps gives 20 × 5 kHz = 100 kHz on either side, and carrier 0 upper gives 40 × 5 kHz = 200
    // kHz.
    QCOMPARE(far, lsb ? carrier * step : (40 - carrier) * step);
}

void TestAnalysisMath::sidebandAtNearestPoint() {
    QVector<double> f, l;
    carrierSweep(41, 5e3, 20, 50, f, l);
    // 100.1024 MHz lies nearest point 20 (100.100 MHz), not 21.
    const NoiseCurve c = sidebandAt(f, l, 100.1024e6, 10, 1, false);
    // Guard 2 upward from point 20 leaves points 22..40, which is 19 points, each at -50 - 40 =
    // -90 dBc/Hz.
    QCOMPARE(c.offsets.size(), 19);
    QCOMPARE(c.dbcHz.first(), -90.0);
    // Between two points the lower index wins: 100.1025 MHz is point 20 as well.
    QCOMPARE(sidebandAt(f, l, 100.1025e6, 10, 1, false).offsets.size(), 19);
}

void TestAnalysisMath::descendingDataHasNoNonPositiveOffsets() {
    // An external mixer above the sweep turns the frequencies round.
    QVector<double> f, l;
    carrierSweep(41, 5e3, 20, 50, f, l);
    // Only the frequencies are reversed, so the carrier stays at index 20 while point 0 becomes
    // the highest frequency; the offsets must still come out positive on both sides.
    std::reverse(f.begin(), f.end());
    for (bool lsb : {true, false}) {
        const NoiseCurve c = orvanta::sideband(f, l, 20, 10, 1, lsb);
        for (double o : c.offsets) QVERIFY2(o > 0, qPrintable(QString::number(o)));
        QCOMPARE(c.offsets.size(), c.dbcHz.size());
    }
}

void TestAnalysisMath::invalidInputGivesEmptyCurve() {
    QVector<double> f, l;
    carrierSweep(41, 5e3, 20, 50, f, l);
    // Carrier indices -1 and 41 fall outside the 41 points, RBW 0 gives no bandwidth, 40 levels do
    // not match 41 frequencies, and an empty sweep has nothing to use; each must give an empty
    // curve.
    QVERIFY(orvanta::sideband(f, l, -1, 10, 1, true).offsets.isEmpty());
    QVERIFY(orvanta::sideband(f, l, 41, 10, 1, false).offsets.isEmpty());
    QVERIFY(orvanta::sideband(f, l, 20, 0, 1, false).offsets.isEmpty());
    QVERIFY(orvanta::sideband(f, l.mid(0, 40), 20, 10, 1, false).offsets.isEmpty());
    QVERIFY(orvanta::sideband({}, {}, 0, 10, 1, false).offsets.isEmpty());
}

void TestAnalysisMath::levelAxisRange_data() {
    QTest::addColumn<QVector<double>>("lower");
    QTest::addColumn<QVector<double>>("upper");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    // From the rows: values -135..-128 give -140..-120 and -95..-62 give -100..-60. A lone -120
    // sitting on a whole ten gets -130..-110. NaN entries are skipped, so -101 alone sets
    // -110..-90.
    QTest::newRow("clean carrier") << QVector<double>{-135, -130} << QVector<double>{-128} << -140.0 << -120.0;
    QTest::newRow("noisy carrier") << QVector<double>{-62, -95} << QVector<double>{-90} << -100.0 << -60.0;
    QTest::newRow("a margin below a whole ten") << QVector<double>{-120} << QVector<double>{} << -130.0 << -110.0;
    QTest::newRow("no value ignored") << QVector<double>{NAN, -101} << QVector<double>{NAN} << -110.0 << -90.0;
}

void TestAnalysisMath::levelAxisRange() {
    QFETCH(QVector<double>, lower);
    QFETCH(QVector<double>, upper);
    QFETCH(double, from);
    QFETCH(double, to);
    NoiseCurve a, b;
    a.dbcHz = lower;
    // Every level gets the same 10 kHz offset so that offsets and dbcHz have equal sizes.
    a.offsets.fill(1e4, lower.size());
    b.dbcHz = upper;
    b.offsets.fill(1e4, upper.size());
    double lo = 0, hi = 0;
    QVERIFY(noiseAxisRange(a, b, &lo, &hi));
    QCOMPARE(lo, from);
    QCOMPARE(hi, to);
    // Two empty curves give no range, which is reported by a false return.
    QVERIFY(!noiseAxisRange(NoiseCurve{}, NoiseCurve{}, &lo, &hi));
}

void TestAnalysisMath::noiseAtAnOffset_data() {
    QTest::addColumn<QVector<double>>("offsets");
    QTest::addColumn<QVector<double>>("dbc");
    QTest::addColumn<double>("offset");
    QTest::addColumn<double>("expected");  // NaN: none
    const QVector<double> up{1e3, 1e4, 1e5}, down{1e5, 1e4, 1e3};
    const QVector<double> fall{-80, -100, -120}, rise{-120, -100, -80};
    QTest::newRow("on a point") << up << fall << 1e4 << -100.0;
    // sqrt(1e3 × 1e4) ≈ 3162 Hz is halfway between 1 and 10 kHz on a log scale, and the expected
    // -90 is halfway between -80 and -100, so the interpolation runs on the logarithm of the
    // offset; the falling offsets of the lower sideband must give the same kind of result.
    QTest::newRow("log-midway between points") << up << fall << std::sqrt(1e3 * 1e4) << -90.0;
    QTest::newRow("the lower sideband's falling offsets") << down << rise << std::sqrt(1e4 * 1e5) << -110.0;
    // Offsets outside the curve's span, and an empty curve, give NaN rather than an extrapolated
    // value.
    QTest::newRow("below the curve") << up << fall << 500.0 << double(NAN);
    QTest::newRow("above the curve") << up << fall << 2e5 << double(NAN);
    QTest::newRow("empty curve") << QVector<double>{} << QVector<double>{} << 1e4 << double(NAN);
}

void TestAnalysisMath::noiseAtAnOffset() {
    QFETCH(QVector<double>, offsets);
    QFETCH(QVector<double>, dbc);
    QFETCH(double, offset);
    QFETCH(double, expected);
    NoiseCurve c;
    c.offsets = offsets;
    c.dbcHz = dbc;
    const double got = noiseAt(c, offset);
    if (std::isnan(expected)) QVERIFY2(std::isnan(got), qPrintable(QString::number(got)));
    else QVERIFY2(std::fabs(got - expected) < 1e-9, qPrintable(QString::number(got)));
}

void TestAnalysisMath::decades() {
    // Only the powers of ten inside the span are returned: 14961..997400 holds 1e5 alone,
    // 1000..1e6 includes both ends, and 2000..9000 holds none.
    QCOMPARE(decadeOffsets(14961, 997400), QVector<double>{1e5});
    QCOMPARE(decadeOffsets(1000, 1e6), (QVector<double>{1e3, 1e4, 1e5, 1e6}));
    QCOMPARE(decadeOffsets(2000, 9000), QVector<double>{});
    QCOMPARE(decadeOffsets(0, 1e4), QVector<double>{});
}

void TestAnalysisMath::radii_data() {
    QTest::addColumn<QVector<double>>("levels");
    QTest::addColumn<double>("ref");
    QTest::addColumn<QVector<double>>("radii");
    // The rows give each radius as 40 minus the dB below the peak, floored at 0, where the peak is
    // the higher of the strongest level and the reference: -33.33 against -30 gives 40 - 3.33 =
    // 36.67, shown as 36.7, and -70 sits 40 dB down, at 0.
    QTest::newRow("peak above the reference")
        << QVector<double>{-30, -33.33, -70} << -50.0 << QVector<double>{40, 36.7, 0};
    // The reference 0 lies above every level, so the peak is 0; -30 gives 10, and -45, being 45 dB
    // down, stays at 0.
    QTest::newRow("reference above the peak") << QVector<double>{-30, -45} << 0.0 << QVector<double>{10, 0};
    QTest::newRow("rounded to 0.1 dB") << QVector<double>{-20, -21.26, -29.94} << -60.0
                                       << QVector<double>{40, 38.7, 30.1};
}

void TestAnalysisMath::radii() {
    QFETCH(QVector<double>, levels);
    QFETCH(double, ref);
    QFETCH(QVector<double>, radii);
    const QVector<double> r = patternRadii(levels, patternPeak(levels, ref));
    QCOMPARE(r.size(), radii.size());
    for (int i = 0; i < r.size(); ++i)
        QVERIFY2(std::fabs(r[i] - radii[i]) < 1e-9, qPrintable(QString("%1: %2").arg(i).arg(r[i])));
}

void TestAnalysisMath::timedBearing_data() {
    QTest::addColumn<double>("seconds");
    QTest::addColumn<bool>("clockwise");
    QTest::addColumn<int>("heading");
    QTest::addColumn<int>("progress");
    QTest::addColumn<double>("x");  // of a point at radius 10
    QTest::addColumn<double>("y");
    // In a 60 s turn, 15 s is a quarter: heading 90 clockwise or 360 - 90 = 270 anticlockwise,
    // progress 25, and the point at radius 10 lies right or left of the centre.
    QTest::newRow("clockwise 15 s of 60: right") << 15.0 << true << 90 << 25 << 10.0 << 0.0;
    QTest::newRow("anticlockwise 15 s of 60: left") << 15.0 << false << 270 << 25 << -10.0 << 0.0;
    QTest::newRow("clockwise start: up") << 0.0 << true << 0 << 0 << 0.0 << 10.0;
    QTest::newRow("anticlockwise start: 360, up") << 0.0 << false << 360 << 0 << 0.0 << 10.0;
    QTest::newRow("clockwise 30 s: down") << 30.0 << true << 180 << 50 << 0.0 << -10.0;
    // Turning 264 degrees anticlockwise leaves heading 360 - 264 = 96 and progress 264/360 = 73.3,
    // reported as 73; the angle is negative, hence x = -10·sin 264°.
    QTest::newRow("anticlockwise 44 s: 264 deg turned")
        << 44.0 << false << 96 << 73 << -10 * std::sin(264 * M_PI / 180) << 10 * std::cos(264 * M_PI / 180);
    // 63 s is 378 degrees: the heading is not wrapped, but progress is held at 100.
    QTest::newRow("late last sweep: progress held at 100")
        << 63.0 << true << 378 << 100 << 10 * std::sin(378 * M_PI / 180) << 10 * std::cos(378 * M_PI / 180);
}

void TestAnalysisMath::timedBearing() {
    QFETCH(double, seconds);
    QFETCH(bool, clockwise);
    QFETCH(int, heading);
    QFETCH(int, progress);
    QFETCH(double, x);
    QFETCH(double, y);
    // The angle runs from the top, positive clockwise, and polarPoint gives x = r·sin θ, y = r·cos
    // θ, as the expected columns show.
    const double theta = timedAngle(seconds, 60, clockwise);
    QCOMPARE(timedHeading(theta, clockwise), heading);
    QCOMPARE(turnProgress(theta), progress);
    const QPointF p = polarPoint(10, theta);
    QVERIFY2(std::fabs(p.x() - x) < 1e-9 && std::fabs(p.y() - y) < 1e-9,
             qPrintable(QString("(%1, %2)").arg(p.x()).arg(p.y())));
}

void TestAnalysisMath::statistics() {
    const QVector<double> s{-40, -42, -44};
    QCOMPARE(statistic(s, PatternStatistic::Maximum), -40.0);
    QCOMPARE(statistic(s, PatternStatistic::Average), -42.0);
    QCOMPARE(statistic(s, PatternStatistic::Minimum), -44.0);
    // An empty sample has no average and yields NaN.
    QVERIFY(std::isnan(statistic({}, PatternStatistic::Average)));
}

void TestAnalysisMath::sampleProgress() {
    // Progress is the share of samples done as a whole percent, truncated: 2 of 3 is 66.7,
    // reported as 66.
    QCOMPARE(orvanta::sampleProgress(1, 3), 33);
    QCOMPARE(orvanta::sampleProgress(2, 3), 66);
    QCOMPARE(orvanta::sampleProgress(3, 3), 100);
    QCOMPARE(orvanta::sampleProgress(1, 1), 100);
}

void TestAnalysisMath::peakUpBearing_data() {
    QTest::addColumn<QVector<double>>("levels");
    QTest::addColumn<double>("bearing");  // degrees
    // In each row the bearing is an index times 360 over the number of points: 2 × 60 = 120, 3 ×
    // 90 = 270 and 2 × 72 = 144; an empty list gives 0.
    QTest::newRow("ties at 1, 2 and 4 of 6: k moves to 2") << QVector<double>{-50, -40, -40, -45, -40, -60} << 120.0;
    QTest::newRow("single peak at 3 of 4") << QVector<double>{-50, -60, -55, -40} << 270.0;
    QTest::newRow("a tie on the last point is not counted") << QVector<double>{-40, -50, -40} << 0.0;
    QTest::newRow("first of two equal maxima, w = 2") << QVector<double>{-60, -40, -40, -60, -60} << 144.0;
    QTest::newRow("empty") << QVector<double>{} << 0.0;
}

void TestAnalysisMath::peakUpBearing() {
    QFETCH(QVector<double>, levels);
    QFETCH(double, bearing);
    QVERIFY2(std::fabs(degrees(orvanta::peakUpBearing(levels)) - bearing) < 1e-9,
             qPrintable(QString::number(degrees(orvanta::peakUpBearing(levels)))));
}

void TestAnalysisMath::rotationBringsPeakUp_data() {
    QTest::addColumn<bool>("clockwise");
    QTest::newRow("clockwise") << true;
    QTest::newRow("anticlockwise") << false;
}

void TestAnalysisMath::rotationBringsPeakUp() {
    // Six points evenly over one turn, strongest around index 2.
    QFETCH(bool, clockwise);
    // Points every 10 s of a 60 s turn lie 60 degrees apart. The reference -50 is below the peak
    // -40, so the -40 points get radius 40 and point 0 gets radius 30.
    const QVector<double> levels{-50, -40, -40, -45, -40, -60};
    QVector<double> theta;
    for (int i = 0; i < 6; ++i) theta.append(timedAngle(i * 10.0, 60, clockwise));
    const QVector<double> r = patternRadii(levels, patternPeak(levels, -50));
    // Turning back by the peak-up bearing of 120 degrees, which is point 2's own angle, must put
    // point 2 at the top, (0, 40), in either direction.
    const QVector<QPointF> p = rotatedPattern(r, theta, orvanta::peakUpBearing(levels), clockwise);
    QCOMPARE(p.size(), 6);
    QVERIFY2(std::fabs(p[2].x()) < 1e-9 && std::fabs(p[2].y() - 40) < 1e-9,
             qPrintable(QString("(%1, %2)").arg(p[2].x()).arg(p[2].y())));
    // The whole pattern turned by the same 120 degrees: point 0 (strength 30) now
    // sits 120 degrees anticlockwise of the top for a clockwise turn, clockwise otherwise.
    const QPointF p0 = polarPoint(30, clockwise ? -2 * M_PI / 3 : 2 * M_PI / 3);
    QVERIFY(std::fabs(p[0].x() - p0.x()) < 1e-9 && std::fabs(p[0].y() - p0.y()) < 1e-9);
}

QTEST_APPLESS_MAIN(TestAnalysisMath)
#include "test_analysis_math.moc"
