// The sweep settings handlers with real widgets (the application's sweep
// panel), and the run lifecycle
// (Run/Stop, end of run, end of sweep) against a scripted instrument.
#include <QtTest>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QSpinBox>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

#include "FakeInstrument.h"
#include "SweepForm.h"
#include "TestSupport.h"
#include "app/InstrumentController.h"
#include "app/SweepPanel.h"
#include "link/InstrumentLink.h"
#include "sweep/RunController.h"
#include "sweep/RunState.h"
#include "sweep/SweepSettings.h"

using namespace orvanta;
using orvanta::test::FakeInstrument;
using orvanta::test::SweepForm;

Q_DECLARE_METATYPE(orvanta::test::FakeInstrument::Fault)

namespace {

struct Fixture {
    test::TempHome home;
    test::PopUpRecorder popups;  // no modal box may ever block a test
    SweepForm form;
    InstrumentLink a;
    RunState state;
    SweepSettings settings;
    QThreadPool pool;
    InstrumentController instrument{InstrumentWidgets{}, a, state};
    std::unique_ptr<RunController> run;
    std::unique_ptr<SweepPanel> sc;
    QList<QPair<double, double>> graphRanges, edgeMoves;

    Fixture() {
        a.queueTimer = new QTimer(&a);
        run = std::make_unique<RunController>(a, state, settings, &pool);
        sc = std::make_unique<SweepPanel>(form.widgets(), settings, *run, instrument, state);
        run->hooks.setGraphRange = [this](double s, double e) { graphRanges << qMakePair(s, e); };
        run->hooks.moveEdgeLines = [this](double lo, double hi) { edgeMoves << qMakePair(lo, hi); };
        sc->refreshSnapshot();
        sc->connectPassive();
        sc->connectActive();
    }
    ~Fixture() {
        run.reset();  // waits for a job still running
        sc.reset();
    }
    FakeInstrument *attach(int build) {
        auto d = std::make_unique<FakeInstrument>();
        FakeInstrument *dev = d.get();
        dev->streaming = build >= 177;
        dev->hasAbort = build >= 166;
        dev->readsDuringScan = dev->hasAbort;
        a.port = std::move(d);
        a.firmware = QStringList{"tinySA4", "v1.4", QString::number(build), "gabcdef"};
        a.model = Model::Ultra;
        return dev;
    }
    int queued(const QString &command) const { return a.commandQueue.snapshot().count(command); }
    void typeInto(QDoubleSpinBox *box, double v) {
        box->setValue(v);
        emit box->editingFinished();
    }
};

}  // namespace

class TestSweepControls : public QObject {
    Q_OBJECT
private slots:
    void startStopFormAlignsCentreAndSpan() {
        Fixture f;
        f.typeInto(f.form.stop, 300);
        QCOMPARE(f.form.centre->value(), 200.0);
        QCOMPARE(f.form.span->value(), 200.0);
        QCOMPARE(f.form.start->value(), 100.0);  // the two centre/span passes restore the range
        QCOMPARE(f.form.stop->value(), 300.0);
        QCOMPARE(f.graphRanges.last(), qMakePair(100e6, 300e6));
        QCOMPARE(f.edgeMoves.last(), qMakePair(110e6, 290e6));
        // One "resume" per centre/span pass, each a new range; the start/stop
        // form then asks for the range the second pass asked for already.
        QCOMPARE(f.queued("resume\r"), 2);
        const SweepSnapshot s = f.settings.get();
        QCOMPARE(s.startMHz, 100.0);
        QCOMPARE(s.stopMHz, 300.0);
        QCOMPARE(s.spanMHz, 200.0);
    }

    void startAboveStopGivesZeroSpan() {
        Fixture f;
        f.edgeMoves.clear();
        f.typeInto(f.form.start, 250);
        QCOMPARE(f.form.stop->value(), 250.0);
        QCOMPARE(f.form.span->value(), 0.0);
        QCOMPARE(f.form.centre->value(), 250.0);
        QCOMPARE(f.graphRanges.last(), qMakePair(250e6, 250e6));
        // The edge lines moved only by the intermediate pass with the old span, never for zero span.
        for (const auto &m : f.edgeMoves) QVERIFY(m.first != m.second || m.first != 250e6);
        const SweepBuffers b = f.settings.set_arrays();
        QCOMPARE(b.frequencies().first(), b.frequencies().last());
        QCOMPARE(b.points(), 450);
    }

    void centreSpanForm() {
        Fixture f;
        f.form.span->setValue(20);  // value change fires the centre/span form
        QCOMPARE(f.form.start->value(), 140.0);
        QCOMPARE(f.form.stop->value(), 160.0);
        QCOMPARE(f.queued("resume\r"), 1);
        QCOMPARE(f.settings.get().startMHz, 140.0);
    }

    void setRangeAdoptsVisibleRange() {
        Fixture f;
        f.run->hooks.visibleRange = [] { return std::make_pair(433.0e6, 435.0e6); };
        f.form.setRange->click();
        QCOMPARE(f.form.start->value(), 433.0);
        QCOMPARE(f.form.stop->value(), 435.0);
        QCOMPARE(f.form.span->value(), 2.0);
        QCOMPARE(f.graphRanges.last(), qMakePair(433e6, 435e6));
    }

    void autoRbwAndAutoPoints() {
        Fixture f;
        f.form.pointsAuto->click();  // points from span and RBW
        QVERIFY(!f.form.points->isEnabled());
        QVERIFY(f.form.rbw->isEnabled());
        QCOMPARE(f.settings.setPoints(), 3000);
        f.form.rbwAuto->click();  // the instrument chooses the RBW
        QVERIFY(!f.form.rbw->isEnabled());
        QVERIFY(!f.form.pointsAuto->isChecked());
        QVERIFY(!f.form.pointsAuto->isEnabled());
        QVERIFY(f.form.points->isEnabled());
        QCOMPARE(f.settings.setPoints(), 450);
        QCOMPARE(f.a.commandQueue.snapshot().last(), QStringLiteral("rbw auto\r"));
        f.form.rbwAuto->click();
        QVERIFY(f.form.rbw->isEnabled());
        QVERIFY(f.form.pointsAuto->isEnabled());
        QVERIFY(!f.form.pointsAuto->isChecked());
        QCOMPARE(f.a.commandQueue.snapshot().last(), QStringLiteral("rbw 100\r"));
        f.form.rbw->setCurrentText(QStringLiteral("10"));
        QCOMPARE(f.a.commandQueue.snapshot().last(), QStringLiteral("rbw 10\r"));
        QCOMPARE(f.settings.get().rbwText, QStringLiteral("10"));
    }

    void autoPointsWithZeroSpanGivesMinPoints() {
        Fixture f;
        f.form.minPoints->setValue(321);
        f.form.pointsAuto->click();
        f.typeInto(f.form.start, 500);  // above the stop: zero span
        QCOMPARE(f.settings.setPoints(), 321);
    }

    void memoryBelowAverage() {
        Fixture f;
        f.form.avg->setValue(20);
        f.form.mem->setValue(5);
        QCOMPARE(f.form.avg->value(), 5);
        QCOMPARE(f.settings.historyDepth(), 5);
        QCOMPARE(f.settings.get().scanMemory, 5);
        QCOMPARE(f.queued("resume\r"), 1);
        f.form.mem->setValue(30);
        QCOMPARE(f.form.avg->value(), 5);  // raising the depth leaves the average alone
        QCOMPARE(f.settings.set_arrays().rows(), 30);
    }

    void mixerLimits() {
        Fixture f;
        f.sc->isMixerMode(1e9, 6000);
        QVERIFY(!f.form.mixer->isHidden());
        for (QDoubleSpinBox *b : {f.form.start, f.form.stop, f.form.centre}) {
            QCOMPARE(b->maximum(), 100000.0);
            QCOMPARE(b->styleSheet(), QStringLiteral("background-color:lightGreen"));
        }
        QCOMPARE(f.form.span->maximum(), 6000.0);
        QCOMPARE(f.settings.get().loHz, 1e9);
        f.form.start->setValue(9000);
        QCOMPARE(f.form.start->value(), 9000.0);
        f.sc->isMixerMode(0, 960);
        QVERIFY(f.form.mixer->isHidden());
        for (QDoubleSpinBox *b : {f.form.start, f.form.stop, f.form.centre}) {
            QCOMPARE(b->maximum(), 960.0);
            QVERIFY(b->styleSheet().isEmpty());
        }
        QCOMPARE(f.settings.get().loHz, 0.0);
    }

    void snapshotFollowsSettingsDialog() {
        Fixture f;
        f.form.interval->setValue(250);
        f.form.rbwX->setValue(7);
        f.form.spur->setCurrentIndex(0);
        const SweepSnapshot s = f.settings.get();
        QCOMPARE(s.intervalMs, 250);
        QCOMPARE(s.rbwX, 7);
        QCOMPARE(s.spurMode, QStringLiteral("off"));
        QVERIFY(f.a.commandQueue.isEmpty());  // these only feed the worker
    }

    void runWithoutInstrument() {
        Fixture f;
        f.form.scanButton->click();
        QCOMPARE(f.popups.messages(), QStringList{"TinySA not found"});
        QCOMPARE(f.popups.requests.first().icon, PopUpIcon::Critical);
        QVERIFY(!f.state.sweeping);
    }

    void runKeyAndTooltips() {
        Fixture f;
        QVERIFY(f.form.scanButton->toolTip().endsWith(QStringLiteral("(Ctrl+R)")));
        QVERIFY(f.form.run3D->toolTip().endsWith(QStringLiteral("(Ctrl+R)")));
        f.form.window.show();
        f.form.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.form.window));
        QTest::keyClick(&f.form.window, Qt::Key_R, Qt::ControlModifier);
        QCOMPARE(f.popups.messages(), QStringList{"TinySA not found"});
    }

    void runStopLifecycle_data() {
        QTest::addColumn<int>("build");
        QTest::addColumn<bool>("abortAtEnd");
        QTest::newRow("build 177") << 177 << true;
        QTest::newRow("build 143") << 143 << false;
    }
    void runStopLifecycle() {
        QFETCH(int, build);
        QFETCH(bool, abortAtEnd);
        Fixture f;
        FakeInstrument *dev = f.attach(build);
        f.a.queueTimer->start(200);
        int sweepEnds = 0;
        connect(&f.run->workerSignals(), &WorkerSignals::result,
                [&](const SweepFrame &frame) { sweepEnds += frame.newSweeps.size(); });
        f.form.scanButton->click();
        QCOMPARE(f.form.scanButton->text(), QStringLiteral("Stop"));
        QCOMPARE(f.form.run3D->text(), QStringLiteral("Stop"));
        QVERIFY(!f.a.queueTimer->isActive());
        QVERIFY(f.state.sweeping);
        // Queued instrument settings go first (from the job), the RBW last, before the first scan.
        QTRY_VERIFY(dev->commands().size() > 5);
        const QStringList head = dev->commands().mid(0, 5);
        QCOMPARE(head, (QStringList{"attenuate 0", "attenuate auto", "lna off", "spur auto", "rbw 100"}));
        QVERIFY(dev->commands().at(5).startsWith(QStringLiteral("scanraw ")));
        QTRY_VERIFY(sweepEnds > 0);
        f.form.run3D->click();  // Stop
        QVERIFY(!f.state.sweeping);
        QVERIFY(!f.form.scanButton->isEnabled());
        f.sc->scan();  // Ctrl+R while the run is ending (the buttons are disabled) starts nothing
        QVERIFY(!f.state.sweeping);
        while (f.run->jobActive()) QThread::msleep(1);  // no event handling: its end stays unhandled
        f.sc->scan();                                   // nor after the job has returned but before its end is handled
        QVERIFY(!f.state.sweeping);
        QTRY_COMPARE(f.form.scanButton->text(), QStringLiteral("Run"));
        QVERIFY(!f.run->runOpen());
        QVERIFY(f.form.scanButton->isEnabled());
        QVERIFY(f.form.run3D->isEnabled());
        QVERIFY(!f.run->jobActive() || !f.state.threadRunning);
        QVERIFY(f.a.queueTimer->isActive());
        QCOMPARE(f.a.queueTimer->interval(), 500);
        QVERIFY(!f.state.sweeping);
        QCOMPARE(dev->commands().contains(QStringLiteral("abort")), abortAtEnd);
        QCOMPARE(dev->writesDuringScan(), 0);
        const int scans = dev->commands().filter(QStringLiteral("scanraw")).size();
        QVERIFY(scans >= 1);
        if (build >= 177) QCOMPARE(scans, 1);
    }

    void serialErrorAtRunStart() {
        Fixture f;
        test::LogCapture log;
        FakeInstrument *dev = f.attach(177);
        dev->vanish();  // writes now fail
        f.a.ports = {PortInfo{QStringLiteral("/dev/fake"), 0x0483, 0x5740, true, QStringLiteral("tinySA4")}};
        f.a.queueTimer->start(200);
        QList<RunEnd> ended;
        connect(f.run.get(), &RunController::runEnded, [&](RunEnd w) { ended << w; });
        f.form.scanButton->click();  // the job meets the failed port, not the GUI thread
        QTRY_COMPARE(ended, QList<RunEnd>{RunEnd::Lost});
        QVERIFY(log.contains(QStringLiteral("serial port exception")));
        QVERIFY(!f.state.sweeping);
        QVERIFY(!f.run->jobActive());
        QCOMPARE(f.form.scanButton->text(), QStringLiteral("Run"));
        QVERIFY(f.a.queueTimer->isActive());
    }

    // Firmware without "abort": Stop ends the run for the user at once (the
    // buttons back at Run, the status bar says the tinySA finishes its
    // sweep, with an estimate) while the job keeps the port until the sweep
    // in flight has ended; a Run meanwhile starts once it has.
    void stopOnOldFirmwareAnswersAtOnce() {
        Fixture f;
        FakeInstrument *dev = f.attach(143);
        f.form.points->setValue(3000);
        emit f.form.points->editingFinished();
        dev->onPoint = [](int, int, int) { QThread::usleep(400); };  // about 1.2 s a sweep
        QStringList reports;
        f.run->hooks.report = [&](const QString &t) { reports << t; };
        QList<RunEnd> ended;
        connect(f.run.get(), &RunController::runEnded, [&](RunEnd w) { ended << w; });
        f.form.scanButton->click();
        QTRY_VERIFY(dev->pointsProduced() > 3000 + 500);  // into the second sweep
        f.form.scanButton->click();                       // Stop
        QElapsedTimer t;
        t.start();
        QTRY_COMPARE(f.form.scanButton->text(), QStringLiteral("Run"));
        QVERIFY2(t.elapsed() < 500, qPrintable(QString::number(t.elapsed())));
        QVERIFY(f.form.scanButton->isEnabled());
        QVERIFY(f.state.threadRunning);  // the port is still the job's
        QVERIFY(ended.isEmpty());
        QVERIFY2(
            reports.last().startsWith(QStringLiteral("Stopped, waiting for the tinySA to finish its sweep (about ")),
            qPrintable(reports.last()));
        f.form.scanButton->click();  // Run again at once
        QCOMPARE(reports.last(), QStringLiteral("The run starts once the tinySA has finished its sweep"));
        QTRY_COMPARE_WITH_TIMEOUT(ended, QList<RunEnd>{RunEnd::Stopped}, 5000);
        QCOMPARE(dev->writesDuringScan(), 0);  // nothing was sent into the sweep in flight
        QTRY_VERIFY(f.state.sweeping);         // the run asked for meanwhile
        QCOMPARE(f.form.scanButton->text(), QStringLiteral("Stop"));
        f.form.scanButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(!f.state.threadRunning, 10000);
    }

    // A span the whole-hertz steps cannot fill with the points asked for:
    // fewer points, said in the status bar, and the instrument sweeps exactly
    // the span asked for.
    void narrowSpanLowersThePoints() {
        Fixture f;
        FakeInstrument *dev = f.attach(240);
        f.form.points->setValue(10000);
        emit f.form.points->editingFinished();
        f.typeInto(f.form.stop, 100.005);
        f.typeInto(f.form.start, 100.0);
        QStringList reports;
        f.run->hooks.report = [&](const QString &t) { reports << t; };
        f.form.scanButton->click();
        QVERIFY2(reports.contains(QStringLiteral("Sweeping 5001 points instead of 10000: whole-hertz steps (1 Hz here) "
                                                 "fit no more into the 5 kHz span")),
                 qPrintable(reports.join('|')));
        QTRY_VERIFY(dev->commands().contains(QStringLiteral("scanraw 100000000 100005001 5001 3")));
        f.form.scanButton->click();
        QTRY_COMPARE(f.form.scanButton->text(), QStringLiteral("Run"));
        const QVector<qint64> measured = dev->scanFrequencies();
        QCOMPARE(measured.first(), qint64(100000000));
        QCOMPARE(measured.last(), qint64(100005000));
    }

    // A run that ends on its own says why in the window and to whoever
    // listens (the link restarts after a lost instrument); the update rate
    // is cleared. The user's own Stop says nothing.
    void runEndIsShown_data() {
        QTest::addColumn<FakeInstrument::Fault>("fault");
        QTest::addColumn<RunEnd>("why");
        QTest::addColumn<QString>("words");
        using F = FakeInstrument::Fault;
        QTest::newRow("touch") << F::Touch << RunEnd::Touched
                               << "Sweeping stopped: the instrument's screen was touched or its jog switch used";
        QTest::newRow("garbage") << F::Garbage << RunEnd::Garbled
                                 << "Sweeping stopped: the instrument sent data that is not a sweep";
        QTest::newRow("unplugged") << F::Vanish << RunEnd::Lost << "Sweeping stopped: the instrument was disconnected";
        QTest::newRow("user's Stop") << F::None << RunEnd::Stopped << "";
    }
    void runEndIsShown() {
        QFETCH(FakeInstrument::Fault, fault);
        QFETCH(RunEnd, why);
        QFETCH(QString, words);
        Fixture f;
        QStringList reports;
        QList<RunEnd> ended;
        f.run->hooks.report = [&](const QString &t) { reports << t; };
        connect(f.run.get(), &RunController::runEnded, [&](RunEnd w) {
            ended << w;
            QCOMPARE(f.form.scanButton->text(), QStringLiteral("Run"));  // handled first
        });
        FakeInstrument *dev = f.attach(240);
        dev->fault = fault;
        dev->faultAtPoint = 700;
        f.form.updates->setText(QStringLiteral("33"));
        f.form.scanButton->click();
        if (fault == FakeInstrument::Fault::None) {
            QTRY_VERIFY(dev->pointsProduced() > 700);
            f.form.scanButton->click();
        }
        QTRY_COMPARE(ended, QList<RunEnd>{why});
        QCOMPARE(f.form.scanButton->text(), QStringLiteral("Run"));
        QCOMPARE(f.form.updates->text(), QString());
        // Cleared at the run's start; the reason after its end.
        QCOMPARE(reports.value(0), QString());
        QCOMPARE(reports.mid(1), words.isEmpty() ? QStringList{} : QStringList{words});
        QCOMPARE(RunController::runEndText(why), words);
    }

    void runEndTexts() {
        for (RunEnd why :
             {RunEnd::Touched, RunEnd::Silent, RunEnd::Garbled, RunEnd::Lost, RunEnd::TooOld, RunEnd::Failed})
            QVERIFY(RunController::runEndText(why).startsWith(QStringLiteral("Sweeping stopped: ")));
        QVERIFY(RunController::runEndText(RunEnd::TooOld).contains(QStringLiteral("v1.4-177")));
    }

    // Focus in and out of a field without a change: no restart, and the graph
    // keeps the range the user zoomed to.
    void unchangedFieldsDoNotRestart() {
        Fixture f;
        f.sc->setStartFreq();  // as the set-up does
        f.a.commandQueue.clear();
        f.graphRanges.clear();
        for (QDoubleSpinBox *b : {f.form.start, f.form.stop}) emit b->editingFinished();
        emit f.form.points->editingFinished();
        f.form.points->setValue(450);  // the value it has
        emit f.form.points->editingFinished();
        QVERIFY(f.a.commandQueue.isEmpty());
        QVERIFY(f.graphRanges.isEmpty());
        // A real change restarts, once.
        f.form.points->setValue(451);
        emit f.form.points->editingFinished();
        emit f.form.points->editingFinished();
        QCOMPARE(f.queued("resume\r"), 1);
        f.typeInto(f.form.start, 120);
        QCOMPARE(f.queued("resume\r"), 3);  // the two centre/span passes
        emit f.form.start->editingFinished();
        QCOMPARE(f.queued("resume\r"), 3);
    }

    void restoredHistoryDepthIsUsed() {
        test::TempHome home;
        SweepForm form;
        form.mem->setValue(5);  // restored from the database before the handlers exist
        InstrumentLink a;
        RunState state;
        SweepSettings settings;
        QThreadPool pool;
        InstrumentController instrument(InstrumentWidgets{}, a, state);
        RunController run(a, state, settings, &pool);
        SweepPanel sc(form.widgets(), settings, run, instrument, state);
        sc.refreshSnapshot();
        QCOMPARE(settings.set_arrays().rows(), 5);
        QCOMPARE(settings.historyDepth(), 5);
    }

    void offsetErrorShowsMessage() {
        Fixture f;
        f.attach(177);
        f.sc->isMixerMode(1e9, 6000);
        f.typeInto(f.form.stop, 1050);
        f.typeInto(f.form.start, 950);
        f.form.scanButton->click();
        QTRY_COMPARE(f.form.scanButton->text(), QStringLiteral("Run"));
        QCOMPARE(f.popups.messages(), QStringList{"LO frequency offset error, check settings"});
        QCOMPARE(f.popups.requests.first().icon, PopUpIcon::Critical);
    }

    void settingChangedDuringRunRestarts() {
        Fixture f;
        FakeInstrument *dev = f.attach(177);
        int resets = 0;
        int lastResetPoints = 0;
        connect(&f.run->workerSignals(), &WorkerSignals::resetGUI, [&](const SweepFrame &fr) {
            ++resets;
            lastResetPoints = fr.points();
        });
        f.form.scanButton->click();
        QTRY_VERIFY(dev->pointsProduced() > 100);
        f.form.points->setValue(600);
        emit f.form.points->editingFinished();
        QTRY_VERIFY(resets >= 1);
        QCOMPARE(lastResetPoints, 600);
        // 600 points 166945 Hz apart from 100 MHz (the last at 200 000 055 Hz): the
        // instrument is asked for 600 such steps.
        const QString scan600 = QStringLiteral("scanraw 100000000 200167000 600 3");
        QTRY_VERIFY(dev->commands().contains(scan600));
        const QStringList cmds = dev->commands();
        const int abortAt = cmds.indexOf(QStringLiteral("abort"));
        QCOMPARE(cmds.mid(abortAt, 4), (QStringList{"abort", "resume", "rbw 100", scan600}));
        f.form.scanButton->click();
        QTRY_COMPARE(f.form.scanButton->text(), QStringLiteral("Run"));
    }

    // A run start hands the views and the trace model the new, empty buffers.
    void runStartsWithEmptyBuffers() {
        Fixture f;
        f.attach(240);
        QList<SweepFrame> starts;
        f.run->hooks.runStarts = [&](const SweepFrame &frame) { starts << frame; };
        f.form.scanButton->click();
        QCOMPARE(starts.size(), 1);
        QCOMPARE(starts.first().completed, qint64(0));
        QVERIFY(starts.first().points() > 1);
        QVERIFY(std::all_of(starts.first().current.begin(), starts.first().current.end(),
                            [](double v) { return std::isnan(v); }));
        f.form.scanButton->click();
        QTRY_COMPARE(f.form.scanButton->text(), QStringLiteral("Run"));
    }
};

QTEST_MAIN(TestSweepControls)
#include "test_sweep_controls.moc"
