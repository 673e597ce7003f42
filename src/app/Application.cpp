#include "app/Application.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QMainWindow>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableView>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdio>

#include "analysis/AnalysisWiring.h"
#include "analysis/AntennaPattern.h"
#include "analysis/LevelMonitor.h"
#include "analysis/PhaseNoise.h"
#include "base/AppInfo.h"
#include "app/CustomDialogue.h"
#include "app/FormLoader.h"
#include "app/GuardedApplication.h"
#include "base/Log.h"
#include "app/Look.h"
#include "base/PopUp.h"
#include "base/UserTexts.h"
#include "app/ReadableText.h"
#include "app/SignalQuit.h"
#include "app/StatusPanel.h"
#include "app/WheelGuard.h"
#include "configview/ConfigModels.h"
#include "config/CustomTableModel.h"
#include "config/Database.h"
#include "config/ModelView.h"
#include "configview/PopUpPrompts.h"
#include "display/InfiniteLine.h"
#include "display/Limit.h"
#include "display/MarkerKeys.h"
#include "display/MarkerView.h"
#include "display/SpectrumView.h"
#include "display/TimeSpectrum.h"
#include "display/Trace.h"
#include "display/Waterfall.h"
#include "export/SweepRecorder.h"
#include "app/InstrumentController.h"
#include "app/SweepPanel.h"
#include "link/InstrumentLink.h"
#include "link/PosixSerialPort.h"
#include "markers/Marker.h"
#include "markers/MarkerActions.h"
#include "presets/BandSelection.h"
#include "presets/PresetEditor.h"
#include "sweep/RunController.h"
#include "sweep/TraceModel.h"
#include "sweep/WorkerSignals.h"
#include "tools/CorrectionTables.h"
#include "tools/SdCardBrowser.h"

namespace orvanta {

namespace {
// usbCheck, ms.
constexpr int kPollMs = 500;
// How long the shutdown lets a running worker end by itself before it cuts
// its wait on the instrument short, ms.
constexpr int kWorkerGraceMs = 1000;

const char *const kFormFiles[] = {"spectrum.ui",   "bands.ui",  "settings.ui", "filebrowse.ui",
                                  "phasenoise.ui", "fading.ui", "pattern.ui",  "offset.ui"};

QString requireForm(const char *file) {
    const QString path = app_dir(QString::fromLatin1(file));
    if (path.isEmpty())
        throw FormError(std::string("form file ") + file + " not found in " + resourceDirectory().toStdString());
    return path;
}
}  // namespace

Application::Application(AppOptions options) : options_(std::move(options)) {
    // The thread pool (a member), then the instrument link. The exporters are
    // registered with the plots they serve, once the plots exist
    // (connectDisplayPassive).
    link = new InstrumentLink(this);
    link->pool = &threadpool;
    if (options_.extraPorts) {
        PortEnumerator extra = options_.extraPorts;
        const bool replace = options_.replaceSystemPorts;
        link->enumerate = [extra, replace] {
            QList<PortInfo> all = replace ? QList<PortInfo>{} : systemPorts();
            all += extra();
            return all;
        };
    }
}

Application::~Application() = default;

void Application::loadWindows() {
    // Every form must be there before any window is made.
    for (const char *f : kFormFiles) requireForm(f);
    iconPath = app_dir(QStringLiteral("tinySAsmall.png"));
    FormLoader loader;
    QWidget *w = loader.loadFile(requireForm("spectrum.ui"));
    auto *main = qobject_cast<QMainWindow *>(w);
    if (!main) throw FormError("spectrum.ui is not a main window");
    windows.main = main;
    windows.presetFreqs = new CustomDialogue(requireForm("bands.ui"), iconPath);
    windows.settings = new CustomDialogue(requireForm("settings.ui"), iconPath);
    windows.filebrowse = new CustomDialogue(requireForm("filebrowse.ui"), iconPath);
    windows.phasenoise = new CustomDialogue(requireForm("phasenoise.ui"), iconPath);
    windows.fading = new CustomDialogue(requireForm("fading.ui"), iconPath);
    windows.pattern = new CustomDialogue(requireForm("pattern.ui"), iconPath);
    windows.offset = new CustomDialogue(requireForm("offset.ui"), iconPath);
}

void Application::start() {
    loadWindows();  // a missing form or control ends start-up here, before any window shows

    QMainWindow *main = windows.main;
    status = new StatusPanel(main);
    InstrumentWidgets iw;
    iw.mainWindow = main;
    iw.deviceBox = control<QComboBox>(windows.settings, "deviceBox");
    iw.maxFreqBox = control<QSpinBox>(windows.settings, "maxFreqBox");
    iw.syncTime = control<QCheckBox>(windows.settings, "syncTime");
    iw.battery = control<QLabel>(main, "battery");
    iw.version = control<QLabel>(main, "version");
    iw.spur_box = control<QComboBox>(main, "spur_box");
    iw.lna_box = control<QAbstractButton>(main, "lna_box");
    iw.atten_box = control<QSpinBox>(main, "atten_box");
    iw.atten_auto = control<QCheckBox>(main, "atten_auto");
    iw.sampleRepeat = control<QSpinBox>(main, "sampleRepeat");
    // The RBW list of the model first, then the model's controls and its clock.
    connect(link, &InstrumentLink::modelIdentified, this, &Application::onModelIdentified);
    instrument = new InstrumentController(iw, *link, runState, this);
    status->setConnection(link->connectionText());
    connect(link, &InstrumentLink::connectionChanged, status, &StatusPanel::setConnection);
    connect(link, &InstrumentLink::notice, status, &StatusPanel::report);
    // A handler that failed ends with its words there; the window goes on.
    if (auto *guard = qobject_cast<GuardedApplication *>(QCoreApplication::instance()))
        connect(guard, &GuardedApplication::failed, status, &StatusPanel::report);
    // Closing the main window ends the program, tool windows open or not.
    main->installEventFilter(this);

    traceModel = new TraceModel(this);
    createAnalysisWindows();  // the level-monitor layout and the pattern plot
    createMarkers();          // M1..M4 with their views
    createTracesAndLimits();
    setUpPlots();
    createSweepEngine();  // the sweep settings handlers and the run

    logLine(QString::fromLatin1(kAppName) + QString::fromLatin1(kAppVersion));
    // The database and its models: the stored control values are in the forms
    // before any window shows.
    openConfiguration();
    // The stored look before any window shows, so none flashes in another.
    applyLook(lookFromText(control<QComboBox>(windows.settings, "lookBox")->currentText()));
    qApp->installEventFilter(new ReadableText(this));

    // The wheel scrolls the panels; it changes only a control the user clicked.
    qApp->installEventFilter(new WheelGuard(this));
    for (QWidget *w : {static_cast<QWidget *>(main), windows.settings, windows.pattern, windows.offset})
        WheelGuard::prepare(w);

    main->show();
    main->setWindowTitle(QString::fromLatin1(kAppName) + QString::fromLatin1(kAppVersion));
    if (!iconPath.isEmpty()) main->setWindowIcon(QIcon(iconPath));

    // The controls that only change the view or open windows are wired first;
    // those that queue instrument commands only at the end of setGUI(), so
    // that applying the stored settings sends nothing.
    connectPassive();
    setGUI();

    // Looks for the instrument every kPollMs until one is found.
    usbCheck = new QTimer(this);
    connect(usbCheck, &QTimer::timeout, link, &InstrumentLink::isConnected);
    connect(link, &InstrumentLink::stopPolling, usbCheck, &QTimer::stop);
    connect(link, &InstrumentLink::startPolling, usbCheck, [this] { usbCheck->start(kPollMs); });
    usbCheck->start(kPollMs);
    started_ = true;
}

bool Application::eventFilter(QObject *watched, QEvent *event) {
    if (watched == windows.main && event->type() == QEvent::Close && !shutDown_)
        QMetaObject::invokeMethod(this, &Application::quit, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}

void Application::wireReconnect() {
    // A run that ended because the instrument went away resumes when it is
    // back; the sweep engine has handled the end of the run by then.
    connect(runs, &RunController::runEnded, link, [this](RunEnd why) {
        if (why == RunEnd::NotAnswering) link->notAnswering();
        else link->runEnded(why == RunEnd::Lost);
    });
    connect(link, &InstrumentLink::runRequested, this, [this](bool afterLoss) {
        if (!runs->canStart()) return;
        sweep->scan();
        if (afterLoss && runState.sweeping)
            status->report(QStringLiteral("The tinySA is back on %1: the run goes on").arg(link->linkStatus().device));
    });
}

void Application::createAnalysisWindows() {
    levelMonitor = new LevelMonitor(LevelMonitorWidgets::find(windows.fading), this);
    levelMonitor->multiplot();
    pattern = new AntennaPattern(PatternWidgets::find(windows.pattern, windows.main, windows.fading), this);
    phaseNoise = std::make_unique<PhaseNoise>(PhaseNoiseWidgets::find(windows.phasenoise));
    attachAnalysisWindows(markerContext, *levelMonitor, *pattern);
}

void Application::createMarkers() {
    QMainWindow *main = windows.main;
    // What the markers read: the trace model's traces and the controls.
    MarkerContext &c = markerContext;
    // What the graph shows: the zero-span data are not read on a frequency
    // axis (the settings left zero span while stopped) nor the other way round.
    c.traceData = [this](int trace) {
        if (spectrum && traceModel->zeroSpan() != spectrum->zeroSpan()) return TraceData();
        return traceModel->trace(trace - 1);
    };
    c.traceColour = [this](int trace) {
        return trace >= 1 && trace <= 4 && traces[size_t(trace - 1)] ? traces[size_t(trace - 1)]->pen : QString();
    };
    c.traceType = [this](int trace) { return traceTypeName(traceModel->type(trace - 1)); };
    auto *startFreq = control<QDoubleSpinBox>(main, "start_freq");
    auto *stopFreq = control<QDoubleSpinBox>(main, "stop_freq");
    auto *spanFreq = control<QDoubleSpinBox>(main, "span_freq");
    auto *centreFreq = control<QDoubleSpinBox>(main, "centre_freq");
    c.sweepRange = [startFreq, stopFreq, spanFreq] {
        return SweepRange{startFreq->value(), stopFreq->value(), spanFreq->value()};
    };
    auto *rbwAuto = control<QCheckBox>(main, "rbw_auto");
    auto *rbwBox = control<QComboBox>(main, "rbw_box");
    auto *rbwX = control<QSpinBox>(windows.settings, "rbw_x");
    c.rbw = [rbwAuto, rbwBox, rbwX] {
        RbwSetting rbw;
        rbw.automatic = rbwAuto->isChecked();
        rbw.manualText = rbwBox->currentText();
        for (int i = 0; i < rbwBox->count(); ++i) rbw.listValues << rbwBox->itemText(i);
        rbw.multiple = rbwX->value();
        return rbw;
    };
    c.searchWindow = [this] {
        PeakWindow w;
        if (!limits) return w;
        w.lowF = limits->lowF.line->position();
        w.highF = limits->highF.line->position();
        w.threshold = limits->threshold.line->position();
        return w;
    };
    c.centreSweepOn = [this, centreFreq](double centreMHz) {
        centreFreq->setValue(centreMHz);
        if (sweep) sweep->freq_changed(true);
    };
    // Zero span as the graph's axis shows it, which follows the settings at
    // once when they leave it while stopped.
    c.zeroSpanFrequency = [this] {
        const bool zeroSpan = spectrum ? spectrum->zeroSpan() : traceModel->zeroSpan();
        return zeroSpan ? traceModel->zeroSpanFrequency() : std::numeric_limits<double>::quiet_NaN();
    };
    markerContext.submitCheckboxes = [this] {
        if (models) models->submitMappers();
    };
    markerContext.savedFrequency = [this](const QString &column) {
        if (!models) return std::nan("");
        const auto f = models->markerFrequencies();
        const int n = column.mid(1, 1).toInt();
        return n >= 1 && n <= 4 ? f[size_t(n - 1)] : std::nan("");
    };
    const double offsets[4] = {0.1, 0.9, 1.7, 2.5};
    auto *graph = control<QCustomPlot>(main, "graphWidget");
    for (int i = 0; i < 4; ++i) {
        markers[size_t(i)] = new Marker(QString::number(i + 1), &markerContext, this);
        markerViews[size_t(i)] =
            new MarkerView(*markers[size_t(i)], graph, offsets[i], MarkerControls::find(main, i + 1), this);
    }
    markerKeys = new MarkerKeys(graph, {markerViews.begin(), markerViews.end()}, this);
}

void Application::createSweepEngine() {
    QMainWindow *main = windows.main;
    SweepWidgets w;
    w.mainWindow = main;
    w.start_freq = control<QDoubleSpinBox>(main, "start_freq");
    w.stop_freq = control<QDoubleSpinBox>(main, "stop_freq");
    w.centre_freq = control<QDoubleSpinBox>(main, "centre_freq");
    w.span_freq = control<QDoubleSpinBox>(main, "span_freq");
    w.rbw_box = control<QComboBox>(main, "rbw_box");
    w.rbw_auto = control<QCheckBox>(main, "rbw_auto");
    w.points_box = control<QSpinBox>(main, "points_box");
    w.points_auto = control<QCheckBox>(main, "points_auto");
    w.memBox = control<QSpinBox>(main, "memBox");
    w.avgBox = control<QSpinBox>(main, "avgBox");
    w.mixerMode = control<QLabel>(main, "mixerMode");
    w.setRange = control<QAbstractButton>(main, "setRange");
    w.scan_button = control<QAbstractButton>(main, "scan_button");
    w.run3D = control<QAbstractButton>(main, "run3D");
    w.spur_box = control<QComboBox>(main, "spur_box");
    w.rbw_x = control<QSpinBox>(windows.settings, "rbw_x");
    w.minPoints = control<QSpinBox>(windows.settings, "minPoints");
    w.maxPoints = control<QSpinBox>(windows.settings, "maxPoints");
    w.timePoints = control<QSpinBox>(windows.settings, "timePoints");
    w.intervalBox = control<QSpinBox>(windows.settings, "intervalBox");
    w.updates = control<QLabel>(main, "updates");
    runs = new RunController(*link, runState, sweepSettings, &threadpool, this);
    sweep = new SweepPanel(w, sweepSettings, *runs, *instrument, runState, this);
    wireReconnect();
    SweepHooks &h = runs->hooks;
    h.report = [this](const QString &text) {
        if (text.isEmpty()) status->clearReport();
        else status->report(text);
    };
    pattern->markers = markers;
    PhaseNoiseHooks &ph = phaseNoise->hooks;
    auto *rbwBox = w.rbw_box;
    auto *rbwX = w.rbw_x;
    ph.rbwText = [rbwBox] { return rbwBox->currentText(); };
    ph.rbwX = [rbwX] { return rbwX->value(); };
    ph.marker1Position = [this] { return markers[0]->frequency(); };
}

void Application::openConfiguration() {
    configPaths = ConfigPaths::standard(resourceDirectory());
    const auto db = orvanta::connect(QStringLiteral("Kelvoprefs.db"), QStringLiteral("settings"), 122, configPaths,
                                     popUpPrompts(windows.main));
    if (!db) throw DatabaseError("no configuration database");
    config = *db;
    models = ConfigModels::create(config, windows, [this] { fillSpurBox(); });
    // The stored spur setting, into the box filled after the mapper's
    // restore, before anything can store the start-up entry over it.
    instrument->widgets().spur_box->setCurrentText(models->storedSpur());
    createPresets();
    wireDisplay();
    sdBrowser =
        new SdCardBrowser(*link, runState, SdBrowserWidgets::find(windows.main, windows.filebrowse), &threadpool, this);
    corrections = new CorrectionTables(*link, runState, CorrectionWidgets::find(windows.offset), *models->correction,
                                       *models->correctiontext, &threadpool, this);
    sdBrowser->report = [this](const QString &text) { status->report(text); };
    corrections->report = [this](const QString &text) { status->report(text); };
}

void Application::createPresets() {
    QMainWindow *main = windows.main;
    PresetWidgets p;
    p.mainWindow = main;
    p.filterBox = control<QComboBox>(main, "filterBox");
    p.band_box = control<QComboBox>(main, "band_box");
    p.presetMarker = control<QCheckBox>(main, "presetMarker");
    p.presetLabel = control<QCheckBox>(main, "presetLabel");
    p.addBandPreset = control<QAbstractButton>(main, "addBandPreset");
    p.addFix = control<QAbstractButton>(main, "addFix");
    p.m1_type = control<QComboBox>(main, "m1_type");
    p.m2_type = control<QComboBox>(main, "m2_type");
    const SweepWidgets &sw = sweep->widgets();  // the frequency fields, looked up once
    p.start_freq = sw.start_freq;
    p.stop_freq = sw.stop_freq;
    p.centre_freq = sw.centre_freq;
    p.span_freq = sw.span_freq;
    p.peakThreshold = control<QSpinBox>(windows.settings, "peakThreshold");
    p.neg25Line = control<QCheckBox>(windows.settings, "neg25Line");
    p.zeroLine = control<QCheckBox>(windows.settings, "zeroLine");
    p.plus6Line = control<QCheckBox>(windows.settings, "plus6Line");
    p.pool = &threadpool;
    presets = new BandSelection(p, *models, *link, markerViews, this);
    presets->setMixer = [this](double loHz, double maxF) { sweep->isMixerMode(loHz, maxF); };
    presets->frequencyChanged = [this](bool centre) { sweep->freq_changed(centre); };
    presetEditor = new PresetEditor(PresetEditorWidgets::find(windows.presetFreqs), *models, this);
}

void Application::onModelIdentified(bool ultra) {
    if (!models) return;
    // The model's RBW list (an Ultra after a basic model gets its own back).
    // The choice made stays when the list holds it, else the nearest entry;
    // the list's reset itself is no choice of the user's.
    QComboBox *rbw = sweep->widgets().rbw_box;
    const QString chosen = rbw->currentText();
    {
        const QSignalBlocker quiet(rbw);
        models->showRbwFor(!ultra);
        QStringList offered;
        for (int i = 0; i < rbw->count(); ++i) offered << rbw->itemText(i);
        rbw->setCurrentIndex(offered.indexOf(nearestEntry(offered, chosen)));
    }
    if (rbw->currentText() != chosen) {
        sweep->refreshSnapshot();
        sweep->setRBW();
    }
    // The frequency fields keep to the model's range.
    const SweepWidgets &w = sweep->widgets();
    const double start = w.start_freq->value(), stop = w.stop_freq->value();
    sweep->isMixerMode(sweep->mixerLO(), link->maxF);
    if (w.start_freq->value() != start || w.stop_freq->value() != stop) sweep->freq_changed(false);
}

QString nearestEntry(const QStringList &entries, const QString &wanted) {
    if (entries.contains(wanted) || entries.isEmpty()) return entries.contains(wanted) ? wanted : QString();
    bool ok = false;
    const double v = wanted.toDouble(&ok);
    if (!ok || v <= 0) return entries.first();
    QString best = entries.first();
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const QString &e : entries) {
        const double x = e.toDouble(&ok);
        if (!ok || x <= 0) continue;
        const double d = std::abs(std::log(x / v));
        if (d < bestDistance) {
            bestDistance = d;
            best = e;
        }
    }
    return best;
}

void Application::fillSpurBox() {
    QComboBox *box = instrument->widgets().spur_box;
    box->clear();
    box->addItems({QStringLiteral("off"), QStringLiteral("on"), QStringLiteral("auto")});
    box->setCurrentIndex(2);
}

void Application::setGUI() {
    sweep->setStartFreq();  // align the frequency fields
    setUpTraces();
    for (MarkerView *v : markerViews) v->setup(QStringLiteral("yellow"));
    levelMonitor->linkTimeAxes();
    presets->setPreferences();
    presets->mainFilter(control<QComboBox>(windows.main, "filterBox")->currentText());
    presets->showBandOfSweep();  // the band list names the stored sweep's band, if it is one
    waterfall->setSize();
    connectActive();  // only now: applying the settings above queued no instrument command
    // Sends the queued commands and watches the line.
    link->queueTimer = new QTimer(link);
    connect(link->queueTimer, &QTimer::timeout, this, &Application::timerTasks);
    link->queueTimer->start(200);
}

void Application::connectPassive() {
    QMainWindow *main = windows.main;
    auto action = [main](const char *name) { return control<QAction>(main, name); };
    connect(action("actionQuit"), &QAction::triggered, this, &Application::quit);
    auto showing = [](QWidget *w) {
        return [w] {
            w->show();
            w->raise();
            w->activateWindow();
        };
    };
    connect(action("actionSettings"), &QAction::triggered, this, showing(windows.settings));
    connect(action("actionPresets"), &QAction::triggered, presetEditor, &PresetEditor::open);
    connect(action("actionCorrection"), &QAction::triggered, corrections, &CorrectionTables::correction_window);
    connect(action("actionPhNoise"), &QAction::triggered, this, showing(windows.phasenoise));
    connect(action("actionFading"), &QAction::triggered, this, showing(windows.fading));
    connect(action("actionPattern"), &QAction::triggered, this, showing(windows.pattern));
    connect(action("actionBrowse_TinySA"), &QAction::triggered, sdBrowser, &SdCardBrowser::dialogBrowse);
    connect(action("actionAbout_Orvanta"), &QAction::triggered, this, &Application::about);
    instrument->connectPassive();
    // A new look shows at once and is stored at once, like a trace switch.
    connect(control<QComboBox>(windows.settings, "lookBox"), &QComboBox::currentTextChanged, this,
            [this](const QString &text) {
                applyLook(lookFromText(text));
                models->checkboxes->submitMapper();
            });
    sweep->connectPassive();
    presets->connectPassive();
    presetEditor->connectPassive();
    // Closing either dialog, in any way (OK, Close, Escape, the title bar),
    // applies the preferences.
    for (QWidget *w : {windows.presetFreqs, windows.settings})
        connect(qobject_cast<QDialog *>(w), &QDialog::finished, presets, &BandSelection::setPreferences);
    corrections->connectPassive();
    pattern->connectPassive();
    connectDisplayPassive();
    for (MarkerView *v : markerViews) v->connectControls();
    connect(control<QAbstractButton>(main, "mkr_start"), &QAbstractButton::clicked, this,
            [this] { markerToStart(markers); });
    connect(control<QAbstractButton>(main, "mkr_centre"), &QAbstractButton::clicked, this,
            [this] { markerToCentre(markers); });
    connect(control<QAbstractButton>(windows.phasenoise, "centre"), &QAbstractButton::clicked, this,
            [this] { centreToMarker(markers); });
}

void Application::connectActive() {
    instrument->connectActive();
    sweep->connectActive();
    presets->connectActive();
    connectDisplayActive();
    sdBrowser->connectActive();
    corrections->connectActive();
    for (MarkerView *v : markerViews) v->connectPositionChanges();
}

void Application::timerTasks() {
    // A job holds the port: neither its line nor its queue is ours now.
    // Otherwise the queue goes out on the pool: nothing here waits on the
    // instrument.
    if (!runState.threadRunning) {
        link->checkLine();
        link->sendQueuedInBackground();
    }
    refreshMarkers(markers);
}

QString Application::configPath() const { return config.databaseName(); }

void Application::about() {
    const QString text =
        QStringLiteral("Orvanta: a graphical control programme for the tinySA Ultra, built on Qt 5\n") +
        QStringLiteral("By the Orvanta developers\n") + QStringLiteral("\n") + QStringLiteral("Version: ") +
        QString::fromLatin1(kAppVersion) + QStringLiteral(" \n") + QStringLiteral("Config: ") + configPath();
    popUp(windows.main, text, PopUpButtons::Ok, PopUpIcon::Info);
}

void Application::quit() {
    QApplication::closeAllWindows();
    // Closing the last window ends the loop; make sure of it even if a window
    // refused to close.
    QCoreApplication::quit();
}

void Application::shutDown() {
    if (shutDown_) return;
    shutDown_ = true;
    if (usbCheck) usbCheck->stop();
    if (link->queueTimer) link->queueTimer->stop();
    // A port under test gets nothing more; its test ends without waiting out
    // its read time-out (no measurement runs while a port is tested).
    PosixSerialPort::interruptWaits(true);
    link->cancelTest();
    link->stopSending();
    PosixSerialPort::interruptWaits(false);
    if (!link->ports.isEmpty() || link->foundOnce) {
        if (models) {
            std::array<double, 4> hz{};
            for (size_t i = 0; i < 4; ++i) hz[i] = markers[i]->frequency();
            models->storeMarkerFrequencies(hz);
        }
        runState.sweeping = false;
        // The worker ends at its next point. One blocked on a silent
        // instrument is released after a while instead of after its whole
        // sweep time-out.
        QElapsedTimer waited;
        waited.start();
        while (runState.threadRunning) {
            if (waited.elapsed() > kWorkerGraceMs) PosixSerialPort::interruptWaits(true);
            QThread::msleep(50);
        }
        // "resume" waits for its prompt as usual, signal or not; an
        // instrument that does not answer costs one wait, not one per command.
        PosixSerialPort::interruptWaits(false);
        PosixSerialPort::interruptGuiWaits(false);
        link->resume();
        if (link->isOpen()) {
            try {
                link->sendQueued();
            } catch (const SerialError &) { logLine(text::serialPortExceptionLog()); }
            link->closePort();
        }
    }
    // Jobs still on the pool (recording, tool transfers) end without waiting
    // on an instrument.
    PosixSerialPort::interruptWaits(true);
    if (recorder) recorder->waitForDone();
    threadpool.waitForDone();
    PosixSerialPort::interruptWaits(false);
    if (models) models->submitMappers();  // the last edit of a mapped control is stored
    models.reset();                       // nothing uses the database after this point
    if (config.isValid()) orvanta::disconnect(config);
    logLine(QStringLiteral("Orvanta Closed"));
}

int runApplication(int argc, char **argv, AppOptions options) {
    // First of all: a SIGINT or SIGTERM at any later moment ends with the
    // normal shutdown, never with the process simply gone.
    SignalQuit::install();
#ifdef Q_OS_LINUX
    // The site-wide copy of the database is looked for in /etc/Orvanta
    // (ConfigPaths), whatever the desktop session sets.
    qputenv("XDG_CONFIG_DIRS", "/etc:/usr/local/etc");
    qputenv("XDG_DATA_DIRS", "/usr/share:/usr/local/share");
#endif
    // Before the application object exists, as Qt requires.
    QCoreApplication::setAttribute(Qt::AA_UseDesktopOpenGL);
    // Widgets paint in software; only the 3D view's own window uses OpenGL.
    // Without this the main window gets a GL-capable surface and the OpenGL
    // driver (with a software renderer on many machines, ~50 MB) is loaded at
    // start even when the 3D page is never shown.
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    installLogHandler();
    Application shell(std::move(options));
    GuardedApplication app(argc, argv);  // a handler that throws is reported, the program goes on
    QApplication::setApplicationName(QString::fromLatin1(kAppName));
    QApplication::setApplicationVersion(QString::fromLatin1(kAppVersion));
    // Ties the windows to the menu entry (Wayland's application id).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.orvanta.Orvanta"));
    // A signal during start-up is acted on once start-up is through (a
    // question it asks is answered first); afterwards it quits at once.
    SignalQuit quitOnSignal([&shell] {
        if (shell.started()) shell.quit();
    });
    try {
        shell.start();
        if (shell.options().started) shell.options().started(shell);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "Orvanta cannot start: %s\n", e.what());
        // Started from a menu, nobody reads stderr: the reason in a box as
        // well, unless there is no screen to show it on.
        const QString platform = QGuiApplication::platformName();
        if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal"))
            popUp(nullptr, QStringLiteral("Orvanta cannot start:\n%1").arg(QString::fromLocal8Bit(e.what())),
                  PopUpButtons::Ok, PopUpIcon::Critical);
        return 1;
    }
    int status = 0;
    if (!SignalQuit::requested()) {
        try {
            status = app.exec();
        } catch (const std::exception &e) {
            logLine(QStringLiteral("Orvanta stopped by an error: %1").arg(QString::fromLocal8Bit(e.what())));
            status = 1;
        }
    }
    shell.shutDown();
    return status;
}

}  // namespace orvanta
