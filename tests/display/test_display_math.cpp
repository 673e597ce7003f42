// The display's computations as tables: curve reduction, axis labels, the
// update rate, 3D placement, colour maps and the camera arithmetic. (The
// display axis and the averages are the trace model's: test_sweep_traces.)
#include <QtTest>
#include <cmath>
#include <cstring>

#include "TestSupport.h"
#include "display/Decimate.h"
#include "display/Plasma.h"
#include "display/SiTicker.h"
#include "display/SpectrumMath.h"
#include "display/SurfaceAxisFormatter.h"
#include "display/SurfaceMath.h"
#include "display/WaterfallRows.h"

using namespace orvanta;

// Registering QCPRange as a metatype lets columnMap_data use it as a QTest data column and lets
// columnMap read it back with QFETCH.
Q_DECLARE_METATYPE(QCPRange)

namespace {
// A quiet NaN that the tables use to mean "no data" at a point.
const double NaN = std::nan("");
// Returns n evenly spaced values starting at `from`. A negative step gives falling keys, so
// ramp(10, 9, -1) is 9, 8, ..., 0 and ramp(4, 0, 1) is 0, 1, 2, 3.
QVector<double> ramp(int n, double from, double step) {
    QVector<double> v(n);
    for (int i = 0; i < n; ++i) v[i] = from + i * step;
    return v;
}
// Compares two vectors element by element and treats two NaNs at the same index as equal. A plain
// QCOMPARE on vectors would fail there, because NaN never equals NaN. Vectors of different sizes
// never match.
bool sameDoubles(const QVector<double> &a, const QVector<double> &b) {
    if (a.size() != b.size()) return false;
    for (int i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i])))) return false;
    return true;
}
}  // namespace

// Each X_data slot fills a table, and QtTest runs the slot X once per row, fetching that row's
// columns by name.
class TestDisplayMath : public QObject {
    Q_OBJECT
private slots:
    // For each of `columns` equal slices of the visible range, the reduced curve keeps only the
    // lowest and highest point, in x order. In the second row, 8 points split into 2 columns.
    // Column 0 holds y 5, 9, 1, 5, so it keeps the max 9 at x 1 and the min 1 at x 2. Column 1
    // holds y 2, 2, 7, 0, so it keeps 7 at x 6 and 0 at x 7.
    void decimateMinMax_data() {
        QTest::addColumn<QVector<double>>("x");
        QTest::addColumn<QVector<double>>("y");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("lower");
        QTest::addColumn<double>("upper");
        QTest::addColumn<QVector<double>>("wantX");
        QTest::addColumn<QVector<double>>("wantY");

        QTest::newRow("fits: returned whole") << ramp(4, 0, 1) << QVector<double>{1, 2, 3, 4} << 2 << 0.0 << 4.0
                                              << ramp(4, 0, 1) << QVector<double>{1, 2, 3, 4};
        QTest::newRow("min and max per column, in order")
            << ramp(8, 0, 1) << QVector<double>{5, 9, 1, 5, 2, 2, 7, 0} << 2 << 0.0 << 8.0
            << QVector<double>{1, 2, 6, 7} << QVector<double>{9, 1, 7, 0};
        // Column 0 (x 0..5) gives the min -90 at x 0 and the peak -20 at x 5. Column 1 (x 6..11)
        // is flat, so its min and max are the same point and it contributes x 6 only once.
        QTest::newRow("a one-point peak survives")
            << ramp(12, 0, 1) << QVector<double>{-90, -90, -90, -90, -90, -20, -90, -90, -90, -90, -90, -90} << 2 << 0.0
            << 12.0 << QVector<double>{0, 5, 6} << QVector<double>{-90, -20, -90};
        // These are the same (x, y) pairs as the row above, listed from x 7 down to 0, so the
        // expected output is identical and ascending.
        QTest::newRow("falling x (mirrored axis) comes back rising")
            << QVector<double>{7, 6, 5, 4, 3, 2, 1, 0} << QVector<double>{0, 7, 2, 2, 5, 1, 9, 5} << 2 << 0.0 << 8.0
            << QVector<double>{1, 2, 6, 7} << QVector<double>{9, 1, 7, 0};
        // One column over 3..5.5 keeps the min 4 at x 3 and the max 6 at x 5, and drops x 4. It
        // also keeps x 2 and x 6, the nearest points outside each edge, so the line reaches both
        // sides of the view.
        QTest::newRow("outside the range: only the nearest point each side")
            << ramp(10, 0, 1) << QVector<double>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10} << 1 << 3.0 << 5.5
            << QVector<double>{2, 3, 5, 6} << QVector<double>{3, 4, 6, 7};
        // Column 0 (x 0..3) is all NaN and yields a single NaN point at x 0, which splits the
        // drawn line. Column 1 gives the min 1 at x 4 and the max 3 at x 5, ignoring its NaN.
        QTest::newRow("all-NaN column breaks the line")
            << ramp(8, 0, 1) << QVector<double>{NaN, NaN, NaN, NaN, 1, 3, NaN, 2} << 2 << 0.0 << 8.0
            << QVector<double>{0, 4, 5} << QVector<double>{NaN, 1, 3};
        // With zero columns there is nothing to reduce into, so the data is expected back
        // unchanged.
        QTest::newRow("no columns: whole") << ramp(5, 0, 1) << QVector<double>{1, 2, 3, 4, 5} << 0 << 0.0 << 5.0
                                           << ramp(5, 0, 1) << QVector<double>{1, 2, 3, 4, 5};
        // Keys that go 0, 2, 1 are neither rising nor falling, so no reduction is expected.
        QTest::newRow("not monotonic: whole, as given")
            << QVector<double>{0, 2, 1, 3, 4, 5, 6} << QVector<double>{1, 2, 3, 4, 5, 6, 7} << 1 << 0.0 << 6.0
            << QVector<double>{0, 2, 1, 3, 4, 5, 6} << QVector<double>{1, 2, 3, 4, 5, 6, 7};
        QTest::newRow("empty") << QVector<double>{} << QVector<double>{} << 10 << 0.0 << 1.0 << QVector<double>{}
                               << QVector<double>{};
    }
    void decimateMinMax() {
        QFETCH(QVector<double>, x);
        QFETCH(QVector<double>, y);
        QFETCH(int, columns);
        QFETCH(double, lower);
        QFETCH(double, upper);
        QFETCH(QVector<double>, wantX);
        QFETCH(QVector<double>, wantY);
        // The visible range is passed as a QCPRange; only points within it, plus the one neighbour
        // on each side, are reduced.
        const XYData d = orvanta::decimateMinMax(x, y, columns, QCPRange(lower, upper));
        // Expected x values are never NaN here, so QCOMPARE is enough for x; y goes through
        // sameDoubles.
        QCOMPARE(d.x, wantX);
        QVERIFY2(sameDoubles(d.y, wantY), qPrintable(QString("got %1 values").arg(d.y.size())));
    }

    // The sine keeps the background between -95 and -85, so the single -10 point at index 12345 is
    // the only maximum anywhere. Finding it at its own x shows that a one-point carrier survives
    // reducing 30000 points to 800 columns.
    void decimateLargeSweepKeepsEveryColumnsExtremes() {
        const int n = 30000, cols = 800;
        QVector<double> x = ramp(n, 100e6, 1000), y(n);
        for (int i = 0; i < n; ++i) y[i] = -90 + 5 * std::sin(i * 0.37);
        y[12345] = -10;  // a carrier one point wide
        const XYData d = orvanta::decimateMinMax(x, y, cols, QCPRange(x.first(), x.last()));
        // 800 columns with a min and a max each give at most 1600 points, plus at most one
        // neighbour outside each edge: 1602.
        QVERIFY(d.x.size() <= 2 * cols + 2);
        QVERIFY(std::is_sorted(d.x.begin(), d.x.end()));
        QCOMPARE(*std::max_element(d.y.begin(), d.y.end()), -10.0);
        QVERIFY(d.x.contains(x[12345]));
    }

    // Reduces one row into `columns` maxima. Five points into two columns split as {1, 2} and {3,
    // 4, 5}, giving 2 and 5. A column that holds only NaN stays NaN, so {NaN, 5} gives 5 and {NaN,
    // NaN} gives NaN.
    void decimateMax_data() {
        QTest::addColumn<QVector<double>>("row");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QVector<double>>("want");
        QTest::newRow("two shares") << QVector<double>{1, 5, 2, 3} << 2 << QVector<double>{5, 3};
        QTest::newRow("NaN ignored") << QVector<double>{NaN, 5, NaN, NaN} << 2 << QVector<double>{5, NaN};
        QTest::newRow("uneven shares") << QVector<double>{1, 2, 3, 4, 5} << 2 << QVector<double>{2, 5};
        QTest::newRow("more columns than points") << QVector<double>{1, 2} << 4 << QVector<double>{1, 2};
    }
    void decimateMax() {
        QFETCH(QVector<double>, row);
        QFETCH(int, columns);
        QFETCH(QVector<double>, want);
        // The output buffer has one slot per column, but never more slots than there are points.
        // Four columns over two points therefore leave the two values as they are.
        QVector<double> out(std::min(columns, row.size()));
        orvanta::decimateMax(row.constData(), row.size(), out.data(), columns);
        QVERIFY(sameDoubles(out, want));
    }

    // The SI prefix follows the size of the ticks, and the decimals follow their spacing in that
    // unit. Ticks at 2.40, 2.45 and 2.50 GHz are 0.05 apart and need two places. Ticks at 0, 2.5
    // and 5 MHz need one. With an empty unit the values are printed as plain numbers.
    void siTickLabels_data() {
        QTest::addColumn<QVector<double>>("ticks");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QStringList>("want");
        QTest::newRow("MHz") << QVector<double>{90e6, 95e6, 100e6} << "Hz"
                             << QStringList{"90 MHz", "95 MHz", "100 MHz"};
        QTest::newRow("GHz with decimals")
            << QVector<double>{2.4e9, 2.45e9, 2.5e9} << "Hz" << QStringList{"2.40 GHz", "2.45 GHz", "2.50 GHz"};
        QTest::newRow("step 2.5") << QVector<double>{0, 2.5e6, 5e6} << "Hz"
                                  << QStringList{"0.0 MHz", "2.5 MHz", "5.0 MHz"};
        QTest::newRow("kHz") << QVector<double>{100e3, 200e3} << "Hz" << QStringList{"100 kHz", "200 kHz"};
        QTest::newRow("Hz") << QVector<double>{0, 500} << "Hz" << QStringList{"0 Hz", "500 Hz"};
        QTest::newRow("no unit: plain point numbers")
            << QVector<double>{100, 200, 300} << "" << QStringList{"100", "200", "300"};
    }
    void siTickLabels() {
        QFETCH(QVector<double>, ticks);
        QFETCH(QString, unit);
        QFETCH(QStringList, want);
        QCOMPARE(orvanta::siTickLabels(ticks, unit), want);
    }

    // The rate is one second divided by the elapsed time, cut to a whole number. 33333333 ns gives
    // 30.000...03, so 30. 1000000001 ns gives just under one, so 0. Zero and negative times give 0
    // instead of dividing. 1 ns gives 1e9, which still fits in an int.
    void updatesPerSecond_data() {
        QTest::addColumn<qint64>("elapsedNs");
        QTest::addColumn<int>("want");
        QTest::newRow("30 per second") << qint64(33333333) << 30;
        QTest::newRow("exactly one second") << qint64(1000000000) << 1;
        QTest::newRow("more than a second") << qint64(1000000001) << 0;
        QTest::newRow("zero elapsed: no division by zero") << qint64(0) << 0;
        QTest::newRow("negative elapsed") << qint64(-5) << 0;
        QTest::newRow("one nanosecond") << qint64(1) << 1000000000;
    }
    void updatesPerSecond() {
        QFETCH(qint64, elapsedNs);
        QFETCH(int, want);
        QCOMPARE(orvanta::updatesPerSecond(elapsedNs), want);
    }

    // Start, stop and span come in MHz; the limits come back in Hz, one twentieth of the span in
    // from each end. For the FM band, 20/20 = 1 MHz gives 89 and 107 MHz. For 2.4 GHz, 100/20 = 5
    // MHz gives 2405 and 2495 MHz.
    void frequencyLimits_data() {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("stop");
        QTest::addColumn<double>("span");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::newRow("FM band") << 88.0 << 108.0 << 20.0 << 89e6 << 107e6;
        QTest::newRow("2.4 GHz") << 2400.0 << 2500.0 << 100.0 << 2405e6 << 2495e6;
    }
    void frequencyLimits() {
        QFETCH(double, start);
        QFETCH(double, stop);
        QFETCH(double, span);
        QFETCH(double, low);
        QFETCH(double, high);
        const auto p = frequencyLimitPositions(start, stop, span);
        QCOMPARE(p.first, low);
        QCOMPARE(p.second, high);
    }

    // The expected points follow straight lines. The level z lands at z/10 - 8: 0 gives -8, -50
    // gives -13, 120 gives 4. Point y lands at y/20 - n/40: point 100 of 450 gives 5 - 11.25. The
    // row offset x grows with n: -10 at 450 points gives -3.6, and -49 at 30000 points gives
    // -1176, both added to 16.
    void surfacePlacement_data() {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<double>("z");
        QTest::addColumn<int>("n");
        QTest::addColumn<QVector3D>("want");
        QTest::newRow("origin, 450 points") << 0.0 << 0.0 << 0.0 << 450 << QVector3D(16, -11.25, -8);
        QTest::newRow("row 10, point 100, -50 dBm")
            << -10.0 << 100.0 << -50.0 << 450 << QVector3D(16 - 3.6f, 5 - 11.25f, -13);
        QTest::newRow("30000 points, last row of 50")
            << -49.0 << 29999.0 << 120.0 << 30000 << QVector3D(16 - 1176, 1499.95f - 750, 4);
    }
    void surfacePlacement() {
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(double, z);
        QFETCH(int, n);
        QFETCH(QVector3D, want);
        const QVector3D p = orvanta::surfacePlacement(x, y, z, n);
        // qFuzzyCompare compares relatively and fails near zero. Shifting both vectors by 1000
        // keeps every coordinate away from zero, so the check becomes a small absolute tolerance.
        QVERIFY2(qFuzzyCompare(p + QVector3D(1000, 1000, 1000), want + QVector3D(1000, 1000, 1000)),
                 qPrintable(QString("%1 %2 %3").arg(p.x()).arg(p.y()).arg(p.z())));
        // heightAtWorld must undo the level mapping, turning the world z back into the level that
        // was placed.
        QVERIFY(std::abs(heightAtWorld(p.z()) - z) < 1e-4);
    }

    // Each channel is its linear form limited to 0..1 and scaled to 255. At 60: red is 0.02 * 30 =
    // 0.6, so 153; green is 0; blue is -0.025 * -10 = 0.25, so about 64. At 20, blue is 1.25,
    // limited to 255, while red and green fall below zero and become 0.
    void surfaceColour_data() {
        QTest::addColumn<double>("height");
        QTest::addColumn<int>("red");
        QTest::addColumn<int>("green");
        QTest::addColumn<int>("blue");
        // Defaults of the form: r 0.02(h-30), g 0.025(h-60), b -0.025(h-70), exponents 1.
        QTest::newRow("floor: blue") << 20.0 << 0 << 0 << 255;
        QTest::newRow("middle") << 60.0 << 153 << 0 << 64;
        QTest::newRow("strong: red and green limited to 1") << 110.0 << 255 << 255 << 0;
        QTest::newRow("-200 dBm start row, plain") << -200.0 << 0 << 0 << 255;
    }
    void surfaceColour() {
        QFETCH(double, height);
        QFETCH(int, red);
        QFETCH(int, green);
        QFETCH(int, blue);
        const QColor c = orvanta::surfaceColour(SurfaceColourMap(), height);
        // One step of slack per channel absorbs rounding, for example 0.25 * 255 = 63.75 against
        // the expected 64.
        QVERIFY2(std::abs(c.red() - red) <= 1 && std::abs(c.green() - green) <= 1 && std::abs(c.blue() - blue) <= 1,
                 qPrintable(c.name()));
    }

    // The intensity is (multi * (height + constant)) raised to exponent, then kept within 0..1.
    // 0.01 * 50 = 0.5, and squared it gives 0.25. With constant -100 the base is -0.5, which gives
    // 0 both for exponent 1 and for the square root, where pow alone would give NaN. A NaN height
    // also gives 0.
    void channelIntensity_data() {
        QTest::addColumn<double>("multi");
        QTest::addColumn<double>("constant");
        QTest::addColumn<double>("exponent");
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("want");
        QTest::newRow("linear") << 0.01 << 0.0 << 1.0 << 50.0 << 0.5;
        QTest::newRow("squared") << 0.01 << 0.0 << 2.0 << 50.0 << 0.25;
        QTest::newRow("above one limited") << 0.1 << 0.0 << 1.0 << 50.0 << 1.0;
        QTest::newRow("negative limited to zero") << 0.01 << -100.0 << 1.0 << 50.0 << 0.0;
        QTest::newRow("negative base, fractional power: zero") << 0.01 << -100.0 << 0.5 << 50.0 << 0.0;
        QTest::newRow("NaN height: zero") << 0.01 << 0.0 << 1.0 << NaN << 0.0;
    }
    void channelIntensity() {
        QFETCH(double, multi);
        QFETCH(double, constant);
        QFETCH(double, exponent);
        QFETCH(double, height);
        QFETCH(double, want);
        QCOMPARE(orvanta::channelIntensity(multi, constant, exponent, height), want);
    }

    // A new Camera3D starts at azimuth 0 and elevation 30. Azimuth is wrapped into 0..360: 675
    // gives 315 and -5 gives 355. Elevation is limited, so 30 + 200 stops at 90, and a negative
    // step lowers it: 30 - 5 = 25.
    void cameraOrbit_data() {
        QTest::addColumn<double>("degrees");
        QTest::addColumn<bool>("azimuth");
        QTest::addColumn<double>("wantAzimuth");
        QTest::addColumn<double>("wantElevation");
        QTest::newRow("reset turn with rotateBy 1") << 135.0 << true << 135.0 << 30.0;
        QTest::newRow("reset turn with rotateBy 5: 675 is 315") << 675.0 << true << 315.0 << 30.0;
        QTest::newRow("left by 5") << -5.0 << true << 355.0 << 30.0;
        QTest::newRow("up by 5") << -5.0 << false << 0.0 << 25.0;
        QTest::newRow("elevation limited") << 200.0 << false << 0.0 << 90.0;
    }
    void cameraOrbit() {
        QFETCH(double, degrees);
        QFETCH(bool, azimuth);
        QFETCH(double, wantAzimuth);
        QFETCH(double, wantElevation);
        Camera3D c;
        orbit(c, degrees, azimuth);
        QCOMPARE(c.azimuth, wantAzimuth);
        QCOMPARE(c.elevation, wantElevation);
    }

    // Pans add to the centre along the named axis, starting from the origin. The unknown axis "W"
    // must change nothing, so the result is the sum of the three real moves.
    void cameraPan() {
        Camera3D c;
        pan(c, -10, "Z");
        pan(c, 2, "X");
        pan(c, -1, "Y");
        pan(c, 5, "W");  // not an axis
        QCOMPARE(c.centre, QVector3D(2, -1, -10));
    }

    // The surface is at most 800 columns wide; below that it keeps one column per point.
    void surfaceColumns_data() {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("want");
        QTest::newRow("450") << 450 << 450;
        QTest::newRow("800") << 800 << 800;
        QTest::newRow("801") << 801 << 800;
        QTest::newRow("30000") << 30000 << 800;
    }
    void surfaceColumns() {
        QFETCH(int, n);
        QFETCH(int, want);
        QCOMPARE(orvanta::surfaceColumns(n), want);
    }

    // Every history row in exactly one group, in order, newest group at row 0
    // and oldest at m - 1; one group per row up to the limit.
    void surfaceRowGroups_data() {
        QTest::addColumn<int>("m");
        QTest::newRow("1") << 1;
        QTest::newRow("50") << 50;
        QTest::newRow("at the limit") << kMaxSurfaceRows;
        QTest::newRow("one past") << kMaxSurfaceRows + 1;
        QTest::newRow("1000") << 1000;
        QTest::newRow("not a multiple") << 2 * kMaxSurfaceRows + 37;
    }
    void surfaceRowGroups() {
        QFETCH(int, m);
        const QVector<SurfaceRowGroup> groups = orvanta::surfaceRowGroups(m);
        // Up to kMaxSurfaceRows there is one group per history row; beyond that the rows are
        // shared out among kMaxSurfaceRows groups.
        QCOMPARE(groups.size(), std::min(m, kMaxSurfaceRows));
        int next = 0;
        for (const SurfaceRowGroup &g : groups) {
            // Groups must be contiguous and non-empty. Each one starts where the previous one
            // ended, and the last one ends at m, so no row is skipped or counted twice.
            QCOMPARE(g.first, next);
            QVERIFY(g.end > g.first);
            QVERIFY(g.row >= g.first - 1 && g.row <= g.end);  // placed at its own sweeps
            // When every group holds a single row, it sits exactly at that row's index.
            if (m <= kMaxSurfaceRows) QCOMPARE(g.row, double(g.first));
            next = g.end;
        }
        QCOMPARE(next, m);
        // The first group sits at 0 and the last at m - 1, so the surface spans the whole history
        // however the rows were grouped.
        QCOMPARE(groups.first().row, 0.0);
        QCOMPARE(groups.last().row, double(m - 1));
    }

    // The rows without data at the start of a run are one shared row and are
    // reduced once; the values and the picture are those of rows held apart,
    // after the first update and after a sweep end moved them down.
    void waterfallRowsOfSharedRowsEqualSeparateRows() {
        const int n = 300, m = 40, columns = 70;
        const QVector<double> keys = ramp(n, 1e6, 1e3);
        const QCPRange range(keys.first(), keys.last());
        const QVector<double> noData(n, NaN);
        QVector<double> current(n, NaN), finished(n, -90);
        // The sweep in progress has data only in its first half, cycling from -70 down to -82; the
        // rest is NaN. The finished sweep is flat at -90 except for one -30 point at index 17.
        for (int i = 0; i < n / 2; ++i) current[i] = -70 - i % 13;
        finished[17] = -30;
        // Every padding row is a copy of the same noData vector. QVector's implicit sharing makes
        // them all refer to one buffer, which is what lets WaterfallRows recognise them as a
        // single row.
        auto shared = [&](const QVector<QVector<double>> &head) {
            QVector<QVector<double>> rows = head;
            while (rows.size() < m) rows.append(noData);  // one row, referenced
            return rows;
        };
        auto separate = [&](const QVector<QVector<double>> &head) {
            QVector<QVector<double>> rows = shared(head);
            // detach gives each row its own buffer, so the padding rows can no longer be
            // recognised as the same row and are reduced one by one.
            for (auto &r : rows) r.detach();  // each row its own copy
            return rows;
        };
        // NaN cells get a fixed black, so rows without data draw the same colour in both pictures.
        QCPColorGradient gradient(QCPColorGradient::gpSpectrum);
        gradient.setNanHandling(QCPColorGradient::nhNanColor);
        gradient.setNanColor(Qt::black);
        const QCPRange levels(-100, -20);
        // First the reduced value of every cell, with NaN matching NaN. Then each image line in
        // history order, starting from each picture's own head, because the two ring buffers may
        // begin at different lines. Four bytes are compared per column.
        auto same = [&](const WaterfallRows &a, const WaterfallRows &b) {
            for (int r = 0; r < m; ++r)
                for (int c = 0; c < columns; ++c) {
                    const double x = a.value(c, r), y = b.value(c, r);
                    if (!(x == y || (std::isnan(x) && std::isnan(y)))) return false;
                }
            // The pictures, row by row (the rings may start at other lines).
            for (int r = 0; r < m; ++r)
                if (std::memcmp(a.image().constScanLine((a.head() + r) % m),
                                b.image().constScanLine((b.head() + r) % m), size_t(columns) * 4) != 0)
                    return false;
            return true;
        };
        WaterfallRows one, apart;
        for (WaterfallRows *w : {&one, &apart}) w->setColumns(keys, range, columns);
        // Run start: the sweep in progress, nothing finished.
        one.take(HistoryView(shared({current})));
        apart.take(HistoryView(separate({current})));
        // The shared picture reduces only row 0 and the one shared row; the separate picture
        // reduces all m rows.
        QCOMPARE(one.reducedLastTime(), 2);  // row 0 and the shared row, once
        QCOMPARE(apart.reducedLastTime(), m);
        one.colour(gradient, levels);
        apart.colour(gradient, levels);
        QVERIFY(same(one, apart));
        // A sweep end: the finished sweep moves in, the rows without data move down.
        one.take(HistoryView(shared({current, finished})));
        apart.take(HistoryView(separate({current, finished})));
        one.colour(gradient, levels);
        apart.colour(gradient, levels);
        QVERIFY(same(one, apart));
        // New levels recolour every row, the copied ones included.
        one.colour(gradient, QCPRange(-95, -60), true);
        apart.colour(gradient, QCPRange(-95, -60), true);
        QVERIFY(same(one, apart));
        // Against a picture drawn whole from separate rows.
        WaterfallRows whole;
        whole.setColumns(keys, range, columns);
        // Passing true to take reduces every row afresh, giving a reference picture that has no
        // state from earlier updates.
        whole.take(HistoryView(separate({current, finished})), true);
        whole.colour(gradient, QCPRange(-95, -60), true);
        QVERIFY(same(one, whole));
    }

    // Which points a pixel column of the waterfall shows: every point whose
    // cell (its key +- half a spacing) the column touches.
    void columnMap_data() {
        // Each column spans (upper - lower) / columns, and first/end bound the indices it touches,
        // with end exclusive. With the view -10..10 over keys 0..3, each column is 5 wide. Column
        // 0 touches no cell, giving [0, 0). Column 1 meets the cell of key 0 (-0.5..0.5), giving
        // [0, 1). Column 2 covers cells 0 to 3, giving [0, 4). Column 3 gives [4, 4). With falling
        // keys, column 0 (-0.5..4.5) holds keys 0..4, which are indices 5..9.
        QTest::addColumn<QVector<double>>("keys");
        QTest::addColumn<QCPRange>("range");
        QTest::addColumn<QVector<int>>("first");
        QTest::addColumn<QVector<int>>("end");
        QTest::newRow("a point per column")
            << ramp(5, 0, 1) << QCPRange(-0.5, 4.5) << QVector<int>{0, 1, 2, 3, 4} << QVector<int>{1, 2, 3, 4, 5};
        QTest::newRow("points wider than columns")
            << ramp(2, 0, 1) << QCPRange(-0.5, 1.5) << QVector<int>{0, 0, 1, 1} << QVector<int>{1, 1, 2, 2};
        QTest::newRow("five points per column")
            << ramp(10, 0, 1) << QCPRange(-0.5, 9.5) << QVector<int>{0, 5} << QVector<int>{5, 10};
        QTest::newRow("falling keys (mirrored)")
            << ramp(10, 9, -1) << QCPRange(-0.5, 9.5) << QVector<int>{5, 0} << QVector<int>{10, 5};
        QTest::newRow("view wider than the data")
            << ramp(4, 0, 1) << QCPRange(-10, 10) << QVector<int>{0, 0, 0, 4} << QVector<int>{0, 1, 4, 4};
        QTest::newRow("a column between two points takes both")
            << ramp(3, 0, 10) << QCPRange(0, 15) << QVector<int>{0, 1, 1} << QVector<int>{1, 2, 2};
    }
    void columnMap() {
        QFETCH(QVector<double>, keys);
        QFETCH(QCPRange, range);
        QFETCH(QVector<int>, first);
        QFETCH(QVector<int>, end);
        // The number of columns is taken from the length of the expected table.
        const ColumnMap map = ColumnMap::make(keys, range, first.size());
        QCOMPARE(map.first, first);
        QCOMPARE(map.end, end);
    }

    // The instrument's own layout (reading i at start + i (stop - start) / n)
    // on a graph from start to stop: the first reading reaches the first
    // column, the last one the column of its frequency.
    void columnMapOfAnInstrumentSweep() {
        const qint64 start = 88'000'000, stop = 108'000'000;
        const int n = 450, columns = 771;
        // Integer division cuts 20e6/450 to 44444 Hz. The last reading therefore sits at 88e6 +
        // 449 * 44444 = 107955356 Hz, short of stop.
        const qint64 step = (stop - start) / n;
        QVector<double> keys(n);
        for (int i = 0; i < n; ++i) keys[i] = double(start + step * i);
        const ColumnMap map = ColumnMap::make(keys, QCPRange(start, stop), columns);
        QCOMPARE(map.first[0], 0);
        // Columns are 20e6/771, about 25940 Hz, wide. The last reading is 19955356 Hz past start,
        // so it falls in column 769.
        const int last = int((keys[n - 1] - start) / (double(stop - start) / columns));
        QVERIFY(map.first[last] <= n - 1 && map.end[last] == n);
        // The column whose left edge lies past the end of its cell shows nothing.
        const double cellEnd = keys[n - 1] + step / 2.0;
        for (int c = 0; c < columns; ++c)
            if (start + c * (double(stop - start) / columns) >= cellEnd) QCOMPARE(map.first[c], map.end[c]);
    }

    // Where the traces lie against the level range, and the range that
    // shows them: a Ku-band LNB's noise near -120 dBm under the default
    // -112..-20 dBm, a strong carrier above it, NaN (no data) nowhere.
    void levelsAgainstTheRange_data() {
        // The fitted range widens the lowest and highest finite level by 5 dB each way and rounds
        // outward to whole dB. -121.3..-118.2 gives -127..-113. -5..-3.5 gives -10..2. A flat -120
        // still becomes 10 dB tall. A point exactly at -112 counts as inside. With no finite level
        // the default range is kept and noneInside is false.
        QTest::addColumn<QVector<QVector<double>>>("traces");
        QTest::addColumn<bool>("noneInside");
        QTest::addColumn<double>("fitLow");
        QTest::addColumn<double>("fitHigh");
        QTest::newRow("LNB noise below the range")
            << QVector<QVector<double>>{{-121.3, -119.8, NaN, -118.2}} << true << -127.0 << -113.0;
        QTest::newRow("one point at the bottom edge is inside")
            << QVector<QVector<double>>{{-125, -112}} << false << -130.0 << -107.0;
        QTest::newRow("carrier above the range") << QVector<QVector<double>>{{-5.0, -3.5}} << true << -10.0 << 2.0;
        QTest::newRow("below and above, none inside")
            << QVector<QVector<double>>{{-130}, {-10}} << true << -135.0 << -5.0;
        QTest::newRow("a second trace inside") << QVector<QVector<double>>{{-125}, {-60}} << false << -130.0 << -55.0;
        QTest::newRow("flat trace: at least 10 dB tall")
            << QVector<QVector<double>>{{-120, -120}} << true << -125.0 << -115.0;
        QTest::newRow("no data at all: nothing to say, range kept")
            << QVector<QVector<double>>{{NaN, NaN}, {}} << false << -112.0 << -20.0;
    }
    void levelsAgainstTheRange() {
        QFETCH(QVector<QVector<double>>, traces);
        QFETCH(bool, noneInside);
        QFETCH(double, fitLow);
        QFETCH(double, fitHigh);
        // -112..-20 dBm is the current level range that each table row is tested against.
        const orvanta::LevelsAgainstRange l = orvanta::levelsAgainstRange(traces, -112, -20);
        QCOMPARE(l.noneInside(), noneInside);
        const auto [low, high] = orvanta::fittedLevelRange(l, -112, -20);
        QCOMPARE(low, fitLow);
        QCOMPARE(high, fitHigh);
    }

    // The marker readouts give way to the strongest signal: they move to
    // the other top corner when it lies under them (or just beside), unless
    // it would lie under them there too.
    void readoutsGiveWay_data() {
        QTest::addColumn<QRectF>("readouts");
        QTest::addColumn<QPointF>("peak");
        QTest::addColumn<bool>("move");
        // The right-hand place mirrors the box within the 800-wide plot. This box at 40..240 would
        // go to 560..760, which the right-readouts row uses.
        const QRectF left(40, 5, 200, 80);  // four boxes in an 800 x 400 plot area
        QTest::newRow("peak under the readouts") << left << QPointF(120, 40) << true;
        // The box ends at y 85, and a peak at 89 still counts as under it, so there is a margin
        // below the box.
        QTest::newRow("peak just below them") << left << QPointF(120, 89) << true;
        QTest::newRow("peak clear of them") << left << QPointF(120, 120) << false;
        QTest::newRow("peak on the other side") << left << QPointF(700, 20) << false;
        QTest::newRow("readouts on the right, peak under them") << QRectF(560, 5, 200, 80) << QPointF(700, 20) << true;
        // Mirrored, the 0..500 box would cover 300..800, and the peak at 400 would still be under
        // it, so moving gains nothing.
        QTest::newRow("wide readouts: the peak would be under them there too")
            << QRectF(0, 5, 500, 80) << QPointF(400, 20) << false;
        // A null rectangle means no readouts, so nothing ever needs to move.
        QTest::newRow("no readouts") << QRectF() << QPointF(120, 40) << false;
    }
    void readoutsGiveWay() {
        QFETCH(QRectF, readouts);
        QFETCH(QPointF, peak);
        QFETCH(bool, move);
        QCOMPARE(orvanta::readoutsGiveWay(readouts, QRectF(0, 0, 800, 400), peak), move);
    }

    // The decimals follow one pixel's width in the chosen unit, with at most six. 26 kHz is 0.026
    // MHz, giving 98.12. 130 kHz is 0.00013 GHz, giving 2.4123. 0.001 Hz in MHz would need nine
    // places and is cut to six. The level always has one decimal, two spaces after the frequency.
    // With zero span the key is printed as a whole point number.
    void pointerReadout_data() {
        QTest::addColumn<double>("key");
        QTest::addColumn<double>("level");
        QTest::addColumn<double>("perPixel");
        QTest::addColumn<bool>("zeroSpan");
        QTest::addColumn<QString>("text");
        QTest::newRow("FM band, 26 kHz a pixel") << 98123456.7 << -45.24 << 26000.0 << false << "98.12 MHz  -45.2 dBm";
        QTest::newRow("2.4 GHz, 130 kHz a pixel")
            << 2412345678.0 << -60.0 << 130000.0 << false << "2.4123 GHz  -60.0 dBm";
        QTest::newRow("kHz") << 455000.0 << -70.04 << 10.0 << false << "455.00 kHz  -70.0 dBm";
        QTest::newRow("below 1 kHz") << 500.0 << -20.0 << 1.0 << false << "500 Hz  -20.0 dBm";
        QTest::newRow("0 Hz") << 0.0 << -90.0 << 500000.0 << false << "0 Hz  -90.0 dBm";
        QTest::newRow("at most 6 decimals") << 100e6 << -90.0 << 0.001 << false << "100.000000 MHz  -90.0 dBm";
        QTest::newRow("zero span: the point") << 123.4 << -50.0 << 0.5 << true << "point 123  -50.0 dBm";
    }
    void pointerReadout() {
        QFETCH(double, key);
        QFETCH(double, level);
        QFETCH(double, perPixel);
        QFETCH(bool, zeroSpan);
        QFETCH(QString, text);
        QCOMPARE(orvanta::pointerReadout(key, level, perPixel, zeroSpan), text);
    }

    // Steps come from the 1, 2, 5 series and give about four to seven ticks: 140 / 20 = 7, 20 / 5
    // = 4, 3 / 0.5 = 6, 1 / 0.2 = 5. A zero span falls back to a step of 1.
    void surfaceTickStep_data() {
        QTest::addColumn<double>("span");
        QTest::addColumn<double>("step");
        QTest::newRow("140 dB of levels") << 140.0 << 20.0;
        QTest::newRow("20 MHz") << 20.0 << 5.0;
        QTest::newRow("49 sweeps") << 49.0 << 10.0;
        QTest::newRow("3") << 3.0 << 0.5;
        QTest::newRow("1") << 1.0 << 0.2;
        QTest::newRow("nothing") << 0.0 << 1.0;
    }
    void surfaceTickStep() {
        QFETCH(double, span);
        QFETCH(double, step);
        QCOMPARE(SurfaceAxisFormatter::tickStep(span), step);
    }

    // The colour function is checked at both ends and at the middle, and the gradient built from
    // it must give the same colours at 0 and 1.
    void plasmaEnds() {
        QCOMPARE(plasmaColour(0).name(), QStringLiteral("#0d0887"));
        QCOMPARE(plasmaColour(1).name(), QStringLiteral("#f0f921"));
        QCOMPARE(plasmaColour(0.5).name(), QStringLiteral("#cc4778"));
        QCPColorGradient g = plasmaGradient();
        QCOMPARE(QColor(g.color(0, QCPRange(0, 1))).name(), QStringLiteral("#0d0887"));
        QCOMPARE(QColor(g.color(1, QCPRange(0, 1))).name(), QStringLiteral("#f0f921"));
    }
};

// Only a core application is created; these checks open no windows. The moc include provides the
// Q_OBJECT code for a class declared in a .cpp file.
QTEST_GUILESS_MAIN(TestDisplayMath)
#include "test_display_math.moc"
