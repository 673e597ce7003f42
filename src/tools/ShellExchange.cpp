#include "tools/ShellExchange.h"

#include <QElapsedTimer>
#include <algorithm>

#include "link/Commands.h"
#include "link/SerialStream.h"
#include "link/ShellExchange.h"

namespace orvanta {

namespace {

constexpr double kReadSlice = 0.05;  // one read of a text reply
using commands::kPrompt;

}  // namespace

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
    shell::dropStale(port, kLeftoverBudgetMs);
    port.write(command);
    ShellReply reply;
    QByteArray text = readBounded(port, kPrompt, bounds.maxBytes, bounds.seconds, stop, &reply.end);
    if (reply.end == ShellReply::End::Prompt) text.chop(kPrompt.size());
    // The echo line: the command as typed, then CR LF.
    const int echoEnd = text.indexOf('\n');
    reply.text = echoEnd < 0 ? QByteArray() : text.mid(echoEnd + 1);
    if (reply.end == ShellReply::End::TooLong)
        reply.lineBusy = !shell::drainUntilQuiet(port, 0.2, 2.0, abandoned(stop));
    return reply;
}

}  // namespace orvanta
