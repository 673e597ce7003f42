#include "tools/ShellExchange.h"

#include <QElapsedTimer>
#include <algorithm>

#include "link/Commands.h"
#include "link/SerialStream.h"

namespace orvanta {

namespace {

constexpr double kSlice = 0.1;      // longest single wait, so that stop requests are seen
constexpr double kReadSlice = 0.05;  // one read of a text reply
using commands::kPrompt;

}  // namespace

void dropLeftovers(SerialStream &port, double maxSeconds) {
    TimeoutGuard guard(port);
    QElapsedTimer clock;
    clock.start();
    port.setTimeout(0);
    while (secondsSince(clock) < maxSeconds) {
        const qint64 waiting = port.bytesWaiting();
        if (waiting <= 0) return;
        port.read(int(std::min<qint64>(waiting, 64 * 1024)));
    }
}

bool discardUntilQuiet(SerialStream &port, double quietSeconds, double maxSeconds, const StopFlag *stop) {
    TimeoutGuard guard(port);
    QElapsedTimer clock, quiet;
    clock.start();
    quiet.start();
    while (secondsSince(quiet) < quietSeconds) {
        if (secondsSince(clock) >= maxSeconds || (stop && stop->load() >= kAbandon)) return false;
        port.setTimeout(std::min(kSlice, quietSeconds));
        const qint64 waiting = port.bytesWaiting();
        if (!port.read(int(std::clamp<qint64>(waiting, 1, 64 * 1024))).isEmpty()) quiet.restart();
    }
    return true;
}

QByteArray readBounded(SerialStream &port, const QByteArray &terminator, int maxBytes, double seconds,
                       const StopFlag *stop, ShellReply::End *end) {
    TimeoutGuard guard(port);
    QElapsedTimer clock;
    clock.start();
    QByteArray text;
    int from = 0;  // text before this offset holds no terminator
    for (;;) {
        const int at = text.indexOf(terminator, from);
        if (at >= 0) {
            text.truncate(at + terminator.size());
            *end = ShellReply::End::Prompt;
            return text;
        }
        if (text.size() >= maxBytes) {
            text.truncate(maxBytes);
            *end = ShellReply::End::TooLong;
            return text;
        }
        if (stop && stop->load() > 0) {
            *end = ShellReply::End::Stopped;
            return text;
        }
        const double left = seconds - secondsSince(clock);
        if (left <= 0) {
            *end = ShellReply::End::TimedOut;
            return text;
        }
        port.setTimeout(std::min(left, kReadSlice));
        from = std::max(0, text.size() - int(terminator.size()) + 1);
        // Up to the terminator, never past it (what follows belongs to the
        // next read), and never more than the bound leaves room for.
        text += port.readUntilAtMost(terminator, std::max(1, maxBytes - text.size() + int(terminator.size())));
    }
}

ShellReply shellExchange(SerialStream &port, const QByteArray &command, const ReplyBounds &bounds,
                         const StopFlag *stop) {
    dropLeftovers(port);
    port.write(command);
    ShellReply reply;
    QByteArray text = readBounded(port, kPrompt, bounds.maxBytes, bounds.seconds, stop, &reply.end);
    if (reply.end == ShellReply::End::Prompt) text.chop(kPrompt.size());
    // The echo line: the command as typed, then CR LF.
    const int echoEnd = text.indexOf('\n');
    reply.text = echoEnd < 0 ? QByteArray() : text.mid(echoEnd + 1);
    if (reply.end == ShellReply::End::TooLong) reply.lineBusy = !discardUntilQuiet(port, 0.2, 2.0, stop);
    return reply;
}

}  // namespace orvanta
