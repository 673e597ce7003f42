#pragma once
#include <QObject>
#include <QString>
#include <QVector>
#include <atomic>

#include "sweep/Measurement.h"
#include "sweep/RunEnd.h"
#include "sweep/SweepHooks.h"
#include "sweep/WorkerSignals.h"

class QThreadPool;

namespace orvanta {

class InstrumentLink;
class SweepSettings;
struct RunState;

// The run lifecycle on the GUI thread, without widgets: starting the
// measurement job, the stop request, the restart when the sweep asked for
// changes and the end of a run. What the job measures goes to the trace model
// through WorkerSignals, which this object owns. The controls
// (Run buttons, frequency fields) are the application's: it reads them into
// the settings snapshot before it calls in here.
class RunController : public QObject {
    Q_OBJECT
public:
    // The queue timer's period after a run, ms.
    static constexpr int kFifoPeriodAfterRunMs = 500;

    // Plain words for why a run ended; empty for the user's own Stop.
    static QString runEndText(RunEnd why);

    RunController(InstrumentLink &link, RunState &state, SweepSettings &settings, QThreadPool *pool,
                  QObject *parent = nullptr);
    // Stops a running job and waits for it: the job refers to this object.
    ~RunController() override;

    SweepHooks hooks;

    WorkerSignals &workerSignals() { return signals_; }
    // True from the start of a measurement job until it has fully returned.
    bool jobActive() const { return jobActive_.load(); }
    // True from the start of a run until its end has been handled (threadEnds).
    bool runOpen() const { return runOpen_; }
    // A run can start now: none is wanted, and no job is still ending, waiting
    // for a thread, or waiting for its end to be handled (the old run's end
    // must not land in the new one).
    bool canStart() const;
    // The run is over for the user but the job still waits for the end of
    // the sweep in flight (firmware without "abort"): see runReleased.
    bool releasing() const { return releasing_; }
    // A Run while releasing: the run starts once the port is free (startWanted).
    void startWhenFree() { startWanted_ = true; }

    // Starts a run once the instrument's settings are queued and the snapshot
    // is current: stops the queue timer and starts the job, which drops stale
    // input, sends the queue (the RBW command last) and sweeps. Nothing here
    // waits on the instrument; what goes wrong ends the run (runEnded).
    void start();
    // The stop request: the job ends the run at its next look at its
    // requests, at once while it still starts.
    void requestStop();
    // Queues the RBW command of the snapshot.
    void queueRbw();
    // The sweep the snapshot describes is the one asked for (start-up: what
    // the fields hold is what the user starts from).
    void rememberSweep();
    // Queues "resume" when the sweep the snapshot describes differs from the
    // one last asked for (a running job restarts with it); true then.
    bool requestRestart();

    void threadEnds(RunEnd why);

signals:
    // A run is about to start (before the job); streaming: the firmware
    // streams sweep after sweep (recording needs it).
    void runStarting(bool streaming);
    // The end of a run has been handled (the queue timer runs again): why it
    // ended. RunEnd::Lost means the instrument is gone, RunEnd::NotAnswering
    // that it does not answer.
    void runEnded(orvanta::RunEnd why);
    // A Stop on firmware without "abort": the run is over for the user now;
    // the port is busy until the sweep in flight ends, in about `seconds`
    // (negative: not known). runEnded follows then.
    void runReleased(double seconds);
    // A Run asked for while releasing can start now.
    void startWanted();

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
    void startMeasurement();

    InstrumentLink &link_;
    RunState &state_;
    SweepSettings &settings_;
    QThreadPool *pool_;
    WorkerSignals signals_;
    Measurement measurement_;
    std::atomic<bool> jobActive_{false};
    bool runOpen_ = false;      // GUI thread only
    bool releasing_ = false;    // GUI thread only
    bool startWanted_ = false;  // GUI thread only
    SweepKey lastKey_;          // the sweep last asked for (run start or "resume")
};

}  // namespace orvanta
