#pragma once
#include <QObject>
#include <QString>
#include <QVector>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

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
// Load rules (the GUI thread must never fall behind without bound):
// - sweepEnds: given while the previous one has not yet been handled, it
//   replaces that one (the handler sees the latest frequencies) instead of
//   queueing behind it;
// - result: the job gives it at most once per intervalBox, and not while the
//   previous one is still unhandled (resultPending(); the job tries again at
//   its next point, so no copies pile up);
// - saveResults, resetGUI, finished and offsetError are never dropped.
class WorkerSignals : public QObject {
    Q_OBJECT
public:
    explicit WorkerSignals(QObject *parent = nullptr);

    // ---- any thread (the job) ----
    void giveResult(const SweepFrame &frame);
    bool resultPending() const { return resultPending_.load(std::memory_order_acquire); }
    void giveSweepEnds(const QVector<qint64> &frequencies);
    // sweeps: finished sweeps of one configuration, oldest first.
    void giveSaveResults(const QVector<qint64> &frequencies, const QVector<SweepRow> &sweeps);
    void giveResetGUI(const SweepFrame &frame);
    void giveFinished(RunEnd why);
    void giveOffsetError(const QString &message);

signals:
    // A display update: the history as it stands, elapsedNs since the last one.
    void result(const orvanta::SweepFrame &frame);
    void sweepEnds(const QVector<qint64> &frequencies);
    // Sweeps to record, oldest first; each finished sweep comes in exactly one.
    void saveResults(const QVector<qint64> &frequencies, const QVector<QVector<double>> &sweeps);
    // The restart: new buffers (their frequencies, an empty history).
    void resetGUI(const orvanta::SweepFrame &frame);
    // The job has ended (threadRunning is false) and why.
    void finished(orvanta::RunEnd why);
    // The job's message box ("LO frequency offset error, check settings"),
    // shown by the GUI thread.
    void offsetError(const QString &message);

private:
    struct PendingEnds {
        QVector<qint64> frequencies;
    };
    // Queues fn for the GUI thread (the thread of this object), as an event
    // made before the hand-off so that the whole closure is published by it.
    void post(std::function<void()> fn);
    bool event(QEvent *e) override;
    // Ends the replacement window of a given sweepEnds: whatever comes after
    // a notification that is never dropped must not overtake it.
    void sealSweepEnds();

    std::mutex mutex_;
    std::shared_ptr<PendingEnds> openEnds_;  // posted, not yet handled; guarded by mutex_
    std::atomic<bool> resultPending_{false};
};

}  // namespace orvanta
