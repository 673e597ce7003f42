/*
 * Carries the job's notifications to the GUI thread. Each give...() wraps its emit in a closure
 * and posts it as a custom event to this object, and event() runs the closure on the object's
 * thread. The event type is registered once, on first use of kind().
 */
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
    // The event is built before release() and posted after it, so the closure and its captured
    // copies fall under the edge that event() acquires.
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
    qRegisterMetaType<orvanta::RunEnd>("orvanta::RunEnd");
}

void WorkerSignals::giveResult(const SweepFrame &frame) {
    // The flag is set before posting and cleared on the GUI thread just before the emit, so the
    // job may give the next result while this one is still being handled.
    resultPending_.store(true, std::memory_order_release);
    post([this, frame] {
        resultPending_.store(false, std::memory_order_release);
        emit result(frame);
    });
}

void WorkerSignals::giveResetGUI(const SweepFrame &frame) {
    post([this, frame] { emit resetGUI(frame); });
}

void WorkerSignals::giveFinished(RunEnd why) {
    post([this, why] { emit finished(why); });
}

void WorkerSignals::giveOffsetError(const QString &message) {
    post([this, message] { emit offsetError(message); });
}

void WorkerSignals::giveReleased(double seconds) {
    post([this, seconds] { emit released(seconds); });
}

}  // namespace orvanta
