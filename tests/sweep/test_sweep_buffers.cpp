// History bookkeeping: initial values, max/min hold ignoring NaN, the copy of
// row 0 into the last row and the rotation, and the settings snapshot that
// builds the buffers.
#include <QtTest>
#include <cmath>
#include <limits>

#include "sweep/MarkerTimeSeries.h"
#include "sweep/SweepBuffers.h"
#include "sweep/SweepSettings.h"

using namespace orvanta;

namespace {
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Writes one sweep into row 0 and completes it.
void sweep(SweepBuffers &b, const QVector<double> &values) {
    double *r = b.row0();
    for (int p = 0; p < b.points(); ++p) r[p] = values.at(p);
    b.completeSweep();
}

QVector<double> row(const SweepFrame &h, int r) { return QVector<double>(h.row(r), h.row(r) + h.points()); }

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
    void initialValues() {
        SweepBuffers b(QVector<qint64>{1, 2, 3}, 4);
        QCOMPARE(b.points(), 3);
        QCOMPARE(b.rows(), 4);
        const SweepFrame h = b.frame();
        QCOMPARE(h.rows, 4);
        QCOMPARE(h.points(), 3);
        QCOMPARE(row(h, 0), (QVector<double>{-200, -200, -200}));
        for (int r = 1; r < 4; ++r) QVERIFY(sameWithNaN(row(h, r), {NaN, NaN, NaN}));
        QCOMPARE(b.maxima(), (QVector<double>{-200, -200, -200}));
        QCOMPARE(b.minima(), (QVector<double>{0, 0, 0}));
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
    }

    void rotationKeepsNewestTwiceAndDropsOldest() {
        SweepBuffers b(QVector<qint64>{10, 20}, 3);
        sweep(b, {-10, -11});
        sweep(b, {-20, -21});
        SweepFrame h = b.frame();
        QCOMPARE(row(h, 0), (QVector<double>{-20, -21}));
        QCOMPARE(row(h, 1), (QVector<double>{-20, -21}));
        QCOMPARE(row(h, 2), (QVector<double>{-10, -11}));
        sweep(b, {-30, -31});
        h = b.frame();
        QCOMPARE(row(h, 0), (QVector<double>{-30, -31}));
        QCOMPARE(row(h, 1), (QVector<double>{-30, -31}));
        QCOMPARE(row(h, 2), (QVector<double>{-20, -21}));  // -10 is gone
    }

    void partialSweepOverwritesRow0Only() {
        SweepBuffers b(QVector<qint64>{10, 20}, 2);
        sweep(b, {-10, -11});
        b.row0()[0] = -99;  // next sweep in progress
        const SweepFrame h = b.frame();
        QCOMPARE(row(h, 0), (QVector<double>{-99, -11}));
        QCOMPARE(row(h, 1), (QVector<double>{-10, -11}));
    }

    void depthOneHoldsLastSweep() {
        SweepBuffers b(QVector<qint64>{10, 20}, 1);
        sweep(b, {-10, -11});
        QCOMPARE(row(b.frame(), 0), (QVector<double>{-10, -11}));
        sweep(b, {-20, -21});
        QCOMPARE(row(b.frame(), 0), (QVector<double>{-20, -21}));
    }

    void maxMinHold_data() {
        QTest::addColumn<QVector<QVector<double>>>("sweeps");
        QTest::addColumn<QVector<double>>("maxima");
        QTest::addColumn<QVector<double>>("minima");
        QTest::newRow("levels below 0 dBm: min follows, max from -200")
            << QVector<QVector<double>>{{-50, -60}, {-40, -70}} << QVector<double>{-40, -60}
            << QVector<double>{-50, -70};
        QTest::newRow("levels above 0 keep min at 0")
            << QVector<QVector<double>>{{5, 7}, {3, 9}} << QVector<double>{5, 9} << QVector<double>{0, 0};
        QTest::newRow("levels below -200 keep max at -200")
            << QVector<QVector<double>>{{-210, -50}} << QVector<double>{-200, -50} << QVector<double>{-210, -50};
        QTest::newRow("NaN readings are ignored") << QVector<QVector<double>>{{NaN, -30}, {-40, NaN}}
                                                  << QVector<double>{-40, -30} << QVector<double>{-40, -30};
    }
    void maxMinHold() {
        QFETCH(QVector<QVector<double>>, sweeps);
        QFETCH(QVector<double>, maxima);
        QFETCH(QVector<double>, minima);
        SweepBuffers b(QVector<qint64>{1, 2}, 3);
        for (const auto &s : sweeps) sweep(b, s);
        QCOMPARE(b.maxima(), maxima);
        QCOMPARE(b.minima(), minima);
    }

    void holdsSurviveHistoryTurnover() {
        // The peak leaves the history but stays in the max hold.
        SweepBuffers b(QVector<qint64>{1}, 2);
        sweep(b, {-10});
        for (int i = 0; i < 5; ++i) sweep(b, {-80});
        QCOMPARE(b.maxima(), QVector<double>{-10});
        QCOMPARE(b.minima(), QVector<double>{-80});
        QCOMPARE(row(b.frame(), 1), QVector<double>{-80});
    }

    // A frame never changes after it is made, whatever the job does next;
    // and it shares the finished rows instead of copying them.
    void framesAreSnapshots() {
        SweepBuffers b(QVector<qint64>{1, 2}, 3);
        const SweepFrame before = b.frame();
        b.row0()[0] = 5;
        b.row0()[1] = 6;
        b.completeSweep();
        const SweepFrame after = b.frame();
        b.row0()[0] = 7;
        b.completeSweep();
        QCOMPARE(before.at(0, 0), -200.0);
        QCOMPARE(before.maxima.at(0), -200.0);
        QCOMPARE(before.completed, qint64(0));
        QVERIFY(std::isnan(before.at(1, 0)));
        QCOMPARE(after.at(0, 0), 5.0);
        QCOMPARE(after.at(1, 0), 5.0);
        QVERIFY(std::isnan(after.at(2, 0)));
        QCOMPARE(after.completed, qint64(1));
        QCOMPARE(after.maxima, (QVector<double>{5, 6}));
        const SweepFrame now = b.frame();
        QCOMPARE(now.at(2, 0), 5.0);
        QCOMPARE(now.row(2), after.row(1));  // the same row, not a copy
        QCOMPARE(now.rowList().size(), 3);
    }

    void failedSweepLeavesNoTrace_data() {
        QTest::addColumn<int>("memory");
        QTest::newRow("depth 3") << 3;
        QTest::newRow("depth 1") << 1;
    }
    void failedSweepLeavesNoTrace() {
        QFETCH(int, memory);
        SweepBuffers b(QVector<qint64>{10, 20}, memory);
        // Before any finished sweep: row 0 goes back to its initial value.
        b.row0()[0] = 1800;
        b.discardSweep();
        QCOMPARE(row(b.frame(), 0), (QVector<double>{-200, -200}));
        sweep(b, {-10, -11});
        const SweepFrame before = b.frame();
        b.row0()[1] = 1859;  // garbage of a sweep that then fails
        b.discardSweep();
        for (int r = 0; r < memory; ++r) QVERIFY(sameWithNaN(row(b.frame(), r), row(before, r)));
        QCOMPARE(b.maxima(), (QVector<double>{-10, -11}));
        QCOMPARE(b.completed(), qint64(1));
    }

    void finishedRowsAreSharedAndStay() {
        SweepBuffers b(QVector<qint64>{10, 20}, 3);
        double *r = b.row0();
        r[0] = -10;
        r[1] = -11;
        const SweepRow first = b.completeSweep();
        QCOMPARE(b.sharedRow(1).constData(), first.constData());  // the history holds the same row
        r[0] = -20;                                               // the next sweep writes row 0 only
        QCOMPARE(first, (SweepRow{-10, -11}));
        b.completeSweep();
        QCOMPARE(b.sharedRow(2).constData(), first.constData());
        b.completeSweep();
        QCOMPARE(first, (SweepRow{-10, -11}));  // out of the history, intact for whoever holds it
        QCOMPARE(b.frame().at(2, 0), -20.0);
    }

    // Storage of rows nobody holds any more is written again; whatever a
    // receiver still holds (a frame, a finished row, the holds) never changes,
    // at every depth, including the ones where the newest and the oldest kept
    // row are the same.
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
        for (int s = 0; s < 12; ++s) {
            const double v = -10.0 * (s + 1);
            b.row0()[0] = v;
            b.row0()[1] = v - 1;
            const SweepRow done = b.completeSweep();
            if (s % 3 == 0) heldRows << done;  // some rows outlive the history, some are let go
            b.row0()[0] = v - 5;               // the next sweep under way
            const SweepFrame f = b.frame();
            if (s % 4 == 1) heldFrames << f;
        }
        for (int i = 0; i < heldRows.size(); ++i) {
            const double v = -10.0 * (3 * i + 1);
            QCOMPARE(heldRows[i], (SweepRow{v, v - 1}));
        }
        for (int i = 0; i < heldFrames.size(); ++i) {
            const int s = 4 * i + 1;
            const double v = -10.0 * (s + 1);
            const SweepFrame &f = heldFrames[i];
            QCOMPARE(f.completed, qint64(s + 1));
            QCOMPARE(row(f, 0), (QVector<double>{v - 5, v - 1}));
            for (int r = 1; r < memory; ++r) {
                const double w = -10.0 * (s + 2 - r);
                QCOMPARE(row(f, r), (QVector<double>{w, w - 1}));
            }
            QCOMPARE(f.maxima, (QVector<double>{-10, -11}));
            QCOMPARE(f.minima, (QVector<double>{v, v - 1}));
        }
        // And the buffers themselves after all that reuse.
        const SweepFrame last = b.frame();
        for (int r = 1; r < memory; ++r) {
            const double w = -10.0 * (13 - r);
            QCOMPARE(row(last, r), (QVector<double>{w, w - 1}));
        }
        QCOMPARE(b.minima(), (QVector<double>{-120, -121}));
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

    void markerTimeSeries() {
        MarkerTimeSeries t(3);
        QCOMPARE(t.timeIndex(), 0);
        QVERIFY(std::isnan(t.at(2, 4)));
        for (int i = 0; i < 3; ++i) {
            t.set(t.timeIndex(), 0, i);
            t.advance();
        }
        // Three samples in three rows: the rows rotated once and the last is written next.
        QCOMPARE(t.timeIndex(), 2);
        QCOMPARE(t.at(0, 0), 1.0);
        QCOMPARE(t.at(1, 0), 2.0);
        QCOMPARE(t.at(2, 0), 0.0);  // overwritten by the next sample
        t.reset(0);
        QCOMPARE(t.rows(), 1);
        t.advance();
        QCOMPARE(t.timeIndex(), 0);
    }
};

QTEST_APPLESS_MAIN(TestSweepBuffers)
#include "test_sweep_buffers.moc"
