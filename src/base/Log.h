#pragma once
#include <QString>

namespace orvanta {

// Log lines are bare message texts on the standard error stream, no time
// stamp, level or source. qInfo() and above are shown, qDebug() is not.
// installLogHandler() makes it so for the process; start-up calls it before
// the first line.
void installLogHandler();

// Convenience for the common case: one info-level line.
void logLine(const QString &text);

}  // namespace orvanta
