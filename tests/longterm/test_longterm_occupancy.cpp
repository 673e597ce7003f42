// Occupancy per frequency over a whole run, from sweeps laid out as the
// instrument sends them: the share of sweeps above a threshold (exact at any
// whole-dB threshold, set before or after the sweeps came), the highest
// level and when it was first reached, readings that are missing, the noise
// floor the default threshold is taken from, and sweeps with more points than
// the occupancy keeps cells for.
#include <QtTest>
#include <cmath>
#include <limits>

#include "LongTermFixture.h"
#include "longterm/Occupancy.h"

using namespace orvanta;
using orvanta::test::Night;
using orvanta::test::utcMs;

namespace {
// 100 sweeps, one a minute from 22:00 UTC; the carrier on `carrierPoint` in
// the sweeps listed, at its level; the others read the quiet band.
Occupancy hundredSweeps(const Night &night, int carrierPoint, const QVector<int> &on, double carrierDbm) {
    Occupancy occ(night.frequencies);
    for (int k = 0; k < 100; ++k) {
        const SweepRow row = on.contains(k) ? night.withCarrier(k, carrierPoint, carrierDbm) : night.quiet(k);
        occ.add(row, utcMs(22, 0) + qint64(k) * 60000);
    }
    return occ;
}
QVector<int> range(int from, int count, int step = 1) {
    QVector<int> v;
    for (int i = 0; i < count; ++i) v << from + i * step;
    return v;
}
}  // namespace

class TestLongTermOccupancy : public QObject {
    Q_OBJECT
private slots:
    void shareAboveTheThreshold_data() {
        QTest::addColumn<QVector<int>>("on");  // sweeps with the carrier
        QTest::addColumn<double>("carrierDbm");
        QTest::addColumn<double>("threshold");  // NaN: the default
        QTest::addColumn<double>("share");      // at the carrier's point
        const double dflt = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("30 of 100 sweeps, default threshold") << range(10, 30) << -70.0 << dflt << 0.30;
        QTest::newRow("30 scattered sweeps") << range(1, 30, 3) << -70.0 << dflt << 0.30;
        QTest::newRow("one sweep") << QVector<int>{57} << -70.0 << dflt << 0.01;
        QTest::newRow("every sweep") << range(0, 100) << -70.0 << dflt << 1.0;
        QTest::newRow("no sweep") << QVector<int>{} << -70.0 << dflt << 0.0;
        QTest::newRow("a level equal to the threshold is not above") << range(10, 30) << -80.0 << -80.0 << 0.0;
        QTest::newRow("1 dB below the carrier") << range(10, 30) << -80.0 << -81.0 << 0.30;
        QTest::newRow("carrier below the default threshold") << range(10, 30) << -96.0 << dflt << 0.0;
        QTest::newRow("threshold below the noise") << range(10, 30) << -70.0 << -110.0 << 1.0;
        QTest::newRow("fraction of a dB rounds to the dB") << range(10, 30) << -80.0 << -80.4 << 0.0;
        QTest::newRow("above the highest bin") << range(10, 30) << 40.0 << 25.0 << 0.30;
    }
    void shareAboveTheThreshold() {
        QFETCH(QVector<int>, on);
        QFETCH(double, carrierDbm);
        QFETCH(double, threshold);
        QFETCH(double, share);
        const Night night;
        const int carrier = night.pointNear(606.5e6);
        const Occupancy occ = hundredSweeps(night, carrier, on, carrierDbm);
        const double t = std::isnan(threshold) ? occ.defaultThreshold() : threshold;
        QCOMPARE(occ.sweeps(), qint64(100));
        QCOMPARE(occ.measured(carrier), qint64(100));
        QCOMPARE(occ.share(carrier, t), share);
        QCOMPARE(occ.above(carrier, t), qint64(std::lround(share * 100)));
        // The quiet band beside it is never above a threshold over the noise.
        if (t > night.floorDbm + 2) {
            const QVector<double> all = occ.shares(t);
            QCOMPARE(all.size(), night.frequencies.size());
            for (int p = 0; p < all.size(); ++p)
                if (p != carrier) QCOMPARE(all[p], 0.0);
        }
    }

    // The default threshold lies 6 dB above the median reading; carriers on a
    // few points do not move it.
    void defaultThresholdFromTheNoiseFloor_data() {
        QTest::addColumn<double>("floorDbm");
        QTest::addColumn<int>("jitterRaw");
        QTest::addColumn<double>("noiseFloor");
        QTest::addColumn<double>("threshold");
        QTest::newRow("steady -100 dBm") << -100.0 << 0 << -100.0 << -94.0;
        QTest::newRow("-100.5 dBm +-1 dB") << -100.5 << 32 << -100.0 << -94.0;
        QTest::newRow("-117.5 dBm (RBW 3 kHz)") << -117.5 << 0 << -117.0 << -111.0;
        QTest::newRow("-89.97 dBm, rounded up") << -89.96875 << 0 << -89.0 << -83.0;
    }
    void defaultThresholdFromTheNoiseFloor() {
        QFETCH(double, floorDbm);
        QFETCH(int, jitterRaw);
        QFETCH(double, noiseFloor);
        QFETCH(double, threshold);
        Night night;
        night.floorDbm = floorDbm;
        night.jitterRaw = jitterRaw;
        const Occupancy occ = hundredSweeps(night, 100, range(0, 100), -40);
        QCOMPARE(occ.noiseFloor(), noiseFloor);
        QCOMPARE(occ.defaultThreshold(), threshold);
        QVERIFY(std::isnan(Occupancy(night.frequencies).defaultThreshold()));  // nothing measured yet
    }

    // The highest reading and the time of the sweep that first reached it.
    void highestLevelAndItsTime() {
        const Night night;
        const int p = night.pointNear(550e6);
        Occupancy occ(night.frequencies);
        for (int k = 0; k < 100; ++k) {
            SweepRow row = night.quiet(k);
            if (k == 31) row[p] = test::ultraLevel(test::ultraRaw(-48.5));  // once, at 22:31
            if (k == 70 || k == 90) row[p] = test::ultraLevel(test::ultraRaw(-48.5 - 1.0 / 32));
            occ.add(row, utcMs(22, 0) + qint64(k) * 60000);
        }
        QCOMPARE(occ.maxLevel(p), -48.5);
        QCOMPARE(occ.maxUtcMs(p), utcMs(22, 31));
        // A second reading of the same highest level keeps the first time.
        occ.add(night.withCarrier(100, p, -48.5), utcMs(23, 40));
        QCOMPARE(occ.maxUtcMs(p), utcMs(22, 31));
        QCOMPARE(occ.firstUtcMs(), utcMs(22, 0));
        QCOMPARE(occ.lastUtcMs(), utcMs(23, 40));
    }

    // Points without data (a sweep the run ended in, NaN) count neither as
    // measured nor as above; a cell that no sweep reached has no share.
    void missingReadings() {
        const Night night;
        const int p = night.pointNear(606.5e6);
        Occupancy occ(night.frequencies);
        for (int k = 0; k < 10; ++k) {
            SweepRow row = night.withCarrier(k, p, k < 3 ? -60 : -100);
            if (k == 9) std::fill(row.begin() + p, row.end(), std::numeric_limits<double>::quiet_NaN());
            occ.add(row, utcMs(1, k));
        }
        QCOMPARE(occ.measured(p), qint64(9));
        QCOMPARE(occ.share(p, -80), 3.0 / 9.0);
        QCOMPARE(occ.measured(0), qint64(10));
        Occupancy none(night.frequencies);
        QVERIFY(std::isnan(none.share(p, -80)));
        QVERIFY(std::isnan(none.maxLevel(p)));
        // A row of another length belongs to another configuration: left out.
        occ.add(SweepRow(10, -20.0), utcMs(2, 0));
        QCOMPARE(occ.sweeps(), qint64(10));
    }

    // More points than cells: each cell keeps the highest point of every
    // sweep, so a one-point carrier shows in the cell that holds its frequency.
    void morePointsThanCells() {
        const Night night(20000, 100e6, 6000e6);
        const int p = night.pointNear(2437e6);
        const Occupancy occ = hundredSweeps(night, p, range(5, 30, 2), -45);
        const PointCells &cells = occ.cells();
        QVERIFY(cells.cells() <= Occupancy::kMaxCells);
        const int c = cells.cellAt(double(night.frequencies[p]));
        QVERIFY(cells.lowHz(c) <= night.frequencies[p] && night.frequencies[p] <= cells.highHz(c));
        QCOMPARE(occ.share(c, occ.defaultThreshold()), 0.30);
        QCOMPARE(occ.maxLevel(c), -45.0);
        QCOMPARE(occ.share(c - 1, occ.defaultThreshold()), 0.0);
        QCOMPARE(occ.share(c + 1, occ.defaultThreshold()), 0.0);
        // Every point is in exactly one cell, in order.
        QCOMPARE(cells.firstPoint(0), 0);
        QCOMPARE(cells.endPoint(cells.cells() - 1), 20000);
        for (int i = 1; i < cells.cells(); ++i) QCOMPARE(cells.firstPoint(i), cells.endPoint(i - 1));
    }

    void cellAtAFrequency_data() {
        QTest::addColumn<double>("hz");
        QTest::addColumn<int>("cell");
        // 5 points: 100, 125, 150, 175, 200 MHz.
        QTest::newRow("on a point") << 150e6 << 2;
        QTest::newRow("nearer the lower") << 162e6 << 2;
        QTest::newRow("nearer the upper") << 163e6 << 3;
        QTest::newRow("below the range") << 10e6 << 0;
        QTest::newRow("above the range") << 900e6 << 4;
    }
    void cellAtAFrequency() {
        QFETCH(double, hz);
        QFETCH(int, cell);
        const PointCells cells(sweepmath::frequencies(100e6, 200e6, 5), 8);
        QCOMPARE(cells.cellAt(hz), cell);
        QCOMPARE(PointCells().cellAt(hz), -1);
    }

    void resetForgetsTheRun() {
        const Night night;
        Occupancy occ = hundredSweeps(night, 10, range(0, 50), -50);
        occ.reset(Night(100).frequencies);
        QCOMPARE(occ.sweeps(), qint64(0));
        QCOMPARE(occ.cells().cells(), 100);
        QCOMPARE(occ.measured(10), qint64(0));
        QVERIFY(std::isnan(occ.noiseFloor()));
    }
};

QTEST_APPLESS_MAIN(TestLongTermOccupancy)
#include "test_longterm_occupancy.moc"
