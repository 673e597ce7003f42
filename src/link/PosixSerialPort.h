#pragma once
#include <sys/types.h>
#include "link/SerialStream.h"

namespace orvanta {

// SerialStream over a POSIX file descriptor configured with termios (raw, 8N1,
// no flow control). Reads go through an internal buffer, so reading 3 bytes per
// sweep point costs no system call per point; waits are bounded by poll() and
// the read time-out. Works for USB CDC-ACM ports and pseudo-terminals alike.
class PosixSerialPort : public SerialStream {
public:
    // Default read time-out until a run or a transfer sets one (seconds).
    static constexpr double kDefaultTimeout = 1.0;

    // Process-wide: while set, every wait of every port ends at once, as if
    // its time-out had passed (a read returns what has arrived, a write that
    // cannot go out fails). The shutdown sets it so that no job holds it up.
    static void interruptWaits(bool on);
    // The same for the waits of the GUI thread only (the thread that called
    // markGuiThread()). Async-signal-safe: the SIGINT/SIGTERM handler sets
    // it, so that an exchange blocking the GUI thread lets the shutdown run,
    // while a measurement in progress is ended by the shutdown itself.
    static void interruptGuiWaits(bool on);
    static void markGuiThread();
    // True when waits on the calling thread are to end at once.
    static bool waitsInterrupted();

    PosixSerialPort() = default;
    ~PosixSerialPort() override;
    PosixSerialPort(const PosixSerialPort &) = delete;
    PosixSerialPort &operator=(const PosixSerialPort &) = delete;

    bool open(const QString &device, int baud, QString *error) override;
    void close() override;
    bool isOpen() const override { return fd_ >= 0; }
    bool missingDevice() const override { return missing_; }
    QString device() const override { return device_; }
    void write(const QByteArray &bytes) override;
    QByteArray read(int n) override;
    QByteArray readLine() override;
    QByteArray readUntil(const QByteArray &terminator) override;
    QByteArray readUntilAtMost(const QByteArray &terminator, int maxBytes) override;
    qint64 bytesWaiting() override;
    bool lineUp() override;
    void setTimeout(double seconds) override { timeout_ = seconds; }
    double timeout() const override { return timeout_; }

private:
    // Waits up to remainingMs (negative: no bound) for more bytes and appends
    // them to the buffer. Returns false when nothing arrived in time.
    bool fill(int remainingMs);
    // One read() of at most kReadBlock bytes appended to buf_; its result
    // (errno kept as the read left it).
    ssize_t appendRead();
    static constexpr int kReadBlock = 1 << 16;
    // Shared by readUntil and readUntilAtMost (maxBytes < 0: no bound).
    QByteArray readTo(const QByteArray &terminator, int maxBytes);
    QByteArray take(int n);

    int fd_ = -1;
    bool missing_ = false;
    QString device_;
    double timeout_ = kDefaultTimeout;
    QByteArray buf_;
    int pos_ = 0;  // first unread byte of buf_
};

}  // namespace orvanta
