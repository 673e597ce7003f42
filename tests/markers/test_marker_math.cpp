// Decimals, units and readout texts of the marker readouts, and the snap to
// the nearest sweep point.
#include <QtTest>
#include <cmath>
#include <limits>

#include "markers/MarkerMath.h"

using namespace orvanta;

namespace {

// n points evenly from first to last, as a sweep lays them out.
QVector<double> sweep(double first, double last, int n) {
    QVector<double> f(n);
    // The n == 1 case returns first directly, because (n - 1) would otherwise be zero in the
    // divisor; n == 0 yields an empty vector. For n = 3 from 0 to 10 the points are 0, 5, 10.
    for (int i = 0; i < n; ++i) f[i] = n == 1 ? first : first + (last - first) * i / (n - 1);
    return f;
}

// At namespace scope so that several data functions share it; its spacing is 20e6 / 449, about
// 44.5 kHz, which sets the decimals of every row that uses it.
const QVector<double> fm = sweep(88e6, 108e6, 450);  // 44444.4 Hz per point (span / count)

}  // namespace

class TestMarkerMath : public QObject {
    Q_OBJECT
private slots:
    void precisionAndUnit_data();
    void precisionAndUnit();
    void sweepReadoutFormat_data();
    void sweepReadoutFormat();
    void readoutTexts_data();
    void readoutTexts();
    void nearestIndex_data();
    void nearestIndex();
};

// Each row states what setPrecision, setUnit and readoutFormat must return for one spot frequency
// against one sweep.
void TestMarkerMath::precisionAndUnit_data() {
    QTest::addColumn<QVector<double>>("frequencies");
    QTest::addColumn<double>("spotF");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<double>("multiplier");

    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Readout example: log10 98e6 -> 7, log10 44444 -> 4.
    QTest::newRow("FM band readout") << fm << 98111358.0 << 3 << "MHz" << 1e6;
    // The first sweep point gives the same 3 decimals as 98.1 MHz, because log10 88e6 also
    // truncates to 7, and 7 - 4 = 3.
    QTest::newRow("FM band first point") << fm << 88e6 << 3 << "MHz" << 1e6;
    // Delta example: log10 5e5 -> 5, minus 4.
    QTest::newRow("FM band delta +500 kHz") << fm << 500000.0 << 1 << "kHz" << 1e3;
    // The sign of the spot does not change the outcome: -500 kHz expects the same decimals and
    // unit as +500 kHz.
    QTest::newRow("FM band delta -500 kHz") << fm << -500000.0 << 1 << "kHz" << 1e3;
    // Hz ends below 1000 and kHz starts at exactly 1000, as the next row shows.
    QTest::newRow("999 Hz") << fm << 999.0 << 0 << "Hz" << 1.0;
    QTest::newRow("1000 Hz") << fm << 1000.0 << 0 << "kHz" << 1e3;  // 3 - 4 clipped to 0
    QTest::newRow("0.5 Hz") << fm << 0.5 << 0 << "Hz" << 1.0;
    QTest::newRow("0.1 Hz") << fm << 0.1 << 0 << "Hz" << 1.0;
    // log10 2.4e9 truncates to 9, and 9 - 4 = 5.
    QTest::newRow("2.4 GHz") << fm << 2.4e9 << 5 << "GHz" << 1e9;
    QTest::newRow("99.9 GHz") << fm << 99.9e9 << 6 << "GHz" << 1e9;
    // Audio-range sweep: first frequency below 1000 Hz.
    QTest::newRow("first frequency below 1 kHz") << sweep(100, 350e3, 290) << 100.0 << 0 << "Hz" << 1.0;
    // Descending data expects 6 decimals, the same as zero span, one point and no data, rather
    // than the 3 of the ascending FM rows.
    QTest::newRow("descending data") << sweep(108e6, 88e6, 450) << 98e6 << 6 << "MHz" << 1e6;
    // With no usable spacing (zero span, one point or an empty sweep), 6 decimals are expected.
    QTest::newRow("zero span") << sweep(433.92e6, 433.92e6, 290) << 433.92e6 << 6 << "MHz" << 1e6;
    QTest::newRow("single point") << sweep(1e6, 1e6, 1) << 1e6 << 6 << "MHz" << 1e6;
    QTest::newRow("no data") << QVector<double>() << 1e6 << 6 << "MHz" << 1e6;
    // Sub-hertz spacing: 100 Hz over 500 points = 0.2 Hz per point; log10 is
    // -0.7, truncated toward zero to 0 (not floored to -1): 4 - 0 decimals.
    QTest::newRow("sub-hertz spacing") << sweep(10e3, 10e3 + 100, 500) << 10e3 << 4 << "kHz" << 1e3;
    // Wide spacing: 6 GHz over 100 points = 60 MHz per point -> more digits
    // in the spacing than in the spot, clipped to 0.
    QTest::newRow("spacing beyond spot") << sweep(0, 6e9, 100) << 1e6 << 0 << "MHz" << 1e6;
    // Outside the unit table: 0 Hz (first sweep frequency 0), below 0.1 Hz,
    // 100 GHz and more, and junk: sensible units, never a failure.
    QTest::newRow("0 Hz") << sweep(0, 6e9, 450) << 0.0 << 0 << "Hz" << 1.0;
    QTest::newRow("0.01 Hz") << fm << 0.01 << 0 << "Hz" << 1.0;
    QTest::newRow("1e-300 Hz") << fm << 1e-300 << 0 << "Hz" << 1.0;
    // log10 100e9 is 11, and 11 - 4 = 7, but 6 is expected, so 6 acts as the upper bound.
    QTest::newRow("100 GHz") << fm << 100e9 << 6 << "GHz" << 1e9;
    // The spacing is 1e11 / 449, about 222.7 MHz, so log10 is 8; 12 - 8 = 4 decimals, still in
    // GHz.
    QTest::newRow("1 THz mixer") << sweep(1e12, 1.1e12, 450) << 1e12 << 4 << "GHz" << 1e9;
    // Infinity falls to the top of the table, with the maximum of 6 decimals.
    QTest::newRow("infinity") << fm << inf << 6 << "GHz" << 1e9;
    QTest::newRow("NaN") << fm << nan << 0 << "Hz" << 1.0;
}

void TestMarkerMath::precisionAndUnit() {
    QFETCH(QVector<double>, frequencies);
    QFETCH(double, spotF);
    QFETCH(int, decimals);
    QFETCH(QString, unit);
    QFETCH(double, multiplier);

    // readoutFormat must agree field by field with setPrecision and setUnit for the same inputs.
    QCOMPARE(setPrecision(frequencies, spotF), decimals);
    const FreqUnit u = setUnit(spotF);
    QCOMPARE(u.unit, unit);
    QCOMPARE(u.multiplier, multiplier);
    const ReadoutFormat rf = readoutFormat(frequencies, spotF);
    QCOMPARE(rf.decimals, decimals);
    QCOMPARE(rf.unit.unit, unit);
}

// The marker readouts' format, from the sweep as a whole: unit of its higher
// end, one decimal more than the point spacing needs in that unit.
void TestMarkerMath::sweepReadoutFormat_data() {
    QTest::addColumn<QVector<double>>("frequencies");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("unit");

    QVector<double> falling = fm;
    std::reverse(falling.begin(), falling.end());
    // The unit comes from 108 MHz. The spacing of 0.0445 MHz needs 2 decimals, plus one gives 3.
    QTest::newRow("FM band, 44.4 kHz a point") << fm << 3 << "MHz";
    // A spacing of 350e6 / 449, about 0.78 MHz, needs 1 decimal, plus one gives 2.
    QTest::newRow("0 to 350 MHz, 778 kHz a point") << sweep(0, 350e6, 450) << 2 << "MHz";
    QTest::newRow("FM band mirrored by a mixer (falling)") << falling << 3 << "MHz";
    // A spacing of 222.7 kHz is 0.000223 GHz; that needs 4 decimals, plus one gives 5.
    QTest::newRow("2.4 GHz band, 222 kHz a point") << sweep(2400e6, 2500e6, 450) << 5 << "GHz";
    // A spacing of about 1.21 kHz needs no decimals, plus one gives 1.
    QTest::newRow("100 Hz to 350 kHz, 1.2 kHz a point") << sweep(100, 350e3, 290) << 1 << "kHz";
    // A spacing of 100 / 449 Hz, about 2.2e-7 MHz, would need 8 decimals, but the count is held at
    // 6.
    QTest::newRow("100 Hz span at 100 MHz: at most 6") << sweep(100e6, 100e6 + 100, 450) << 6 << "MHz";
    QTest::newRow("mixer at 120 GHz") << sweep(120e9, 120.1e9, 450) << 5 << "GHz";
    QTest::newRow("zero span") << sweep(433.92e6, 433.92e6, 450) << 6 << "MHz";
    // An empty sweep still gets 6 decimals, but in Hz, because it has no higher end to take a unit
    // from.
    QTest::newRow("no data") << QVector<double>() << 6 << "Hz";
}

void TestMarkerMath::sweepReadoutFormat() {
    QFETCH(QVector<double>, frequencies);
    QFETCH(int, decimals);
    QFETCH(QString, unit);
    const ReadoutFormat f = orvanta::sweepReadoutFormat(frequencies);
    QCOMPARE(f.decimals, decimals);
    QCOMPARE(f.unit.unit, unit);
}

void TestMarkerMath::readoutTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // The first point of fm gives 3 decimals in MHz, as in the "FM band first point" row.
    const ReadoutFormat mainFmt = readoutFormat(fm, fm.first());
    QTest::newRow("main readout") << markerReadout("1", 98111358, -45.27, mainFmt) << "M1 98.111MHz -45.3dBm";
    // 98.111858 MHz rounds up to 98.112 at 3 decimals, and the level -0.06 rounds to -0.1 at the
    // level's fixed one decimal.
    QTest::newRow("main readout rounds up") << markerReadout("4", 98111858, -0.06, mainFmt) << "M4 98.112MHz -0.1dBm";
    // A relative delta prints its level in dB and an absolute delta in dBm; in both, the frequency
    // goes on a second line after the newline.
    QTest::newRow("relative delta above") << deltaRelativeLabel("1", -3.04, 500000, readoutFormat(fm, 500000))
                                          << QString::fromUtf8(
                                                 "\u0394"
                                                 "1 -3.0dB\n500.0kHz");
    QTest::newRow("relative delta below") << deltaRelativeLabel("2", 12.36, -500000, readoutFormat(fm, -500000))
                                          << QString::fromUtf8(
                                                 "\u0394"
                                                 "2 12.4dB\n-500.0kHz");
    QTest::newRow("absolute delta") << deltaAbsoluteLabel("1", -48.31, 98611358, mainFmt)
                                    << QString::fromUtf8(
                                           "\u0394"
                                           "1 -48.3dBm\n98.611MHz");
    // Sweep starting at 0 Hz: MHz like any other sweep of that range.
    const QVector<double> dc = sweep(0, 350e6, 450);
    // The sweep format of 2 decimals in MHz turns 145513858 Hz into 145.51.
    QTest::newRow("sweep from 0 Hz") << markerReadout("3", 145513858, -80, orvanta::sweepReadoutFormat(dc))
                                     << "M3 145.51MHz -80.0dBm";
    // zeroSpanReadout takes no format; it is expected to print 6 decimals in MHz and the point
    // number after '#'.
    QTest::newRow("zero span") << zeroSpanReadout("1", 433.92e6, 123, -45.27) << "M1 433.920000MHz #123 -45.3dBm";
    // With the spot at 120e9, log10 truncates to 11 and the spacing's log10 to 5, so 11 - 5 = 6
    // decimals in GHz.
    QTest::newRow("mixer at 120 GHz") << markerReadout("2", 120.0123e9, -60.06,
                                                       readoutFormat(sweep(120e9, 120.1e9, 450), 120e9))
                                      << "M2 120.012300GHz -60.1dBm";
}

// The texts were already built in the data function, so this slot only compares them.
void TestMarkerMath::readoutTexts() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(text, expected);
}

void TestMarkerMath::nearestIndex_data() {
    QTest::addColumn<QVector<double>>("frequencies");
    QTest::addColumn<double>("f");
    QTest::addColumn<int>("index");

    const QVector<double> f{100, 200, 300, 400};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("exact") << f << 300.0 << 2;
    QTest::newRow("nearer the upper") << f << 251.0 << 2;
    // 250 lies exactly between 200 and 300, and index 1 wins.
    QTest::newRow("tie takes the lower") << f << 250.0 << 1;
    QTest::newRow("below the data") << f << -1e9 << 0;
    QTest::newRow("above the data") << f << 1e12 << 3;
    // 350 is equally far from 400 and 300; index 0 wins, which is the lower index but the higher
    // frequency.
    QTest::newRow("descending, tie takes the lower index") << QVector<double>{400, 300, 200} << 350.0 << 0;
    // 300 is the only finite entry, so it wins, however far it is from 100.
    QTest::newRow("NaN entries skipped") << QVector<double>{nan, 300, nan} << 100.0 << 1;
    // -1 means no index: an empty sweep or a NaN target.
    QTest::newRow("empty") << QVector<double>() << 5.0 << -1;
    QTest::newRow("NaN target") << f << nan << -1;
}

void TestMarkerMath::nearestIndex() {
    QFETCH(QVector<double>, frequencies);
    QFETCH(double, f);
    QFETCH(int, index);
    QCOMPARE(orvanta::nearestIndex(frequencies, f), index);
}

// The appless main creates no application object, so the functions under test must work without
// one.
QTEST_APPLESS_MAIN(TestMarkerMath)
#include "test_marker_math.moc"
