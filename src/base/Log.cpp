/*
 * Routes every Qt message through one handler that prints the bare text to standard error; logLine
 * sends info-level lines through it.
 */
#include "base/Log.h"

#include <QDebug>
#include <QtGlobal>
#include <cstdio>

namespace orvanta {

namespace {
void bareHandler(QtMsgType type, const QMessageLogContext &, const QString &msg) {
    if (type == QtDebugMsg) return;  // threshold is the info level
    const QByteArray text = msg.toLocal8Bit();
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
    std::fputc('\n', stderr);
    // Flushed after each line so no part of it waits in a buffer.
    std::fflush(stderr);
}
}  // namespace

void installLogHandler() { qInstallMessageHandler(bareHandler); }

void logLine(const QString &text) { qInfo().noquote() << text; }

}  // namespace orvanta
