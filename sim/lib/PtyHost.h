#pragma once
// The simulated instrument behind a pseudo-terminal, so that an application
// reaches it through its ordinary serial-port code.
//
//   sim::Options o;              // model, build, speed, fault, seed
//   sim::PtyHost host(o);
//   QString path = host.start(); // e.g. "/dev/pts/7"; empty on failure
//   ... open `path` like a serial port (termios raw), talk to the shell ...
//   host.touch();                // screen touch: ends a running scanraw
//   host.disconnect();           // the instrument vanishes (pty closed)
//   host.start();                // plugged in again: a new pty, a new path
//   QStringList sent = host.transcript();
//   host.stop();                 // also done by the destructor
//
// start() opens a pty master (posix_openpt), puts the slave side in raw mode
// (no echo, no line editing, no CR/LF translation, 8 bits) and starts one
// std::thread that serves an Engine: it reads what the application writes to
// the slave, feeds it to the engine, and writes the engine's output to the
// master as the engine's simulated clock (driven by the real clock) lets it.
// The host keeps its own slave descriptor open, so the line stays up while
// the application closes and reopens the device, like a USB serial port that
// stays plugged in. The master is non-blocking and output is buffered in the
// host: when the application does not read, the host stops taking output
// from the engine and its clock stands still (a real instrument blocks on
// its USB writes), so nothing grows without bound and stop() never hangs.
//
// Thread safety: every public function may be called from any thread.
// The engine is only touched under the host's mutex.
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "sim/lib/Options.h"

namespace sim {

class Engine;

class PtyHost {
public:
    explicit PtyHost(Options options);
    ~PtyHost();
    PtyHost(const PtyHost &) = delete;
    PtyHost &operator=(const PtyHost &) = delete;

    // Opens the pty and starts serving; returns the slave device path, or an
    // empty string when no pty could be opened (errorString() says why).
    // Calling it again while running returns the same path; after stop() or
    // a disconnect it serves a fresh instrument (new engine, new transcript)
    // on a new pty.
    QString start();
    // Stops the thread and closes the pty. Idempotent.
    void stop();

    bool running() const { return running_; }
    QString devicePath() const;
    QString errorString() const;
    // True once the line was closed (disconnect() or the "disconnect" fault).
    bool isDisconnected() const { return lineClosed_; }

    // Every command line the instrument received, without CR, in order.
    QStringList transcript() const;
    // Touches the instrument's screen (ends a running scanraw with "}").
    void touch();
    // Unplugs the instrument: closes the pty master, so the application's
    // reads and writes fail. The host thread ends; transcript() stays.
    void disconnect();
    // The instrument hangs (on) or comes back to life (off) while its port
    // stays open: see Engine::setMute.
    void setMute(bool on);

    const Options &options() const { return options_; }
    // Options of the instrument served from the next start() on (a replug
    // may bring back an instrument without the fault that took it away).
    void setOptions(const Options &options);

private:
    void serve();
    void wake();
    void closeLine();  // under mutex_

    Options options_;
    mutable std::mutex mutex_;
    std::unique_ptr<Engine> engine_;
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> disconnectRequested_{false};
    std::atomic<bool> lineClosed_{false};
    int master_ = -1;
    int slave_ = -1;  // held open by the host (see above)
    int wakePipe_[2] = {-1, -1};
    QString path_;
    QString error_;
};

}  // namespace sim
