#pragma once
#include <QString>
#include <algorithm>
#include <atomic>

#include "link/ShellExchange.h"
#include "sweep/RunEnd.h"
#include "sweep/SweepBuffers.h"

namespace orvanta {

class InstrumentLink;
struct RunState;
class SweepSettings;
class WorkerSignals;

// The sweep job: streams sweeps from the instrument into the sweep buffers
// until the run request `sweeping` (RunState) falls or the stream fails. Runs on a pool
// thread and owns the serial port for the whole run; reads controls only
// through the settings snapshot and reports only through WorkerSignals.
//
// Reading: the port is read in blocks of whatever has arrived, waiting at most
// kSliceSeconds at a time, and StreamParser turns the bytes into levels; the
// run request, the command queue and the display clock are looked at once per
// block. So Stop and a changed setting take effect within a slice whatever the
// RBW, while the sweep's time-out still decides when a silent instrument ends
// the run. Exchanges of the job wait at most shell::kCommandSeconds for a
// queued command's prompt and kAbortSeconds for the prompt of "abort"; one
// that gets no answer ends the run (RunEnd::NotAnswering) and nothing more is
// sent. When the job ends the port's time-out is what it was when it began.
//
// The start: the job takes the port (link's portUse; the sending of the queue
// outside runs may hold it a moment), drops stale input and sends the queued
// settings the run starts with. A Stop during the start ends the job at once.
//
// What the firmware can do comes from its whole version text (link/Firmware):
// - continuous streaming: one command, "}{" between sweeps; otherwise one
//   command per sweep;
// - "abort": a restart or a stop aborts the scan at once. Without it the shell
//   reads nothing while a scan runs, so the job waits for the end of the sweep
//   in flight ("}" and the prompt) before it sends anything. A Stop then ends
//   the run for the user at once (released, with an estimate of the wait):
//   the job shows nothing more of the sweep in flight and keeps the port
//   until its end.
//
// Display updates come only with something new (points or finished sweeps);
// after kIdleSeconds without anything, one update says so (its elapsed time
// is that long).
//
// A sweep that ends in an error (bad tag, short or missing data, bad
// separator) is not handed over and not recorded: the display shows the
// newest finished sweep again.
//
// Every finished sweep is handed to the window once, in order, with its
// completion time (FinishedSweep), in the next display update: the sweeps
// that finish between two updates wait in the job, and those still waiting
// are given before a restart and when the run ends, whatever ends it. The
// window's trace model keeps the history and the holds from them, and the
// recording, the markers and the analysis windows read every sweep there.
class Measurement {
public:
    // Log lines of the job.
    static const QString kSerialException;  // "serial port exception"
    static const QString kTouched;          // "screen touched or jog button pressed"
    static const QString kDataError;        // "data error"
    static const QString kOutOfSync;        // "Orvanta display is out of sync with tinySA frequency"
    static const QString kOffsetError;      // "LO frequency offset error, check settings"
    // Longest single wait for bytes before the job looks at its requests again (s).
    static constexpr double kSliceSeconds = 0.05;
    // Longest wait for the prompt of "abort" (s): the shell answers it at once.
    static constexpr double kAbortSeconds = 0.5;
    // A run with nothing arriving shows that much time between two updates (s).
    static constexpr double kIdleSeconds = 2.0;

    Measurement(InstrumentLink &link, RunState &state, SweepSettings &settings, WorkerSignals &notify);

    // The job. Sets `threadRunning` for its duration; whatever ends the run it
    // restores the port's time-out, clears `threadRunning` and gives
    // `finished` with the reason.
    void measurement(SweepBuffers buffers);

    // Any thread: the application is quitting. The job ends at its next look
    // at its requests without waiting for the instrument (no abort, no end of
    // the sweep in flight); the shutdown takes the port over. Stays set until
    // abandon(false) (the next run).
    void abandon(bool on = true) {
        abandon_ = on;
        abandonStop_ = on ? shell::kAbandon : 0;
        startStop_ = on ? shell::kAbandon : 0;
    }
    // Any thread: the user's Stop while the job still starts (waits for the
    // port or sends the settings): it ends without waiting any longer. Later
    // the run request alone ends the run.
    void stopStarting() { startStop_ = std::max(startStop_.load(), shell::kCancel); }

private:
    InstrumentLink &link_;
    RunState &state_;
    SweepSettings &settings_;
    WorkerSignals &signals_;
    std::atomic<bool> abandon_{false};
    shell::StopFlag abandonStop_{0};  // kAbandon with abandon_: ends every wait
    shell::StopFlag startStop_{0};    // also kCancel after a Stop: ends the waits of the start
};

}  // namespace orvanta
