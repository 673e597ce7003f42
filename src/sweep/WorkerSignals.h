#pragma once
#include <QObject>
#include <QString>
#include <QVector>
#include <atomic>
#include <functional>

#include "sweep/RunEnd.h"
#include "sweep/SweepFrame.h"

namespace orvanta {

// The notifications of the measurement job. The object lives on the GUI
// thread; the job calls the give...() functions from its own thread, and each
// signal is then emitted on the GUI thread, in the order given, so handlers
// connected with the default connection run on the GUI thread. What a
// notification carries is never written by the job afterwards: copies, or the
// shared immutable rows of SweepFrame.
//
// Load rules (the GUI thread must never fall behind without bound, and wakes
// at most once per display frame whatever the sweep rate):
// - result: the job gives it at most once per intervalBox, and not while the
//   previous one is still unhandled (resultPending(); the job tries again at
//   its next look, so no copies pile up). Sweeps that finish meanwhile wait
//   in the job and come with the next one: none is ever dropped;
// - resetGUI, finished and offsetError are never dropped, and the job gives
//   the sweeps still waiting in a result before a restart or its end.
class WorkerSignals : public QObject {
    Q_OBJECT
public:
    explicit WorkerSignals(QObject *parent = nullptr);

    // ---- any thread (the job) ----
    void giveResult(const SweepFrame &frame);
    bool resultPending() const { return resultPending_.load(std::memory_order_acquire); }
    void giveResetGUI(const SweepFrame &frame);
    void giveFinished(RunEnd why);
    void giveOffsetError(const QString &message);
    void giveReleased(double seconds);

signals:
    // A display update: the sweep in progress, the sweeps finished since the
    // last one, elapsedNs since the last one.
    void result(const orvanta::SweepFrame &frame);
    // The restart: new buffers (their frequencies, an empty history); with
    // runEnding set, the restart that ends the run.
    void resetGUI(const orvanta::SweepFrame &frame);
    // The job has ended (threadRunning is false) and why.
    void finished(orvanta::RunEnd why);
    // The job's message box ("LO frequency offset error, check settings"),
    // shown by the GUI thread.
    void offsetError(const QString &message);
    // A stop on firmware without "abort": the run is over for the user, while
    // the job keeps the port until the sweep in flight has ended, in about
    // `seconds` (negative: not known). Nothing more is shown of the run.
    void released(double seconds);

private:
    // Queues fn for the GUI thread (the thread of this object), as an event
    // made before the hand-off so that the whole closure is published by it.
    void post(std::function<void()> fn);
    bool event(QEvent *e) override;
    std::atomic<bool> resultPending_{false};
};

}  // namespace orvanta
