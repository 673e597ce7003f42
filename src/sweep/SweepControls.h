#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>
#include <atomic>
#include <cmath>
#include <functional>
#include <utility>

#include "sweep/Measurement.h"
#include "sweep/SweepFrame.h"
#include "sweep/WorkerSignals.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QShortcut;
class QSpinBox;
class QThreadPool;
class QWidget;

namespace orvanta {

class Analyser;
class SweepSettings;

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

// What other subsystems plug into the sweep engine (all optional).
struct SweepHooks {
    // Spectrum graph x range, Hz.
    std::function<void(double startHz, double stopHz)> setGraphRange;
    // lowF and highF limit lines, Hz.
    std::function<void(double lowHz, double highHz)> moveEdgeLines;
    // The graph's visible x range in Hz, as left by zooming and panning.
    std::function<std::pair<double, double>()> visibleRange;
    // A run starts with these buffers (an empty history): the trace model
    // and the views of a run start afresh.
    std::function<void(const SweepFrame &)> runStarts;
    // What the window says about a run that ended on its own (plain words);
    // an empty text clears what was said before (a new run starts).
    std::function<void(const QString &)> report;
};

// GUI side of the sweep engine: the sweep settings handlers, the snapshot
// refresh, and the run lifecycle (Run/Stop, start, end of run). What the job
// measures goes to the trace model through WorkerSignals. GUI thread only.
// Owns the WorkerSignals object of the analyser.
class SweepControls : public QObject {
    Q_OBJECT
public:
    static const QString kNotFound;  // "TinySA not found"
    static constexpr int kFifoPeriodAfterRunMs = 500;

    // Plain words for why a run ended; empty for the user's own Stop.
    static QString runEndText(RunEnd why);

    SweepControls(const SweepWidgets &widgets, Analyser &analyser, SweepSettings &settings, QThreadPool *pool,
                  QObject *parent = nullptr);
    // Stops a running job and waits for it: the job refers to this object.
    ~SweepControls() override;

    SweepHooks hooks;

    // The controls it was made with (other subsystems share the frequency fields).
    const SweepWidgets &widgets() const { return w_; }
    WorkerSignals &workerSignals() { return signals_; }
    // True from the start of a measurement job until it has fully returned.
    bool jobActive() const { return jobActive_.load(); }
    // True from the start of a run until its end has been handled (threadEnds).
    bool runOpen() const { return runOpen_; }

    // ---- wiring (Part of the two wiring phases of the shell) ----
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

    // ---- run lifecycle ----
    void scan();
    void startMeasurement();
    void threadEnds(RunEnd why);
    void runButton(const QString &text);

signals:
    // A run is about to start (before the job); streaming: the firmware
    // streams sweep after sweep (recording needs it).
    void runStarting(bool streaming);
    // The end of a run has been handled (buttons back at "Run", the queue timer
    // running): why it ended. RunEnd::Lost means the instrument is gone.
    void runEnded(orvanta::RunEnd why);

private:
    // What a restart depends on: a change of any of these restarts the run.
    struct SweepKey {
        qint64 startHz = 0, stopHz = 0;
        int points = 0, memory = 0;
        double loHz = 0;
        bool operator==(const SweepKey &o) const {
            return startHz == o.startHz && stopHz == o.stopHz && points == o.points && memory == o.memory &&
                   loHz == o.loHz;
        }
        bool operator!=(const SweepKey &o) const { return !(*this == o); }
    };
    SweepKey currentKey() const;
    // Refreshes the snapshot and queues "resume" when the sweep it describes
    // differs from the one last asked for.
    void requestRestart();
    // A frequency field or the points box lost focus: act only on a change.
    void startStopEdited();
    void pointsEdited();

    SweepWidgets w_;
    Analyser &a_;
    SweepSettings &settings_;
    QThreadPool *pool_;
    WorkerSignals signals_;
    Measurement measurement_;
    double loHz_ = 0;
    std::atomic<bool> jobActive_{false};
    bool runOpen_ = false;  // GUI thread only
    QShortcut *runShortcut_ = nullptr;
    SweepKey lastKey_;                                               // the sweep last asked for (run start or "resume")
    double editedStart_ = std::nan(""), editedStop_ = std::nan("");  // MHz, as last handled
    int editedPoints_ = -1;
};

}  // namespace orvanta
