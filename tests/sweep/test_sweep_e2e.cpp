// Runs against the simulated instrument over a real pseudo-terminal, through
// the application's own serial port, link and sweep engine, for the firmware
// behaviours (continuous streaming, one command per sweep, with and without
// "abort"): the frequency a Max marker reads, restart, stop, the stream
// faults, and the recording, checked against what the instrument measured.
#include <QtTest>
#include <QLineEdit>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <memory>

#include "SweepForm.h"
#include "TestSupport.h"
#include "export/SweepCsv.h"
#include "export/SweepRecorder.h"
#include "link/InstrumentLink.h"
#include "markers/PeakSearch.h"
#include "sim/lib/Engine.h"
#include "sim/lib/PtyHost.h"
#include "sim/lib/Scene.h"
#include "app/InstrumentController.h"
#include "app/SweepPanel.h"
#include "sweep/RunController.h"
#include "sweep/RunState.h"
#include "sweep/SweepSettings.h"
#include "sweep/TraceModel.h"

using namespace orvanta;
using orvanta::test::SweepForm;

namespace {

sim::Options options(int build, const QString &fault = QString(), sim::Model model = sim::Model::Ultra,
                     const QString &tag = QStringLiteral("v1.4")) {
    sim::Options o;
    o.model = model;
    o.tag = tag;
    o.build = build;
    o.speed = sim::Speed::Realistic;
    o.fault = fault;
    o.faultAfterSweeps = 2;
    return o;
}

// A level the instrument can show: its raw range, never random bytes read as levels.
bool plausible(double v, double scale) { return std::isnan(v) || (v >= -scale && v <= 30); }

// The application's sweep engine on a simulated instrument, feeding a trace
// model as the window does.
struct Live {
    test::TempHome home;
    test::PopUpRecorder popups;
    sim::PtyHost host;
    SweepForm form;
    InstrumentLink a;
    RunState state;
    SweepSettings settings;
    QThreadPool pool;
    InstrumentController instrument{InstrumentWidgets{}, a, state};
    std::unique_ptr<RunController> run;
    std::unique_ptr<SweepPanel> sc;
    TraceModel model;

    int ends = 0;  // finished sweeps handed over
    int resets = 0;
    int lastResetPoints = 0;
    int results = 0;
    bool allPlausible = true;       // every level of every display update
    QVector<SweepRow> lastHistory;  // the model's rows after the last display update
    QVector<qint64> lastFreqs;
    QVector<double> lastMax, lastMin;
    QList<RunEnd> runEnds;

    explicit Live(const sim::Options &o) : host(o) {
        a.queueTimer = new QTimer(&a);
        form.interval->setValue(20);
        run = std::make_unique<RunController>(a, state, settings, &pool);
        sc = std::make_unique<SweepPanel>(form.widgets(), settings, *run, instrument, state);
        sc->refreshSnapshot();
        sc->connectPassive();
        sc->connectActive();
        WorkerSignals &s = run->workerSignals();
        run->hooks.runStarts = [this](const SweepFrame &f) { model.restart(f); };
        QObject::connect(&s, &WorkerSignals::resetGUI, [this](const SweepFrame &f) {
            ++resets;
            lastResetPoints = f.points();
            model.restart(f);
        });
        QObject::connect(&s, &WorkerSignals::result, [this](const SweepFrame &f) {
            ++results;
            for (double v : f.current) allPlausible = allPlausible && plausible(v, a.scale);
            for (const FinishedSweep &fs : f.newSweeps)
                for (double v : fs.levels) allPlausible = allPlausible && plausible(v, a.scale);
            model.setMixerLO(sc->mixerLO());
            model.takeFrame(f);
            lastFreqs = f.frequencies;
            lastHistory = model.historyRows();
            lastMax = model.history().maxima();
            lastMin = model.history().minima();
        });
        QObject::connect(&model, &TraceModel::sweepFinished, [this] { ++ends; });
        QObject::connect(run.get(), &RunController::runEnded, [this](RunEnd why) { runEnds << why; });
    }
    bool connectInstrument() {
        const QString path = host.start();
        if (path.isEmpty()) return false;
        const bool ultra = host.options().model == sim::Model::Ultra;
        a.testPort(PortInfo{path, 0x0483, 0x5740, true, ultra ? QStringLiteral("tinySA4") : QStringLiteral("tinySA")});
        return a.isOpen() && a.model == (ultra ? Model::Ultra : Model::Basic);
    }
    ~Live() {
        state.sweeping = false;
        run.reset();  // waits for a job still running
        sc.reset();
        pool.waitForDone();
        a.closePort();
        host.stop();
    }
    QString button() const { return form.scanButton->text(); }
    void setPoints(int n) {
        form.points->setValue(n);
        emit form.points->editingFinished();
    }
    void setRange(double startMHz, double stopMHz) {
        form.start->setValue(startMHz);
        form.stop->setValue(stopMHz);
        emit form.stop->editingFinished();
    }
    // The scanraw commands the instrument received.
    QStringList scans() const { return host.transcript().filter(QRegularExpression("^scanraw ")); }
};

// Where the firmware measured point i of "scanraw {start} {stop} {n} ..." (Hz).
qint64 firmwarePoint(const QString &command, int i) {
    const QStringList w = command.split(' ');
    const qint64 start = w.value(1).toLongLong(), stop = w.value(2).toLongLong();
    return start + i * ((stop - start) / w.value(3).toLongLong());
}

// Records with the application's recorder into `dir`, fed by the trace
// model as the window feeds it.
struct Recording {
    SweepRecorder recorder;
    Recording(Live &live, const QString &dir)
        : recorder(
              &live.pool, [&live] { return live.form.rbw->currentText(); }, [&live] { return live.sc->mixerLO(); }) {
        recorder.setRecording(true);
        recorder.setFolder(dir);
        QObject::connect(&live.model, &TraceModel::sweepFinished, &recorder, [this, &live](const FinishedSweep &s) {
            recorder.takeSweep(live.model.frequencies(), live.model.depth(), s);
        });
        QObject::connect(&live.model, &TraceModel::restarted, &recorder, &SweepRecorder::endBatch);
        QObject::connect(live.run.get(), &RunController::runStarting, &recorder, &SweepRecorder::runStarted);
        QObject::connect(live.run.get(), &RunController::runEnded, &recorder, &SweepRecorder::runEnded);
    }
    // Every recorded sweep, file after file (file names sort by time), as CSV fields per point.
    // The recordings in the order they were made: by time stamp, then "_n" suffix.
    static QStringList files(const QString &dir) {
        QStringList names = QDir(dir).entryList({"*.csv"}, QDir::Files, QDir::Name);
        auto key = [](const QString &n) {
            const QRegularExpressionMatch m = QRegularExpression("^(.*_RBW[^_]*)(?:_(\\d+))?\\.csv$").match(n);
            return qMakePair(m.captured(1), m.captured(2).toInt());
        };
        std::sort(names.begin(), names.end(), [&](const QString &a, const QString &b) { return key(a) < key(b); });
        return names;
    }
    static QList<QList<QByteArray>> columns(const QString &dir, QList<QByteArray> *frequencies = nullptr) {
        QList<QList<QByteArray>> cols;
        for (const QString &name : files(dir)) {
            QFile f(QDir(dir).filePath(name));
            if (!f.open(QIODevice::ReadOnly)) continue;
            const QList<QByteArray> lines = f.readAll().split('\n');
            QList<QList<QByteArray>> fileCols;
            const bool first = cols.isEmpty();
            for (const QByteArray &line : lines) {
                if (line.isEmpty()) continue;
                const QList<QByteArray> fields = line.chopped(1).split(',');
                if (frequencies && first) frequencies->append(fields.first());
                for (int c = 1; c < fields.size(); ++c) {
                    if (fileCols.size() < c) fileCols.append(QList<QByteArray>{});
                    fileCols[c - 1].append(fields[c]);
                }
            }
            cols += fileCols;
        }
        return cols;
    }
};

}  // namespace

class TestSweepE2E : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qRegisterMetaType<RunEnd>(); }

    // The FM band at 615 points: a Max marker on the 100.7 MHz carrier reads
    // the frequency the instrument measured the strongest point at, which is
    // the point nearest the carrier. With an external mixer whose LO lies
    // above, the same carrier is seen at LO - 100.7 MHz on the mirrored axis.
    void maxMarkerReadsTheTrueFrequency_data() {
        QTest::addColumn<double>("loHz");
        QTest::addColumn<double>("startMHz");
        QTest::addColumn<double>("stopMHz");
        QTest::addColumn<double>("carrierHz");  // radio frequency
        QTest::newRow("no mixer") << 0.0 << 87.5 << 108.0 << 100.7e6;
        QTest::newRow("mixer LO above the range") << 1e9 << 892.0 << 912.5 << 899.3e6;
    }
    void maxMarkerReadsTheTrueFrequency() {
        QFETCH(double, loHz);
        QFETCH(double, startMHz);
        QFETCH(double, stopMHz);
        QFETCH(double, carrierHz);
        Live live(options(240));
        QVERIFY(live.connectInstrument());
        if (loHz != 0) live.sc->isMixerMode(loHz, 6000);
        live.setRange(startMHz, stopMHz);
        live.setPoints(615);
        live.form.scanButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(live.ends >= 2 && live.results >= 1, 15000);
        live.form.scanButton->click();
        QTRY_COMPARE_WITH_TIMEOUT(live.button(), QStringLiteral("Run"), 10000);

        // The newest finished sweep as the display shows it, and the peak search of a Max marker.
        const QVector<SweepRow> h = live.lastHistory;
        QCOMPARE(h.value(1).size(), 615);
        const QVector<double> levels = h[1];
        // The model pairs its (mirrored) keys with the levels in scan order.
        QCOMPARE(live.model.mirrored(), loHz > startMHz * 1e6);
        const double marker = maxMin(live.model.keys(), levels, PeakWindow{}, 0).maxima[0];

        // What the instrument measured: scan point k of the command it received.
        const QString command = live.scans().first();
        const int k = int(std::max_element(levels.begin(), levels.end()) - levels.begin());
        const qint64 scanHz = firmwarePoint(command, k);
        const double trueHz = loHz == 0 ? double(scanHz) : loHz > startMHz * 1e6 ? loHz - scanHz : scanHz + loHz;
        QCOMPARE(marker, trueHz);
        const double step = (stopMHz - startMHz) * 1e6 / 614;
        QVERIFY2(std::abs(marker - carrierHz) <= step / 2 + 1, qPrintable(QString::number(marker, 'f', 0)));
    }

    void runRestartStop_data() {
        QTest::addColumn<int>("build");
        QTest::newRow("build 240, streaming") << 240;
        QTest::newRow("build 166, command per sweep, abort") << 166;
        QTest::newRow("build 143, command per sweep") << 143;
    }
    void runRestartStop() {
        QFETCH(int, build);
        Live live(options(build));
        QVERIFY2(live.connectInstrument(), qPrintable(live.host.errorString()));
        live.form.scanButton->click();
        QCOMPARE(live.button(), QStringLiteral("Stop"));
        QTRY_VERIFY_WITH_TIMEOUT(live.ends >= 3 && live.results >= 2, 15000);

        // Levels are dBm from the instrument's raw values; holds enclose the newest sweep.
        const QVector<SweepRow> h = live.lastHistory;
        QCOMPARE(h.value(1).size(), 450);
        QCOMPARE(h.size(), 50);
        for (int p = 0; p < 450; ++p) {
            const double v = h[1][p];
            QVERIFY2(std::isfinite(v) && v > -174 && v < 30, qPrintable(QString::number(v)));
            QVERIFY(live.lastMin.at(p) <= v && v <= live.lastMax.at(p));
        }

        // A setting changed during the run: the queue, the RBW command, a new scan.
        live.setPoints(300);
        QTRY_VERIFY_WITH_TIMEOUT(live.resets >= 1, 5000);
        QCOMPARE(live.lastResetPoints, 300);
        QTRY_VERIFY_WITH_TIMEOUT(live.scans().last().contains(QStringLiteral(" 300 3")), 5000);
        const QStringList t = live.host.transcript();
        const int at = t.indexOf(live.scans().last());  // the first scan of the new configuration
        QCOMPARE(t.mid(at - 2, 2), (QStringList{"resume", "rbw 100"}));
        // A stream is cut short with "abort"; with a command per sweep the
        // change may also fall between two sweeps, where there is nothing to abort.
        if (build >= 177) QVERIFY(t.contains(QStringLiteral("abort")));
        if (build < 166) QVERIFY(!t.contains(QStringLiteral("abort")));
        const int endsBefore = live.ends;
        QTRY_VERIFY_WITH_TIMEOUT(live.ends >= endsBefore + 2, 10000);

        // Stop: the buttons read "Run" again; the instrument stopped streaming.
        live.form.scanButton->click();
        QVERIFY(!live.form.scanButton->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(live.button(), QStringLiteral("Run"), 10000);
        QVERIFY(live.form.scanButton->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(live.runEnds, QList<RunEnd>{RunEnd::Stopped}, 10000);
        QVERIFY(live.a.queueTimer->isActive());
        QCOMPARE(live.a.queueTimer->interval(), 500);
        QVERIFY(live.allPlausible);
        if (build >= 177) QCOMPARE(live.scans().size(), 2);
        else QVERIFY(live.scans().size() >= 5);
    }

    // A setting changed in the middle of a long sweep: on firmware without
    // "abort" nothing is sent before the sweep in flight has ended, so the
    // command never lands in the stream and no reply is read as levels.
    void settingChangeMidSweepGivesCleanSweeps_data() {
        QTest::addColumn<int>("build");
        QTest::newRow("build 143") << 143;
        QTest::newRow("build 166") << 166;
        QTest::newRow("build 240") << 240;
    }
    void settingChangeMidSweepGivesCleanSweeps() {
        QFETCH(int, build);
        Live live(options(build));
        QVERIFY(live.connectInstrument());
        live.form.rbw->setCurrentText(QStringLiteral("10"));  // 450 points take about half a second
        live.form.scanButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(live.ends >= 1, 15000);
        QTest::qWait(150);  // in the middle of the next sweep
        live.setPoints(200);
        QTRY_VERIFY_WITH_TIMEOUT(live.resets >= 1, 10000);
        const int endsAtRestart = live.ends;
        QTRY_VERIFY_WITH_TIMEOUT(live.ends >= endsAtRestart + 3, 15000);
        live.form.scanButton->click();
        QTRY_COMPARE_WITH_TIMEOUT(live.button(), QStringLiteral("Run"), 10000);
        // Without "abort" the run is over for the user at once; the sweep in flight ends later.
        QTRY_COMPARE_WITH_TIMEOUT(live.runEnds, QList<RunEnd>{RunEnd::Stopped}, 10000);
        QVERIFY(live.allPlausible);
        QCOMPARE(live.lastHistory.value(0).size(), 200);
        const QStringList t = live.host.transcript();
        QVERIFY(!t.contains(QStringLiteral("abort?")));
        QCOMPARE(t.contains(QStringLiteral("abort")), build >= 166);
        // Every line the shell read is one of the commands sent: none was cut
        // into the stream or merged with another.
        const QRegularExpression known(
            "^(scanraw \\d+ \\d+ \\d+ 3|rbw \\S+|resume|abort|abort on|attenuate \\S+|"
            "lna (on|off)|spur \\S+|version|vbat|time b 0x\\d+ 0x\\d+)$");
        for (const QString &c : t) QVERIFY2(known.match(c).hasMatch(), qPrintable(c));
    }

    void oldBasicFirmwareGetsACommandPerSweep() {
        Live live(options(317, QString(), sim::Model::Basic, QStringLiteral("v1.3")));
        QVERIFY(live.connectInstrument());
        live.form.scanButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(live.ends >= 3, 15000);
        live.form.scanButton->click();
        QTRY_COMPARE_WITH_TIMEOUT(live.button(), QStringLiteral("Run"), 10000);
        const QStringList t = live.host.transcript();
        QVERIFY2(live.scans().size() >= 3, qPrintable(t.join(" / ")));
        for (const QString &c : t) QVERIFY2(!c.startsWith(QStringLiteral("abort")), qPrintable(c));
        QVERIFY(live.allPlausible);
        QTRY_COMPARE_WITH_TIMEOUT(live.runEnds, QList<RunEnd>{RunEnd::Stopped}, 10000);
    }

    // A fault ends the run with its reason; the holds and the recording are
    // what the good sweeps made of them.
    void faultsEndTheRun_data() {
        QTest::addColumn<int>("build");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("line");
        QTest::addColumn<RunEnd>("why");
        for (int build : {240, 143}) {
            const QByteArray b = " " + QByteArray::number(build);
            QTest::newRow("touch" + b) << build << "touch"
                                       << "screen touched or jog button pressed" << RunEnd::Touched;
            QTest::newRow("stall" + b) << build << "stall"
                                       << "data error" << RunEnd::Silent;
            QTest::newRow("garbage" + b) << build << "garbage"
                                         << "data error" << RunEnd::Garbled;
            QTest::newRow("disconnect" + b) << build << "disconnect"
                                            << "serial port exception" << RunEnd::Lost;
        }
        QTest::newRow("separator 240") << 240 << "separator"
                                       << "Orvanta display is out of sync with tinySA frequency" << RunEnd::Garbled;
    }
    void faultsEndTheRun() {
        QFETCH(int, build);
        QFETCH(QString, fault);
        QFETCH(QString, line);
        QFETCH(RunEnd, why);
        test::LogCapture log;
        QTemporaryDir dir;
        Live live(options(build, fault));
        QVERIFY(live.connectInstrument());
        Recording rec(live, dir.path());
        live.form.mem->setValue(4);
        live.form.scanButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(line), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(live.button(), QStringLiteral("Run"), 10000);
        QCOMPARE(live.runEnds, QList<RunEnd>{why});
        QVERIFY(live.ends >= 1);
        QVERIFY(!live.state.sweeping);
        QVERIFY(!live.state.threadRunning);
        QVERIFY(live.a.queueTimer->isActive());
        QVERIFY(live.allPlausible);  // garbage never became levels
        rec.recorder.waitForDone();
        // Streaming firmware records: the good sweeps, and the max hold is
        // exactly what they make; the bad sweep is in neither.
        const QList<QList<QByteArray>> cols = Recording::columns(dir.path());
        if (build >= 177) {
            // An unplug also loses what the kernel still held for the port, so
            // a slow reader may have had only the first of the good sweeps.
            QVERIFY2(cols.size() >= (fault == QLatin1String("disconnect") ? 1 : 2),
                     qPrintable(QString::number(cols.size())));
            for (int p = 0; p < live.lastMax.size(); ++p) {
                double most = -200;
                for (const auto &c : cols) most = std::max(most, c.value(p).toDouble());
                QVERIFY2(std::abs(live.lastMax.at(p) - most) <= 0.005 + 1e-9,
                         qPrintable(QString("%1 vs %2").arg(live.lastMax.at(p)).arg(most)));
            }
            const QVector<SweepRow> h = live.lastHistory;
            QCOMPARE(h.value(0), h.value(1));  // no partial sweep in row 0
        } else {
            QVERIFY(cols.isEmpty());
        }
        // The window still answers.
        bool tick = false;
        QTimer::singleShot(0, [&] { tick = true; });
        QTRY_VERIFY(tick);
        if (fault == QLatin1String("disconnect")) {
            // The next Run finds the port dead, on the job's thread: logged,
            // the run ends as lost; told so (as the application tells it), the
            // link forgets the port and a further Run waits for the instrument.
            const int before = log.lines().count(QStringLiteral("serial port exception"));
            live.form.scanButton->click();
            QTRY_COMPARE(log.lines().count(QStringLiteral("serial port exception")), before + 1);
            QTRY_COMPARE(live.runEnds, (QList<RunEnd>{why, RunEnd::Lost}));
            QCOMPARE(live.button(), QStringLiteral("Run"));
            live.a.runEnded(true);
            QVERIFY(!live.a.port);
            QVERIFY(live.a.ports.isEmpty());
            QSignalSpy notices(&live.a, &InstrumentLink::notice);
            const int boxes = live.popups.requests.size();
            live.form.scanButton->click();
            QCOMPARE(live.popups.requests.size(), boxes);
            QCOMPARE(notices.count(), 1);
            QCOMPARE(notices.first().first().toString(), QStringLiteral("The run starts once the tinySA is back"));
        } else if ((fault != QLatin1String("stall") || build >= 166) && fault != QLatin1String("garbage")) {
            // A new run starts cleanly after the fault. (A build without "abort"
            // keeps its shell waiting for a stalled scan, and an instrument that
            // sends random bytes goes on doing so: nothing to recover there.)
            const int before = live.ends;
            live.form.scanButton->click();
            QTRY_VERIFY2_WITH_TIMEOUT(live.ends > before, qPrintable(live.host.transcript().join(" / ")), 10000);
            live.form.scanButton->click();
            QTRY_COMPARE_WITH_TIMEOUT(live.button(), QStringLiteral("Run"), 10000);
        }
    }

    // History 5, stopped after 30-odd sweeps in the middle of a batch: every
    // sweep the instrument finished is in exactly one file, in order, as the
    // instrument measured it.
    void recordingHoldsEverySweepOnce() {
        QTemporaryDir dir;
        Live live(options(240));
        QVERIFY(live.connectInstrument());
        Recording rec(live, dir.path());
        live.setPoints(50);
        live.form.mem->setValue(5);
        live.form.scanButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(live.ends >= 32, 20000);
        live.form.scanButton->click();
        QTRY_COMPARE_WITH_TIMEOUT(live.button(), QStringLiteral("Run"), 10000);
        rec.recorder.waitForDone();

        QList<QByteArray> freqs;
        const QList<QList<QByteArray>> cols = Recording::columns(dir.path(), &freqs);
        QVERIFY2(cols.size() >= 32, qPrintable(QString::number(cols.size())));
        QCOMPARE(Recording::files(dir.path()).size(), (cols.size() + 4) / 5);
        // What the instrument measured in sweep s at point i, as the file writes it.
        const QString command = live.scans().first();
        sim::Conditions c;
        c.rbwHz = sim::Engine::selectRbw(sim::Model::Ultra, 100);
        const sim::Scene scene(sim::Model::Ultra, live.host.options().seed);
        QCOMPARE(freqs.size(), 50);
        for (int i = 0; i < 50; ++i) QCOMPARE(freqs[i], sweepcsv::value(double(firmwarePoint(command, i))));
        for (int s = 0; s < cols.size(); ++s) {
            QCOMPARE(cols[s].size(), 50);
            for (int i = 0; i < 50; ++i) {
                const double measured = scene.measure(double(firmwarePoint(command, i)), c, s, i);
                const double dBm = sim::Engine::rawLevel(measured, 174) / 32.0 - 174;
                QCOMPARE(cols[s][i], sweepcsv::value(dBm));
            }
        }
    }
};

QTEST_MAIN(TestSweepE2E)
#include "test_sweep_e2e.moc"
