// The sweep job against a scripted instrument laid out as the firmware lays
// out its stream: the frequency of every level, both firmware behaviours, the
// restart, every finished sweep handed over once, every way a run ends, the
// mixer offset error; and the notification rules of WorkerSignals.
#include <QtTest>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <thread>

#include "FakeInstrument.h"
#include "TestSupport.h"
#include "link/InstrumentLink.h"
#include "sweep/RunState.h"
#include "sweep/Measurement.h"
#include "sweep/SweepSettings.h"
#include "sweep/TraceModel.h"
#include "sweep/Worker.h"
#include "sweep/WorkerSignals.h"

using namespace orvanta;
using orvanta::test::FakeInstrument;

Q_DECLARE_METATYPE(orvanta::test::FakeInstrument::Fault)

namespace {

double expectedLevel(int sweep, int point, double scale = 174) { return ((100 + sweep) * 32 + point) / 32.0 - scale; }

// One job with its instrument link, settings and notifications, run on a thread of
// its own while the test thread handles the notifications.
struct Rig {
    InstrumentLink a;
    RunState state;
    FakeInstrument *dev = nullptr;
    SweepSettings settings;
    WorkerSignals sig;
    Measurement m{a, state, settings, sig};

    QList<QVector<qint64>> ends;  // the frequencies of each finished sweep's configuration
    QList<FinishedSweep> sweeps;  // every finished sweep handed over, in the order given
    QList<SweepFrame> resets;
    QStringList offsetErrors;
    QList<SweepFrame> results;
    QList<RunEnd> finished;
    QList<double> released;
    QElapsedTimer clock;                             // from the start of run()
    QList<qint64> resultMs, releasedMs, finishedMs;  // when each came, on clock

    // The instrument as its version text says: "tinySA4_v1.4-{build}-g..." or another text.
    explicit Rig(int build, int points = 5, int memory = 3)
        : Rig(QStringLiteral("tinySA4_v1.4-%1-gabcdef0").arg(build), points, memory) {}
    Rig(const QString &version, int points, int memory) {
        auto d = std::make_unique<FakeInstrument>();
        dev = d.get();
        a.port = std::move(d);
        QString fields = version;
        a.firmware = fields.replace('_', '-').split('-');
        const QStringList f = a.firmware;
        const bool v14 = f.value(1) == QLatin1String("v1.4");
        dev->streaming = v14 && f.value(2).toInt() >= 177;
        dev->hasAbort = v14 && f.value(2).toInt() >= 166;
        dev->readsDuringScan = dev->hasAbort;  // after "abort on"
        a.model = f.value(0) == QLatin1String("tinySA4") ? Model::Ultra : Model::Basic;
        a.scale = a.model == Model::Ultra ? 174 : 128;
        settings.update([&](SweepSnapshot &s) {
            s.startMHz = 100;
            s.stopMHz = 101;  // a short read time-out: a silent line ends the run within about a second
            s.spanMHz = 1;
            s.pointsAuto = false;
            s.pointsBox = points;
            s.rbwText = QStringLiteral("100");
            s.rbwAuto = false;
            s.spurMode = QStringLiteral("off");
            s.scanMemory = memory;
            s.intervalMs = 0;
        });
        QObject::connect(&sig, &WorkerSignals::resetGUI, [this](const SweepFrame &f) { resets << f; });
        QObject::connect(&sig, &WorkerSignals::offsetError, [this](const QString &t) { offsetErrors << t; });
        QObject::connect(&sig, &WorkerSignals::result, [this](const SweepFrame &f) {
            results << f;
            for (const FinishedSweep &s : f.newSweeps) {
                sweeps << s;
                ends << f.frequencies;
            }
        });
        QObject::connect(&sig, &WorkerSignals::finished, [this](RunEnd why) {
            finished << why;
            finishedMs << clock.elapsed();
        });
        QObject::connect(&sig, &WorkerSignals::released, [this](double s) {
            released << s;
            releasedMs << clock.elapsed();
        });
        QObject::connect(&sig, &WorkerSignals::result, [this](const SweepFrame &) { resultMs << clock.elapsed(); });
    }

    // Runs the job to its end (or fails after 10 s); true when it finished.
    bool run() {
        clock.start();
        state.sweeping = true;
        std::thread job([this] { m.measurement(settings.set_arrays()); });
        QElapsedTimer t;
        t.start();
        while (finished.isEmpty() && t.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        job.join();
        QCoreApplication::processEvents();
        return finished.size() == 1;
    }
    int count(const QString &prefix) const {
        int n = 0;
        for (const QString &c : dev->commands()) n += c.startsWith(prefix);
        return n;
    }
    // The levels of every finished sweep handed over, in order.
    QVector<QVector<double>> recorded() const {
        QVector<QVector<double>> all;
        for (const FinishedSweep &s : sweeps) all << s.levels;
        return all;
    }
};

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

QVector<double> sweepLevels(int sweep, int n, double scale = 174) {
    QVector<double> v;
    for (int p = 0; p < n; ++p) v << expectedLevel(sweep, p, scale);
    return v;
}
// The first `count` sweeps of the fake instrument, in dBm of a model with
// this scale (174 the Ultra, 128 the basic tinySA).
QVector<QVector<double>> sweepsUpTo(int count, int n, double scale = 174) {
    QVector<QVector<double>> v;
    for (int s = 0; s < count; ++s) v << sweepLevels(s, n, scale);
    return v;
}
bool allNaN(const QVector<double> &v) {
    return std::all_of(v.begin(), v.end(), [](double x) { return std::isnan(x); });
}

}  // namespace

class TestSweepMeasurement : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        qRegisterMetaType<FakeInstrument::Fault>();
        qRegisterMetaType<RunEnd>();
    }

    // Each level is labelled with the frequency the firmware measured it at:
    // a carrier shows at its point's true frequency, also with an external
    // mixer whose LO lies above the range (the sides are inverted there:
    // scan point j is the radio frequency LO - f_j).
    void levelsCarryTheFrequencyMeasured_data() {
        QTest::addColumn<double>("startMHz");
        QTest::addColumn<double>("stopMHz");
        QTest::addColumn<int>("points");
        QTest::addColumn<double>("loHz");
        QTest::addColumn<double>("carrierHz");  // radio frequency
        QTest::newRow("FM band, 615 points, 100.7 MHz") << 87.5 << 108.0 << 615 << 0.0 << 100.7e6;
        QTest::newRow("0-6 GHz, 10000 points, 2437 MHz") << 0.0 << 6000.0 << 10000 << 0.0 << 2437e6;
        QTest::newRow("a carrier on the last point") << 100.0 << 200.0 << 450 << 0.0 << 199.9999e6;
        QTest::newRow("mixer LO below") << 1087.5 << 1108.0 << 615 << 1e9 << 1100.7e6;
        QTest::newRow("mixer LO above: inverted") << 892.0 << 912.5 << 615 << 1e9 << 899.3e6;
    }
    void levelsCarryTheFrequencyMeasured() {
        QFETCH(double, startMHz);
        QFETCH(double, stopMHz);
        QFETCH(int, points);
        QFETCH(double, loHz);
        QFETCH(double, carrierHz);
        Rig rig(240, points, 2);
        rig.settings.update([&](SweepSnapshot &s) {
            s.startMHz = startMHz;
            s.stopMHz = stopMHz;
            s.spanMHz = stopMHz - startMHz;
            s.loHz = loHz;
            s.intervalMs = 100000;
        });
        const bool inverted = loHz > startMHz * 1e6;
        // The instrument sees the carrier where it measures: at the scan
        // frequency LO -/+ the radio frequency; a peak of -30 dBm, 10 dB lower
        // per megahertz away, on a -110 dBm floor.
        constexpr double kDbPerHz = 1e-5;
        const double scanCarrier = loHz == 0 ? carrierHz : inverted ? loHz - carrierHz : carrierHz - loHz;
        rig.dev->raw = [scanCarrier](int, int, qint64 hz) {
            const double dBm = std::max(-110.0, -30.0 - std::abs(double(hz) - scanCarrier) * kDbPerHz);
            return quint16(std::lround((dBm + 174) * 32));
        };
        rig.dev->onPoint = [&](int index, int, int) {
            if (index == points) rig.state.sweeping = false;  // one sweep
        };
        QVERIFY(rig.run());
        QCOMPARE(rig.ends.size(), 1);
        const QVector<qint64> labels = rig.ends.first();
        const QVector<qint64> measured = rig.dev->scanFrequencies();  // where the firmware measured
        QCOMPARE(measured.size(), points);
        // The strongest reading and its label.
        const QVector<double> levels = rig.recorded().value(0);
        QCOMPARE(levels.size(), points);
        const int k = int(std::max_element(levels.begin(), levels.end()) - levels.begin());
        const qint64 trueHz = loHz == 0  ? measured[k]
                              : inverted ? qint64(loHz) - measured[k]
                                         : measured[k] + qint64(loHz);
        const qint64 label = labels[inverted ? points - 1 - k : k];
        QCOMPARE(label, trueHz);
        const double step = double(labels.last() - labels.first()) / (points - 1);
        // The nearest point to the carrier (up to the 1/32 dB steps of the levels).
        QVERIFY2(std::abs(double(label) - carrierHz) <= step / 2 + 1 / 32.0 / kDbPerHz,
                 qPrintable(QString::number(label)));
        // And every other label too.
        for (int j = 0; j < points; ++j) {
            const qint64 radio = loHz == 0  ? measured[j]
                                 : inverted ? qint64(loHz) - measured[j]
                                            : measured[j] + qint64(loHz);
            QCOMPARE(labels[inverted ? points - 1 - j : j], radio);
        }
    }

    void streamsSweeps_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("scanCommands");
        QTest::addColumn<bool>("aborts");
        QTest::newRow("v1.4-177 streams from one command") << "tinySA4_v1.4-177-gabcdef0" << 1 << true;
        QTest::newRow("v1.4-166: a command per sweep, abort") << "tinySA4_v1.4-166-gabcdef0" << 4 << true;
        QTest::newRow("v1.4-143: a command per sweep") << "tinySA4_v1.4-143-g864bb27" << 4 << false;
        QTest::newRow("basic v1.3-317: a command per sweep") << "tinySA_v1.3-317-g9d82970" << 4 << false;
    }
    void streamsSweeps() {
        QFETCH(QString, version);
        QFETCH(int, scanCommands);
        QFETCH(bool, aborts);
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        test::LogCapture log;
        Rig rig(version, 5, 3);
        rig.dev->onPoint = [&](int, int sweep, int point) {
            if (sweep == 3 && point == 2) rig.state.sweeping = false;  // Stop during the 4th sweep
        };
        QVERIFY(rig.run());
        QCOMPARE(rig.finished.first(), RunEnd::Stopped);
        QCOMPARE(rig.count("scanraw 100000000 101250000 5 3"), scanCommands);
        QCOMPARE(rig.count("abort"), aborts ? 1 : 0);
        QCOMPARE(rig.dev->writesDuringScan(), 0);  // nothing ever waits behind a scan
        // Without abort the sweep in flight ends first: all of the fourth sweep
        // is read, but the run was over for the user at the Stop: what is
        // shown (and recorded) stays as it was then.
        QCOMPARE(rig.dev->pointsProduced(), aborts ? 3 * 5 + 3 : 4 * 5);
        QCOMPARE(rig.ends.last().first(), qint64(100000000));
        QCOMPARE(rig.released.size(), aborts ? 0 : 1);
        // Every finished sweep, once, numbered and stamped when it finished.
        const int finished = 3;
        QCOMPARE(rig.recorded(), sweepsUpTo(finished, 5, rig.a.scale));
        const qint64 after = QDateTime::currentMSecsSinceEpoch();
        for (int i = 0; i < rig.sweeps.size(); ++i) {
            QCOMPARE(rig.sweeps[i].number, qint64(i + 1));
            QVERIFY(rig.sweeps[i].completedUtcMs >= (i ? rig.sweeps[i - 1].completedUtcMs : before));
            QVERIFY(rig.sweeps[i].completedUtcMs <= after);
        }
        // The stop goes through the restart: the RBW command, fresh buffers,
        // marked as the restart that ends the run.
        QCOMPARE(rig.dev->commands().last(), QStringLiteral("rbw 100"));
        QCOMPARE(rig.resets.size(), 1);
        QVERIFY(allNaN(rig.resets.first().current));
        QCOMPARE(rig.resets.first().completed, qint64(0));
        QVERIFY(rig.resets.first().runEnding);
        QVERIFY(!rig.state.threadRunning);
        QVERIFY(!rig.state.sweeping);
        QVERIFY(!log.contains(QStringLiteral("data error")));
    }

    void restartWithoutMixingCommandsIntoTheSweep_data() {
        QTest::addColumn<int>("build");
        QTest::addColumn<bool>("aborts");
        QTest::newRow("build 240: abort at once") << 240 << true;
        QTest::newRow("build 166: abort at once") << 166 << true;
        QTest::newRow("build 143: after the sweep in flight") << 143 << false;
    }
    void restartWithoutMixingCommandsIntoTheSweep() {
        QFETCH(int, build);
        QFETCH(bool, aborts);
        Rig rig(build, 5, 4);
        int restartAt = -1;
        rig.dev->onPoint = [&](int index, int, int) {
            if (index == 7) {  // 2nd sweep, 3rd point: the user changes the points and the attenuator
                rig.settings.update([](SweepSnapshot &s) { s.pointsBox = 8; });
                rig.a.commandQueue.put(QStringLiteral("attenuate 3\r"));
            }
            if (restartAt < 0 && rig.dev->commands().contains(QStringLiteral("attenuate 3"))) restartAt = index;
            if (restartAt >= 0 && index == restartAt + 2 * 8) rig.state.sweeping = false;  // two new sweeps
        };
        QVERIFY(rig.run());
        QCOMPARE(rig.dev->writesDuringScan(), 0);
        const QStringList cmds = rig.dev->commands();
        const int at = cmds.indexOf(QStringLiteral("attenuate 3"));
        QVERIFY(at > 0);
        QCOMPARE(cmds.mid(at, 3), (QStringList{"attenuate 3", "rbw 100", "scanraw 100000000 101142856 8 3"}));
        QCOMPARE(cmds.at(at - 1) == QStringLiteral("abort"), aborts);
        if (aborts) QCOMPARE(rig.dev->pointsAtFirstAbort(), 8);  // right after the point being read
        // The sweep in flight was finished (old firmware) or dropped (abort)
        // before the new settings went out.
        QCOMPARE(cmds.mid(0, at).filter(QStringLiteral("scanraw")).size(), build >= 177 ? 1 : 2);
        QCOMPARE(rig.ends.first().size(), 5);
        QCOMPARE(rig.ends.last().size(), 8);
        QVERIFY(rig.resets.size() >= 1);
        const SweepFrame &h = rig.resets.first();
        QCOMPARE(h.frequencies.size(), 8);
        QCOMPARE(h.points(), 8);
        QCOMPARE(h.rows, 4);
        QVERIFY(allNaN(h.current));
        QCOMPARE(h.completed, qint64(0));
        QVERIFY(!h.runEnding);
        QVERIFY(rig.a.commandQueue.isEmpty());
    }

    // Whatever ends the run, a bad sweep leaves no trace: the last display
    // update shows the last good sweep, the trace model fed with the updates
    // holds exactly the good sweeps, and so does what was handed over.
    void failures_data() {
        QTest::addColumn<int>("build");
        QTest::addColumn<FakeInstrument::Fault>("fault");
        QTest::addColumn<int>("at");
        QTest::addColumn<QString>("line");
        QTest::addColumn<RunEnd>("why");
        QTest::addColumn<int>("goodSweeps");
        using F = FakeInstrument::Fault;
        for (int build : {240, 143}) {
            const QByteArray b = QByteArray::number(build);
            QTest::newRow("touch, " + b) << build << F::Touch << 7 << "screen touched or jog button pressed"
                                         << RunEnd::Touched << 1;
            QTest::newRow("stall, " + b) << build << F::Stall << 7 << "data error" << RunEnd::Silent << 1;
            QTest::newRow("partial point, " + b)
                << build << F::PartialPoint << 2 << "data error" << RunEnd::Silent << 0;
            QTest::newRow("garbage, " + b) << build << F::Garbage << 12 << "data error" << RunEnd::Garbled << 2;
            QTest::newRow("instrument vanishes, " + b)
                << build << F::Vanish << 7 << "serial port exception" << RunEnd::Lost << 1;
        }
        QTest::newRow("wrong separator after the second sweep")
            << 240 << F::WrongSeparator << 5 << "Orvanta display is out of sync with tinySA frequency"
            << RunEnd::Garbled << 1;
    }
    void failures() {
        QFETCH(int, build);
        QFETCH(FakeInstrument::Fault, fault);
        QFETCH(int, at);
        QFETCH(QString, line);
        QFETCH(RunEnd, why);
        QFETCH(int, goodSweeps);
        test::LogCapture log;
        Rig rig(build, 5, 3);
        rig.dev->fault = fault;
        rig.dev->faultAtPoint = at;
        QVERIFY(rig.run());
        QVERIFY2(log.contains(line), qPrintable(log.lines().join('|')));
        QCOMPARE(rig.finished.first(), why);
        QVERIFY(!rig.state.threadRunning);
        QVERIFY(!rig.state.sweeping);
        QCOMPARE(!rig.ends.isEmpty(), goodSweeps > 0);
        // The display's last update: the bad sweep is gone from the sweep in
        // progress and from the holds.
        QVERIFY(!rig.results.isEmpty());
        const SweepFrame last = rig.results.last();
        const QVector<double> good = goodSweeps ? sweepLevels(goodSweeps - 1, 5) : QVector<double>(5, NaN);
        QVERIFY(goodSweeps ? last.current == good : allNaN(last.current));
        QCOMPARE(last.completed, qint64(goodSweeps));
        TraceModel model;
        model.setType(0, TraceType::Max);
        for (const SweepFrame &f : rig.results) model.takeFrame(f);
        QVERIFY(goodSweeps ? model.trace(0).levels == good : allNaN(model.trace(0).levels));
        QCOMPARE(model.history().completed(), qint64(goodSweeps));
        QCOMPARE(rig.recorded(), sweepsUpTo(goodSweeps, 5));
        // An instrument that may still be streaming is stopped; a touch ends the stream itself.
        const bool aborted = build >= 166 && (why == RunEnd::Silent || why == RunEnd::Garbled);
        QCOMPARE(rig.count("abort"), aborted ? 1 : 0);
    }

    void refusedScan_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<RunEnd>("why");
        QTest::newRow("scanraw without options")
            << QByteArray("usage: scanraw {start(Hz)} {stop(Hz)} [points]\r\n") << RunEnd::TooOld;
        QTest::newRow("no scanraw at all") << QByteArray("scanraw?\r\n") << RunEnd::TooOld;
        QTest::newRow("another refusal") << QByteArray("scan point count is invalid\r\n") << RunEnd::Failed;
    }
    void refusedScan() {
        QFETCH(QByteArray, reply);
        QFETCH(RunEnd, why);
        test::LogCapture log;
        Rig rig(240, 5, 3);
        rig.dev->scanReply = reply;
        QVERIFY(rig.run());
        QCOMPARE(rig.finished.first(), why);
        QVERIFY2(log.contains(QStringLiteral("scanraw refused: ") + QString::fromLatin1(reply.trimmed())),
                 qPrintable(log.lines().join('|')));
        QVERIFY(rig.ends.isEmpty());
        QCOMPARE(rig.count("scanraw"), 1);
    }

    void offsetError() {
        test::LogCapture log;
        Rig rig(240, 5, 3);
        rig.settings.update([](SweepSnapshot &s) {
            s.startMHz = 950;
            s.stopMHz = 1050;
            s.loHz = 1e9;
        });
        QVERIFY(rig.run());
        QVERIFY(log.contains(Measurement::kOffsetError));
        QCOMPARE(rig.offsetErrors, QStringList{Measurement::kOffsetError});
        QCOMPARE(rig.dev->commands().value(0), QStringLiteral("scanraw 88000000 108000000 5 3"));
        QVERIFY(rig.dev->pointsAtFirstAbort() <= 1);  // ends at the first look at the requests
        QCOMPARE(rig.finished.first(), RunEnd::Stopped);
    }

    // Every finished sweep handed over exactly once, in order, whatever the
    // depth, a change of depth during the run, and where the run is stopped;
    // the sweeps of a configuration before its restart.
    void everySweepHandedOverOnce_data() {
        QTest::addColumn<int>("memory");
        QTest::addColumn<int>("newDepth");  // 0: unchanged
        QTest::addColumn<int>("stopAt");    // point index (over the run) of the Stop
        QTest::addColumn<int>("count");
        QTest::newRow("depth 1") << 1 << 0 << 3 * 4 << 3;
        QTest::newRow("depth 3, stopped mid-sweep") << 3 << 0 << 7 * 4 + 1 << 7;
        QTest::newRow("depth 2") << 2 << 0 << 2 * 4 << 2;
        QTest::newRow("depth 5 lowered to 2 after 3 sweeps") << 5 << 2 << 0 << 8;
    }
    void everySweepHandedOverOnce() {
        QFETCH(int, memory);
        QFETCH(int, newDepth);
        QFETCH(int, stopAt);
        QFETCH(int, count);
        Rig rig(240, 4, memory);
        rig.dev->onPoint = [&](int index, int, int) {
            if (newDepth && index == 3 * 4) {  // three sweeps done
                rig.settings.update([&](SweepSnapshot &s) { s.scanMemory = newDepth; });
                rig.a.commandQueue.put(QStringLiteral("resume\r"));
            }
            if (newDepth && index == 3 * 4 + 1 + 5 * 4) rig.state.sweeping = false;  // five sweeps after the restart
            if (!newDepth && index == stopAt) rig.state.sweeping = false;
        };
        QVERIFY(rig.run());
        QCOMPARE(rig.sweeps.size(), count);
        // A configuration's sweeps all come before its restart.
        if (newDepth) {
            QCOMPARE(rig.resets.first().rows, newDepth);
            QCOMPARE(rig.sweeps[2].number, qint64(3));
            QCOMPARE(rig.sweeps[3].number, qint64(1));  // the first of the new configuration
        }
        // The sweeps the job finished, in order, each once (the fake numbers its
        // sweeps over the run; an aborted one is not among them).
        QVector<QVector<double>> want;
        for (int s = 0; want.size() < rig.recorded().size(); ++s)
            if (!(newDepth && s == 3)) want << sweepLevels(s, 4);
        QCOMPARE(rig.recorded(), want);
    }

    // Display updates at most once per intervalBox: the sweeps finished
    // meanwhile wait in the job and are handed over before the run's restart.
    void resultsAreThrottled() {
        Rig rig(240, 50, 2);
        rig.settings.update([](SweepSnapshot &s) { s.intervalMs = 100000; });
        rig.dev->onPoint = [&](int index, int, int) {
            if (index == 500) rig.state.sweeping = false;
        };
        QVERIFY(rig.run());
        QCOMPARE(rig.results.size(), 1);
        QCOMPARE(rig.results.first().newSweeps.size(), 10);
        QCOMPARE(rig.recorded(), sweepsUpTo(10, 50));
    }

    void portTimeoutRestoredAfterTheRun() {
        Rig rig(240, 5, 3);
        rig.a.port->setTimeout(0.75);
        rig.dev->fault = FakeInstrument::Fault::Touch;
        rig.dev->faultAtPoint = 12;
        QVERIFY(rig.run());
        QCOMPARE(rig.a.port->timeout(), 0.75);
    }

    void abandonEndsAtOnceOnOldFirmware() {
        // No abort, a long sweep in flight: quitting does not wait for its end.
        Rig rig(143, 100000, 2);
        rig.dev->onPoint = [&](int index, int, int) {
            if (index == 50) {
                rig.state.sweeping = false;
                rig.m.abandon();
            }
        };
        QVERIFY(rig.run());
        QVERIFY(rig.dev->pointsProduced() < 1000);
        QCOMPARE(rig.count("abort"), 0);
        QCOMPARE(rig.finished.first(), RunEnd::Stopped);
    }

    // An instrument that stops answering (its port open) ends the run within
    // a second of the command that got no answer, and nothing more is sent
    // to it: at the start of the run, at a Stop, at a changed setting, or
    // when its stream goes silent.
    void instrumentThatStopsAnswering_data() {
        QTest::addColumn<QString>("when");
        QTest::addColumn<QString>("unanswered");
        QTest::newRow("at the start") << "start"
                                      << "attenuate auto";
        QTest::newRow("at a Stop") << "stop"
                                   << "abort";
        QTest::newRow("at a changed setting") << "setting"
                                              << "abort";
        QTest::newRow("its stream goes silent") << "silent"
                                                << "abort";
    }
    void instrumentThatStopsAnswering() {
        QFETCH(QString, when);
        QFETCH(QString, unanswered);
        test::LogCapture log;
        Rig rig(240, 5, 3);
        rig.a.commandQueue.put(QStringLiteral("attenuate auto\r"));
        if (when == "start") rig.dev->mute();
        std::atomic<qint64> mutedMs{-1};
        rig.dev->onPoint = [&](int index, int, int) {
            if (index != 12 || mutedMs >= 0) return;
            rig.dev->mute();
            mutedMs = rig.clock.elapsed();
            if (when == "stop") rig.state.sweeping = false;
            if (when == "setting") rig.a.commandQueue.put(QStringLiteral("rbw 10\r"));
        };
        QVERIFY(rig.run());
        QCOMPARE(rig.finished, QList<RunEnd>{RunEnd::NotAnswering});
        QVERIFY(log.contains(QStringLiteral("no answer to \"%1\": the tinySA is not answering").arg(unanswered)));
        const QStringList sent = rig.dev->commands();
        if (when == "start") {
            QVERIFY(sent.isEmpty());
            QVERIFY2(rig.finishedMs.first() < 1500, qPrintable(QString::number(rig.finishedMs.first())));
        } else if (when != "silent") {
            // Within a second of the request, "abort" included.
            QVERIFY2(rig.finishedMs.first() - mutedMs < 1000,
                     qPrintable(QString::number(rig.finishedMs.first() - mutedMs)));
        }
        QVERIFY(!rig.state.sweeping);
        QVERIFY(!rig.state.threadRunning);
    }

    // A Stop while the start waits for an instrument that does not answer:
    // the job ends at once, not after the wait.
    void stopDuringTheStart() {
        Rig rig(240, 5, 3);
        rig.dev->mute();
        rig.a.commandQueue.put(QStringLiteral("attenuate auto\r"));
        rig.clock.start();
        rig.state.sweeping = true;
        std::thread job([&] { rig.m.measurement(rig.settings.set_arrays()); });
        QThread::msleep(200);
        QElapsedTimer t;
        t.start();
        rig.state.sweeping = false;
        rig.m.stopStarting();
        while (rig.finished.isEmpty() && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        job.join();
        QCOMPARE(rig.finished, QList<RunEnd>{RunEnd::Stopped});
        QVERIFY2(t.elapsed() < 300, qPrintable(QString::number(t.elapsed())));
    }

    // Firmware without "abort": the Stop releases the run at once, with an
    // estimate of the sweep still in flight; the job reads that sweep to its
    // end without showing it, and only then lets go of the port.
    void stopReleasesTheRunOnOldFirmware() {
        Rig rig(143, 2000, 3);
        std::atomic<qint64> stopMs{-1};
        rig.dev->onPoint = [&](int index, int, int) {
            QThread::usleep(500);  // 1 s a sweep
            if (index == 2000 + 500) {
                stopMs = rig.clock.elapsed();
                rig.state.sweeping = false;  // a quarter into the second sweep
            }
        };
        QVERIFY(rig.run());
        QCOMPARE(rig.finished, QList<RunEnd>{RunEnd::Stopped});
        QCOMPARE(rig.released.size(), 1);
        QVERIFY2(rig.releasedMs.first() - stopMs < 200, qPrintable(QString::number(rig.releasedMs.first() - stopMs)));
        // About three quarters of a one-second sweep were left.
        QVERIFY2(rig.released.first() > 0.3 && rig.released.first() < 3,
                 qPrintable(QString::number(rig.released.first())));
        QVERIFY(rig.finishedMs.first() - rig.releasedMs.first() > 300);
        QCOMPARE(rig.dev->pointsProduced(), 2 * 2000);  // read to its end
        QCOMPARE(rig.count("abort"), 0);
        QCOMPARE(rig.dev->writesDuringScan(), 0);
        // Nothing of the sweep after the Stop: only the first one was handed over.
        QCOMPARE(rig.recorded(), sweepsUpTo(1, 2000));
        for (qint64 at : rig.resultMs) QVERIFY(at <= rig.releasedMs.first());
    }

    // Display updates come only with something new: a stream that stops
    // sending gets no update until kIdleSeconds have passed, then one that
    // says so (its elapsed time that long, so no rate), and none after.
    void updatesOnlyWithSomethingNew() {
        Rig rig(240, 5, 3);
        rig.settings.update([](SweepSnapshot &s) { s.rbwText = QStringLiteral("0.2"); });  // a long time-out
        rig.dev->fault = FakeInstrument::Fault::Stall;
        rig.dev->faultAtPoint = 12;
        std::atomic<qint64> stallMs{-1};
        rig.dev->onPoint = [&](int index, int, int) {
            if (index == 11) stallMs = rig.clock.elapsed();
        };
        QElapsedTimer t;
        t.start();
        rig.clock.start();
        rig.state.sweeping = true;
        std::thread job([&] { rig.m.measurement(rig.settings.set_arrays()); });
        while (t.elapsed() < 3000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        rig.state.sweeping = false;
        while (rig.finished.isEmpty() && t.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        job.join();
        QCoreApplication::processEvents();
        QVERIFY(stallMs >= 0);
        QList<SweepFrame> afterStall;
        for (int i = 0; i < rig.results.size(); ++i)
            if (rig.resultMs[i] > stallMs + 300 && rig.resultMs[i] < 2900) afterStall << rig.results[i];
        QCOMPARE(afterStall.size(), 1);
        QVERIFY(afterStall.first().elapsedNs >= Measurement::kIdleSeconds * 1e9);
    }

    // ---- WorkerSignals ----

    void orderIsKeptAndNothingDropped() {
        WorkerSignals sig;
        QStringList got;
        connect(&sig, &WorkerSignals::result,
                [&](const SweepFrame &f) { got << QString("result%1").arg(f.frequencies.first()); });
        connect(&sig, &WorkerSignals::resetGUI,
                [&](const SweepFrame &f) { got << QString("reset%1").arg(f.frequencies.first()); });
        connect(&sig, &WorkerSignals::finished, [&](RunEnd why) { got << QString("finished%1").arg(int(why)); });
        auto frame = [](qint64 f) {
            SweepFrame s;
            s.frequencies = {f};
            return s;
        };
        sig.giveResult(frame(1));
        sig.giveResult(frame(2));  // given although one is pending: a flush before a restart
        sig.giveResetGUI(frame(3));
        sig.giveResult(frame(4));
        sig.giveFinished(RunEnd::Lost);
        QCoreApplication::processEvents();
        QCOMPARE(got, (QStringList{"result1", "result2", "reset3", "result4",
                                   QString("finished%1").arg(int(RunEnd::Lost))}));
    }

    void resultPendingUntilHandled() {
        WorkerSignals sig;
        int got = 0;
        connect(&sig, &WorkerSignals::result, [&] { ++got; });
        QVERIFY(!sig.resultPending());
        sig.giveResult(SweepFrame{});
        QVERIFY(sig.resultPending());
        QCoreApplication::processEvents();
        QVERIFY(!sig.resultPending());
        QCOMPARE(got, 1);
    }

    // The job's side of the coalescing, as the job does it: sweeps finish far
    // faster than the GUI thread takes frames; a frame is given only while
    // none is pending and carries every sweep finished since the last one.
    // The GUI thread sees every sweep exactly once, in order, with at most
    // one frame waiting at any time.
    void floodOfSweepsArrivesWholeAndInOrder() {
        WorkerSignals sig;
        constexpr qint64 kSweeps = 20000;
        qint64 next = 1;
        int frames = 0;
        bool inOrder = true;
        connect(&sig, &WorkerSignals::result, [&](const SweepFrame &f) {
            ++frames;
            for (const FinishedSweep &s : f.newSweeps) inOrder = inOrder && s.number == next++;
        });
        std::atomic<bool> done{false};
        std::atomic<int> pendingWhenGiven{0};
        std::thread job([&] {
            QVector<FinishedSweep> waiting;
            const SweepRow levels(3, -80.0);
            for (qint64 i = 1; i <= kSweeps; ++i) {
                waiting.append(FinishedSweep{levels, i, i});
                if (!sig.resultPending()) {
                    SweepFrame f;
                    f.newSweeps.swap(waiting);
                    sig.giveResult(f);
                } else {
                    ++pendingWhenGiven;
                }
            }
            SweepFrame last;  // the flush at the end of the run
            last.newSweeps.swap(waiting);
            if (!last.newSweeps.isEmpty()) sig.giveResult(last);
            done = true;
        });
        while (!done) QCoreApplication::processEvents();
        job.join();
        QCoreApplication::processEvents();
        QVERIFY(inOrder);
        QCOMPARE(next, kSweeps + 1);
        QVERIFY(frames <= kSweeps);
    }

    // Whatever the reading throws besides a port error (out of memory, a throw
    // of no exception class) ends the run as Failed with its words logged, and
    // the sweeps finished before it are still handed over for recording.
    void unexpectedFailureEndsTheRun_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("words");
        QTest::newRow("error") << 0 << "the parser broke";
        QTest::newRow("out of memory") << 1 << "out of memory";
        QTest::newRow("no exception class") << 2 << "an unknown error";
    }
    void unexpectedFailureEndsTheRun() {
        QFETCH(int, kind);
        QFETCH(QString, words);
        test::LogCapture log;
        Rig rig(240, 5, 3);
        rig.dev->raw = [kind](int sweep, int point, qint64) {
            if (sweep == 4 && point == 2) {
                if (kind == 0) throw std::runtime_error("the parser broke");
                if (kind == 1) throw std::bad_alloc();
                throw 42;
            }
            return quint16((100 + sweep) * 32 + point);
        };
        QVERIFY(rig.run());
        QCOMPARE(rig.finished.first(), RunEnd::Failed);
        QVERIFY2(log.contains(QStringLiteral("measurement ended: ") + words), qPrintable(log.lines().join('|')));
        QVERIFY(!rig.state.sweeping);
        QCOMPARE(rig.recorded(), sweepsUpTo(4, 5));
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
