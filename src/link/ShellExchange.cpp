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

// Reads through the prompt, bounded by maxBytes; throws when it passes them.
QByteArray readToPrompt(SerialStream &port, int maxBytes) {
    const QByteArray reply = port.readUntilAtMost(kPrompt, maxBytes);
    if (reply.size() >= maxBytes && !reply.endsWith(kPrompt))
        throw ReplyTooLong("reply longer than " + std::to_string(maxBytes) + " bytes");
    return reply;
}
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

void write(SerialStream &port, const QByteArray &command) {
    dropStale(port);
    port.write(command);
    readToPrompt(port, kMaxDiscarded);
}

QByteArray query(SerialStream &port, const QByteArray &command, int maxBytes) {
    dropStale(port);
    port.write(command);
    TimeoutGuard guard(port);
    const double timeout = guard.saved();
    QElapsedTimer clock;
    clock.start();
    // The echo: the command's text, then CR LF (the command ends in CR).
    const QByteArray echo = command + '\n';
    const QByteArray skipped = port.readUntilAtMost(echo, maxBytes);
    if (skipped.size() >= maxBytes && !skipped.endsWith(echo))
        throw ReplyTooLong("no echo within " + std::to_string(maxBytes) + " bytes");
    if (timeout >= 0) port.setTimeout(qMax(0.0, timeout - double(clock.elapsed()) / 1000.0));
    return withoutPrompt(readToPrompt(port, maxBytes));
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
