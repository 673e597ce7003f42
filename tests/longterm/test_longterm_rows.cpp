// The long-term waterfall's rows from sweeps laid out as the instrument sends
// them, each with the UTC time it finished: every row is the highest reading
// of the sweeps in its interval, a carrier present in one sweep is in the row
// that holds its time (and in no other) whichever part of the night is shown,
// rows never overlap, the whole run stays covered with memory that stops
// growing, and a clock set back or a sweep with more points than columns
// loses nothing.
#include <QtTest>
#include <cmath>
#include <limits>

#include "LongTermFixture.h"
#include "longterm/LongTerm.h"
#include "longterm/LongTermRows.h"

using namespace orvanta;
using orvanta::test::Night;
using orvanta::test::utcMs;

namespace {
// Rows in order, each after the one before, never overlapping.
bool ordered(const QVector<LongTermRows::Row> &rows) {
    for (int i = 1; i < rows.size(); ++i)
        if (rows[i].startMs < rows[i - 1].endMs) return false;
    return true;
}
QString describe(const LongTermRows::Row &r) {
    return QStringLiteral("[%1, %2) level %3")
        .arg(QDateTime::fromMSecsSinceEpoch(r.startMs, Qt::UTC).toString(QStringLiteral("hh:mm:ss.zzz")),
             QDateTime::fromMSecsSinceEpoch(r.endMs, Qt::UTC).toString(QStringLiteral("hh:mm:ss.zzz")))
        .arg(r.level);
}
}  // namespace

class TestLongTermRows : public QObject {
    Q_OBJECT

    // 22:00 to 06:00 UTC, one sweep every 2 s (14 400 sweeps of 450 points);
    // a -60 dBm carrier at 612 MHz in exactly one of them, finished at 03:12:07.250.
    Night night;
    LongTermRows rows;
    int carrier = 0;
    const qint64 carrierMs = utcMs(3, 12, 7, 250);

private slots:
    void initTestCase() {
        carrier = night.pointNear(612e6);
        rows.reset(night.frequencies);
        int k = 0;
        for (qint64 t = utcMs(22, 0) - 24 * 3600 * 1000; t < utcMs(6, 0); t += 2000, ++k) {
            const bool on = t <= carrierMs && carrierMs < t + 2000;
            rows.add(on ? night.withCarrier(k, carrier, -60) : night.quiet(k), on ? carrierMs : t);
        }
        QCOMPARE(rows.sweeps(), qint64(k));
    }

    // Whatever part of the night is looked at and at whatever zoom, the
    // carrier is in exactly one row, the one whose interval holds 03:12:07.250.
    void oneSweepIsInTheRightRow_data() {
        QTest::addColumn<qint64>("from");
        QTest::addColumn<qint64>("to");
        QTest::addColumn<qint64>("resolution");  // ms per pixel row
        QTest::addColumn<qint64>("interval");    // of the carrier's row
        const qint64 night0 = utcMs(22, 0) - 24 * 3600 * 1000;
        // The whole night on 600 pixel rows: 48 s each; the 32 s rows are the
        // coarsest not coarser, and they still reach back to 03:12.
        QTest::newRow("whole night") << night0 << utcMs(6, 0) << qint64(48000) << qint64(32000);
        // Zoomed to five minutes: level 5 (32 s) is the finest that still
        // holds 03:12 after the night (level 4 keeps 512 x 16 s, about 2.3 h).
        QTest::newRow("03:10 to 03:15") << utcMs(3, 10) << utcMs(3, 15) << qint64(500) << qint64(32000);
        QTest::newRow("one hour, 8 s a pixel") << utcMs(2, 45) << utcMs(3, 45) << qint64(8000) << qint64(32000);
        QTest::newRow("the very row's edges") << utcMs(3, 12) << utcMs(3, 12, 32) << qint64(1000) << qint64(32000);
    }
    void oneSweepIsInTheRightRow() {
        QFETCH(qint64, from);
        QFETCH(qint64, to);
        QFETCH(qint64, resolution);
        QFETCH(qint64, interval);
        const QVector<LongTermRows::Row> shown = rows.rows(from, to, resolution);
        QVERIFY(!shown.isEmpty());
        QVERIFY(ordered(shown));
        QVERIFY(shown.first().startMs <= from && shown.last().endMs >= to);
        int with = 0;
        for (const LongTermRows::Row &r : shown) {
            const bool has = r.values[carrier] == -60.0f;
            const bool holdsTime = r.startMs <= carrierMs && carrierMs < r.endMs;
            QVERIFY2(has == holdsTime, qPrintable(describe(r)));
            if (has) {
                ++with;
                QCOMPARE(r.endMs - r.startMs, interval);
            }
            // The carrier's neighbours only ever read the noise.
            QVERIFY(r.values[carrier + 1] < night.floorDbm + 2.1);
        }
        QCOMPARE(with, 1);
    }

    // The end of the night is still there at the finest rows: one second each.
    void recentRowsAreFine() {
        const QVector<LongTermRows::Row> shown = rows.rows(utcMs(5, 55), utcMs(6, 0), 1000);
        QCOMPARE(shown.size(), 150);  // a sweep every 2 s: every other second has a row
        for (const LongTermRows::Row &r : shown) {
            QCOMPARE(r.endMs - r.startMs, qint64(1000));
            QCOMPARE(r.sweeps, 1);
        }
    }

    // Each row holds the highest reading of its sweeps, at every level.
    void rowsHoldTheHighestReading() {
        const Night n(5, 100e6, 200e6);
        LongTermRows r(n.frequencies);
        const qint64 t0 = utcMs(1, 0);
        const double levels[] = {-90, -80, -85, -70};  // at point 2: three in one second, then one more a second later
        const qint64 at[] = {t0 + 10, t0 + 400, t0 + 999, t0 + 1500};
        for (int i = 0; i < 4; ++i) {
            SweepRow row(5, -100.0);
            row[2] = levels[i];
            if (i == 3) row[4] = std::numeric_limits<double>::quiet_NaN();  // no reading: keeps what was there
            r.add(row, at[i]);
        }
        const QVector<LongTermRows::Row> fine = r.rows(t0, t0 + 2000, 1000);
        QCOMPARE(fine.size(), 2);
        QCOMPARE(fine[0].values[2], -80.0f);
        QCOMPARE(fine[0].sweeps, 3);
        QCOMPARE(fine[1].values[2], -70.0f);
        QVERIFY(std::isnan(fine[1].values[4]));
        const QVector<LongTermRows::Row> coarse = r.rows(t0, t0 + 2000, 2000);
        QCOMPARE(coarse.size(), 1);
        QCOMPARE(coarse[0].values[2], -70.0f);
        QCOMPARE(coarse[0].values[4], -100.0f);
        QCOMPARE(coarse[0].sweeps, 4);
    }

    // Two days of sweeps, one every 5 s: no level holds more than its rows,
    // the memory held stops growing, and the whole run is still shown.
    void boundedAndStillWhole() {
        const Night n;
        LongTermRows r(n.frequencies);
        const qint64 start = utcMs(0, 0, 3);
        const qint64 end = start + 48LL * 3600 * 1000;
        qint64 bytesAfterDay = 0;
        int k = 0;
        for (qint64 t = start; t < end; t += 5000, ++k) {
            r.add(n.quiet(k % 50), t);
            if (bytesAfterDay == 0 && t - start >= 24LL * 3600 * 1000) bytesAfterDay = r.bytes();
        }
        for (int level = 0; level < LongTermRows::kLevels; ++level)
            QVERIFY(r.rowCount(level) <= LongTermRows::kRowsPerLevel);
        QCOMPARE(r.bytes(), bytesAfterDay);
        QVERIFY(r.bytes() <= qint64(LongTermRows::kLevels) * LongTermRows::kRowsPerLevel * r.columns() * 4 + 100000);
        const QVector<LongTermRows::Row> all = r.rows(start, end, (end - start) / 600);
        QVERIFY(ordered(all));
        QVERIFY(all.first().startMs <= start);
        QVERIFY(all.last().endMs >= end - 5000);
        qint64 counted = 0;
        for (const LongTermRows::Row &row : all) counted += row.sweeps;
        QCOMPARE(counted, qint64(k));  // every sweep in exactly one row shown
        QVERIFY(r.intervalMs(LongTermRows::kLevels - 1) > (end - start) / LongTermRows::kRowsPerLevel);
    }

    // A clock set back: the sweep goes into the row that holds its time.
    void clockSetBack() {
        const Night n(5, 100e6, 200e6);
        LongTermRows r(n.frequencies);
        for (int s = 0; s < 10; ++s) r.add(SweepRow(5, -100.0), utcMs(4, 0, s));
        SweepRow late(5, -100.0);
        late[1] = -50;
        r.add(late, utcMs(4, 0, 3, 500));
        for (const LongTermRows::Row &row : r.rows(utcMs(4, 0), utcMs(4, 0, 10), 1000))
            QCOMPARE(row.values[1] == -50.0f, row.startMs == utcMs(4, 0, 3));
    }

    // More points than columns: a one-point carrier reaches its column.
    void morePointsThanColumns() {
        const Night n(30000, 100e6, 3100e6);
        LongTermRows r(n.frequencies);
        const int p = n.pointNear(1296.5e6);
        for (int k = 0; k < 20; ++k) r.add(k == 7 ? n.withCarrier(k, p, -55) : n.quiet(k), utcMs(2, 0, k));
        QVERIFY(r.columns() <= LongTermRows::kMaxColumns);
        const int c = r.cells().cellAt(double(n.frequencies[p]));
        for (const LongTermRows::Row &row : r.rows(utcMs(2, 0), utcMs(2, 1), 1000))
            QCOMPARE(row.values[c] == -55.0f, row.startMs == utcMs(2, 0, 7));
    }

    // The long-term run goes on over a restart with the same frequencies and
    // starts afresh over other frequencies.
    void newFrequenciesStartAfresh() {
        const Night a, b(450, 400e6, 500e6);
        LongTerm lt;
        FinishedSweep s;
        for (int k = 0; k < 5; ++k) {
            s.levels = a.quiet(k);
            s.completedUtcMs = utcMs(1, 0, k);
            lt.take(k < 3 ? a.frequencies : QVector<qint64>(a.frequencies.begin(), a.frequencies.end()), s);
        }
        QCOMPARE(lt.rows().sweeps(), qint64(5));
        QCOMPARE(lt.occupancy().sweeps(), qint64(5));
        s.levels = b.quiet(0);
        lt.take(b.frequencies, s);
        QCOMPARE(lt.rows().sweeps(), qint64(1));
        QCOMPARE(lt.occupancy().sweeps(), qint64(1));
        QCOMPARE(lt.frequencies(), b.frequencies);
        const quint64 before = lt.revision();
        lt.clear();
        QVERIFY(lt.isEmpty());
        QVERIFY(lt.revision() != before);
    }
};

QTEST_APPLESS_MAIN(TestLongTermRows)
#include "test_longterm_rows.moc"
