// The measurement job's buffers: the sweep in progress shown over the newest
// finished sweep, the end of a sweep that hands out row 0 itself, rows that
// are reused only once nobody holds them, and the settings snapshot that
// builds the buffers. (The history and the holds are the trace model's:
// test_sweep_traces.)
#include <QtTest>
#include <cmath>
#include <limits>
#include <set>

#include "sweep/SweepBuffers.h"
#include "sweep/SweepSettings.h"

using namespace orvanta;

namespace {
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Writes one sweep into row 0 and completes it.
SweepRow sweep(SweepBuffers &b, const QVector<double> &values) {
    double *r = b.row0();
    for (int p = 0; p < b.points(); ++p) r[p] = values.at(p);
    return b.completeSweep();
}

bool sameWithNaN(const QVector<double> &a, const QVector<double> &b) {
    if (a.size() != b.size()) return false;
    for (int i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i])))) return false;
    return true;
}
}  // namespace

class TestSweepBuffers : public QObject {
    Q_OBJECT
private slots:
    // Before any sweep nothing is measured: the sweep in progress is NaN
    // where the stream has not reached, never a level.
    void initialValues() {
        SweepBuffers b(QVector<qint64>{1, 2, 3}, 4);
        QCOMPARE(b.points(), 3);
        QCOMPARE(b.rows(), 4);
        QVERIFY(b.newest().isEmpty());
        const SweepFrame f = b.frame(0);
        QCOMPARE(f.rows, 4);
        QCOMPARE(f.points(), 3);
        QCOMPARE(f.completed, qint64(0));
        QVERIFY(sameWithNaN(f.current, {NaN, NaN, NaN}));
        b.row0()[0] = -80;
        QVERIFY(sameWithNaN(b.frame(1).current, {-80, NaN, NaN}));
    }

    void guardsAgainstDegenerateInput() {
        SweepBuffers empty(QVector<qint64>{}, 0);
        QCOMPARE(empty.points(), 1);
        QCOMPARE(empty.rows(), 1);
        QCOMPARE(empty.frequencies().size(), 1);
        QCOMPARE(SweepBuffers::fittingRows(30000, 50), 50);
        QCOMPARE(SweepBuffers::fittingRows(0, -3), 1);
        const int rows = SweepBuffers::fittingRows(200000, 1 << 30);
        QVERIFY(rows >= 1 && qint64(rows) * 200000 <= SweepBuffers::kMaxCells);
        QCOMPARE(SweepBuffers(QVector<qint64>{1, 2}, 0).frame(5).points(), 2);  // written beyond N counts as N
    }

    // The sweep in progress is drawn over the previous one: its points so
    // far, then the newest finished sweep's (a row that was reused holds
    // stale levels beyond them, which must never show).
    void currentIsThePointsSoFarOverTheNewestSweep() {
        SweepBuffers b(QVector<qint64>{10, 20, 30}, 2);
        for (int s = 0; s < 20; ++s) sweep(b, {-10.0 - s, -11.0 - s, -12.0 - s});  // rows go round
        b.row0()[0] = -99;
        QCOMPARE(b.frame(1).current, (QVector<double>{-99, -30, -31}));
        b.row0()[1] = -98;
        QCOMPARE(b.frame(2).current, (QVector<double>{-99, -98, -31}));
        QCOMPARE(b.frame(0).current, (QVector<double>{-29, -30, -31}));  // a sweep that failed shows nothing of it
        QCOMPARE(b.completed(), qint64(20));
    }

    void finishedSweepIsRowZeroAsItWas() {
        SweepBuffers b(QVector<qint64>{10, 20}, 1);
        const SweepRow first = sweep(b, {-10, -11});
        QCOMPARE(first, (SweepRow{-10, -11}));
        QCOMPARE(b.newest().constData(), first.constData());  // the same row, not a copy
        b.row0()[0] = -20;                                    // the next sweep writes another row
        QCOMPARE(first, (SweepRow{-10, -11}));
        const SweepRow second = sweep(b, {-20, -21});
        QVERIFY(second.constData() != first.constData());
        QCOMPARE(b.frame(0).current, (QVector<double>{-20, -21}));
    }

    // A frame never changes after it is made, whatever the job does next.
    void framesAreSnapshots() {
        SweepBuffers b(QVector<qint64>{1, 2}, 3);
        const SweepFrame before = b.frame(0);
        b.row0()[0] = 5;
        b.row0()[1] = 6;
        const SweepFrame during = b.frame(1);
        b.completeSweep();
        const SweepFrame after = b.frame(0);
        b.row0()[0] = 7;
        b.row0()[1] = 8;
        b.completeSweep();
        QVERIFY(sameWithNaN(before.current, {NaN, NaN}));
        QCOMPARE(before.completed, qint64(0));
        QVERIFY(sameWithNaN(during.current, {5, NaN}));
        QCOMPARE(after.current, (QVector<double>{5, 6}));
        QCOMPARE(after.completed, qint64(1));
        QCOMPARE(b.frame(0).current, (QVector<double>{7, 8}));
    }

    // Storage of rows nobody holds any more is written again; whatever a
    // receiver still holds (a frame, a finished row) never changes, at every
    // depth.
    void heldRowsAreNeverReused_data() {
        QTest::addColumn<int>("memory");
        QTest::newRow("depth 1") << 1;
        QTest::newRow("depth 2") << 2;
        QTest::newRow("depth 3") << 3;
    }
    void heldRowsAreNeverReused() {
        QFETCH(int, memory);
        SweepBuffers b(QVector<qint64>{10, 20}, memory);
        QList<SweepRow> heldRows;
        QList<SweepFrame> heldFrames;
        for (int s = 0; s < 40; ++s) {
            const double v = -10.0 * (s + 1);
            b.row0()[0] = v;
            b.row0()[1] = v - 1;
            const SweepRow done = b.completeSweep();
            if (s % 3 == 0) heldRows << done;  // some rows outlive the job's keeping, some are let go
            b.row0()[0] = v - 5;               // the next sweep under way
            const SweepFrame f = b.frame(1);
            if (s % 4 == 1) heldFrames << f;
        }
        for (int i = 0; i < heldRows.size(); ++i) {
            const double v = -10.0 * (3 * i + 1);
            QCOMPARE(heldRows[i], (SweepRow{v, v - 1}));
        }
        for (int i = 0; i < heldFrames.size(); ++i) {
            const int s = 4 * i + 1;
            const double v = -10.0 * (s + 1);
            QCOMPARE(heldFrames[i].completed, qint64(s + 1));
            QCOMPARE(heldFrames[i].current, (QVector<double>{v - 5, v - 1}));
        }
    }

    // In a steady run nobody holds the old rows: the end of a sweep takes
    // one of the job's own rows again instead of new storage.
    void releasedRowsAreReused() {
        SweepBuffers b(QVector<qint64>{10, 20, 30, 40}, 3);
        std::set<const double *> seen;
        for (int s = 0; s < 200; ++s) {
            const SweepRow done = sweep(b, {-1, -2, -3, -4});
            seen.insert(done.constData());
        }
        QVERIFY2(seen.size() <= size_t(b.rows() + SweepBuffers::kSpareRows + 2),
                 qPrintable(QString::number(seen.size())));
    }

    void everyBuffersIsANewConfiguration() {
        SweepBuffers a(QVector<qint64>{1, 2}, 2), b(QVector<qint64>{1, 2}, 2);
        QVERIFY(a.configuration() != b.configuration());
        QCOMPARE(a.frame(0).configuration, a.configuration());
    }

    void settingsBuildBuffers_data() {
        QTest::addColumn<bool>("pointsAuto");
        QTest::addColumn<int>("pointsBox");
        QTest::addColumn<int>("memory");
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("rows");
        QTest::newRow("manual points") << false << 450 << 50 << 450 << 50;
        QTest::newRow("automatic points") << true << 450 << 10 << 3000 << 10;
        QTest::newRow("stored zero points and depth") << false << 0 << 0 << 1 << 1;
    }
    void settingsBuildBuffers() {
        QFETCH(bool, pointsAuto);
        QFETCH(int, pointsBox);
        QFETCH(int, memory);
        QFETCH(int, points);
        QFETCH(int, rows);
        SweepSettings settings;
        settings.update([&](SweepSnapshot &s) {
            s.startMHz = 100;
            s.stopMHz = 200;
            s.spanMHz = 100;
            s.rbwText = QStringLiteral("100");
            s.rbwX = 3;
            s.minPoints = 1;
            s.maxPoints = 30000;
            s.pointsAuto = pointsAuto;
            s.pointsBox = pointsBox;
            s.scanMemory = memory;
        });
        const SweepBuffers b = settings.set_arrays();
        QCOMPARE(b.points(), points);
        QCOMPARE(b.rows(), rows);
        QCOMPARE(b.frequencies().first(), qint64(100000000));
        // The last point within half a hertz per step of the stop.
        if (points > 1) QVERIFY(qAbs(b.frequencies().last() - qint64(200000000)) <= (points - 1) / 2);
    }
};

QTEST_APPLESS_MAIN(TestSweepBuffers)
#include "test_sweep_buffers.moc"
