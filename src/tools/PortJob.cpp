#include "tools/PortJob.h"

#include <QCoreApplication>
#include <QRunnable>
#include <QThreadPool>
#include <QTimer>
#include <exception>
#include <new>

#include "link/Analyser.h"
#include "sweep/ThreadHandOff.h"

namespace orvanta {

namespace {

PortJob *g_active = nullptr;  // GUI thread only

// The command queue's period after the port comes back, as after a run.
constexpr int kFifoPeriodAfterJobMs = 500;

class JobRunnable : public QRunnable {
public:
    explicit JobRunnable(std::function<void()> fn) : fn_(std::move(fn)) {
        setAutoDelete(true);
        handoff::release(this);
    }
    void run() override {
        handoff::acquire(this);
        fn_();
    }

private:
    std::function<void()> fn_;
};

}  // namespace

PortJob::PortJob(Analyser &tinySA, QThreadPool *pool, QString what, QObject *parent)
    : QObject(parent), tinySA_(tinySA), pool_(pool ? pool : QThreadPool::globalInstance()), what_(std::move(what)) {
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { stop_ = kAbandon; });
}

PortJob::~PortJob() {
    stop_ = kAbandon;
    std::unique_lock<std::mutex> lock(mutex_);
    ended_.wait(lock, [this] { return !working_; });
    if (g_active == this) g_active = nullptr;
}

PortJob *PortJob::active() { return g_active; }

SerialStream &PortJob::port() {
    if (!tinySA_.usb) throw SerialError("no instrument port");
    return *tinySA_.usb;
}

void PortJob::cancel() {
    if (busy_ && stop_.load() < kCancel) stop_ = kCancel;
}

void PortJob::post(std::function<void()> call) {
    QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

bool PortJob::start(Work work, Done done) {
    if (busy_ || g_active || !tinySA_.isOpen() || tinySA_.threadRunning) return false;
    busy_ = true;
    g_active = this;
    stop_ = 0;
    timerWasActive_ = tinySA_.fifoTimer && tinySA_.fifoTimer->isActive();
    if (tinySA_.fifoTimer) tinySA_.fifoTimer->stop();
    // From here the port belongs to the job, even while it waits for a thread.
    tinySA_.threadRunning = true;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        working_ = true;
    }
    emit busyChanged(true);
    pool_->start(new JobRunnable([this, work = std::move(work), done = std::move(done)] {
        QString error;
        try {
            work(*this);
        } catch (const SerialError &e) {
            error = QStringLiteral("instrument lost (%1)").arg(QString::fromLocal8Bit(e.what()));
        } catch (const std::bad_alloc &) { error = QStringLiteral("out of memory"); } catch (const std::exception &e) {
            error = QString::fromLocal8Bit(e.what());
        } catch (...) { error = QStringLiteral("unexpected failure"); }
        // The port is free before the GUI thread hears of it: a shutdown
        // that waits for threadRunning must not depend on the event loop.
        tinySA_.threadRunning = false;
        post([this, error, done] { finish(error, done); });
        std::lock_guard<std::mutex> lock(mutex_);
        working_ = false;
        ended_.notify_all();
    }));
    return true;
}

void PortJob::finish(const QString &error, const Done &done) {
    busy_ = false;
    if (g_active == this) g_active = nullptr;
    // A run started since the work ended owns the port and the timer now.
    if (timerWasActive_ && tinySA_.fifoTimer && !tinySA_.threadRunning) tinySA_.fifoTimer->start(kFifoPeriodAfterJobMs);
    emit busyChanged(false);
    try {
        if (done) done(error);
    } catch (...) {
        // Nothing may cross the event loop; `done` reports its own failures.
    }
}

}  // namespace orvanta
