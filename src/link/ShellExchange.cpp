#include "link/ShellExchange.h"

#include "link/Commands.h"

#include <QElapsedTimer>
#include <QThread>
#include <algorithm>

namespace orvanta::shell {

namespace {
using commands::kPrompt;
const QByteArray kLineEnd = QByteArrayLiteral("\r\n");

// Reads what waits now, without waiting; returns how much that was.
qint64 dropWaiting(SerialStream &port) {
    const qint64 waiting = port.bytesWaiting();
    if (waiting <= 0) return 0;
    return port.read(int(qMin<qint64>(waiting, 1 << 20))).size();
}

constexpr double kReadSlice = 0.05;  // longest single wait, so that a stop request is seen soon
// A line that is discarded after a cut reply has ended once it is this long silent, s.
constexpr double kTidyQuietSeconds = 0.2;
}  // namespace

qint64 dropStale(SerialStream &port, int budgetMs) {
    TimeoutGuard guard(port);
    port.setTimeout(0);
    QElapsedTimer clock;
    clock.start();
    qint64 dropped = 0;
    for (qint64 n = dropWaiting(port); n > 0; n = dropWaiting(port)) {
        dropped += n;
        if (clock.elapsed() >= budgetMs) break;
    }
    return dropped;
}

void clearBuffer(SerialStream &port, int budgetMs) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        {
            TimeoutGuard guard(port);
            port.setTimeout(0);
            if (dropWaiting(port) == 0) return;
        }
        if (clock.elapsed() >= budgetMs) return;
        QThread::msleep(10);
    }
}

bool drainUntilQuiet(SerialStream &port, double quietSeconds, double maxSeconds, const std::function<bool()> &stop) {
    constexpr double kSlice = 0.1;  // longest single wait, so that a stop is seen soon
    TimeoutGuard guard(port);
    QElapsedTimer clock, quiet;
    clock.start();
    quiet.start();
    while (quiet.nsecsElapsed() / 1e9 < quietSeconds) {
        if (clock.nsecsElapsed() / 1e9 >= maxSeconds || (stop && stop())) return false;
        port.setTimeout(std::min(kSlice, quietSeconds));
        const qint64 waiting = port.bytesWaiting();
        if (!port.read(int(std::clamp<qint64>(waiting, 1, 64 * 1024))).isEmpty()) quiet.restart();
    }
    return true;
}

QByteArray readBounded(SerialStream &port, const QByteArray &terminator, int maxBytes, double seconds,
                       const StopFlag *stop, Reply::End *end) {
    TimeoutGuard guard(port);
    QElapsedTimer clock;
    clock.start();
    QByteArray text;
    int from = 0;  // text before this offset holds no terminator
    bool looked = false;
    for (;;) {
        const int at = text.indexOf(terminator, from);
        if (at >= 0) {
            text.truncate(at + terminator.size());
            *end = Reply::End::Prompt;
            return text;
        }
        if (text.size() >= maxBytes) {
            *end = Reply::End::TooLong;
            return text;
        }
        if (stop && stop->load() > 0) {
            *end = Reply::End::Stopped;
            return text;
        }
        // At least one look, without waiting when no time is left.
        const double left = seconds - secondsSince(clock);
        if (left <= 0 && looked) {
            *end = Reply::End::TimedOut;
            return text;
        }
        looked = true;
        port.setTimeout(std::clamp(left, 0.0, kReadSlice));
        from = std::max(0, text.size() - int(terminator.size()) + 1);
        // Up to the terminator, never past it (what follows belongs to the
        // next read), and never past the bound: a terminator counts only when
        // it ends within it.
        text += port.readUntilAtMost(terminator, maxBytes - text.size());
    }
}

Reply exchange(SerialStream &port, const QByteArray &command, const Bounds &bounds, const StopFlag *stop) {
    dropStale(port);
    port.write(command);
    QElapsedTimer clock;
    clock.start();
    Reply reply;
    // The echo: the command's text, then CR LF (the command ends in CR).
    const QByteArray echo = command + '\n';
    readBounded(port, echo, bounds.maxBytes, bounds.seconds, stop, &reply.end);
    if (reply.end == Reply::End::Prompt) {
        const double left = std::max(0.0, bounds.seconds - secondsSince(clock));
        const QByteArray text = readBounded(port, kPrompt, bounds.maxBytes, left, stop, &reply.end);
        reply.text = reply.end == Reply::End::Prompt ? withoutPrompt(text) : text;
    }
    if (reply.end == Reply::End::TooLong && bounds.tidySeconds > 0)
        reply.lineBusy = !drainUntilQuiet(port, kTidyQuietSeconds, bounds.tidySeconds, abandoned(stop));
    return reply;
}

Reply send(SerialStream &port, const QByteArray &command, double seconds, const StopFlag *stop) {
    dropStale(port);
    port.write(command);
    Reply reply;
    readBounded(port, kPrompt, kMaxDiscarded, seconds, stop, &reply.end);
    return reply;
}

QByteArray withoutPrompt(const QByteArray &reply) {
    if (!reply.endsWith(kPrompt)) return reply;
    QByteArray out = reply.left(reply.size() - kPrompt.size());
    if (out.endsWith(kLineEnd)) out.chop(kLineEnd.size());
    return out;
}

QString logText(const QString &text) {
    QString out;
    int limit = qMin(text.size(), kMaxLogText);
    if (limit < text.size() && limit > 0 && text.at(limit - 1).isHighSurrogate()) --limit;
    out.reserve(limit + 16);
    for (int i = 0; i < limit; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r')) out += QStringLiteral("\\r");
        else if (c == QLatin1Char('\n')) out += QStringLiteral("\\n");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else out += c;
    }
    if (text.size() > kMaxLogText) out += QStringLiteral("\u2026 (%1 characters)").arg(text.size());
    return out;
}

}  // namespace orvanta::shell
