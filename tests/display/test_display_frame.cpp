// FrameGate: display work asked for at sweep-end rates runs at most once per
// frame, and the last request is never lost. The clock is a plain counter the
// test moves, so nothing depends on how fast the machine is.
#include <QtTest>

#include "display/FrameGate.h"

using namespace orvanta;

class TestDisplayFrame : public QObject {
    Q_OBJECT

private slots:
    // Requests at given times (ms); how many runs happen at once, and whether
    // one is left due at the end.
    void requestsWithinAFrameCoalesce_data() {
        QTest::addColumn<QList<int>>("times");
        QTest::addColumn<int>("immediate");
        QTest::addColumn<bool>("leftDue");
        QTest::newRow("one request runs at once") << QList<int>{0} << 1 << false;
        QTest::newRow("a burst: one at once, one at the frame's end") << QList<int>{0, 1, 2, 3, 5, 8, 15} << 1 << true;
        QTest::newRow("a frame apart: each at once") << QList<int>{0, 16, 32, 48} << 4 << false;
        QTest::newRow("just inside the frame waits") << QList<int>{0, 15} << 1 << true;
        QTest::newRow("275 sweep ends a second for 100 ms") << [] {
            QList<int> t;
            for (int i = 0; i < 28; ++i) t << i * 1000 / 275;
            return t;
        }() << 1 << true;
    }
    void requestsWithinAFrameCoalesce() {
        QFETCH(QList<int>, times);
        QFETCH(int, immediate);
        QFETCH(bool, leftDue);
        qint64 now = 0;
        int work = 0;
        FrameGate gate([&] { ++work; }, 16, nullptr, [&] { return now; });
        for (int t : times) {
            now = t;
            gate.request();
        }
        QCOMPARE(work, immediate);
        QCOMPARE(gate.due(), leftDue);
        // The due run comes by itself from the event loop.
        QTRY_VERIFY_WITH_TIMEOUT(!gate.due(), 5000);
        QCOMPARE(work, immediate + (leftDue ? 1 : 0));
    }

    // At sweep-end rates the work keeps to the frame rate: over a simulated
    // second of 1 000 requests the gate runs about 1000 / 16 times, not 1 000.
    void steadyStreamKeepsToTheFrameRate() {
        qint64 now = 0;
        int work = 0;
        FrameGate gate([&] { ++work; }, 16, nullptr, [&] { return now; });
        for (now = 0; now < 1000; ++now) {
            gate.request();
            if (gate.due() && now % 16 == 15) {
                // The event loop's turn at the frame's end.
                QTRY_VERIFY_WITH_TIMEOUT(!gate.due(), 5000);
            }
        }
        QVERIFY2(work >= 1000 / 16 - 2 && work <= 1000 / 16 + 2, qPrintable(QString::number(work)));
    }

    // A new frame length holds from the next request on: a longer frame
    // holds the work back longer, and the due run still comes.
    void frameLengthChangesForTheNextRequest() {
        qint64 now = 0;
        int work = 0;
        FrameGate gate([&] { ++work; }, 16, nullptr, [&] { return now; });
        gate.request();
        QCOMPARE(work, 1);
        gate.setFrameMs(45);
        QCOMPARE(gate.frameMs(), 45);
        now = 20;  // past the old frame, inside the new one
        gate.request();
        QCOMPARE(work, 1);
        QVERIFY(gate.due());
        QTRY_VERIFY_WITH_TIMEOUT(!gate.due(), 5000);
        QCOMPARE(work, 2);
        gate.setFrameMs(0);  // at least 1 ms
        QCOMPARE(gate.frameMs(), 1);
    }

    void flushRunsWhatIsDueOnly() {
        qint64 now = 0;
        int work = 0;
        FrameGate gate([&] { ++work; }, 16, nullptr, [&] { return now; });
        gate.flush();
        QCOMPARE(work, 0);  // nothing was asked for
        gate.request();
        now = 3;
        gate.request();
        QCOMPARE(work, 1);
        gate.flush();
        QCOMPARE(work, 2);
        QVERIFY(!gate.due());
        QTest::qWait(40);  // the cancelled timer does not run it again
        QCOMPARE(work, 2);
    }

    // A clock that goes backwards (another origin) runs the work rather than
    // leave it waiting for a frame that never ends.
    void clockGoingBackRunsAtOnce() {
        qint64 now = 1000;
        int work = 0;
        FrameGate gate([&] { ++work; }, 16, nullptr, [&] { return now; });
        gate.request();
        now = 10;
        gate.request();
        QCOMPARE(work, 2);
    }
};

QTEST_GUILESS_MAIN(TestDisplayFrame)
#include "test_display_frame.moc"
