#pragma once
#include <QByteArray>
#include <QString>
#include <stdexcept>

namespace orvanta {

// Raised by a SerialStream when the device fails (vanished, I/O error, not
// open). A read that merely runs out of time is not an error: it returns what
// has arrived.
class SerialError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Blocking byte stream to the instrument, usable from any thread (but from one
// thread at a time: the GUI thread outside runs, the measurement worker during
// a run). Reads are bounded by the current read time-out.
class SerialStream {
public:
    virtual ~SerialStream() = default;

    // Opens device at baud, 8N1, no flow control. Returns false and fills
    // *error when the device cannot be opened.
    virtual bool open(const QString &device, int baud, QString *error) = 0;
    // The last open() failed because there is no such device (unplugged),
    // not for want of rights or because it is busy.
    virtual bool missingDevice() const { return false; }
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual QString device() const = 0;

    // Writes all bytes or throws SerialError.
    virtual void write(const QByteArray &bytes) = 0;
    // Reads exactly n bytes unless the time-out ends the wait first; returns
    // what has arrived (possibly fewer, possibly none).
    virtual QByteArray read(int n) = 0;
    // Reads up to and including '\n', or what arrived before the time-out.
    virtual QByteArray readLine() = 0;
    // Reads up to and including terminator, or what arrived before the time-out.
    virtual QByteArray readUntil(const QByteArray &terminator) = 0;
    // Like readUntil, but takes at most maxBytes: when that many arrive
    // without the terminator, returns them and stops there. A real port leaves
    // the rest unread and never holds more than that in memory; this default
    // (for test doubles) reads on and drops the rest.
    virtual QByteArray readUntilAtMost(const QByteArray &terminator, int maxBytes) {
        return readUntil(terminator).left(maxBytes);
    }
    // Bytes that can be read at once without waiting (buffered + in the device).
    virtual qint64 bytesWaiting() = 0;
    // False once the device has gone (unplugged, hung up): a cheap check that
    // neither reads nor waits. The default knows only whether it is open.
    virtual bool lineUp() { return isOpen(); }
    // Read time-out in seconds; a negative value waits without bound.
    virtual void setTimeout(double seconds) = 0;
    virtual double timeout() const = 0;
};

// Puts a port's read time-out back however an exchange ends (return or throw).
class TimeoutGuard {
public:
    explicit TimeoutGuard(SerialStream &port) : port_(port), saved_(port.timeout()) {}
    ~TimeoutGuard() { port_.setTimeout(saved_); }
    TimeoutGuard(const TimeoutGuard &) = delete;
    TimeoutGuard &operator=(const TimeoutGuard &) = delete;
    // The time-out in force when the guard was made, seconds.
    double saved() const { return saved_; }

private:
    SerialStream &port_;
    double saved_;
};

}  // namespace orvanta
