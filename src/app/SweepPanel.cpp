/*
 * Turns edits of the sweep controls into an up-to-date settings snapshot plus restart or RBW
 * commands for the RunController, and drives the Run/Stop buttons from the controller's signals.
 * Wiring comes in two phases: connectPassive hooks up the run buttons, Ctrl+R and the fields only
 * the worker reads, and connectActive records the present field values as the edit baseline before
 * it connects the frequency, RBW and points handlers. Handlers refresh the snapshot before they
 * queue a command, since a running worker rebuilds from it. released_ links runReleased to
 * runEnded so the waiting message is cleared when the run finally ends.
 */
#include "app/SweepPanel.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDoubleSpinBox>
#include <QKeySequence>
#include <QLabel>
#include <QShortcut>
#include <QSpinBox>
#include <algorithm>
#include <cmath>

#include "app/InstrumentController.h"
#include "base/PopUp.h"
#include "base/UserTexts.h"
#include "sweep/RunController.h"
#include "sweep/RunState.h"
#include "sweep/SweepMath.h"
#include "sweep/SweepSettings.h"

namespace orvanta {

// The message refuseRun shows when no instrument is identified, built once from the shared user
// texts.
const QString SweepPanel::kNotFound = text::tinySaNotFound();

namespace {
const QString kMixerStyle = QStringLiteral("background-color:lightGreen");
const QString kRunShortcut = QStringLiteral("Ctrl+R");
// Upper limit in MHz set on the start, stop and centre fields while an LO is set, in place of the
// maxF passed to isMixerMode.
constexpr double kMixerMaxMHz = 100000;
}  // namespace

SweepPanel::SweepPanel(const SweepWidgets &widgets, SweepSettings &settings, RunController &run,
                       InstrumentController &instrument, RunState &state, QObject *parent)
    : QObject(parent), w_(widgets), settings_(settings), run_(run), instrument_(instrument), state_(state) {
    // Before anyone else hears of the end of a run: the buttons are back first.
    connect(&run_, &RunController::runEnded, this, &SweepPanel::runEnded);
    // runReleased arrives when the stop was accepted but the instrument's last sweep still holds
    // the port; the panel says so and waits for runEnded.
    connect(&run_, &RunController::runReleased, this, &SweepPanel::runReleased);
    // A start the controller asks for goes through scan, so it meets the same instrument and
    // canStart checks as a click.
    connect(&run_, &RunController::startWanted, this, &SweepPanel::scan);
    connect(&run_.workerSignals(), &WorkerSignals::offsetError, this,
            [this](const QString &message) { popUp(w_.mainWindow, message, PopUpButtons::Ok, PopUpIcon::Critical); });
}

SweepHooks &SweepPanel::hooks() { return run_.hooks; }

// ---------------------------------------------------------------- wiring

void SweepPanel::connectPassive() {
    if (w_.memBox) connect(w_.memBox, QOverload<int>::of(&QSpinBox::valueChanged), this, &SweepPanel::memChanged);
    // Both run buttons toggle through scan. The shortcut is added to the tooltip only if absent,
    // so a second call does not double it: an empty tooltip becomes "Run or stop sweeping
    // (Ctrl+R)", and "Start" becomes "Start (Ctrl+R)".
    for (QAbstractButton *b : {w_.scan_button, w_.run3D}) {
        if (!b) continue;
        connect(b, &QAbstractButton::clicked, this, &SweepPanel::scan);
        const QString tip = b->toolTip();
        if (!tip.contains(kRunShortcut))
            b->setToolTip(tip.isEmpty() ? QStringLiteral("Run or stop sweeping (%1)").arg(kRunShortcut)
                                        : QStringLiteral("%1 (%2)").arg(tip, kRunShortcut));
    }
    if (w_.mainWindow && !runShortcut_) {
        runShortcut_ = new QShortcut(QKeySequence(kRunShortcut), w_.mainWindow);
        connect(runShortcut_, &QShortcut::activated, this, &SweepPanel::scan);
    }
    // Values that only the worker reads: keep the snapshot current.
    for (QSpinBox *s : {w_.rbw_x, w_.minPoints, w_.maxPoints, w_.timePoints, w_.intervalBox})
        if (s) connect(s, QOverload<int>::of(&QSpinBox::valueChanged), this, &SweepPanel::refreshSnapshot);
    if (w_.spur_box)
        connect(w_.spur_box, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &SweepPanel::refreshSnapshot);
}

void SweepPanel::connectActive() {
    // What the fields hold now is what the user starts from: leaving a field
    // unchanged asks for nothing.
    refreshSnapshot();
    run_.rememberSweep();
    // The edited values start as NaN, and NaN equals nothing, so without this seed the first
    // focus-out of an untouched field would count as a change.
    if (w_.start_freq && w_.stop_freq) {
        editedStart_ = w_.start_freq->value();
        editedStop_ = w_.stop_freq->value();
    }
    if (w_.points_box) editedPoints_ = w_.points_box->value();
    // Start and stop act on editingFinished (Enter or focus loss), not per keystroke; centre and
    // span act on every valueChanged, arrow steps included.
    for (QDoubleSpinBox *f : {w_.start_freq, w_.stop_freq})
        if (f) connect(f, &QDoubleSpinBox::editingFinished, this, &SweepPanel::startStopEdited);
    for (QDoubleSpinBox *f : {w_.centre_freq, w_.span_freq})
        if (f) connect(f, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, [this] { freq_changed(true); });
    if (w_.setRange) connect(w_.setRange, &QAbstractButton::clicked, this, &SweepPanel::mouseScaled);
    if (w_.rbw_box)
        connect(w_.rbw_box, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &SweepPanel::rbwChanged);
    if (w_.rbw_auto) connect(w_.rbw_auto, &QAbstractButton::clicked, this, &SweepPanel::rbwChanged);
    // stateChanged, unlike the clicked used for rbw_auto, also fires on setChecked from code; that
    // is how rbwChanged reaches pointsChanged.
    if (w_.points_auto) connect(w_.points_auto, &QCheckBox::stateChanged, this, &SweepPanel::pointsChanged);
    if (w_.points_box) connect(w_.points_box, &QSpinBox::editingFinished, this, &SweepPanel::pointsEdited);
}

// ---------------------------------------------------------------- settings

void SweepPanel::refreshSnapshot() {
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
    if (w_.memBox) s.scanMemory = w_.memBox->value();
    s.loHz = loHz_;
    settings_.set(s);
}

// A start edit: the pair is ordered, and centre and span follow from it. Once connectActive has
// run, a centre or span value that changes here emits valueChanged, so freq_changed(true) runs
// from inside this call.
void SweepPanel::setStartFreq() {
    if (!w_.start_freq || !w_.stop_freq) return;
    const double start = w_.start_freq->value();
    const sweepmath::StartStop ss = sweepmath::orderedStartStop(start, w_.stop_freq->value());
    // Only the stop field is rewritten, and only when the ordered value differs, so a pair already
    // in order causes no extra signal.
    if (ss.stop != w_.stop_freq->value()) w_.stop_freq->setValue(ss.stop);
    const sweepmath::CentreSpan cs = sweepmath::centreSpan(ss.start, ss.stop);
    if (w_.centre_freq) w_.centre_freq->setValue(cs.centre);
    if (w_.span_freq) w_.span_freq->setValue(cs.span);
    // The baseline is read back from the fields after any rewrite, so startStopEdited compares
    // against what they actually show.
    editedStart_ = w_.start_freq->value();
    editedStop_ = w_.stop_freq->value();
    setGraphFreq(ss.start, ss.stop);
}

void SweepPanel::setCentreFreq() {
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

// Hooks take Hz: 100 to 200 MHz reaches setGraphRange as 1e8 and 2e8. The span comes from the span
// field, or from stop minus start when there is none; the edge lines move only when edgeLines
// reports valid.
void SweepPanel::setGraphFreq(double startMHz, double stopMHz) {
    if (hooks().setGraphRange) hooks().setGraphRange(startMHz * 1e6, stopMHz * 1e6);
    const double span = w_.span_freq ? w_.span_freq->value() : stopMHz - startMHz;
    const sweepmath::EdgeLines e = sweepmath::edgeLines(startMHz, stopMHz, span);
    if (e.valid && hooks().moveEdgeLines) hooks().moveEdgeLines(e.lowHz, e.highHz);
}

void SweepPanel::freq_changed(bool centre) {
    if (centre) setCentreFreq();
    else setStartFreq();
    requestRestart();
}

void SweepPanel::startStopEdited() {
    if (!w_.start_freq || !w_.stop_freq) return;
    // Focus in and out again changes nothing: no restart, and the graph keeps
    // the range the user zoomed to.
    if (w_.start_freq->value() == editedStart_ && w_.stop_freq->value() == editedStop_) return;
    freq_changed(false);
}

void SweepPanel::pointsEdited() {
    if (w_.points_box && w_.points_box->value() == editedPoints_) return;
    pointsChanged();
}

void SweepPanel::requestRestart() {
    refreshSnapshot();  // before the command: a running worker rebuilds from the snapshot
    // The lowered-points note is shown here only for a restart the controller accepts during a
    // run; before a run, scan shows it itself.
    if (run_.requestRestart() && state_.sweeping) tellLoweredPoints();
}

// The axis range is in Hz and the fields in MHz; freq_changed(false) then orders the pair and
// restarts, without the editedStart_ test that startStopEdited makes.
void SweepPanel::mouseScaled() {
    if (!hooks().visibleRange) return;
    const auto [a, b] = hooks().visibleRange();
    if (w_.start_freq) w_.start_freq->setValue(a / 1e6);
    if (w_.stop_freq) w_.stop_freq->setValue(b / 1e6);
    freq_changed(false);
}

void SweepPanel::rbwChanged() {
    const bool autoRbw = w_.rbw_auto && w_.rbw_auto->isChecked();
    // Auto RBW leaves the point count to the RBW, so points_auto is switched off and locked;
    // manual RBW unlocks both boxes.
    if (autoRbw) {
        if (w_.rbw_box) w_.rbw_box->setEnabled(false);
        if (w_.points_auto) {
            w_.points_auto->setChecked(false);  // fires pointsChanged once wired
            w_.points_auto->setEnabled(false);
        }
    } else {
        if (w_.rbw_box) w_.rbw_box->setEnabled(true);
        if (w_.points_auto) w_.points_auto->setEnabled(true);
    }
    refreshSnapshot();
    setRBW();
}

void SweepPanel::setRBW() {
    refreshSnapshot();
    run_.queueRbw();
}

void SweepPanel::pointsChanged() {
    if (w_.points_auto && w_.points_auto->isChecked()) {
        if (w_.points_box) w_.points_box->setEnabled(false);
        if (w_.rbw_box) w_.rbw_box->setEnabled(true);
    } else if (w_.points_box) {
        w_.points_box->setEnabled(true);
    }
    if (w_.points_box) editedPoints_ = w_.points_box->value();
    requestRestart();
}

void SweepPanel::memChanged() {
    if (!w_.memBox) return;
    const int depth = w_.memBox->value();
    // Average may not exceed History: History 5 with Average 10 sets Average to 5, which also
    // reaches TraceModel::setAverageRows through the avgBox connection.
    if (w_.avgBox && depth < w_.avgBox->value()) w_.avgBox->setValue(depth);
    requestRestart();
}

void SweepPanel::isMixerMode(double loHz, double maxF) {
    loHz_ = loHz;
    // Any loHz other than exactly 0 counts as mixer mode; 0 restores the plain style and the maxF
    // limit.
    const bool mixer = loHz != 0;
    if (w_.mixerMode) w_.mixerMode->setVisible(mixer);
    for (QDoubleSpinBox *f : {w_.start_freq, w_.stop_freq, w_.centre_freq}) {
        if (!f) continue;
        f->setStyleSheet(mixer ? kMixerStyle : QString());
        f->setMaximum(mixer ? kMixerMaxMHz : maxF);
    }
    refreshSnapshot();
}

// ---------------------------------------------------------------- run

void SweepPanel::scan() {
    // No identified instrument: the user is told why (or offered the choice
    // when several are attached).
    if (instrument_.refuseRun(kNotFound)) return;
    // While sweeping, a press means Stop: the buttons stay disabled until runReleased or runEnded
    // re-enables them through runButton.
    if (state_.sweeping) {
        run_.requestStop();  // the worker ends the run at its next point check
        for (QAbstractButton *b : {w_.scan_button, w_.run3D})
            if (b) b->setEnabled(false);
        return;
    }
    if (run_.releasing()) {
        // The last run's sweep still holds the port: this one follows it.
        run_.startWhenFree();
        report(QStringLiteral("The run starts once the tinySA has finished its sweep"));
        return;
    }
    if (!run_.canStart()) return;
    report(QString());  // what was said about the last run is old news
    // Instrument settings are queued and the snapshot refreshed before tellLoweredPoints reads it
    // and before run_.start.
    instrument_.queueRunSettings();
    refreshSnapshot();
    tellLoweredPoints();
    runButton(QStringLiteral("Stop"));
    run_.start();
}

void SweepPanel::runReleased(double seconds) {
    runButton(QStringLiteral("Run"));
    if (w_.updates) w_.updates->clear();
    released_ = true;
    // A negative seconds means no estimate; otherwise it is rounded with a floor of 1: 0.3 gives
    // "about 1 s", 2.6 gives "about 3 s".
    report(QStringLiteral("Stopped, waiting for the tinySA to finish its sweep%1")
               .arg(seconds >= 0 ? QStringLiteral(" (about %1 s)").arg(std::max(1, int(std::lround(seconds))))
                                 : QString()));
}

void SweepPanel::runEnded(RunEnd why) {
    runButton(QStringLiteral("Run"));
    if (w_.updates) w_.updates->clear();  // no run, no update rate
    const QString text = RunController::runEndText(why);
    // An empty end text clears the status bar only when it still shows the releasing message;
    // otherwise the last text stays.
    if (!text.isEmpty()) report(text);
    else if (released_) report(QString());  // the wait it spoke of is over
    released_ = false;
}

void SweepPanel::tellLoweredPoints() {
    const SweepSnapshot s = settings_.get();
    const int asked = SweepSettings::setPoints(s);
    const sweepmath::SweepGrid g = sweepmath::sweepGrid(s.startMHz * 1e6, s.stopMHz * 1e6, asked);
    // Each edge is rounded to whole Hz before subtracting, in step with the instrument's
    // whole-hertz steps: 100 and 100.5 MHz give 500000.
    const qint64 span = std::llround(s.stopMHz * 1e6) - std::llround(s.startMHz * 1e6);
    if (g.points < asked) report(sweepmath::loweredPointsText(asked, g, span));
}

void SweepPanel::report(const QString &text) {
    if (hooks().report) hooks().report(text);
}

void SweepPanel::runButton(const QString &text) {
    for (QAbstractButton *b : {w_.scan_button, w_.run3D}) {
        if (!b) continue;
        b->setText(text);
        b->setStyleSheet(QStringLiteral("background-color: "));
        b->setEnabled(true);
    }
}

}  // namespace orvanta
