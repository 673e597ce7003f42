/*
 * Turns SIGINT and SIGTERM into a call on the GUI thread through a self-pipe. The handler sets a
 * flag, ends PosixSerialPort's GUI waits and writes one byte. A QSocketNotifier on the pipe's read
 * end then runs each SignalQuit's callback from the event loop.
 */
#include "app/SignalQuit.h"

#include <QSocketNotifier>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "link/PosixSerialPort.h"

namespace orvanta {

namespace {
// Shared by install(), the handler and every SignalQuit; -1 means there is no pipe.
int pipeFds[2] = {-1, -1};
std::atomic<bool> signalled{false};
// A lock-free atomic makes the store in the handler async-signal-safe.
static_assert(std::atomic<bool>::is_always_lock_free);

// Async-signal-safe: atomic stores and write().
void onSignal(int) {
    signalled.store(true);
    PosixSerialPort::interruptGuiWaits(true);
    if (pipeFds[1] >= 0) {
        const char c = 1;
        // The pipe is non-blocking: when it is full the byte is dropped, and the unread bytes
        // already in it still wake the loop.
        [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], &c, 1);
    }
}
}  // namespace

void SignalQuit::install() {
    PosixSerialPort::markGuiThread();
    // If pipe2 fails both ends stay -1: signals are still noted, but no SignalQuit gets a
    // notifier.
    if (pipeFds[0] < 0 && ::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) pipeFds[0] = pipeFds[1] = -1;
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    // SA_RESTART restarts system calls that the signal interrupts, rather than failing them with
    // EINTR.
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

bool SignalQuit::requested() { return signalled.load(); }

SignalQuit::SignalQuit(std::function<void()> cb, QObject *parent) : QObject(parent), onSignal_(std::move(cb)) {
    if (pipeFds[0] < 0) install();
    if (pipeFds[0] < 0) return;
    notifier_ = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char buf[16];
        // Drains every byte, so the notifier stops firing and a burst of signals gives one
        // callback for this wake-up.
        while (::read(pipeFds[0], buf, sizeof buf) > 0) {}
        if (onSignal_) onSignal_();
    });
}

// The handlers stay: a signal during the shutdown is only noted, and the
// shutdown, which is bounded, runs to its end.
SignalQuit::~SignalQuit() = default;

}  // namespace orvanta
