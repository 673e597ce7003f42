#include "sweep/Worker.h"

#include "base/Guard.h"
#include "base/Log.h"
#include "sweep/ThreadHandOff.h"

namespace orvanta {

Worker::Worker(QString job, std::function<void()> fn, Failure onFailure)
    : job_(std::move(job)), fn_(std::move(fn)), onFailure_(std::move(onFailure)) {
    handoff::release(this);  // what fn captured is handed to a pool thread
}

void Worker::run() {
    handoff::acquire(this);
    // A job must never take the pool thread (and the process) down with it.
    guarded(job_, [this] {
        logLine(job_ + QStringLiteral(" thread running"));
        QString error;
        if (!guarded(
                job_,
                [this] {
                    if (fn_) fn_();
                },
                &error) &&
            onFailure_)
            guarded(job_, [&] { onFailure_(error); });
        logLine(job_ + QStringLiteral(" thread stopped"));
    });
}

}  // namespace orvanta
