#include "sweep/Worker.h"

#include <exception>

#include "app/Log.h"
#include "sweep/ThreadHandOff.h"

namespace orvanta {

Worker::Worker(QString job, std::function<void()> fn) : job_(std::move(job)), fn_(std::move(fn)) {
    handoff::release(this);  // what fn captured is handed to a pool thread
}

void Worker::run() {
    handoff::acquire(this);
    logLine(job_ + QStringLiteral(" thread running"));
    try {
        if (fn_) fn_();
    } catch (const std::exception &e) {
        // A job must never take the pool thread (and the process) down with it.
        logLine(job_ + QStringLiteral(" failed: ") + QString::fromLocal8Bit(e.what()));
    }
    logLine(job_ + QStringLiteral(" thread stopped"));
}

}  // namespace orvanta
