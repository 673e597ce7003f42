#pragma once
#include <atomic>

namespace orvanta {

// Who holds the instrument's port for a run, shared by the GUI thread and the
// jobs on the pool. Plain atomics; the application owns the one instance.
//
// - sweeping: a run is wanted. True from Run until the user's Stop, a stream
//   error or the shutdown; the measurement job ends its run once it falls.
// - threadRunning: a job holds the port: the measurement job for a whole run,
//   a tool's transfer for its whole life. Nothing else reads or writes the
//   port meanwhile, and the queue timer is stopped.
struct RunState {
    std::atomic<bool> sweeping{false};
    std::atomic<bool> threadRunning{false};
};

}  // namespace orvanta
