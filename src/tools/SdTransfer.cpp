/*
 * Runs one "sd_read" over the serial port. It drops stale input, writes the command and waits for
 * the echo line, then reads the 4-byte length or a refusal text. It checks that length against the
 * caller's limit and streams the content into the sink in chunks, reporting progress. A refusal, a
 * stall and a completed transfer return without a drain; the other failures discard what the
 * instrument still sends and set lineBusy when that discard gives up. TimeoutGuard puts back the
 * port's read time-out on every return. sdTransferProblem turns the result into text for the user.
 */
#include "tools/SdTransfer.h"

#include <QElapsedTimer>
#include <QIODevice>
#include <algorithm>

#include "base/UserTexts.h"
#include "link/Commands.h"
#include "link/SerialStream.h"
#include "link/ShellExchange.h"
#include "tools/SdListing.h"

namespace orvanta {

namespace {

// Each wait lasts one slice, so a stop request is seen within 0.1 s.
constexpr double kSlice = 0.1;
// Used to estimate how long a drain takes: a rest of 2 MB is given 1 + 20 = 21 s, then capped at
// drainSeconds.
constexpr double kDrainBytesPerSecond = 100e3;  // well below the instrument's 400 kB/s
using commands::kPrompt;

// Exactly n bytes unless `seconds` pass or a stop request comes first.
QByteArray readExact(SerialStream &port, int n, double seconds, const shell::StopFlag &stop) {
    QElapsedTimer clock;
    clock.start();
    QByteArray out;
    // Any stop level ends the loop, and so does the deadline; the result may then be shorter than
    // n.
    while (out.size() < n && stop.load() == 0) {
        const double left = seconds - shell::secondsSince(clock);
        if (left <= 0) break;
        // The time-out never reaches past the deadline.
        port.setTimeout(std::min(left, kSlice));
        out += port.read(n - out.size());
    }
    return out;
}

}  // namespace

SdTransferResult transferSdFile(SerialStream &port, const QByteArray &command, qint64 limit, QIODevice &sink,
                                const shell::StopFlag &stop, const std::function<void(qint64, qint64)> &progress,
                                const SdTransferLimits &limits) {
    using Outcome = SdTransferResult::Outcome;
    TimeoutGuard guard(port);
    SdTransferResult r;
    // What still comes is discarded: the rest of a known length takes about
    // its size at the instrument's rate; an unknown or unbelievable rest is
    // given a short while only.
    auto tidy = [&](qint64 rest = -1) {
        // Called with no argument, rest is -1, so an unknown rest gets unknownRestSeconds.
        const double seconds = rest < 0 ? limits.unknownRestSeconds : 1.0 + double(rest) / kDrainBytesPerSecond;
        // An abandon request stops the drain early; that case is not counted as a busy line.
        r.lineBusy = !shell::drainUntilQuiet(port, limits.quietSeconds, std::min(limits.drainSeconds, seconds),
                                             shell::abandoned(&stop)) &&
                     stop.load() < shell::kAbandon;
    };
    // Both stop levels report Cancelled.
    auto stoppedOr = [&](Outcome otherwise) { return stop.load() > 0 ? Outcome::Cancelled : otherwise; };

    shell::dropStale(port);
    port.write(command);
    shell::Reply::End end = shell::Reply::End::TimedOut;
    // This readBounded waits for the echo's LF within 256 bytes. End::Prompt here means the LF was
    // found, not the shell prompt.
    shell::readBounded(port, QByteArrayLiteral("\n"), 256, limits.startSeconds, &stop, &end);
    if (end != shell::Reply::End::Prompt) {
        r.outcome = stoppedOr(Outcome::NoAnswer);
        tidy();
        return r;
    }
    // The length is binary and may hold an LF byte, so it is read by count rather than up to a
    // terminator.
    const QByteArray head = readExact(port, 4, limits.startSeconds, stop);
    if (head.size() < 4) {
        r.outcome = stoppedOr(Outcome::NoAnswer);
        tidy();
        return r;
    }
    if (isSdRefusal(head)) {
        // The rest of the refusal line and then the prompt are read, so the line is left clean
        // without a drain.
        const QByteArray rest =
            shell::readBounded(port, QByteArrayLiteral("\n"), 256, limits.promptSeconds, &stop, &end);
        shell::readBounded(port, kPrompt, 64, limits.promptSeconds, &stop, &end);
        r.outcome = Outcome::Refused;
        r.detail = QString::fromLatin1(head + rest).trimmed();
        return r;
    }
    r.announced = sdLength(head);
    // An equal length is accepted. Example: limit 1200 with 2147483000 announced gives TooLarge
    // before any content is read.
    if (r.announced > limit) {
        r.outcome = Outcome::TooLarge;
        tidy();
        return r;
    }

    QElapsedTimer quiet;
    quiet.start();
    QByteArray tail;  // the last bytes received, to tell a prompt inside a short transfer
    // An announced length of 0 skips the loop and goes straight to the prompt read.
    while (r.received < r.announced) {
        if (stop.load() > 0) {
            r.outcome = Outcome::Cancelled;
            tidy(r.announced - r.received);
            return r;
        }
        port.setTimeout(kSlice);
        // Never asks past the announced end, so the prompt that follows is not read as content.
        const int want = int(std::min<qint64>(limits.chunk, r.announced - r.received));
        const QByteArray part = port.read(want);
        if (part.isEmpty()) {
            // The stall is timed from the last read that brought bytes, because quiet restarts
            // after each chunk.
            if (shell::secondsSince(quiet) >= limits.stallSeconds) {
                r.outcome = Outcome::Short;
                // The prompt came where content was due: it is not content.
                if ((tail + part).endsWith(kPrompt)) r.received -= kPrompt.size();
                return r;
            }
            continue;
        }
        // A partial write counts as a failure. The part was already read, so it is left out of the
        // rest to discard.
        if (sink.write(part) != part.size()) {
            r.outcome = Outcome::WriteFailed;
            r.detail = sink.errorString();
            tidy(r.announced - r.received - part.size());
            return r;
        }
        r.received += part.size();
        // Keeps the last kPrompt.size() bytes across chunks, so a prompt split between two reads
        // is still seen.
        tail = (tail + part).right(kPrompt.size());
        quiet.restart();
        if (progress) progress(r.received, r.announced);
    }
    // How this read ends is not checked: every announced byte is in the sink, so the outcome is
    // Complete either way.
    shell::readBounded(port, kPrompt, 64, limits.promptSeconds, &stop, &end);  // the prompt after the content
    r.outcome = Outcome::Complete;
    return r;
}

QString sdTransferProblem(const SdTransferResult &r, qint64 limit, const QString &limitWhat) {
    using Outcome = SdTransferResult::Outcome;
    switch (r.outcome) {
    case Outcome::Complete:
        return QString();
    case Outcome::Refused:
        return QStringLiteral("the instrument refused it (%1)").arg(r.detail);
    case Outcome::NoAnswer:
        return QStringLiteral("the instrument did not answer");
    case Outcome::TooLarge:
        return QStringLiteral("the instrument announced %1 bytes, %2 %3 bytes")
            .arg(r.announced)
            .arg(limitWhat)
            .arg(limit);
    case Outcome::Short:
        return QStringLiteral("the transfer ended after %1 of %2 bytes").arg(r.received).arg(r.announced);
    case Outcome::Cancelled:
        return QStringLiteral("cancelled");
    case Outcome::WriteFailed:
        return text::couldNotBeWritten(r.detail);
    }
    // Reached only for a value outside the listed outcomes.
    return QString();
}

}  // namespace orvanta
