#pragma once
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

    PosixSerialPort() = default;
    ~PosixSerialPort() override;
    PosixSerialPort(const PosixSerialPort &) = delete;
    PosixSerialPort &operator=(const PosixSerialPort &) = delete;

    bool open(const QString &device, int baud, QString *error) override;
    void close() override;
    bool isOpen() const override { return fd_ >= 0; }
    QString device() const override { return device_; }
    void write(const QByteArray &bytes) override;
    QByteArray read(int n) override;
    QByteArray readLine() override;
    QByteArray readUntil(const QByteArray &terminator) override;
    qint64 bytesWaiting() override;
    void setTimeout(double seconds) override { timeout_ = seconds; }
    double timeout() const override { return timeout_; }

private:
    // Waits up to remainingMs (negative: no bound) for more bytes and appends
    // them to the buffer. Returns false when nothing arrived in time.
    bool fill(int remainingMs);
    QByteArray take(int n);

    int fd_ = -1;
    QString device_;
    double timeout_ = kDefaultTimeout;
    QByteArray buf_;
    int pos_ = 0;  // first unread byte of buf_
};

}  // namespace orvanta
