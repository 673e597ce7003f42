#pragma once
#include <QObject>
#include <QString>
#include <cmath>

#include "sweep/RunEnd.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QShortcut;
class QSpinBox;
class QWidget;

namespace orvanta {

class InstrumentController;
class RunController;
class SweepSettings;
struct RunState;
struct SweepHooks;

// The controls of the sweep settings and the run, looked up once at start-up.
// Any may be null in tests that do not need them.
struct SweepWidgets {
    QWidget *mainWindow = nullptr;
    QDoubleSpinBox *start_freq = nullptr;  // MHz
    QDoubleSpinBox *stop_freq = nullptr;
    QDoubleSpinBox *centre_freq = nullptr;
    QDoubleSpinBox *span_freq = nullptr;
    QComboBox *rbw_box = nullptr;  // kHz as text
    QCheckBox *rbw_auto = nullptr;
    QSpinBox *points_box = nullptr;
    QCheckBox *points_auto = nullptr;
    QSpinBox *memBox = nullptr;
    QSpinBox *avgBox = nullptr;
    QLabel *mixerMode = nullptr;
    QAbstractButton *setRange = nullptr;
    QAbstractButton *scan_button = nullptr;
    QAbstractButton *run3D = nullptr;
    QComboBox *spur_box = nullptr;
    // settings dialog
    QSpinBox *rbw_x = nullptr;
    QSpinBox *minPoints = nullptr;
    QSpinBox *maxPoints = nullptr;
    QSpinBox *timePoints = nullptr;
    QSpinBox *intervalBox = nullptr;  // ms
    // main window: the update rate, cleared while no run is active
    QLabel *updates = nullptr;
};

// The sweep's side of the window: the handlers of the sweep settings (the
// frequency fields in both forms, RBW, points, history depth, the external
// mixer), which keep the settings snapshot current, and the Run/Stop buttons
// and their shortcut. The run itself is the RunController's. GUI thread only.
class SweepPanel : public QObject {
    Q_OBJECT
public:
    static const QString kNotFound;  // "TinySA not found"

    SweepPanel(const SweepWidgets &widgets, SweepSettings &settings, RunController &run,
               InstrumentController &instrument, RunState &state, QObject *parent = nullptr);

    // The controls it was made with (other subsystems share the frequency fields).
    const SweepWidgets &widgets() const { return w_; }
    RunController &run() { return run_; }

    // ---- wiring (the two wiring phases of the application) ----
    // memBox, both Run buttons, Ctrl+R, and the settings that only feed the snapshot.
    void connectPassive();
    // The frequency fields, setRange, RBW and points controls.
    void connectActive();

    // ---- sweep settings ----
    void setStartFreq();
    void setCentreFreq();
    void setGraphFreq(double startMHz, double stopMHz);
    void freq_changed(bool centre = false);
    void mouseScaled();
    void rbwChanged();
    void setRBW();
    void pointsChanged();
    void memChanged();
    // Mixer look for the LO frequency (Hz, 0 = none); also records it for the
    // sweep engine. maxF in MHz.
    void isMixerMode(double loHz, double maxF);
    double mixerLO() const { return loHz_; }
    // Copies the controls into the snapshot the worker reads. Called by every
    // handler before it queues a command.
    void refreshSnapshot();

    // ---- run ----
    // Run/Stop (both buttons and Ctrl+R).
    void scan();
    void runButton(const QString &text);

private:
    SweepHooks &hooks();
    // Refreshes the snapshot and has the run restart when the sweep it
    // describes differs from the one last asked for.
    void requestRestart();
    // A frequency field or the points box lost focus: act only on a change.
    void startStopEdited();
    void pointsEdited();
    void runEnded(RunEnd why);
    void runReleased(double seconds);
    // The status bar: the points swept are fewer than asked when the
    // instrument's whole-hertz steps do not fit more into the span.
    void tellLoweredPoints();
    void report(const QString &text);

    SweepWidgets w_;
    SweepSettings &settings_;
    RunController &run_;
    InstrumentController &instrument_;
    RunState &state_;
    double loHz_ = 0;
    QShortcut *runShortcut_ = nullptr;
    double editedStart_ = std::nan(""), editedStop_ = std::nan("");  // MHz, as last handled
    int editedPoints_ = -1;
    bool released_ = false;  // the run was released; the status bar waits for its end
};

}  // namespace orvanta
