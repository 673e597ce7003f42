#include "sweep/Measurement.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <exception>
#include <mutex>

#include "base/Guard.h"
#include "base/Log.h"
#include "base/UserTexts.h"
#include "link/Commands.h"
#include "link/Firmware.h"
#include "link/InstrumentLink.h"
#include "link/QueueSender.h"
#include "link/ShellExchange.h"
#include "sweep/RunState.h"
#include "sweep/StreamParser.h"
#include "sweep/SweepMath.h"
#include "sweep/SweepSettings.h"
#include "sweep/WorkerSignals.h"

namespace orvanta {

const QString Measurement::kSerialException = text::serialPortExceptionLog();
const QString Measurement::kTouched = QStringLiteral("screen touched or jog button pressed");
const QString Measurement::kDataError = QStringLiteral("data error");
const QString Measurement::kOutOfSync = QStringLiteral("Orvanta display is out of sync with tinySA frequency");
const QString Measurement::kOffsetError = QStringLiteral("LO frequency offset error, check settings");

namespace {

constexpr int kMaxBlock = 1 << 16;  // bytes taken from the port at once
constexpr int kQuietMs = 20;        // a drained line has been silent this long
constexpr int kDrainLimitMs = 300;  // longest drain after an abort
constexpr int kTouchCheckMs = 50;   // a real touch sends nothing after its "}"
constexpr int kClearMs = 500;       // longest drop of stale input at the start
constexpr int kPortWaitMs = 50;     // look at the requests this often while the port is busy

// Bytes read from the port and not yet parsed.
class Inbox {
public:
    const char *data() const { return bytes_.constData() + pos_; }
    int size() const { return bytes_.size() - pos_; }
    void take(int n) {
        pos_ += n;
        if (pos_ >= bytes_.size()) clear();
    }
    void append(const QByteArray &b) {
        if (b.isEmpty()) return;
        if (pos_ > 0) {
            bytes_.remove(0, pos_);
            pos_ = 0;
        }
        if (bytes_.isEmpty()) bytes_ = b;  // shares the port's block: no copy
        else bytes_ += b;
    }
    void clear() {
        bytes_.clear();
        pos_ = 0;
    }

private:
    QByteArray bytes_;
    int pos_ = 0;
};

// One run of the job: its buffers, parser and clocks.
class Run {
public:
    Run(InstrumentLink &link, RunState &state, SweepSettings &settings, WorkerSignals &notify,
        const std::atomic<bool> &abandon, const shell::StopFlag &abandonStop, const shell::StopFlag &startStop,
        SweepBuffers buffers)
        : link_(link),
          state_(state),
          settings_(settings),
          signals_(notify),
          abandon_(abandon),
          abandonStop_(abandonStop),
          startStop_(startStop),
          buffers_(std::move(buffers)) {
        // Set at the model set-up, before any run; the GUI thread changes
        // none of them while the job runs.
        const firmware::Version fw = link_.firmwareVersion();
        continuous_ = firmware::streamsContinuously(fw);
        canAbort_ = firmware::hasAbort(fw);
        scale_ = link_.scale;
        const bool ultra = link_.model == Model::Ultra;
        const QStringList fields = link_.firmware;
        known_ = [ultra, fields](const QString &command) { return commands::knownTo(command, ultra, fields); };
    }

    RunEnd run();
    // Gives the finished sweeps not yet handed over (the end of the run,
    // whatever ended it).
    void flushSweeps();
    // The port failed in the middle of a sweep: nothing of it stays, the display is told.
    void dropPartialSweep();

private:
    SerialStream &port() {
        if (!link_.port) throw SerialError("no instrument port");
        return *link_.port;
    }
    void startScan();
    // Reads what has arrived, waiting at most one slice for the first byte.
    int fetch();
    // Passes over what the line still brings until it is quiet (bounded).
    void drain();
    // False when the instrument did not answer it.
    bool abortScan();
    // Sends the queue; false when a command got no answer (unanswered_).
    bool sendQueue(const shell::StopFlag &stop);
    // The restart: new buffers from the current settings, the queue sent;
    // ending: the restart that ends the run. False when the instrument did
    // not answer (nothing more is sent).
    bool restart(bool abortFirst, bool ending);
    // The end of a run whose command got no answer.
    RunEnd notAnswering();
    // A Stop without "abort": the run ends for the user now.
    void release();
    // Seconds until the sweep in flight ends, or negative when not known.
    double remainingSeconds() const;
    void sweepDone();
    // A sweep that ended in an error: nothing of it stays, the display is told.
    RunEnd failed(RunEnd why, const QString &line, bool abortFirst);
    // A display update with the sweeps finished since the last one. written:
    // the points of the sweep in progress that count (0 when it failed).
    void giveResult(qint64 elapsedNs, int written);
    int written() const { return parser_.inSweep() ? parser_.point() : 0; }

    InstrumentLink &link_;
    RunState &state_;
    SweepSettings &settings_;
    WorkerSignals &signals_;
    const std::atomic<bool> &abandon_;
    const shell::StopFlag &abandonStop_;
    const shell::StopFlag &startStop_;
    std::function<bool(const QString &)> known_;
    SweepBuffers buffers_;
    StreamParser parser_;
    Inbox in_;
    bool continuous_ = false;
    bool canAbort_ = false;
    double scale_ = 174;
    bool needCommand_ = true;
    double sweepTimeoutS_ = 1;
    qint64 intervalNs_ = 0;
    QElapsedTimer updateTimer_;
    QElapsedTimer silence_;
    QElapsedTimer sweepClock_;         // since the scan command
    double lastSweepSeconds_ = -1;     // one sweep, from command to end (one sweep per command)
    int givenPoint_ = -1;              // the point of the sweep in progress the last update showed
    bool released_ = false;            // the run is over for the user; the sweep in flight is passed over
    QString unanswered_;               // the command that got no answer
    QVector<FinishedSweep> finished_;  // finished sweeps not yet handed over, oldest first
};

int Run::fetch() {
    SerialStream &line = port();
    qint64 waiting = line.bytesWaiting();
    QByteArray got;
    if (waiting > 0) {
        got = line.read(int(std::min<qint64>(waiting, kMaxBlock)));
    } else {
        got = line.read(1);  // waits at most the slice
        if (!got.isEmpty() && (waiting = line.bytesWaiting()) > 0)
            got += line.read(int(std::min<qint64>(waiting, kMaxBlock)));
    }
    in_.append(got);
    return got.size();
}

void Run::drain() {
    in_.clear();
    if (abandon_) return;
    shell::drainUntilQuiet(port(), kQuietMs / 1000.0, kDrainLimitMs / 1000.0, [this] { return abandon_.load(); });
}

bool Run::abortScan() {
    if (abandon_) return true;
    const shell::Reply r = shell::send(port(), "abort\r", Measurement::kAbortSeconds, &abandonStop_);
    if (r.end == shell::Reply::End::TimedOut || r.end == shell::Reply::End::TooLong) {
        unanswered_ = QStringLiteral("abort\r");
        in_.clear();
        return false;
    }
    drain();
    return true;
}

bool Run::sendQueue(const shell::StopFlag &stop) {
    const SendOutcome o = orvanta::sendQueue(port(), link_.commandQueue, known_, shell::kCommandSeconds, &stop);
    if (o.end != SendOutcome::End::NotAnswered) return true;
    unanswered_ = o.command;
    return false;
}

RunEnd Run::notAnswering() {
    logLine(commands::notAnsweringLog(unanswered_));
    state_.sweeping = false;
    return RunEnd::NotAnswering;
}

void Run::release() {
    released_ = true;
    signals_.giveReleased(remainingSeconds());
}

double Run::remainingSeconds() const {
    const double elapsed = sweepClock_.isValid() ? sweepClock_.nsecsElapsed() / 1e9 : 0;
    const int done = parser_.inSweep() ? parser_.point() : 0;
    if (done > 0) return elapsed / done * (buffers_.points() - done);
    if (lastSweepSeconds_ > 0) return std::max(0.0, lastSweepSeconds_ - elapsed);
    return -1;
}

void Run::flushSweeps() {
    if (finished_.isEmpty()) return;
    giveResult(updateTimer_.nsecsElapsed(), written());
    updateTimer_.restart();
}

bool Run::restart(bool abortFirst, bool ending) {
    if (abortFirst && !abortScan()) return false;
    in_.clear();
    parser_.reset();
    flushSweeps();
    link_.commandQueue.put(settings_.rbwCommand());
    buffers_ = settings_.set_arrays();
    SweepFrame fresh = buffers_.frame(0);
    fresh.runEnding = ending;
    signals_.giveResetGUI(fresh);
    if (!abandon_ && !sendQueue(abandonStop_)) return false;
    needCommand_ = true;
    updateTimer_.restart();
    return true;
}

void Run::startScan() {
    const SweepSnapshot snap = settings_.get();
    const QVector<qint64> &freqs = buffers_.frequencies();
    intervalNs_ = qint64(snap.intervalMs) * 1000000;
    const sweepmath::ScanRange r = sweepmath::scanRequest(freqs, snap.loHz);
    if (r.error) {
        state_.sweeping = false;  // the run ends at the next look at the requests
        logLine(Measurement::kOffsetError);
        signals_.giveOffsetError(Measurement::kOffsetError);
    }
    const QByteArray command = sweepmath::scanCommand(r.start, r.stop, buffers_.points());
    sweepTimeoutS_ = SweepSettings::sweepTimeout(snap, freqs);
    SerialStream &line = port();
    line.setTimeout(Measurement::kSliceSeconds);
    line.write(command);
    parser_.expectEcho(command, buffers_.points(), continuous_);
    needCommand_ = false;
    silence_.restart();
    sweepClock_.restart();
}

void Run::giveResult(qint64 elapsedNs, int written) {
    SweepFrame f = buffers_.frame(written);
    f.elapsedNs = double(elapsedNs);
    f.newSweeps.swap(finished_);
    signals_.giveResult(f);
}

void Run::sweepDone() {
    if (!continuous_) lastSweepSeconds_ = sweepClock_.nsecsElapsed() / 1e9;
    if (released_) {
        // The user has stopped: what is shown stays as it was.
        buffers_.completeSweep();
        needCommand_ = true;
        return;
    }
    FinishedSweep s;
    s.levels = buffers_.completeSweep();
    s.number = buffers_.completed();
    s.completedUtcMs = QDateTime::currentMSecsSinceEpoch();
    finished_.append(std::move(s));
    if (!continuous_) needCommand_ = true;  // one sweep per command
    intervalNs_ = qint64(settings_.get().intervalMs) * 1000000;
}

void Run::dropPartialSweep() {
    if (released_ || (finished_.isEmpty() && written() == 0)) return;
    giveResult(updateTimer_.nsecsElapsed(), 0);
}

RunEnd Run::failed(RunEnd why, const QString &line, bool abortFirst) {
    logLine(line);
    state_.sweeping = false;
    if (!released_) giveResult(updateTimer_.nsecsElapsed(), 0);
    // The instrument may still be streaming: stop it before the port changes
    // hands. A silent stream whose abort gets no answer either is an
    // instrument that stopped answering; one that sends garbage is answering,
    // however badly, and keeps its own reason.
    if (abortFirst && canAbort_ && !abortScan() && why == RunEnd::Silent) return notAnswering();
    return why;
}

RunEnd Run::run() {
    // The start: what an earlier exchange left is dropped, and the settings
    // queued for the run go out (a Stop ends the waits).
    shell::clearBuffer(port(), kClearMs);
    if (!sendQueue(startStop_)) return notAnswering();
    if (startStop_.load() > 0) return RunEnd::Stopped;
    updateTimer_.start();
    silence_.start();
    for (;;) {
        if (needCommand_) {
            if (abandon_) return RunEnd::Stopped;
            if (!state_.sweeping) {
                // Between sweeps: nothing to abort.
                if (!restart(false, true)) return notAnswering();
                return RunEnd::Stopped;
            }
            if (!link_.commandQueue.isEmpty() && !restart(false, false)) return notAnswering();
            startScan();
        }

        // Everything that has arrived, event by event.
        while (in_.size() > 0 && !needCommand_) {
            const StreamParser::Step s = parser_.parse(in_.data(), in_.size(), buffers_.row0(), scale_);
            in_.take(s.used);
            switch (s.event) {
            case StreamParser::Event::NeedMore:
            case StreamParser::Event::Started:
                break;
            case StreamParser::Event::SweepDone:
                sweepDone();
                break;
            case StreamParser::Event::Refused: {
                const QByteArray reply = parser_.reply();
                const bool tooOld = reply.startsWith("usage:") || reply.startsWith("scanraw?") ||
                                    reply.startsWith("too many arguments");
                const QString text = QString::fromLatin1(reply.left(reply.indexOf('\r')));
                return failed(tooOld ? RunEnd::TooOld : RunEnd::Failed, QStringLiteral("scanraw refused: ") + text,
                              false);
            }
            case StreamParser::Event::EarlyEnd: {
                // A real touch sends nothing after its "}"; random bytes go on.
                bool more = in_.size() > 0;
                if (!more) {
                    QElapsedTimer t;
                    t.start();
                    while (!more && t.elapsed() < kTouchCheckMs) more = fetch() > 0;
                }
                if (more) return failed(RunEnd::Garbled, Measurement::kDataError, true);
                return failed(RunEnd::Touched, Measurement::kTouched, false);
            }
            case StreamParser::Event::BadTag:
                return failed(RunEnd::Garbled, Measurement::kDataError, true);
            case StreamParser::Event::BadSeparator:
                return failed(RunEnd::Garbled, Measurement::kOutOfSync, true);
            }
        }
        if (needCommand_) continue;

        // The requests, once per block.
        if (abandon_) return RunEnd::Stopped;
        const bool stop = !state_.sweeping;
        if ((stop || !link_.commandQueue.isEmpty()) && canAbort_) {
            if (!restart(true, stop)) return notAnswering();
            if (stop) return RunEnd::Stopped;
            continue;
        }
        // Without "abort" a stop or a new setting waits for the end of the
        // sweep in flight; a stop ends the run for the user at once.
        if (stop && !released_) release();
        // An update only with something new, or after a long time without.
        const qint64 e = updateTimer_.nsecsElapsed();
        const bool fresh = !finished_.isEmpty() || written() != givenPoint_;
        if (!released_ && e > intervalNs_ && !signals_.resultPending() &&
            (fresh || e >= qint64(Measurement::kIdleSeconds * 1e9))) {
            giveResult(e, written());
            givenPoint_ = written();
            updateTimer_.restart();
        }

        if (fetch() > 0) {
            silence_.restart();
        } else if (silence_.elapsed() > qint64(sweepTimeoutS_ * 1000.0)) {
            // All points and the "}" came, then nothing: a continuous stream
            // ended by a touch right at the end of a sweep.
            if (parser_.afterClosingBrace()) return failed(RunEnd::Touched, Measurement::kTouched, false);
            return failed(RunEnd::Silent, Measurement::kDataError, true);
        }
    }
}

}  // namespace

Measurement::Measurement(InstrumentLink &link, RunState &state, SweepSettings &settings, WorkerSignals &notify)
    : link_(link), state_(state), settings_(settings), signals_(notify) {}

void Measurement::measurement(SweepBuffers buffers) {
    state_.threadRunning = true;
    RunEnd end = RunEnd::Stopped;
    // Anything else than a port error (out of memory for a huge configuration,
    // while setting up, sweeping or handing over the last sweeps) ends the run
    // the same clean way instead of leaving the buttons at "Stopping".
    const auto failed = [&] {
        state_.sweeping = false;
        end = RunEnd::Failed;
        try {
            logLine(QStringLiteral("measurement ended: ") + caughtErrorText());
        } catch (...) {}
    };
    // The sending of the queue outside runs may hold the port a moment.
    std::unique_lock<std::timed_mutex> hold(link_.portUse, std::defer_lock);
    while (!hold.try_lock_for(std::chrono::milliseconds(kPortWaitMs)))
        if (startStop_.load() > 0 || !state_.sweeping) break;
    if (hold.owns_lock()) {
        const double timeoutBefore = link_.port ? link_.port->timeout() : 0;
        try {
            Run run(link_, state_, settings_, signals_, abandon_, abandonStop_, startStop_, std::move(buffers));
            try {
                end = run.run();
            } catch (const SerialError &) {
                logLine(kSerialException);
                state_.sweeping = false;
                end = RunEnd::Lost;
                run.dropPartialSweep();
            } catch (...) { failed(); }
            run.flushSweeps();  // the sweeps finished since the last display update, whatever ended the run
        } catch (...) { failed(); }
        // The next user of the port has its own time-out, not the job's.
        if (link_.port) link_.port->setTimeout(timeoutBefore);
        hold.unlock();  // free before the GUI thread hears of the end
    }
    state_.sweeping = false;
    state_.threadRunning = false;
    signals_.giveFinished(end);
}

}  // namespace orvanta
