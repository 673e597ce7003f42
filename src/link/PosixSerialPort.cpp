#include "link/PosixSerialPort.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <thread>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace orvanta {

namespace {
speed_t speedFor(int baud) {
    switch (baud) {
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    case 230400:
        return B230400;
    case 460800:
        return B460800;
    case 576000:
        return B576000;
    case 921600:
        return B921600;
    default:
        return B115200;
    }
}

QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Lock-free, so the signal handler may set them.
std::atomic<bool> interruptedAll{false};
std::atomic<bool> interruptedGui{false};
static_assert(std::atomic<bool>::is_always_lock_free);
// Set once at start-up, before any other thread exists.
std::thread::id guiThread;

// Longest single poll(): an interruption is noticed within this time.
constexpr int kWaitSliceMs = 50;
}  // namespace

void PosixSerialPort::interruptWaits(bool on) { interruptedAll.store(on, std::memory_order_relaxed); }

void PosixSerialPort::interruptGuiWaits(bool on) { interruptedGui.store(on, std::memory_order_relaxed); }

void PosixSerialPort::markGuiThread() { guiThread = std::this_thread::get_id(); }

bool PosixSerialPort::waitsInterrupted() {
    if (interruptedAll.load(std::memory_order_relaxed)) return true;
    return interruptedGui.load(std::memory_order_relaxed) && std::this_thread::get_id() == guiThread;
}

PosixSerialPort::~PosixSerialPort() { close(); }

bool PosixSerialPort::open(const QString &device, int baud, QString *error) {
    close();
    const QByteArray path = device.toLocal8Bit();
    int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    missing_ = fd < 0 && (errno == ENOENT || errno == ENODEV || errno == ENXIO);
    if (fd < 0) {
        if (error) *error = errnoText();
        return false;
    }
    termios tio{};
    if (tcgetattr(fd, &tio) == 0) {
        cfmakeraw(&tio);
        tio.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS | CSIZE);
        tio.c_cflag |= CS8 | CLOCAL | CREAD;
        tio.c_iflag &= ~(IXON | IXOFF | IXANY);
        tio.c_cc[VMIN] = 0;
        tio.c_cc[VTIME] = 0;
        cfsetispeed(&tio, speedFor(baud));
        cfsetospeed(&tio, speedFor(baud));
        tcsetattr(fd, TCSANOW, &tio);  // a pseudo-terminal ignores the speed
    }
    fd_ = fd;
    device_ = device;
    buf_.clear();
    pos_ = 0;
    return true;
}

void PosixSerialPort::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    buf_.clear();
    pos_ = 0;
}

void PosixSerialPort::write(const QByteArray &bytes) {
    if (fd_ < 0) throw SerialError("port not open");
    const char *p = bytes.constData();
    qint64 left = bytes.size();
    QElapsedTimer clock;
    clock.start();
    while (left > 0) {
        const ssize_t n = ::write(fd_, p, size_t(left));
        if (n > 0) {
            p += n;
            left -= n;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Output full: wait for room, but never longer than 5 s in all.
            if (clock.elapsed() > 5000 || waitsInterrupted()) throw SerialError("write timed out");
            pollfd pfd{fd_, POLLOUT, 0};
            ::poll(&pfd, 1, 50);
            continue;
        }
        throw SerialError(("write failed: " + errnoText()).toStdString());
    }
}

bool PosixSerialPort::fill(int remainingMs) {
    if (fd_ < 0) throw SerialError("port not open");
    if (pos_ > 0 && pos_ == buf_.size()) {
        buf_.resize(0);  // keeps the reserved capacity
        pos_ = 0;
    } else if (pos_ > 65536) {
        buf_.remove(0, pos_);
        pos_ = 0;
    }
    // What is there already is taken without a poll() first (the descriptor
    // does not block): while a stream flows, one system call per block.
    // Nothing there, an error or the end: the wait below, which tells them apart.
    if (appendRead() > 0) return true;
    pollfd pfd{fd_, POLLIN, 0};
    // Waits in slices, so that an interruption (shutdown) is seen soon.
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (remainingMs != 0 && waitsInterrupted()) remainingMs = 0;
        int slice = remainingMs;
        if (remainingMs < 0 || remainingMs > kWaitSliceMs) slice = kWaitSliceMs;
        const int r = ::poll(&pfd, 1, slice);
        if (r < 0) {
            if (errno == EINTR) continue;
            throw SerialError(("poll failed: " + errnoText()).toStdString());
        }
        if (r > 0) break;
        if (remainingMs >= 0 && clock.elapsed() >= remainingMs) return false;
    }
    if (pfd.revents & (POLLERR | POLLNVAL)) throw SerialError("device error");
    const ssize_t n = appendRead();
    if (n > 0) return true;
    if (n == 0 || (pfd.revents & POLLHUP)) throw SerialError("device disconnected");
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return false;
    throw SerialError(("read failed: " + errnoText()).toStdString());
}

ssize_t PosixSerialPort::appendRead() {
    // Straight into the buffer's free end: no copy through a chunk.
    // Reserved capacity: the array neither shrinks nor moves when its size
    // goes back down after the read or to 0 once all is taken.
    const int have = buf_.size();
    if (buf_.capacity() < have + kReadBlock) buf_.reserve(std::max(have + kReadBlock, 2 * kReadBlock));
    buf_.resize(have + kReadBlock);
    // (GCC takes the array's empty state for its storage and warns wrongly.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
    const ssize_t n = ::read(fd_, buf_.data() + have, kReadBlock);
#pragma GCC diagnostic pop
    const int readErrno = errno;
    buf_.resize(have + int(std::max<ssize_t>(n, 0)));
    errno = readErrno;  // for the caller's look at why nothing came
    return n;
}

QByteArray PosixSerialPort::take(int n) {
    QByteArray out = buf_.mid(pos_, n);
    pos_ += out.size();
    return out;
}

namespace {
// Milliseconds left of a wait that started at clock, or -1 for no bound; 0
// once the waits are interrupted.
int remaining(const QElapsedTimer &clock, double timeoutSeconds) {
    if (PosixSerialPort::waitsInterrupted()) return 0;
    if (timeoutSeconds < 0) return -1;
    const qint64 left = qint64(timeoutSeconds * 1000.0) - clock.elapsed();
    return left > 0 ? int(left) : 0;
}
}  // namespace

QByteArray PosixSerialPort::read(int n) {
    QElapsedTimer clock;
    clock.start();
    while (buf_.size() - pos_ < n) {
        const int ms = remaining(clock, timeout_);
        if (ms == 0) {
            fill(0);  // take what is there without waiting, then give up
            break;
        }
        fill(ms);
    }
    return take(qMin(n, buf_.size() - pos_));
}

QByteArray PosixSerialPort::readUntil(const QByteArray &terminator) { return readTo(terminator, -1); }

QByteArray PosixSerialPort::readUntilAtMost(const QByteArray &terminator, int maxBytes) {
    return readTo(terminator, qMax(0, maxBytes));
}

QByteArray PosixSerialPort::readTo(const QByteArray &terminator, int maxBytes) {
    QElapsedTimer clock;
    clock.start();
    // Bytes after pos_ already searched; fill() keeps unread bytes in order
    // from pos_, so this offset stays valid when it compacts the buffer.
    int scanned = 0;
    // Where the search ends: the terminator found at `at` counts only when
    // it ends within maxBytes.
    auto found = [&](int at) { return at >= 0 && (maxBytes < 0 || at + terminator.size() - pos_ <= maxBytes); };
    auto full = [&] { return maxBytes >= 0 && buf_.size() - pos_ >= maxBytes; };
    for (;;) {
        const int at = buf_.indexOf(terminator, pos_ + scanned);
        if (found(at)) return take(at + terminator.size() - pos_);
        if (full()) return take(maxBytes);
        scanned = qMax(0, buf_.size() - pos_ - terminator.size() + 1);
        const int ms = remaining(clock, timeout_);
        if (ms == 0) {
            // Deadline passed: one last look at what is there, then give up
            // (a device that streams without end must not hold us forever).
            fill(0);
            const int last = buf_.indexOf(terminator, pos_ + scanned);
            if (found(last)) return take(last + terminator.size() - pos_);
            const int have = buf_.size() - pos_;
            return take(maxBytes >= 0 ? qMin(have, maxBytes) : have);
        }
        fill(ms);
    }
}

QByteArray PosixSerialPort::readLine() { return readUntil(QByteArrayLiteral("\n")); }

bool PosixSerialPort::lineUp() {
    if (fd_ < 0) return false;
    pollfd pfd{fd_, POLLIN, 0};
    if (::poll(&pfd, 1, 0) < 0) return errno == EINTR;
    if (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) return false;
    // A device node that went away (USB unplugged) while the descriptor lives on.
    return device_.isEmpty() || QFileInfo::exists(device_);
}

qint64 PosixSerialPort::bytesWaiting() {
    if (fd_ < 0) throw SerialError("port not open");
    int pending = 0;
    if (::ioctl(fd_, FIONREAD, &pending) < 0) pending = 0;
    return qint64(buf_.size() - pos_) + pending;
}

}  // namespace orvanta
