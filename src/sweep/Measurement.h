#pragma once
#include <QString>

#include "sweep/SweepBuffers.h"

namespace orvanta {

class Analyser;
class SweepSettings;
class WorkerSignals;

// The sweep job: streams sweeps from the instrument into the sweep buffers
// until the run request `sweeping` falls. Runs on a pool thread and owns the
// serial port for the whole run; reads controls only through the settings
// snapshot and reports only through WorkerSignals.
class Measurement {
public:
    // Log lines of the job.
    static const QString kSerialException;  // "serial port exception"
    static const QString kTouched;          // "screen touched or jog button pressed"
    static const QString kDataError;        // "data error"
    static const QString kOutOfSync;        // "Orvanta display is out of sync with tinySA frequency"
    static const QString kOffsetError;      // "LO frequency offset error, check settings"
    // First firmware build that streams sweep after sweep from one command.
    static constexpr int kStreamingBuild = 177;

    Measurement(Analyser &analyser, SweepSettings &settings, WorkerSignals &notify);

    // The job. Sets `threadRunning` for its duration; whatever ends the run it
    // performs the final 2-byte read, clears `threadRunning` and gives `finished`.
    void measurement(SweepBuffers buffers);

private:
    // Aborts the scan, sends the queue and starts afresh with new buffers.
    void restart(SweepBuffers &buffers);

    Analyser &a_;
    SweepSettings &settings_;
    WorkerSignals &signals_;
};

}  // namespace orvanta
