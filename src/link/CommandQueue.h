#pragma once
#include <QMutex>
#include <QQueue>
#include <QString>

namespace orvanta {

// The command queue `fifo`: unbounded, thread-safe FIFO of shell command texts,
// each already ended by CR. Producers: the GUI thread (command builders) and
// the measurement worker; consumer: whoever owns the port at the time.
class CommandQueue {
public:
    void put(const QString &command) {
        QMutexLocker lock(&mutex_);
        queue_.enqueue(command);
    }
    // Takes the oldest command; false when empty.
    bool take(QString *command) {
        QMutexLocker lock(&mutex_);
        if (queue_.isEmpty()) return false;
        *command = queue_.dequeue();
        return true;
    }
    bool isEmpty() const {
        QMutexLocker lock(&mutex_);
        return queue_.isEmpty();
    }
    int size() const {
        QMutexLocker lock(&mutex_);
        return queue_.size();
    }
    // Copy of the queued commands, oldest first (tests and diagnostics).
    QStringList snapshot() const {
        QMutexLocker lock(&mutex_);
        return QStringList(queue_.begin(), queue_.end());
    }
    void clear() {
        QMutexLocker lock(&mutex_);
        queue_.clear();
    }

private:
    mutable QMutex mutex_;
    QQueue<QString> queue_;
};

}  // namespace orvanta
