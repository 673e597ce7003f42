/*
 * Implements the simulated shell. Host bytes collect in inbox_, and processInput hands them to
 * handleByte only while shellReading allows. handleByte echoes them and builds lines that execute
 * sends to run and its cmd* methods. Every reply goes through send into out_, which take drains
 * after pump has released the scanraw points or SD-card chunks due by the simulated clock now_.
 * advance moves that clock and re-reads held input, and nextOutputIn tells the host when take will
 * have more. Options select the model, build, pacing and one fault that fires once at a chosen
 * sweep.
 */
#include "sim/lib/Engine.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "sim/lib/ShellNumbers.h"

namespace sim {

namespace {
// handleByte stores and echoes characters only while line_ is shorter than this, so characters
// past it vanish silently.
constexpr int kLineMax = 47;  // the firmware's 48-byte line buffer
// The shell's wait for a sweep-thread command gives up after 5 s from this build.
constexpr int kShellWaitTimeoutBuild = 222;
// Used with kShellWaitTimeoutBuild by shellReading, advance and nextOutputIn, all measured from
// stream_.startedAt.
constexpr double kShellWaitSeconds = 5.0;
// Below this build, options bit 1 is ignored and each scanraw gives one sweep.
constexpr int kContinuousBuild = 177;
// Below this build, available() rejects "abort", so it answers like an unknown word.
constexpr int kAbortBuild = 166;
// From this build, a point count <= 0 gets an error line; earlier builds answer with an empty
// "{}".
constexpr int kPointCheckBuild = 228;

// Filter widths in kHz, ascending; selectRbw depends on that order to find the first filter at
// least as wide.
const double kUltraRbwKHz[] = {0.2, 1, 3, 10, 30, 100, 300, 600, 850};
const double kBasicRbwKHz[] = {3, 10, 30, 100, 300, 600};

// Words of a command line: split at blanks and TABs, "..." groups a word.
QList<QByteArray> splitWords(const QByteArray &line) {
    QList<QByteArray> words;
    QByteArray word;
    // inWord marks an unquoted word in progress; quoted means inside "...", where blanks are kept.
    bool inWord = false, quoted = false;
    for (char c : line) {
        if (quoted) {
            // The closing quote always ends the word, so "" gives an empty word and `a "b c"`
            // gives [a, b c].
            if (c == '"') {
                words.append(word);
                word.clear();
                quoted = false;
            } else {
                word += c;
            }
            continue;
        }
        if (c == ' ' || c == '\t') {
            if (inWord) words.append(word);
            word.clear();
            inWord = false;
        } else if (c == '"' && !inWord) {
            quoted = true;
        } else {
            word += c;
            inWord = true;
        }
    }
    // A trailing word, or a quote never closed, still yields its word.
    if (inWord || quoted) words.append(word);
    return words;
}

// Two BCD digits from the low byte: 0x47 gives 4*10+7 = 47. Callers shift to choose the byte;
// higher bits are ignored.
int bcd(quint64 v) { return int((v >> 4) & 0xf) * 10 + int(v & 0xf); }
}  // namespace

// Ultra starts at 850 kHz RBW, spur auto and zero 174; other models at 600 kHz, spur off and zero
// 128. The clock base is fixed, so clock() depends only on simulated time.
Engine::Engine(Options options)
    : options_(std::move(options)),
      scene_(options_.model, options_.seed),
      sd_(scene_, options_.fault == QLatin1String("sdcard")),
      corrections_(options_.model, options_.build),
      rbwHz_(options_.model == Model::Ultra ? 850e3 : 600e3),
      spur_(options_.model == Model::Ultra ? 2 : 0),
      zero_(options_.model == Model::Ultra ? 174 : 128),
      clockBase_(QDate(2026, 12, 16), QTime(8, 0, 0), Qt::UTC) {}

// ---- pure helpers ----------------------------------------------------------

double Engine::pointSeconds(double rbwHz, int repeat) {
    // RBW is floored at 1 Hz to avoid dividing by zero, and repeat below 1 counts as 1. Example:
    // 100 kHz gives 10/1e5 = 100 µs (above the 30 µs floor); repeat 3 makes it 300 µs.
    return std::max(kMinPointSeconds, kSettleHzSeconds / std::max(rbwHz, 1.0)) * std::max(1, repeat);
}

double Engine::selectRbw(Model model, double kHz) {
    // Picks the model's table. The 1e-9 tolerance lets a request equal to a filter width match it
    // despite rounding.
    const double *first = model == Model::Ultra ? std::begin(kUltraRbwKHz) : std::begin(kBasicRbwKHz);
    const double *last = model == Model::Ultra ? std::end(kUltraRbwKHz) : std::end(kBasicRbwKHz);
    for (const double *f = first; f != last; ++f)
        if (*f >= kHz - 1e-9) return *f * 1000.0;
    // Requests wider than every filter get the widest: Ultra 900 kHz gives 850000 Hz.
    return *(last - 1) * 1000.0;
}

double Engine::autoRbw(Model model, double stepHz) {
    // Example: a 25 kHz step asks for 50 kHz; on Ultra selectRbw rounds up to 100 kHz, giving
    // 100000 Hz. The basic model's lower clamp of 2.6 makes it at least its 3 kHz filter.
    const double kHz = 2.0 * stepHz / 1000.0;
    const double clamped = model == Model::Ultra ? std::clamp(kHz, 0.1, 850.0) : std::clamp(kHz, 2.6, 600.0);
    return selectRbw(model, clamped);
}

quint16 Engine::rawLevel(double dBm, int zero) {
    // An int written as 16 bits: levels below -zero wrap around.
    const long v = std::lround((dBm + zero) * 32.0);
    // Example: -50 dBm with zero 174 gives 124*32 = 3968; -200 dBm gives -832, which wraps to
    // 64704.
    return quint16(quint32(v) & 0xffffu);
}

// ---- state -------------------------------------------------------------------

Conditions Engine::conditions() const {
    Conditions c;
    c.rbwHz = rbwHz_;
    c.lna = lna_;
    // Auto attenuation is reported to the scene as 0 dB.
    c.attenuationDb = attenAuto_ ? 0.0 : attenDb_;
    c.repeat = repeat_;
    return c;
}

// Simulated seconds since the clock was last set, added to the base that was set then.
QDateTime Engine::clock() const { return clockBase_.addMSecs(qint64((now_ - clockSetAt_) * 1000.0)); }

// ---- host side ---------------------------------------------------------------

void Engine::catchUp() {
    // Points measured before this moment are sent before whatever the
    // moment brings (bounded by simulated time; flat out there is no "before").
    if (options_.speed == Speed::Realistic) pump(std::numeric_limits<int>::max());
}

void Engine::feed(const QByteArray &bytesFromHost) {
    // Bytes arriving while disconnected or muted are lost, not held.
    if (disconnected_ || muted_) return;
    // Pumps first so points already measured sit in out_ ahead of any echo this input produces.
    catchUp();
    inbox_ += bytesFromHost;
    processInput();
}

QByteArray Engine::take(int maxBytes) {
    if (maxBytes <= 0) return {};
    // While muted nothing new is produced, but bytes queued earlier still come out.
    if (!muted_) pump(maxBytes);
    const int n = std::min(maxBytes, pending());
    QByteArray result = out_.mid(outPos_, n);
    outPos_ += n;
    // A fully drained buffer is reset, which is cheap.
    if (outPos_ == out_.size()) {
        out_.clear();
        outPos_ = 0;
    } else if (outPos_ > 65536 && outPos_ > out_.size() / 2) {
        out_.remove(0, outPos_);
        outPos_ = 0;
    }
    return result;
}

void Engine::advance(double seconds) {
    // Negative steps are treated as zero; the clock never runs backwards.
    const double target = now_ + std::max(0.0, seconds);
    if (stream_.active && !inbox_.isEmpty() && !shellReading() && atLeast(options_, kShellWaitTimeoutBuild)) {
        // The shell's wait for the sweep gives up within this step: the
        // points measured until then come before the held input is read.
        const double deadline = stream_.startedAt + kShellWaitSeconds;
        // The clock stops at the deadline first, so catchUp releases only points due by then
        // before processInput echoes the held input; then the clock moves to the target.
        if (deadline <= target) {
            now_ = std::max(now_, deadline);
            catchUp();
            processInput();
        }
    }
    now_ = target;
    // Reads input that may have become readable once the clock reached the target.
    processInput();
}

double Engine::nextOutputIn() const {
    // Order matters: bytes still queued are reported even when muted, but a disconnected engine
    // reports nothing.
    if (disconnected_) return -1;
    if (pending() > 0) return 0;
    if (muted_) return -1;
    if (transfer_.active) {
        if (options_.speed == Speed::Max) return 0;
        // Time of the next chunk boundary: with 1024 bytes sent it is start + 3*512/400000 s =
        // 3.84 ms.
        const double due = transfer_.startedAt + double(transfer_.sent / kSdChunk + 1) * kSdChunk / kSdBytesPerSecond;
        return std::max(0.0, due - now_);
    }
    double t = -1;
    if (stream_.active && !stream_.stalled) {
        // next >= points means only the sweep's closing "}" or separator is left, which is due at
        // once.
        if (options_.speed == Speed::Max || stream_.next >= stream_.points) return 0;
        int target = stream_.next + 1;
        if (!stream_.unbuffered)
            target = std::min(stream_.points, (stream_.next / kBufferedPoints + 1) * kBufferedPoints);
        t = std::max(0.0, stream_.sweepT0 + target * stream_.perPoint - now_);
    }
    // Also wakes at the shell's wait deadline, so advance can read the held input then.
    if (stream_.active && !inbox_.isEmpty() && !shellReading() && atLeast(options_, kShellWaitTimeoutBuild)) {
        const double w = std::max(0.0, stream_.startedAt + kShellWaitSeconds - now_);
        t = t < 0 ? w : std::min(t, w);
    }
    return t;
}

void Engine::touch() {
    // Sends the pending points first, so "}" follows every point measured before the touch.
    if (disconnected_ || !stream_.active) return;
    catchUp();
    // Checked again because catchUp may have finished a single sweep by itself.
    if (stream_.active) endStream(true);
}

// ---- line discipline -----------------------------------------------------------

bool Engine::shellReading() const {
    // While scanraw runs in the sweep thread the shell waits for it, unless
    // "abort on" made it go on reading (or the wait timed out).
    if (transfer_.active) return false;
    // An SD transfer blocks reading whatever the stream state; with no stream, or with "abort on",
    // input is read.
    if (!stream_.active || abortEnabled_) return true;
    // The wait has timed out only on builds with the timeout, 5 s after scanraw started.
    return atLeast(options_, kShellWaitTimeoutBuild) && now_ - stream_.startedAt >= kShellWaitSeconds;
}

void Engine::processInput() {
    // processing_ makes a nested call (from endStream or the end of a sweep inside execute) a
    // no-op; the outer loop goes on reading once shellReading turns true.
    if (processing_) return;  // re-entered from a command ending a stream
    processing_ = true;
    int i = 0;
    while (i < inbox_.size() && !disconnected_ && shellReading()) handleByte(inbox_.at(i++));
    // Only the bytes read are removed; the rest keep their order.
    inbox_.remove(0, i);
    processing_ = false;
}

void Engine::handleByte(char c) {
    if (c == '\r') {
        // The echo goes out before execute, so every reply follows the CR LF.
        send("\r\n");
        // line_ is copied and cleared before execute, so the next line starts empty.
        const QByteArray line = line_;
        line_.clear();
        execute(line);
    } else if (c == '\b' || c == 0x7f) {
        // Backspace on an empty line echoes nothing.
        if (!line_.isEmpty()) {
            line_.chop(1);
            send("\b \b");
        }
    } else if (uchar(c) < 0x20) {
        // LF and other control bytes are thrown away.
    } else if (line_.size() < kLineMax) {
        line_ += c;
        send(QByteArray(1, c));
    }
}

bool Engine::runsInSweepThread(const QByteArray &name) {
    // Commands in this list end a running stream before they run; the rest answer while it runs.
    static const QList<QByteArray> names{"scanraw", "vbat", "sd_list",   "sd_read", "sd_delete", "pause",
                                         "resume",  "rbw",  "attenuate", "spur",    "lna",       "zero"};
    return names.contains(name);
}

bool Engine::available(const QByteArray &name) const {
    static const QList<QByteArray> common{"version", "vbat",      "abort", "pause", "resume",  "status",    "repeat",
                                          "spur",    "attenuate", "rbw",   "zero",  "scanraw", "correction"};
    static const QList<QByteArray> ultraOnly{"lna", "time", "sd_list", "sd_read", "sd_delete"};
    // Gated by build as well as model.
    if (name == "abort" && !atLeast(options_, kAbortBuild)) return false;
    return common.contains(name) || (isUltra() && ultraOnly.contains(name));
}

void Engine::execute(const QByteArray &line) {
    // Every line is recorded, including empty lines and unknown or rejected commands.
    transcript_.append(QString::fromUtf8(line));
    const QList<QByteArray> words = splitWords(line);
    if (words.isEmpty()) {
        send("?\r\n");
        prompt();
        return;
    }
    const QByteArray &name = words.first();
    // The command word plus more than 4 arguments.
    if (words.size() > 5) {
        send("too many arguments, max 4\r\n" + name + "?\r\n");
        prompt();
        return;
    }
    if (!available(name)) {
        send(name + "?\r\n");
        prompt();
        return;
    }
    // The stream's early "}" goes out before the command's own output.
    if (stream_.active && runsInSweepThread(name)) endStream(true);
    // NoPrompt comes back from abort during a stream, a started scanraw and an sd_read transfer;
    // each of those sends its own prompt later.
    if (run(name, words.mid(1)) == After::Prompt) prompt();
    // The "mute" fault without sweeps to wait for: once identified (its
    // battery read), the instrument hangs.
    if (name == "vbat" && fault("mute") && options_.faultAfterSweeps == 0 && !faultFired_) {
        faultFired_ = true;
        muted_ = true;
    }
}

// Dispatch by exact name; a name with no branch gets only the prompt.
Engine::After Engine::run(const QByteArray &name, const Args &args) {
    if (name == "version") return cmdVersion();
    if (name == "vbat") return cmdVbat();
    if (name == "abort") return cmdAbort(args);
    if (name == "pause") {
        paused_ = true;
        return After::Prompt;
    }
    if (name == "resume") return cmdResume(args);
    if (name == "status") {
        send(paused_ ? "Paused\r\n" : "Resumed\r\n");
        return After::Prompt;
    }
    if (name == "repeat") return cmdRepeat(args);
    if (name == "spur") return cmdSpur(args);
    if (name == "lna") return cmdLna(args);
    if (name == "attenuate") return cmdAttenuate(args);
    if (name == "rbw") return cmdRbw(args);
    if (name == "zero") return cmdZero(args);
    if (name == "time") return cmdTime(args);
    if (name == "scanraw") return cmdScanraw(args);
    if (name == "sd_list") return cmdSdList(args);
    if (name == "sd_read") return cmdSdRead(args);
    if (name == "sd_delete") return cmdSdDelete(args);
    if (name == "correction") return cmdCorrection(args);
    return After::Prompt;
}

void Engine::send(const QByteArray &bytes) {
    // After a disconnect nothing more is queued, while bytes already in out_ can still be taken.
    if (disconnected_) return;
    if (!garbage_) {
        out_ += bytes;
        return;
    }
    // Garbage keeps the length but replaces each byte with one drawn from the seed and a running
    // counter, so the noise is the same on every run with the same seed.
    QByteArray noise(bytes.size(), '\0');
    for (char &b : noise) b = char(int(unitHash(options_.seed, 0x6a7bu, garbageCount_++, 0) * 256.0));
    out_ += noise;
}

// ---- streaming ---------------------------------------------------------------

void Engine::startSweep(double t0) {
    // The sweep number is the count of completed sweeps, so continuous sweeps get consecutive
    // numbers for scene_.measure and faultDue. perPoint is set again for each sweep, so a repeat
    // changed mid-stream applies from the next sweep.
    stream_.next = 0;
    stream_.sweep = completedSweeps_;
    stream_.sweepT0 = t0;
    stream_.perPoint = pointSeconds(rbwHz_, repeat_);
}

int Engine::releasablePoints() const {
    if (options_.speed == Speed::Max) return stream_.points;
    // Point k (counting from 1) is due at sweepT0 + k*perPoint; the epsilon keeps an exact
    // boundary from flooring one short.
    const double due = (now_ - stream_.sweepT0) / stream_.perPoint + 1e-9;
    int n = due <= 0 ? 0 : int(std::min<double>(std::floor(due), stream_.points));
    // Buffered output rounds down to whole groups of 20 except at the sweep's end: 45 due points
    // release 40, and all 450 release at once.
    if (!stream_.unbuffered && n < stream_.points) n -= n % kBufferedPoints;
    return n;
}

bool Engine::faultDue() const {
    // Fires at most once, and only in the sweep whose number equals faultAfterSweeps.
    if (faultFired_ || stream_.sweep != options_.faultAfterSweeps) return false;
    return fault("touch") || fault("stall") || fault("garbage") || fault("disconnect") ||
           (fault("mute") && options_.faultAfterSweeps > 0);
}

void Engine::fireStreamFault() {
    // Marked fired before acting, so faultDue stays false afterwards.
    faultFired_ = true;
    if (fault("touch")) {
        // Ends the stream like a touch: "}" and no prompt.
        endStream(true);
    } else if (fault("stall")) {
        stream_.stalled = true;
    } else if (fault("garbage")) {
        garbage_ = true;
    } else if (fault("disconnect")) {
        disconnected_ = true;  // what was sent before still arrives; nothing after
    } else if (fault("mute")) {
        muted_ = true;  // the port stays open; nothing more comes, nothing is read
    }
}

void Engine::pumpTransfer(int wantBytes) {
    const qint64 total = transfer_.total;
    qint64 due = total;
    if (options_.speed == Speed::Realistic) {
        due = qint64(
            std::min<double>(double(total), std::floor((now_ - transfer_.startedAt) * kSdBytesPerSecond + 1e-6)));
        if (due < total) due -= due % kSdChunk;
    }
    // Never more than the caller still wants beyond the bytes already queued; the max keeps it
    // from going negative.
    qint64 n = std::min<qint64>(due - transfer_.sent, std::max(0, wantBytes - pending()));
    const int size = transfer_.data.size();
    while (n > 0 && size > 0) {
        // A file longer than its data repeats them (a streamed pattern).
        const int at = int(transfer_.sent % size);
        const int piece = int(std::min<qint64>(n, size - at));
        send(transfer_.data.mid(at, piece));
        transfer_.sent += piece;
        n -= piece;
    }
    // The finished transfer is cleared before the prompt, and the held input is read.
    if (transfer_.sent >= total) {
        transfer_ = Transfer{};
        prompt();
        processInput();
    }
}

void Engine::pump(int wantBytes) {
    if (transfer_.active) pumpTransfer(wantBytes);
    // Keeps producing until the caller has enough queued or nothing more is due.
    while (stream_.active && !stream_.stalled && !disconnected_ && !muted_ && pending() < wantBytes) {
        if (stream_.next < stream_.points) {
            const int limit = releasablePoints();
            // No further point is due at the current simulated time.
            if (stream_.next >= limit) return;  // still measuring
            const Conditions cond = conditions();
            // The fault fires in the middle of the sweep, before point points/2 is sent.
            const int faultPoint = faultDue() ? stream_.points / 2 : -1;
            while (stream_.next < limit && pending() < wantBytes) {
                if (stream_.next == faultPoint) {
                    fireStreamFault();
                    // Any fault except garbage stops this pump; garbage lets the points go on as
                    // noise.
                    if (!stream_.active || stream_.stalled || disconnected_ || muted_) return;
                }
                // Unsigned, so start + step*index stays at or below stop.
                const quint64 hz = stream_.start + stream_.step * quint64(stream_.next);
                const quint16 raw = rawLevel(scene_.measure(double(hz), cond, stream_.sweep, stream_.next), zero_);
                // Each point is 'x' followed by the raw level, low byte first.
                const char point[3] = {'x', char(raw & 0xff), char(raw >> 8)};
                send(QByteArray(point, 3));
                ++stream_.next;
            }
            continue;
        }
        // Sweep complete.
        ++completedSweeps_;
        if (stream_.continuous) {
            QByteArray separator = "}{";
            // The separator fault corrupts one separator, only after the chosen sweep.
            if (fault("separator") && !faultFired_ && stream_.sweep == options_.faultAfterSweeps) {
                faultFired_ = true;
                separator = "]{";
            }
            send(separator);
            // The next sweep is timed from the end of the last one, not from now_, so pacing does
            // not depend on when take is called.
            startSweep(stream_.sweepT0 + stream_.points * stream_.perPoint + kSweepOverheadSeconds);
        } else {
            send("}");
            // A single sweep ends with "}", the prompt and the held input being read.
            stream_.active = false;
            prompt();
            processInput();
        }
    }
}

void Engine::endStream(bool early) {
    // Only an early end sends "}" here; a finished single sweep has already sent it in pump.
    if (early) send("}");
    stream_.active = false;
    stream_.stalled = false;
    // Reads the held input unless processing_ is set, as when execute is the caller.
    processInput();
}

// ---- commands ------------------------------------------------------------------

Engine::After Engine::cmdVersion() {
    // The version fault answers with another instrument's identity line instead.
    if (fault("version")) {
        send("NanoVNA-H 1.2\r\n");
        return After::Prompt;
    }
    // The utf8 fault appends extra bytes that are not valid text to the last line.
    const QByteArray bad = fault("utf8") ? QByteArray("\xff\xfe") : QByteArray();
    // Ultra adds a hardware-version line after the version line.
    if (isUltra()) send(versionText(options_).toLatin1() + "\r\n" + hwVersionLine(options_).toLatin1() + bad + "\r\n");
    else send(versionText(options_).toLatin1() + bad + "\r\n");
    return After::Prompt;
}

Engine::After Engine::cmdVbat() {
    // The explicit length keeps the bytes after the embedded NUL.
    if (fault("markup")) send(QByteArray("<font size=7 color=red>HACKED\x00\x07 9999</font>\r\n", 45));
    else send(fault("utf8") ? QByteArray("4143 m\xb5V \xc3\x28\r\n") : QByteArray("4143 mV\r\n"));
    return After::Prompt;
}

Engine::After Engine::cmdAbort(const Args &args) {
    if (args.isEmpty()) {
        if (stream_.active) {
            // The shell thread prompts at once; the sweep thread sees the
            // request at its next point and closes the stream after that.
            prompt();
            endStream(true);
            return After::NoPrompt;
        }
        return After::Prompt;
    }
    // Only a single exact "on" or "off" changes the setting.
    if (args.size() == 1 && args[0] == "on") abortEnabled_ = true;
    else if (args.size() == 1 && args[0] == "off") abortEnabled_ = false;
    else send("usage: abort [off|on]\r\n");
    return After::Prompt;
}

// Any argument is ignored.
Engine::After Engine::cmdResume(const Args &) {
    paused_ = false;
    return After::Prompt;
}

Engine::After Engine::cmdRepeat(const Args &args) {
    // With no argument the count resets to 1; a value outside 1..10000 is ignored without a usage
    // line.
    if (args.isEmpty()) {
        repeat_ = 1;
    } else {
        const qint64 n = shellInt(args[0]);
        if (n >= 1 && n <= 10000) repeat_ = int(n);
    }
    return After::Prompt;
}

Engine::After Engine::cmdSpur(const Args &args) {
    // "auto" is accepted only on Ultra; other models get the usage line.
    if (args.size() == 1 && args[0] == "off") spur_ = 0;
    else if (args.size() == 1 && args[0] == "on") spur_ = 1;
    else if (args.size() == 1 && args[0] == "auto" && isUltra()) spur_ = 2;
    else send("usage: spur off|on|auto\r\n");
    return After::Prompt;
}

Engine::After Engine::cmdLna(const Args &args) {
    // attenAuto_ is left as it is; only the fixed value is forced to 0.
    if (args.size() == 1 && args[0] == "on") {
        lna_ = true;
        attenDb_ = 0;  // the LNA forces the attenuator to 0 dB
    } else if (args.size() == 1 && args[0] == "off") {
        lna_ = false;
    } else {
        send("usage: lna off|on\r\n");
    }
    return After::Prompt;
}

Engine::After Engine::cmdAttenuate(const Args &args) {
    // A wrong argument count or "?" prints the usage line and then the current setting.
    if (args.size() != 1 || args[0] == "?") {
        send("usage: attenuate 0..31|auto\r\n" + (attenAuto_ ? QByteArray("auto") : QByteArray::number(int(attenDb_))) +
             "\r\n");
    } else if (args[0] == "auto") {
        attenAuto_ = true;
        attenDb_ = 0;
    } else {
        attenAuto_ = false;
        // The value is clamped to 0..31, and forced to 0 while the LNA is on.
        attenDb_ = lna_ ? 0.0 : double(std::clamp<qint64>(shellInt(args[0]), 0, 31));
    }
    return After::Prompt;
}

Engine::After Engine::cmdRbw(const Args &args) {
    const QByteArray usage = QByteArray(isUltra() ? "usage: rbw 0.2..850|auto\r\n" : "usage: rbw 2..600|auto\r\n") +
                             QByteArray::number(qint64(rbwHz_)) + "Hz\r\n";
    if (args.size() != 1) {
        send(usage);
        return After::Prompt;
    }
    // "auto", and any value that parses to 0, selects automatic RBW; rbwHz_ then changes only at
    // the next scanraw.
    const double kHz = args[0] == "auto" ? 0.0 : shellFloat(args[0]);
    const bool inRange = isUltra() ? (kHz >= 0.2 && kHz <= 850.0) : (kHz > 0.0 && kHz <= 600.0);
    if (kHz == 0.0) {
        rbwAuto_ = true;
    } else if (!inRange) {
        send(usage);
    } else {
        rbwAuto_ = false;
        // Rounds up to a real filter: 5 kHz gives 10000 Hz.
        rbwHz_ = selectRbw(options_.model, kHz);
    }
    return After::Prompt;
}

Engine::After Engine::cmdZero(const Args &args) {
    // Any integer is accepted; there is no range check.
    if (args.size() == 1) zero_ = int(shellInt(args[0]));
    else send("usage: zero {level}\r\n" + QByteArray::number(zero_) + "dBm\r\n");
    return After::Prompt;
}

Engine::After Engine::cmdTime(const Args &args) {
    // Fields not given keep the current simulated clock reading.
    const QDateTime current = clock();
    QDate date = current.date();
    QTime time = current.time();
    bool ok = false;
    if (args.size() == 3 && args[0] == "b") {
        // BCD words straight into the clock registers: date first.
        const quint64 d = shellUnsigned(args[1]), t = shellUnsigned(args[2]);
        // The three bytes of each word hold the year within 2000's century, the month and the day;
        // for the time word, hour, minute and second.
        date = QDate(2000 + bcd(d >> 16), bcd(d >> 8), bcd(d));
        time = QTime(bcd(t >> 16), bcd(t >> 8), bcd(t));
        ok = date.isValid() && time.isValid();
    } else if (args.size() == 2) {
        const qint64 v = shellInt(args[1]);
        const QByteArray &f = args[0];
        // Values 0..99 pass here; the validity check then rejects impossible dates or times such
        // as month 13, and the clock stays unchanged with a usage line.
        if (v >= 0 && v <= 99) {
            ok = true;
            if (f == "y") date = QDate(2000 + int(v), date.month(), date.day());
            else if (f == "m") date = QDate(date.year(), int(v), date.day());
            else if (f == "d") date = QDate(date.year(), date.month(), int(v));
            else if (f == "h") time = QTime(int(v), time.minute(), time.second());
            else if (f == "min") time = QTime(time.hour(), int(v), time.second());
            else if (f == "sec") time = QTime(time.hour(), time.minute(), int(v));
            else ok = false;
            ok = ok && date.isValid() && time.isValid();
        }
    }
    if (ok) {
        // The new reading counts from the current simulated time.
        clockBase_ = QDateTime(date, time, Qt::UTC);
        clockSetAt_ = now_;
    } else {
        send("usage: time {[y|m|d|h|min|sec] 0-99} or {b 0xYYMMDD 0xHHMMSS}\r\n" +
             current.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")).toLatin1() + "\r\n");
    }
    return After::Prompt;
}

Engine::After Engine::cmdScanraw(const Args &args) {
    if (args.size() < 2 || args.size() > 4) {
        send("usage: scanraw {start(Hz)} {stop(Hz)} [points] [options]\r\n");
        return After::Prompt;
    }
    // Frequencies are unsigned 64-bit, as on the Ultra; the arithmetic below
    // stays unsigned so no input can overflow it.
    const quint64 start = shellUnsigned(args[0]);
    const quint64 stop = shellUnsigned(args[1]);
    // start == stop is accepted and gives step 0, so every point is at start.
    if (start > stop) {
        send("frequency range is invalid\r\n");
        return After::Prompt;
    }
    // Default point count: 450 on Ultra, 290 otherwise.
    const qint64 points = args.size() >= 3 ? shellInt(args[2]) : (isUltra() ? 450 : 290);
    const quint64 flags = args.size() == 4 ? shellUnsigned(args[3]) : 0;
    if (points <= 0) {
        if (atLeast(options_, kPointCheckBuild)) {
            send("scan point count is invalid\r\n");
            return After::Prompt;
        }
        send("{}");
        return After::Prompt;
    }
    // Resets every field, including stalled, from any earlier stream.
    stream_ = Stream{};
    stream_.active = true;
    stream_.start = start;
    // Example: 0 to 1000000 with 450 points gives step 2222, so the last point is at 997678.
    stream_.step = (stop - start) / quint64(points);  // integer step: the last point is stop - step
    // The step uses the full count; only the number of points sent is capped, to fit an int.
    stream_.points = int(std::min<qint64>(points, 1 << 30));
    stream_.unbuffered = flags & 1;
    stream_.continuous = (flags & 2) && atLeast(options_, kContinuousBuild);
    stream_.startedAt = now_;
    // Automatic RBW is chosen again for each scanraw from its step.
    if (rbwAuto_) rbwHz_ = autoRbw(options_.model, double(stream_.step));
    send("{");
    // The first sweep starts after the fixed overhead.
    startSweep(now_ + kSweepOverheadSeconds);
    return After::NoPrompt;
}

Engine::After Engine::cmdSdList(const Args &args) {
    // No argument lists every file with "*.*".
    send(sd_.listing(args.isEmpty() ? QByteArray("*.*") : args[0]));
    return After::Prompt;
}

Engine::After Engine::cmdSdRead(const Args &args) {
    const SdCard::File *file = args.size() == 1 ? sd_.find(args[0]) : nullptr;
    if (args.size() != 1) {
        send("usage: usage: sd_read {filename}\r\n");
    } else if (!file) {
        send("err: (4) no file\r\n");
    } else {
        // The announced size goes first as 4 bytes, low byte first: 1000 gives E8 03 00 00.
        const quint32 size = quint32(file->announced);
        const char length[4] = {char(size & 0xff), char((size >> 8) & 0xff), char((size >> 16) & 0xff),
                                char(size >> 24)};
        send(QByteArray(length, 4));
        // With nothing to send, the prompt follows the length at once.
        if (file->sent > 0) {
            transfer_ = Transfer{};
            transfer_.active = true;
            transfer_.data = file->content;
            // The bytes actually sent come from file->sent, which can differ from the announced
            // size.
            transfer_.total = file->sent;
            transfer_.startedAt = now_;
            return After::NoPrompt;  // the prompt follows the last byte
        }
    }
    return After::Prompt;
}

Engine::After Engine::cmdSdDelete(const Args &args) {
    if (args.size() != 1) send("usage: sd_delete {filename}\r\n");
    else send(sd_.remove(args[0]));
    return After::Prompt;
}

Engine::After Engine::cmdCorrection(const Args &args) {
    const QByteArray usage = corrections_.usage();
    // on/off is echoed only on Ultra, and no setting is stored.
    if (args.size() == 1 && isUltra() && (args[0] == "off" || args[0] == "on")) {
        send("correction " + args[0] + "\r\n");
    } else if (args.size() == 1 && corrections_.hasTable(args[0])) {
        send(corrections_.listing(args[0]));
    } else if (args.size() == 2 && args[1] == "reset" && corrections_.hasTable(args[0])) {
        corrections_.reset(args[0]);
        send("correction table " + args[0] + " reset\r\n");
    } else if (args.size() == 4 && !fault("correction")) {
        const qint64 index = shellInt(args[1]);
        const qint64 hz = shellInt(args[2]);
        const float dB = float(shellFloat(args[3]));
        // The index must lie inside one table; an update that corrections_ rejects also prints the
        // usage.
        const bool indexOk = index >= 0 && index < corrections_.entriesPerTable();
        if (indexOk && corrections_.update(args[0], int(index), hz, dB))
            send("updated " + QByteArray::number(index) + " to " + QByteArray::number(hz) + ' ' +
                 CorrectionTables::formatDb(dB) + "\r\n");
        else send(usage);
    } else {
        send(usage);
    }
    return After::Prompt;
}

}  // namespace sim
