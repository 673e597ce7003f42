#pragma once
// A sequence of exchanges with the instrument (an SD-card transfer, reading or
// uploading the correction tables) that runs on the thread pool while it holds
// the port, so that the window keeps answering however long the instrument
// takes.
//
// Holding the port: like the measurement worker, the job sets
// RunState::threadRunning for its whole life and stops the link's queue timer
// (restarted at 500 ms afterwards unless a run has taken the port meanwhile),
// so a Run, the command queue and the other tools leave the port alone; the
// work starts once the link's portUse is free (the sending of the queue
// outside runs lets go of it at once).
//
// Threads: start(), cancel() and the callbacks on the GUI thread; the work on a
// pool thread, where it uses port(), stop() and post(). Any exception the work
// throws (std::bad_alloc included) ends the job and reaches `done` as text; none
// crosses the event loop. When the application quits, a running job is told to
// abandon, so that the shutdown's wait for threadRunning ends within a second.
#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "link/ShellExchange.h"

class QThreadPool;

namespace orvanta {

class InstrumentLink;
class SerialStream;
struct RunState;

class PortJob : public QObject {
    Q_OBJECT
public:
    using Work = std::function<void(PortJob &job)>;
    // error: empty, or what ended the work ("instrument lost", "out of memory", ...).
    using Done = std::function<void(const QString &error)>;

    // pool: where the work runs (null: the global pool). what: the job for
    // the user, e.g. "an SD card transfer".
    PortJob(InstrumentLink &link, RunState &state, QThreadPool *pool, QString what, QObject *parent = nullptr);
    // Abandons a running job and waits for its work to end.
    ~PortJob() override;

    // Claims the port and starts `work`; `done` follows on the GUI thread.
    // False, with nothing started, when no port is open or a run or another
    // job holds the port.
    bool start(Work work, Done done);
    bool busy() const { return busy_; }
    // The user's Cancel: the work ends its exchange and tidies the line.
    void cancel();
    const QString &what() const { return what_; }

    // The job holding the port now, or null (GUI thread).
    static PortJob *active();

    // ---- for the work (pool thread) ----
    SerialStream &port();
    const shell::StopFlag &stop() const { return stop_; }
    bool stopped() const { return stop_.load() > 0; }
    // Runs `call` on the GUI thread, in order; dropped if the job object is gone.
    void post(std::function<void()> call);

signals:
    void busyChanged(bool busy);

private:
    void finish(const QString &error, const Done &done);

    InstrumentLink &link_;
    RunState &state_;
    QThreadPool *pool_;
    QString what_;
    bool busy_ = false;  // GUI thread: from start() until `done` has run
    bool timerWasActive_ = false;
    shell::StopFlag stop_{0};
    std::mutex mutex_;
    std::condition_variable ended_;
    bool working_ = false;  // guarded by mutex_: the work has not returned yet
};

}  // namespace orvanta
