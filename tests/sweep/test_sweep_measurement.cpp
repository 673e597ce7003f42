// The sweep job against a scripted instrument: both firmware behaviours, the
// restart, the save points, every failure row, the mixer offset error; and the
// notification rules of WorkerSignals.
#include <QtTest>
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

#include "FakeInstrument.h"
#include "TestSupport.h"
#include "link/Analyser.h"
#include "sweep/Measurement.h"
#include "sweep/SweepSettings.h"
#include "sweep/Worker.h"
#include "sweep/WorkerSignals.h"

using namespace orvanta;
using orvanta::test::FakeInstrument;

Q_DECLARE_METATYPE(orvanta::test::FakeInstrument::Fault)

namespace {

double expectedLevel(int sweep, int point) { return ((100 + sweep) * 32 + point) / 32.0 - 174; }

// One job with its analyser, settings and notifications, run on a thread of
// its own while the test thread handles the notifications.
struct Rig {
    Analyser a;
    FakeInstrument *dev = nullptr;
    SweepSettings settings;
    WorkerSignals sig;
    Measurement m{a, settings, sig};

    QList<QVector<qint64>> ends;
    QList<SweepHistory> saves;
    QList<QPair<QVector<qint64>, SweepHistory>> resets;
    QStringList offsetErrors;
    int results = 0;
    int finished = 0;

    Rig(int build, int points, int memory) {
        auto d = std::make_unique<FakeInstrument>();
        dev = d.get();
        dev->streaming = build >= 177;
        a.usb = std::move(d);
        a.firmware = QStringList{"tinySA4", "v1.4", QString::number(build), "gabcdef"};
        a.tinySA4 = ModelFlag::Ultra;
        a.scale = 174;
        settings.update([&](SweepSnapshot &s) {
            s.startMHz = 100;
            s.stopMHz = 200;
            s.spanMHz = 100;
            s.pointsAuto = false;
            s.pointsBox = points;
            s.rbwText = QStringLiteral("100");
            s.rbwAuto = false;
            s.spurMode = QStringLiteral("off");
            s.scanMemory = memory;
            s.intervalMs = 0;
        });
        QObject::connect(&sig, &WorkerSignals::sweepEnds, [this](const QVector<qint64> &f) { ends << f; });
        QObject::connect(&sig, &WorkerSignals::saveResults,
                         [this](const QVector<qint64> &, const SweepHistory &h) { saves << h; });
        QObject::connect(&sig, &WorkerSignals::resetGUI,
                         [this](const QVector<qint64> &f, const SweepHistory &h) { resets << qMakePair(f, h); });
        QObject::connect(&sig, &WorkerSignals::offsetError, [this](const QString &t) { offsetErrors << t; });
        QObject::connect(&sig, &WorkerSignals::result, [this] { ++results; });
        QObject::connect(&sig, &WorkerSignals::finished, [this] { ++finished; });
    }

    // Runs the job to its end (or fails after 10 s); true when it finished.
    bool run() {
        a.sweeping = true;
        std::thread job([this] { m.measurement(settings.set_arrays()); });
        QElapsedTimer t;
        t.start();
        while (finished == 0 && t.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        job.join();
        QCoreApplication::processEvents();
        return finished == 1;
    }
    int count(const QString &prefix) const {
        int n = 0;
        for (const QString &c : dev->commands()) n += c.startsWith(prefix);
        return n;
    }
};

QVector<double> row(const SweepHistory &h, int r) { return QVector<double>(h.row(r), h.row(r) + h.points); }
QVector<double> sweepLevels(int sweep, int n) {
    QVector<double> v;
    for (int p = 0; p < n; ++p) v << expectedLevel(sweep, p);
    return v;
}
bool allNaN(const QVector<double> &v) {
    return std::all_of(v.begin(), v.end(), [](double x) { return std::isnan(x); });
}

}  // namespace

class TestSweepMeasurement : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qRegisterMetaType<FakeInstrument::Fault>(); }

    void streamsSweeps_data() {
        QTest::addColumn<int>("build");
        QTest::addColumn<int>("scanCommands");
        QTest::addColumn<int>("saveCount");
        QTest::newRow("build 177 streams from one command") << 177 << 1 << 1;
        QTest::newRow("build 143 sends a command per sweep") << 143 << 4 << 0;
    }
    void streamsSweeps() {
        QFETCH(int, build);
        QFETCH(int, scanCommands);
        QFETCH(int, saveCount);
        test::LogCapture log;
        Rig rig(build, 5, 3);
        rig.dev->onPoint = [&](int, int sweep, int point) {
            if (sweep == 3 && point == 4) rig.a.sweeping = false;  // Stop during the 4th sweep's last point
        };
        QVERIFY(rig.run());
        QCOMPARE(rig.count("scanraw 100000000 200000000 5 3"), scanCommands);
        QCOMPARE(rig.saves.size(), saveCount);
        if (saveCount) {
            // Save after the 3rd sweep: rows 0 and 1 the newest, row 2 the one before.
            const SweepHistory &h = rig.saves.first();
            QCOMPARE(h.rows, 3);
            QCOMPARE(row(h, 0), sweepLevels(2, 5));
            QCOMPARE(row(h, 1), sweepLevels(2, 5));
            QCOMPARE(row(h, 2), sweepLevels(1, 5));
        }
        QVERIFY(!rig.ends.isEmpty());
        QCOMPARE(rig.ends.last().first(), qint64(100000000));
        // The stop goes through the restart: abort, RBW command, fresh buffers.
        const QStringList cmds = rig.dev->commands();
        QCOMPARE(cmds.mid(cmds.size() - 2), (QStringList{"abort", "rbw 100"}));
        QCOMPARE(rig.resets.size(), 1);
        QCOMPARE(row(rig.resets.first().second, 0), QVector<double>(5, -200));
        QVERIFY(allNaN(row(rig.resets.first().second, 1)));
        QVERIFY(!rig.a.threadRunning);
        QVERIFY(!rig.a.sweeping);
        QVERIFY(log.contains(QStringLiteral("data error")) == false);
    }

    void restartWithinOnePoint_data() {
        QTest::addColumn<int>("build");
        QTest::newRow("build 177") << 177;
        QTest::newRow("build 143") << 143;
    }
    void restartWithinOnePoint() {
        QFETCH(int, build);
        Rig rig(build, 5, 4);
        rig.dev->onPoint = [&](int index, int, int) {
            if (index == 7) {  // 2nd sweep, 3rd point: the user changes the points and the attenuator
                rig.settings.update([](SweepSnapshot &s) { s.pointsBox = 8; });
                rig.a.fifo.put(QStringLiteral("attenuate 3\r"));
            }
            if (index == 8 + 2 * 8 - 1) rig.a.sweeping = false;  // two sweeps of the new configuration
        };
        QVERIFY(rig.run());
        QCOMPARE(rig.dev->pointsAtFirstAbort(), 8);  // aborted right after the point being read
        const QStringList cmds = rig.dev->commands();
        const int abortAt = cmds.indexOf(QStringLiteral("abort"));
        QVERIFY(abortAt > 0);
        QCOMPARE(cmds.mid(abortAt, 4), (QStringList{"abort", "attenuate 3", "rbw 100",
                                                     "scanraw 100000000 200000000 8 3"}));
        QVERIFY(rig.resets.size() >= 1);
        const auto &[f, h] = rig.resets.first();
        QCOMPARE(f.size(), 8);
        QCOMPARE(h.points, 8);
        QCOMPARE(h.rows, 4);
        QCOMPARE(row(h, 0), QVector<double>(8, -200));
        for (int r = 1; r < 4; ++r) QVERIFY(allNaN(row(h, r)));
        QVERIFY(rig.a.fifo.isEmpty());
    }

    void failures_data() {
        QTest::addColumn<int>("build");
        QTest::addColumn<FakeInstrument::Fault>("fault");
        QTest::addColumn<int>("at");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("anySweepEnd");
        using F = FakeInstrument::Fault;
        for (int build : {177, 143}) {
            const QByteArray b = QByteArray::number(build);
            QTest::newRow("touch, " + b) << build << F::Touch << 7 << "screen touched or jog button pressed" << true;
            QTest::newRow("stall, " + b) << build << F::Stall << 7 << "data error" << true;
            QTest::newRow("partial point, " + b) << build << F::PartialPoint << 2 << "data error" << false;
            QTest::newRow("instrument vanishes, " + b) << build << F::Vanish << 7 << "serial port exception" << true;
        }
        QTest::newRow("wrong separator after the first sweep")
            << 177 << F::WrongSeparator << 0 << "Orvanta display is out of sync with tinySA frequency" << false;
    }
    void failures() {
        QFETCH(int, build);
        QFETCH(FakeInstrument::Fault, fault);
        QFETCH(int, at);
        QFETCH(QString, line);
        QFETCH(bool, anySweepEnd);
        test::LogCapture log;
        Rig rig(build, 5, 3);
        rig.dev->fault = fault;
        rig.dev->faultAtPoint = at;
        QVERIFY(rig.run());
        QVERIFY2(log.contains(line), qPrintable(log.lines().join('|')));
        QVERIFY(!rig.a.threadRunning);
        QVERIFY(!rig.a.sweeping);
        QCOMPARE(rig.dev->commands().contains(QStringLiteral("abort")), false);  // no restart, the run ends
        QCOMPARE(!rig.ends.isEmpty(), anySweepEnd);
        QVERIFY(rig.saves.isEmpty());
    }

    void offsetError() {
        test::LogCapture log;
        Rig rig(177, 5, 3);
        rig.settings.update([](SweepSnapshot &s) {
            s.startMHz = 950;
            s.stopMHz = 1050;
            s.loHz = 1e9;
        });
        QVERIFY(rig.run());
        QVERIFY(log.contains(Measurement::kOffsetError));
        QCOMPARE(rig.offsetErrors, QStringList{Measurement::kOffsetError});
        const QStringList cmds = rig.dev->commands();
        QCOMPARE(cmds.value(0), QStringLiteral("scanraw 88000000 108000000 5 3"));
        QCOMPARE(rig.dev->pointsAtFirstAbort(), 1);  // ends at the first point check
    }

    void mixerScanRange() {
        Rig rig(143, 3, 2);
        rig.settings.update([](SweepSnapshot &s) {
            s.startMHz = 900;
            s.stopMHz = 950;
            s.loHz = 1e9;
        });
        rig.dev->onPoint = [&](int index, int, int) {
            if (index == 2) rig.a.sweeping = false;
        };
        QVERIFY(rig.run());
        QCOMPARE(rig.dev->commands().value(0), QStringLiteral("scanraw 50000000 100000000 3 3"));
    }

    void savePoints_data() {
        QTest::addColumn<int>("build");
        QTest::addColumn<int>("memory");
        QTest::addColumn<int>("sweeps");
        QTest::addColumn<int>("saveCount");
        QTest::newRow("depth 1: every sweep") << 177 << 1 << 3 << 3;
        QTest::newRow("depth 3, 7 sweeps") << 177 << 3 << 7 << 2;
        QTest::newRow("depth 2: newest twice") << 177 << 2 << 2 << 1;
        QTest::newRow("below build 177 never") << 143 << 1 << 5 << 0;
    }
    void savePoints() {
        QFETCH(int, build);
        QFETCH(int, memory);
        QFETCH(int, sweeps);
        QFETCH(int, saveCount);
        Rig rig(build, 4, memory);
        // Stop at the first point after the last wanted sweep (its end is notified first).
        rig.dev->onPoint = [&](int index, int, int) {
            if (index == sweeps * 4) rig.a.sweeping = false;
        };
        QVERIFY(rig.run());
        QCOMPARE(rig.saves.size(), saveCount);
        for (int i = 0; i < rig.saves.size(); ++i) {
            const SweepHistory &h = rig.saves.at(i);
            QCOMPARE(h.rows, memory);
            const int newest = (i + 1) * memory - 1;
            QCOMPARE(row(h, 0), sweepLevels(newest, 4));
            if (memory > 1) QCOMPARE(row(h, 1), sweepLevels(newest, 4));
        }
    }

    void sweepCounterSurvivesRestart_data() {
        QTest::addColumn<int>("newDepth");
        QTest::addColumn<int>("saveCount");
        QTest::newRow("same depth: the count goes on") << 3 << 1;
        QTest::newRow("depth lowered below the count: no more saves") << 1 << 0;
    }
    void sweepCounterSurvivesRestart() {
        QFETCH(int, newDepth);
        QFETCH(int, saveCount);
        Rig rig(177, 5, 3);
        rig.dev->onPoint = [&](int index, int, int) {
            if (index == 10) {  // two sweeps done
                rig.settings.update([&](SweepSnapshot &s) { s.scanMemory = newDepth; });
                rig.a.fifo.put(QStringLiteral("resume\r"));
            }
            if (index == 10 + 3 * 5) rig.a.sweeping = false;  // three sweeps after the restart
        };
        QVERIFY(rig.run());
        QCOMPARE(rig.saves.size(), saveCount);
    }

    void resultsAreThrottled() {
        Rig rig(177, 50, 2);
        rig.settings.update([](SweepSnapshot &s) { s.intervalMs = 100000; });
        rig.dev->onPoint = [&](int index, int, int) {
            if (index == 500) rig.a.sweeping = false;
        };
        QVERIFY(rig.run());
        QCOMPARE(rig.results, 0);
    }

    // ---- WorkerSignals ----

    void sweepEndsReplacesUnhandled() {
        WorkerSignals sig;
        QList<qint64> got;
        connect(&sig, &WorkerSignals::sweepEnds, [&](const QVector<qint64> &f) { got << f.first(); });
        for (qint64 i = 1; i <= 5; ++i) sig.giveSweepEnds({i});
        QCoreApplication::processEvents();
        QCOMPARE(got, QList<qint64>{5});
        sig.giveSweepEnds({6});
        QCoreApplication::processEvents();
        QCOMPARE(got, (QList<qint64>{5, 6}));
    }

    void orderIsKeptAndNothingElseDropped() {
        WorkerSignals sig;
        QStringList got;
        connect(&sig, &WorkerSignals::sweepEnds, [&](const QVector<qint64> &f) { got << QString("ends%1").arg(f.first()); });
        connect(&sig, &WorkerSignals::saveResults, [&](const QVector<qint64> &f, const SweepHistory &) {
            got << QString("save%1").arg(f.first());
        });
        connect(&sig, &WorkerSignals::resetGUI, [&](const QVector<qint64> &f, const SweepHistory &) {
            got << QString("reset%1").arg(f.first());
        });
        connect(&sig, &WorkerSignals::finished, [&] { got << "finished"; });
        sig.giveSweepEnds({1});
        sig.giveSweepEnds({2});
        sig.giveSaveResults({3}, {});
        sig.giveSaveResults({4}, {});
        sig.giveResetGUI({5}, {});
        sig.giveSweepEnds({6});
        sig.giveSweepEnds({7});
        sig.giveFinished();
        QCoreApplication::processEvents();
        QCOMPARE(got, (QStringList{"ends2", "save3", "save4", "reset5", "ends7", "finished"}));
    }

    void resultPendingUntilHandled() {
        WorkerSignals sig;
        int got = 0;
        connect(&sig, &WorkerSignals::result, [&] { ++got; });
        QVERIFY(!sig.resultPending());
        sig.giveResult({1}, {}, {}, {}, 5);
        QVERIFY(sig.resultPending());
        QCoreApplication::processEvents();
        QVERIFY(!sig.resultPending());
        QCOMPARE(got, 1);
    }

    void floodFromAnotherThreadStaysBounded() {
        WorkerSignals sig;
        int delivered = 0;
        qint64 last = -1;
        connect(&sig, &WorkerSignals::sweepEnds, [&](const QVector<qint64> &f) {
            ++delivered;
            last = f.first();
        });
        std::atomic<bool> done{false};
        std::thread producer([&] {
            for (qint64 i = 0; i < 20000; ++i) sig.giveSweepEnds({i});
            done = true;
        });
        while (!done) QCoreApplication::processEvents();
        producer.join();
        QCoreApplication::processEvents();
        QCOMPARE(last, qint64(19999));
        QVERIFY(delivered <= 20000);
    }

    void workerLogsItsJob() {
        test::LogCapture log;
        bool ran = false;
        Worker w(QStringLiteral("writeSweep"), [&] { ran = true; });
        w.setAutoDelete(false);
        w.run();
        QVERIFY(ran);
        QCOMPARE(log.lines(), (QStringList{"writeSweep thread running", "writeSweep thread stopped"}));
    }
};

QTEST_GUILESS_MAIN(TestSweepMeasurement)
#include "test_sweep_measurement.moc"
