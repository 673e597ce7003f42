#pragma once
#include <mutex>
#include <QQueue>
#include <QStringList>
#include <QString>

namespace orvanta {

// The command queue `fifo`: unbounded, thread-safe FIFO of shell command texts,
// each already ended by CR. Producers: the GUI thread (command builders) and
// the measurement worker; consumer: whoever owns the port at the time.
class CommandQueue {
public:
    void put(const QString &command) {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.enqueue(command);
    }
    // Takes the oldest command; false when empty.
    bool take(QString *command) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (queue_.isEmpty()) return false;
        *command = queue_.dequeue();
        return true;
    }
    bool isEmpty() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return queue_.isEmpty();
    }
    int size() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return queue_.size();
    }
    // Copy of the queued commands, oldest first (tests and diagnostics).
    QStringList snapshot() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return QStringList(queue_.begin(), queue_.end());
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.clear();
    }

private:
    // std::mutex rather than QMutex: ThreadSanitizer sees its locking.
    mutable std::mutex mutex_;
    QQueue<QString> queue_;
};

}  // namespace orvanta
