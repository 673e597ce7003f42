#include "tools/PortJob.h"

#include <QCoreApplication>
#include <QRunnable>
#include <QThreadPool>
#include <QTimer>
#include <chrono>
#include <exception>
#include <new>
#include <stdexcept>

#include "link/InstrumentLink.h"
#include "sweep/RunState.h"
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

PortJob::PortJob(InstrumentLink &link, RunState &state, QThreadPool *pool, QString what, QObject *parent)
    : QObject(parent),
      link_(link),
      state_(state),
      pool_(pool ? pool : QThreadPool::globalInstance()),
      what_(std::move(what)) {
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
                [this] { stop_ = shell::kAbandon; });
}

PortJob::~PortJob() {
    stop_ = shell::kAbandon;
    std::unique_lock<std::mutex> lock(mutex_);
    ended_.wait(lock, [this] { return !working_; });
    if (g_active == this) g_active = nullptr;
}

PortJob *PortJob::active() { return g_active; }

SerialStream &PortJob::port() {
    if (!link_.port) throw SerialError("no instrument port");
    return *link_.port;
}

void PortJob::cancel() {
    if (busy_ && stop_.load() < shell::kCancel) stop_ = shell::kCancel;
}

void PortJob::post(std::function<void()> call) {
    QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

bool PortJob::start(Work work, Done done) {
    if (busy_ || g_active || !link_.isOpen() || state_.threadRunning) return false;
    busy_ = true;
    g_active = this;
    stop_ = 0;
    timerWasActive_ = link_.queueTimer && link_.queueTimer->isActive();
    if (link_.queueTimer) link_.queueTimer->stop();
    // From here the port belongs to the job, even while it waits for a thread.
    state_.threadRunning = true;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        working_ = true;
    }
    emit busyChanged(true);
    // The queue's sending outside runs may still end its exchange: it lets go
    // of the port at once.
    link_.stopSending(false);
    pool_->start(new JobRunnable([this, work = std::move(work), done = std::move(done)] {
        QString error;
        try {
            std::unique_lock<std::timed_mutex> hold(link_.portUse, std::defer_lock);
            while (!hold.try_lock_for(std::chrono::milliseconds(50)))
                if (stop_.load() >= shell::kAbandon) throw std::runtime_error("the application is quitting");
            work(*this);
        } catch (const SerialError &e) {
            error = QStringLiteral("instrument lost (%1)").arg(QString::fromLocal8Bit(e.what()));
        } catch (const std::bad_alloc &) { error = QStringLiteral("out of memory"); } catch (const std::exception &e) {
            error = QString::fromLocal8Bit(e.what());
        } catch (...) { error = QStringLiteral("unexpected failure"); }
        // The port is free before the GUI thread hears of it: a shutdown
        // that waits for threadRunning must not depend on the event loop.
        state_.threadRunning = false;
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
    if (timerWasActive_ && link_.queueTimer && !state_.threadRunning) link_.queueTimer->start(kFifoPeriodAfterJobMs);
    emit busyChanged(false);
    try {
        if (done) done(error);
    } catch (...) {
        // Nothing may cross the event loop; `done` reports its own failures.
    }
}

}  // namespace orvanta
