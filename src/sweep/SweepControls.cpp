/*
 * Ties the sweep widgets to the analyser link, the settings snapshot and a measurement job on a
 * thread pool. Widget changes go through refreshSnapshot into settings_; frequency, points, depth
 * and mixer changes build a SweepKey and queue "resume" only when it differs from lastKey_. scan()
 * toggles between starting a run (setup commands, then startMeasurement hands a SweepBuffers to a
 * Worker) and a stop request (clearing a_.sweeping). The job's finished notification reaches
 * threadEnds, which clears runOpen_, restores the buttons and the queue timer, and reports why.
 * connectActive must run before edits count, since it seeds lastKey_ and the edited values.
 */
#include "sweep/SweepControls.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QKeySequence>
#include <QLabel>
#include <QShortcut>
#include <QSpinBox>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include "base/Log.h"
#include "base/PopUp.h"
#include "base/UserTexts.h"
#include "link/Analyser.h"
#include "link/Commands.h"
#include "link/Firmware.h"
#include "sweep/SweepMath.h"
#include "sweep/SweepSettings.h"
#include "sweep/Worker.h"

namespace orvanta {

const QString SweepControls::kNotFound = text::tinySaNotFound();

namespace {
const QString kMixerStyle = QStringLiteral("background-color:lightGreen");
const QString kRunShortcut = QStringLiteral("Ctrl+R");
constexpr double kMixerMaxMHz = 100000;
}  // namespace

SweepControls::SweepControls(const SweepWidgets &widgets, Analyser &analyser, SweepSettings &settings,
                             QThreadPool *pool, QObject *parent)
    : QObject(parent),
      w_(widgets),
      a_(analyser),
      settings_(settings),
      pool_(pool ? pool : QThreadPool::globalInstance()),
      measurement_(analyser, settings, signals_) {
    // The notifications the sweep engine itself handles; connected once, here.
    connect(&signals_, &WorkerSignals::finished, this, &SweepControls::threadEnds);
    // The application is quitting: a running job gives up its waits on the
    // instrument, so the shutdown is not held up by a long sweep.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
            // Only a running job is told to abandon; with none, quitting changes nothing here.
            if (jobActive_) measurement_.abandon();
        });
    connect(&signals_, &WorkerSignals::offsetError, this,
            [this](const QString &message) { popUp(w_.mainWindow, message, PopUpButtons::Ok, PopUpIcon::Critical); });
}

SweepControls::~SweepControls() {
    // Clearing sweeping makes the job end its run; then poll every 5 ms until the job's lambda
    // clears jobActive_, since that lambda refers to this object.
    if (jobActive_) {
        a_.sweeping = false;
        while (jobActive_) QThread::msleep(5);
    }
}

// ---------------------------------------------------------------- wiring

void SweepControls::connectPassive() {
    if (w_.memBox) connect(w_.memBox, QOverload<int>::of(&QSpinBox::valueChanged), this, &SweepControls::memChanged);
    for (QAbstractButton *b : {w_.scan_button, w_.run3D}) {
        if (!b) continue;
        connect(b, &QAbstractButton::clicked, this, &SweepControls::scan);
        const QString tip = b->toolTip();
        // The shortcut is appended once: "Start" becomes "Start (Ctrl+R)", and a second call
        // leaves it so.
        if (!tip.contains(kRunShortcut))
            b->setToolTip(tip.isEmpty() ? QStringLiteral("Run or stop sweeping (%1)").arg(kRunShortcut)
                                        : QStringLiteral("%1 (%2)").arg(tip, kRunShortcut));
    }
    // Created once and parented to the main window, which then owns it.
    if (w_.mainWindow && !runShortcut_) {
        runShortcut_ = new QShortcut(QKeySequence(kRunShortcut), w_.mainWindow);
        connect(runShortcut_, &QShortcut::activated, this, &SweepControls::scan);
    }
    // Values that only the worker reads: keep the snapshot current.
    for (QSpinBox *s : {w_.rbw_x, w_.minPoints, w_.maxPoints, w_.timePoints, w_.intervalBox})
        if (s) connect(s, QOverload<int>::of(&QSpinBox::valueChanged), this, &SweepControls::refreshSnapshot);
    if (w_.spur_box)
        connect(w_.spur_box, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &SweepControls::refreshSnapshot);
}

void SweepControls::connectActive() {
    // What the fields hold now is what the user starts from: leaving a field
    // unchanged asks for nothing.
    refreshSnapshot();
    // Seeded before the connections below, so the first edit is compared with what the fields held
    // at start-up.
    lastKey_ = currentKey();
    if (w_.start_freq && w_.stop_freq) {
        editedStart_ = w_.start_freq->value();
        editedStop_ = w_.stop_freq->value();
    }
    if (w_.points_box) editedPoints_ = w_.points_box->value();
    // Start and stop react only when editing is finished; centre and span react on every value
    // change.
    for (QDoubleSpinBox *f : {w_.start_freq, w_.stop_freq})
        if (f) connect(f, &QDoubleSpinBox::editingFinished, this, &SweepControls::startStopEdited);
    for (QDoubleSpinBox *f : {w_.centre_freq, w_.span_freq})
        if (f) connect(f, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, [this] { freq_changed(true); });
    if (w_.setRange) connect(w_.setRange, &QAbstractButton::clicked, this, &SweepControls::mouseScaled);
    if (w_.rbw_box)
        connect(w_.rbw_box, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &SweepControls::rbwChanged);
    if (w_.rbw_auto) connect(w_.rbw_auto, &QAbstractButton::clicked, this, &SweepControls::rbwChanged);
    if (w_.points_auto) connect(w_.points_auto, &QCheckBox::stateChanged, this, &SweepControls::pointsChanged);
    if (w_.points_box) connect(w_.points_box, &QSpinBox::editingFinished, this, &SweepControls::pointsEdited);
}

// ---------------------------------------------------------------- settings

void SweepControls::refreshSnapshot() {
    // Starting from the stored snapshot keeps the values of widgets that are absent.
    SweepSnapshot s = settings_.get();
    if (w_.start_freq) s.startMHz = w_.start_freq->value();
    if (w_.stop_freq) s.stopMHz = w_.stop_freq->value();
    if (w_.span_freq) s.spanMHz = w_.span_freq->value();
    if (w_.points_box) s.pointsBox = w_.points_box->value();
    if (w_.points_auto) s.pointsAuto = w_.points_auto->isChecked();
    if (w_.rbw_box) s.rbwText = w_.rbw_box->currentText();
    if (w_.rbw_auto) s.rbwAuto = w_.rbw_auto->isChecked();
    if (w_.rbw_x) s.rbwX = w_.rbw_x->value();
    if (w_.minPoints) s.minPoints = w_.minPoints->value();
    if (w_.maxPoints) s.maxPoints = w_.maxPoints->value();
    if (w_.timePoints) s.timePoints = w_.timePoints->value();
    if (w_.spur_box) s.spurMode = w_.spur_box->currentText();
    if (w_.intervalBox) s.intervalMs = w_.intervalBox->value();
    // The depth shown is the depth used, also when it was restored at start-up.
    if (w_.memBox) a_.scanMemory = w_.memBox->value();
    s.scanMemory = a_.scanMemory;
    // loHz_ comes from isMixerMode; 0 outside mixer mode.
    s.loHz = loHz_;
    settings_.set(s);
}

void SweepControls::setStartFreq() {
    if (!w_.start_freq || !w_.stop_freq) return;
    const double start = w_.start_freq->value();
    const sweepmath::StartStop ss = sweepmath::orderedStartStop(start, w_.stop_freq->value());
    // The stop field is set only when the ordered stop differs from it; centre and span are then
    // derived from the ordered pair.
    if (ss.stop != w_.stop_freq->value()) w_.stop_freq->setValue(ss.stop);
    const sweepmath::CentreSpan cs = sweepmath::centreSpan(ss.start, ss.stop);
    if (w_.centre_freq) w_.centre_freq->setValue(cs.centre);
    if (w_.span_freq) w_.span_freq->setValue(cs.span);
    // Recording what the fields now hold lets startStopEdited ignore the next focus change that
    // leaves them as they are.
    editedStart_ = w_.start_freq->value();
    editedStop_ = w_.stop_freq->value();
    setGraphFreq(ss.start, ss.stop);
}

void SweepControls::setCentreFreq() {
    if (!w_.centre_freq || !w_.span_freq) return;
    const sweepmath::StartStop ss = sweepmath::startStop(w_.centre_freq->value(), w_.span_freq->value());
    if (w_.start_freq) w_.start_freq->setValue(ss.start);
    if (w_.stop_freq) w_.stop_freq->setValue(ss.stop);
    if (w_.start_freq && w_.stop_freq) {
        editedStart_ = w_.start_freq->value();
        editedStop_ = w_.stop_freq->value();
    }
    setGraphFreq(ss.start, ss.stop);
}

void SweepControls::setGraphFreq(double startMHz, double stopMHz) {
    if (hooks.setGraphRange) hooks.setGraphRange(startMHz * 1e6, stopMHz * 1e6);
    // The span field when there is one, otherwise stop minus start.
    const double span = w_.span_freq ? w_.span_freq->value() : stopMHz - startMHz;
    const sweepmath::EdgeLines e = sweepmath::edgeLines(startMHz, stopMHz, span);
    // Edge lines move only when sweepmath reports them valid.
    if (e.valid && hooks.moveEdgeLines) hooks.moveEdgeLines(e.lowHz, e.highHz);
}

void SweepControls::freq_changed(bool centre) {
    if (centre) setCentreFreq();
    else setStartFreq();
    requestRestart();
}

void SweepControls::startStopEdited() {
    if (!w_.start_freq || !w_.stop_freq) return;
    // Focus in and out again changes nothing: no restart, and the graph keeps
    // the range the user zoomed to.
    if (w_.start_freq->value() == editedStart_ && w_.stop_freq->value() == editedStop_) return;
    freq_changed(false);
}

void SweepControls::pointsEdited() {
    if (w_.points_box && w_.points_box->value() == editedPoints_) return;
    pointsChanged();
}

SweepControls::SweepKey SweepControls::currentKey() const {
    const SweepSnapshot s = settings_.get();
    // The key comes from the grid derived from the snapshot, so field values that yield the same
    // grid do not restart; stopHz is the grid's last frequency.
    const sweepmath::SweepGrid g = sweepmath::sweepGrid(s.startMHz * 1e6, s.stopMHz * 1e6, SweepSettings::setPoints(s));
    SweepKey k;
    k.startHz = g.start;
    k.stopHz = g.last();
    k.points = g.points;
    k.memory = s.scanMemory;
    k.loHz = s.loHz;
    return k;
}

void SweepControls::requestRestart() {
    refreshSnapshot();  // before the command: a running worker rebuilds from the snapshot
    const SweepKey k = currentKey();
    if (k == lastKey_) return;
    lastKey_ = k;
    // Only a changed key queues "resume".
    a_.resume();
}

void SweepControls::mouseScaled() {
    if (!hooks.visibleRange) return;
    const auto [a, b] = hooks.visibleRange();
    // The visible range is in Hz and the fields in MHz; setValue does not emit editingFinished, so
    // freq_changed is called explicitly.
    if (w_.start_freq) w_.start_freq->setValue(a / 1e6);
    if (w_.stop_freq) w_.stop_freq->setValue(b / 1e6);
    freq_changed(false);
}

void SweepControls::rbwChanged() {
    const bool autoRbw = w_.rbw_auto && w_.rbw_auto->isChecked();
    if (autoRbw) {
        if (w_.rbw_box) w_.rbw_box->setEnabled(false);
        if (w_.points_auto) {
            // Auto RBW turns auto points off and locks the checkbox.
            w_.points_auto->setChecked(false);  // fires pointsChanged once wired
            w_.points_auto->setEnabled(false);
        }
    } else {
        if (w_.rbw_box) w_.rbw_box->setEnabled(true);
        if (w_.points_auto) w_.points_auto->setEnabled(true);
    }
    // The snapshot is current before the RBW command is queued.
    refreshSnapshot();
    setRBW();
}

void SweepControls::setRBW() {
    const bool autoRbw = w_.rbw_auto && w_.rbw_auto->isChecked();
    // Without a box, the snapshot's RBW text is used.
    const QString text = w_.rbw_box ? w_.rbw_box->currentText() : settings_.get().rbwText;
    // Queued in the FIFO, not sent here: usbSend or the queue timer sends it later.
    a_.fifo.put(sweepmath::rbwCommand(autoRbw, text));
}

void SweepControls::pointsChanged() {
    if (w_.points_auto && w_.points_auto->isChecked()) {
        if (w_.points_box) w_.points_box->setEnabled(false);
        if (w_.rbw_box) w_.rbw_box->setEnabled(true);
    } else if (w_.points_box) {
        w_.points_box->setEnabled(true);
    }
    // Recorded so a later editingFinished with the same value does nothing.
    if (w_.points_box) editedPoints_ = w_.points_box->value();
    requestRestart();
}

void SweepControls::memChanged() {
    if (!w_.memBox) return;
    const int depth = w_.memBox->value();
    // The averaging count never exceeds the depth: depth 5 with averaging 8 sets averaging to 5.
    if (w_.avgBox && depth < w_.avgBox->value()) w_.avgBox->setValue(depth);
    a_.scanMemory = depth;
    requestRestart();
}

void SweepControls::isMixerMode(double loHz, double maxF) {
    loHz_ = loHz;
    // An LO of 0 means no mixer.
    const bool mixer = loHz != 0;
    if (w_.mixerMode) w_.mixerMode->setVisible(mixer);
    for (QDoubleSpinBox *f : {w_.start_freq, w_.stop_freq, w_.centre_freq}) {
        if (!f) continue;
        f->setStyleSheet(mixer ? kMixerStyle : QString());
        // Mixer mode lifts the limit to kMixerMaxMHz; otherwise the instrument's maximum maxF
        // applies.
        f->setMaximum(mixer ? kMixerMaxMHz : maxF);
    }
    refreshSnapshot();
}

// ---------------------------------------------------------------- run

void SweepControls::scan() {
    // No identified instrument: the link tells the user why (or offers the
    // choice when several are attached).
    if (a_.refuseRun(kNotFound)) return;
    // A press while sweeping is the Stop; the buttons stay disabled until threadEnds re-enables
    // them through runButton.
    if (a_.sweeping) {
        a_.sweeping = false;  // the worker ends the run at its next point check
        for (QAbstractButton *b : {w_.scan_button, w_.run3D})
            if (b) b->setEnabled(false);
        return;
    }
    // A job still ending, queued on the pool, or whose end is not yet handled
    // starts nothing: the old run's end (its "abort", the timer) must not
    // land in the new run.
    if (runOpen_ || a_.threadRunning || jobActive_) return;
    if (hooks.report) hooks.report(QString());  // what was said about the last run is old news
    // Emitted before any command, with whether the firmware streams sweep after sweep.
    emit runStarting(firmware::streamsContinuously(firmware::fromFields(a_.firmware)));
    try {
        // The timer is stopped first so it does not use the port during the setup below.
        if (a_.fifoTimer) a_.fifoTimer->stop();
        // Unread input is dropped first; the RBW command is queued after the attenuator, LNA and
        // spur settings, so it is the last before usbSend.
        a_.clearBuffer();
        a_.attenuator();
        a_.lna();
        a_.spur();
        refreshSnapshot();
        setRBW();
        runButton(QStringLiteral("Stop"));
        a_.usbSend();
        startMeasurement();
    } catch (const SerialError &) {
        logLine(Measurement::kSerialException);
        // After a serial error the port list is cleared and the port closed before the controls
        // are restored.
        a_.ports.clear();
        a_.closePort();
        // No run started: leave the controls as after a run.
        runButton(QStringLiteral("Run"));
        if (a_.fifoTimer) a_.fifoTimer->start(kFifoPeriodAfterRunMs);
    }
}

void SweepControls::startMeasurement() {
    refreshSnapshot();
    // The key of the sweep now started, so a later requestRestart compares against this run.
    lastKey_ = currentKey();
    SweepBuffers buffers = settings_.set_arrays();
    a_.sweeping = true;
    // A frame with 0 points written gives the display the frequencies and depth, all levels NaN,
    // before any data.
    if (hooks.runStarts) hooks.runStarts(buffers.frame(0));
    jobActive_ = true;
    // Both set before the job is queued, so scan() refuses another start meanwhile.
    runOpen_ = true;
    // Clears the abandon request that aboutToQuit may have made, so the new job waits on the
    // instrument normally.
    measurement_.abandon(false);
    // Set here as well as by the job: from this moment the port belongs to the
    // job, even while it still waits for a pool thread.
    a_.threadRunning = true;
    pool_->start(new Worker(
        QStringLiteral("measurement"),
        [this, buffers]() mutable {
            measurement_.measurement(std::move(buffers));
            // Cleared only after the job returns, so the destructor's wait covers every use of
            // this object.
            jobActive_ = false;
        },
        [this](const QString &) { jobActive_ = false; }));  // nobody waits for a job that failed
}

void SweepControls::threadEnds(RunEnd why) {
    // The job has stopped the instrument's stream itself: nothing here waits on it.
    runOpen_ = false;
    runButton(QStringLiteral("Run"));
    if (w_.updates) w_.updates->clear();  // no run, no update rate
    if (a_.fifoTimer) a_.fifoTimer->start(kFifoPeriodAfterRunMs);
    const QString text = runEndText(why);
    // Stopped yields no text, so the user's own Stop is not reported.
    if (!text.isEmpty() && hooks.report) hooks.report(text);
    emit runEnded(why);
}

QString SweepControls::runEndText(RunEnd why) {
    switch (why) {
    case RunEnd::Stopped:
        return QString();
    case RunEnd::Touched:
        return QStringLiteral("Sweeping stopped: the instrument's screen was touched or its jog switch used");
    case RunEnd::Silent:
        return QStringLiteral("Sweeping stopped: the instrument stopped sending data");
    case RunEnd::Garbled:
        return QStringLiteral("Sweeping stopped: the instrument sent data that is not a sweep");
    case RunEnd::Lost:
        return QStringLiteral("Sweeping stopped: the instrument was disconnected");
    case RunEnd::TooOld:
        return QStringLiteral(
                   "Sweeping stopped: the instrument's firmware cannot stream sweeps; upgrade it to %1 or later")
            .arg(firmware::streamingVersion());
    case RunEnd::Failed:
        // Failed, and NotAnswering, which has no case, both return the generic text below.
        break;
    }
    return QStringLiteral("Sweeping stopped: the sweep could not be made (see the log)");
}

void SweepControls::runButton(const QString &text) {
    for (QAbstractButton *b : {w_.scan_button, w_.run3D}) {
        if (!b) continue;
        b->setText(text);
        // An empty colour drops any background colour set before.
        b->setStyleSheet(QStringLiteral("background-color: "));
        b->setEnabled(true);
    }
}

}  // namespace orvanta
