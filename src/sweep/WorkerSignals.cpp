#include "sweep/WorkerSignals.h"

namespace orvanta {

WorkerSignals::WorkerSignals(QObject *parent) : QObject(parent) {
    qRegisterMetaType<orvanta::SweepHistory>("orvanta::SweepHistory");
    qRegisterMetaType<QVector<qint64>>("QVector<qint64>");
}

void WorkerSignals::giveResult(const QVector<qint64> &frequencies, const SweepHistory &history,
                               const QVector<double> &maxima, const QVector<double> &minima,
                               double elapsedNs) {
    resultPending_.store(true, std::memory_order_release);
    QMetaObject::invokeMethod(
        this,
        [this, frequencies, history, maxima, minima, elapsedNs] {
            resultPending_.store(false, std::memory_order_release);
            emit result(frequencies, history, maxima, minima, elapsedNs);
        },
        Qt::QueuedConnection);
}

void WorkerSignals::giveSweepEnds(const QVector<qint64> &frequencies) {
    std::shared_ptr<PendingEnds> pending;
    {
        QMutexLocker lock(&mutex_);
        if (openEnds_) {
            openEnds_->frequencies = frequencies;  // replaces the unhandled one
            return;
        }
        pending = std::make_shared<PendingEnds>();
        pending->frequencies = frequencies;
        openEnds_ = pending;
    }
    QMetaObject::invokeMethod(
        this,
        [this, pending] {
            QVector<qint64> f;
            {
                QMutexLocker lock(&mutex_);
                if (openEnds_ == pending) openEnds_.reset();
                f = pending->frequencies;
            }
            emit sweepEnds(f);
        },
        Qt::QueuedConnection);
}

void WorkerSignals::sealSweepEnds() {
    QMutexLocker lock(&mutex_);
    openEnds_.reset();
}

void WorkerSignals::giveSaveResults(const QVector<qint64> &frequencies, const SweepHistory &history) {
    sealSweepEnds();
    QMetaObject::invokeMethod(
        this, [this, frequencies, history] { emit saveResults(frequencies, history); }, Qt::QueuedConnection);
}

void WorkerSignals::giveResetGUI(const QVector<qint64> &frequencies, const SweepHistory &history) {
    sealSweepEnds();
    QMetaObject::invokeMethod(
        this, [this, frequencies, history] { emit resetGUI(frequencies, history); }, Qt::QueuedConnection);
}

void WorkerSignals::giveFinished() {
    sealSweepEnds();
    QMetaObject::invokeMethod(this, [this] { emit finished(); }, Qt::QueuedConnection);
}

void WorkerSignals::giveOffsetError(const QString &message) {
    sealSweepEnds();
    QMetaObject::invokeMethod(this, [this, message] { emit offsetError(message); }, Qt::QueuedConnection);
}

}  // namespace orvanta
