#include "sweep/WorkerSignals.h"

#include "sweep/ThreadHandOff.h"

#include <QCoreApplication>
#include <QEvent>

namespace orvanta {

namespace {
// A notification on its way to the GUI thread.
class HandOffEvent : public QEvent {
public:
    static QEvent::Type kind() {
        static const QEvent::Type t = QEvent::Type(QEvent::registerEventType());
        return t;
    }
    explicit HandOffEvent(std::function<void()> f) : QEvent(kind()), fn(std::move(f)) {}
    std::function<void()> fn;
};
}  // namespace

void WorkerSignals::post(std::function<void()> fn) {
    auto *e = new HandOffEvent(std::move(fn));
    handoff::release(this);
    QCoreApplication::postEvent(this, e);
}

bool WorkerSignals::event(QEvent *e) {
    handoff::acquire(this);  // before the first look at an event that may come from the job
    if (e->type() != HandOffEvent::kind()) return QObject::event(e);
    static_cast<HandOffEvent *>(e)->fn();
    return true;
}

WorkerSignals::WorkerSignals(QObject *parent) : QObject(parent) {
    qRegisterMetaType<orvanta::SweepFrame>("orvanta::SweepFrame");
    qRegisterMetaType<QVector<qint64>>("QVector<qint64>");
    qRegisterMetaType<QVector<QVector<double>>>("QVector<QVector<double>>");
    qRegisterMetaType<orvanta::RunEnd>("orvanta::RunEnd");
}

void WorkerSignals::giveResult(const SweepFrame &frame) {
    resultPending_.store(true, std::memory_order_release);
    post([this, frame] {
        resultPending_.store(false, std::memory_order_release);
        emit result(frame);
    });
}

void WorkerSignals::giveSweepEnds(const QVector<qint64> &frequencies) {
    std::shared_ptr<PendingEnds> pending;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (openEnds_) {
            openEnds_->frequencies = frequencies;  // replaces the unhandled one
            return;
        }
        pending = std::make_shared<PendingEnds>();
        pending->frequencies = frequencies;
        openEnds_ = pending;
    }
    post([this, pending] {
        QVector<qint64> f;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (openEnds_ == pending) openEnds_.reset();
            f = pending->frequencies;
        }
        emit sweepEnds(f);
    });
}

void WorkerSignals::sealSweepEnds() {
    std::lock_guard<std::mutex> lock(mutex_);
    openEnds_.reset();
}

void WorkerSignals::giveSaveResults(const QVector<qint64> &frequencies, const QVector<SweepRow> &sweeps) {
    sealSweepEnds();
    post([this, frequencies, sweeps] { emit saveResults(frequencies, sweeps); });
}

void WorkerSignals::giveResetGUI(const SweepFrame &frame) {
    sealSweepEnds();
    post([this, frame] { emit resetGUI(frame); });
}

void WorkerSignals::giveFinished(RunEnd why) {
    sealSweepEnds();
    post([this, why] { emit finished(why); });
}

void WorkerSignals::giveOffsetError(const QString &message) {
    sealSweepEnds();
    post([this, message] { emit offsetError(message); });
}

}  // namespace orvanta
