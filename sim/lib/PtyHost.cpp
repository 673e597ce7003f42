/*
 * Runs the simulated instrument on a pseudo-terminal. start() opens and configures the pty pair
 * and launches serve() on its own thread. serve() loops through three steps: it advances and
 * drains the Engine under mutex_, writes the buffered output to the non-blocking master outside
 * the lock, and poll()s the master and a wake-up pipe. Calls from other threads change the engine
 * under the same mutex, then write a byte to the pipe so poll() returns at once. The atomic stop
 * and disconnect flags end the loop: a disconnect closes the line inside the loop, while stop()
 * closes it after joining the thread.
 */
#include "sim/lib/PtyHost.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "sim/lib/Engine.h"

namespace sim {

namespace {
// Output the host holds for the application at most (bytes); above the low
// mark the engine's clock stands still, as an instrument blocked on USB.
constexpr int kHighWater = 16384;
// Output is taken from the engine up to kHighWater, but its clock only advances while fewer than
// kLowWater bytes are unsent. A slow reader therefore pauses the simulation well before the buffer
// is full.
constexpr int kLowWater = 4096;
// Longest poll() wait, so a changed state is noticed even without a wake-up.
constexpr int kMaxWaitMs = 100;

// Reads errno at call time, so it must be called straight after the failing system call.
QString errnoText(const char *what) {
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

// Resetting fd to -1 makes a repeated close of the same member do nothing; stop(), closeLine() and
// the destructor all rely on this.
void closeFd(int &fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}
}  // namespace

// An engine exists from construction, so transcript(), touch() and setMute() have one to reach
// before start(); start() replaces it.
PtyHost::PtyHost(Options options) : options_(std::move(options)), engine_(std::make_unique<Engine>(options_)) {
    // The wake-up pipe lives as long as the host, so wake() from any thread
    // never writes to a closed descriptor.
    if (::pipe2(wakePipe_, O_NONBLOCK | O_CLOEXEC) != 0) wakePipe_[0] = wakePipe_[1] = -1;
}

PtyHost::~PtyHost() {
    // stop() must run while the pipe is still open, because it calls wake() to end the serving
    // thread.
    stop();
    closeFd(wakePipe_[0]);
    closeFd(wakePipe_[1]);
}

QString PtyHost::devicePath() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return path_;
}

QString PtyHost::errorString() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return error_;
}

QString PtyHost::start() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (running_) return path_;
    // After a disconnect running_ is false but the thread object is still joinable. Assigning a
    // new std::thread to a joinable one would call std::terminate, so it is joined first.
    if (thread_.joinable()) thread_.join();  // ended by a disconnect
    // Closes whatever the previous line left open. This can set lineClosed_, which is cleared
    // again just before the new thread starts.
    closeLine();
    error_.clear();
    path_.clear();
    if (wakePipe_[0] < 0) {
        error_ = QStringLiteral("no wake-up pipe");
        return {};
    }
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128] = {0};
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0 ||
        ::ptsname_r(master_, name, sizeof name) != 0) {
        error_ = errnoText("pseudo-terminal");
        closeFd(master_);
        return {};
    }
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios tio{};
    if (slave_ < 0 || ::tcgetattr(slave_, &tio) != 0) {
        error_ = errnoText("pseudo-terminal slave");
        closeFd(slave_);
        closeFd(master_);
        return {};
    }
    // Raw bytes both ways, as over a USB CDC port.
    ::cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    // With VMIN and VTIME both 0, a read on the slave returns at once with whatever bytes are
    // there, possibly none.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    ::tcsetattr(slave_, TCSANOW, &tio);

    // A fresh engine built from the current options_, so options given to setOptions() take effect
    // from here on.
    engine_ = std::make_unique<Engine>(options_);
    path_ = QString::fromLocal8Bit(name);
    stopRequested_ = false;
    disconnectRequested_ = false;
    lineClosed_ = false;
    running_ = true;
    // The thread is started last, after every field it reads is set. mutex_ is still held, so
    // serve() waits at its first lock until start() returns.
    thread_ = std::thread([this] { serve(); });
    return path_;
}

void PtyHost::stop() {
    stopRequested_ = true;
    wake();
    // The join happens before taking mutex_, because serve() needs that mutex on every round and
    // would otherwise never finish.
    if (thread_.joinable()) thread_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    closeFd(master_);
    closeFd(slave_);
    running_ = false;
}

void PtyHost::setOptions(const Options &options) {
    std::lock_guard<std::mutex> lock(mutex_);
    options_ = options;
}

QStringList PtyHost::transcript() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return engine_->transcript();
}

void PtyHost::touch() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        engine_->touch();
    }
    // Waking the thread makes it take the engine's reaction, such as the closing "}" of a scan,
    // right away instead of after up to kMaxWaitMs.
    wake();
}

void PtyHost::setMute(bool on) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        engine_->setMute(on);
    }
    wake();
}

void PtyHost::disconnect() {
    disconnectRequested_ = true;
    wake();
    // With no serving thread, nothing else would act on disconnectRequested_, so the line is
    // closed here directly.
    if (!running_) {
        std::lock_guard<std::mutex> lock(mutex_);
        closeLine();
    }
}

void PtyHost::wake() {
    if (wakePipe_[1] >= 0) {
        const char b = 1;
        // The pipe is non-blocking; if it is full, a wake-up is already pending, so a failed write
        // loses nothing.
        [[maybe_unused]] const ssize_t n = ::write(wakePipe_[1], &b, 1);
    }
}

void PtyHost::closeLine() {
    // lineClosed_ is set only when something was open, so closing an already closed line, as
    // start() does, reports no disconnect by itself.
    if (master_ >= 0 || slave_ >= 0) lineClosed_ = true;
    closeFd(master_);
    closeFd(slave_);
}

void PtyHost::serve() {
    using Clock = std::chrono::steady_clock;
    Clock::time_point last = Clock::now();
    QByteArray pending;  // engine output not yet written to the master
    int written = 0;     // bytes of pending already written
    char buf[4096];
    bool hungUp = false;

    while (!stopRequested_) {
        double waitSeconds;
        bool gone;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            const Clock::time_point t = Clock::now();
            const double dt = std::chrono::duration<double>(t - last).count();
            last = t;
            // The elapsed time is dropped, not saved, while output backs up. With 10000 bytes
            // unsent the clock stands still, and when the reader catches up the simulation resumes
            // where it stopped rather than catching up.
            if (pending.size() - written < kLowWater) engine_->advance(dt);
            // Emptying the buffer once it is fully written keeps written from growing across
            // rounds.
            if (written > 0 && written == pending.size()) {
                pending.clear();
                written = 0;
            }
            while (pending.size() - written < kHighWater) {
                // Asks only for the room left below kHighWater, for example 16384 - 6000 = 10384
                // bytes. Written bytes are removed from the front only when new output actually
                // arrives.
                const QByteArray chunk = engine_->take(kHighWater - (pending.size() - written));
                if (chunk.isEmpty()) break;
                if (written > 0) {
                    pending.remove(0, written);
                    written = 0;
                }
                pending += chunk;
            }
            gone = engine_->disconnected() || disconnectRequested_;
            // Time until the engine's next scheduled output; a negative value is treated below as
            // nothing scheduled.
            waitSeconds = engine_->nextOutputIn();
            if (gone) {
                // What the instrument sent before it vanished still arrives,
                // as far as the line takes it without waiting.
                if (!disconnectRequested_ && written < pending.size()) [[maybe_unused]]
                    const ssize_t n = ::write(master_, pending.constData() + written, size_t(pending.size() - written));
                closeLine();
                break;
            }
        }

        // Writing happens outside the mutex, so other threads can reach the engine meanwhile. On
        // EINTR the write is retried; on EAGAIN or a zero write the loop stops.
        while (written < pending.size()) {
            const ssize_t n = ::write(master_, pending.constData() + written, size_t(pending.size() - written));
            if (n > 0) {
                written += int(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                break;  // EAGAIN: the application is not reading; wait for room
            }
        }
        const bool blocked = written < pending.size();

        int timeoutMs;
        if (blocked) timeoutMs = kMaxWaitMs;
        else if (waitSeconds < 0) timeoutMs = kMaxWaitMs;
        else timeoutMs = std::min(kMaxWaitMs, int(std::ceil(waitSeconds * 1000.0)));
        // After POLLHUP or POLLERR the next poll leaves the master out (poll ignores a negative
        // fd) and waits at least 10 ms. This keeps a lasting hang-up from returning at once in a
        // tight loop.
        if (hungUp) timeoutMs = std::max(timeoutMs, 10);  // never spin on a hang-up

        pollfd fds[2] = {{hungUp ? -1 : master_, short(POLLIN | (blocked ? POLLOUT : 0)), 0},
                         {wakePipe_[0], POLLIN, 0}};
        const int r = ::poll(fds, 2, timeoutMs);
        hungUp = false;
        if (r < 0) continue;  // EINTR
        if (fds[1].revents & POLLIN) {
            // Drains every queued byte, so a burst of wake-ups costs one round and the pipe does
            // not keep poll() returning immediately.
            while (::read(wakePipe_[0], buf, sizeof buf) > 0) {}
        }
        if (fds[0].revents & POLLIN) {
            // The read happens without the lock; only feed() needs the mutex.
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n > 0) {
                std::lock_guard<std::mutex> lock(mutex_);
                engine_->feed(QByteArray(buf, int(n)));
            }
        } else if (fds[0].revents & (POLLHUP | POLLERR)) {
            hungUp = true;
        }
    }
    // Cleared on every exit, including a disconnect, so start() knows it has to join and restart.
    running_ = false;
}

}  // namespace sim
