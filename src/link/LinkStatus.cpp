/*
 * Turns a LinkStatus into its one-line status bar text: connectionText picks a sentence by the
 * state, then by that state's flags, and quotes what a device answered through quoted() when a
 * port answered as something other than a usable tinySA.
 */
#include "link/LinkStatus.h"

#include <QChar>

#include "link/Firmware.h"

namespace orvanta {

namespace {
// What a device answered, as a status text quotes it: the first line, without
// control characters, at most kQuoted characters.
constexpr int kQuoted = 40;

QString quoted(const QString &answer) {
    QString line;
    for (QChar c : answer) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // Line ends before any visible text are skipped, so leading blank lines are passed
            // over; the first line end after text ends the quote.
            if (!line.trimmed().isEmpty()) break;
            continue;
        }
        if (c.category() == QChar::Other_Control) continue;
        line.append(c);
        // Collecting stops one character past the limit, which is enough to know the text must be
        // cut.
        if (line.size() > kQuoted) break;
    }
    line = line.trimmed();
    // A 50-character line collects 41 characters, which become the first 39 plus an ellipsis: 40
    // in all.
    if (line.size() > kQuoted) line = line.left(kQuoted - 1) + QChar(0x2026);
    return QStringLiteral("\u201c%1\u201d").arg(line);
}
}  // namespace

QString connectionText(const LinkStatus &s) {
    switch (s.state) {
    case LinkState::Searching:
        // Not answering is checked before runWaiting, so that text never mentions a waiting run.
        if (s.lost && s.notAnswering)
            return QStringLiteral("tinySA not answering (on %1): searching\u2026").arg(s.device);
        if (s.lost && s.runWaiting)
            return QStringLiteral("tinySA lost (was on %1): searching\u2026 the run goes on once it is back")
                .arg(s.device);
        if (s.lost) return QStringLiteral("tinySA lost (was on %1): searching\u2026").arg(s.device);
        return QStringLiteral("Searching for a tinySA\u2026");
    case LinkState::Choosing:
        return QStringLiteral("%1 instruments found: choose one (Run, or Settings > Preferences)").arg(s.found);
    case LinkState::Identifying:
        return QStringLiteral("Identifying the instrument on %1\u2026").arg(s.device);
    case LinkState::Ready: {
        QString text = QStringLiteral("Connected: %1").arg(firmware::modelName(s.model));
        if (!s.firmware.isEmpty()) text += QLatin1Char(' ') + s.firmware;
        return text + QStringLiteral(" on ") + s.device;
    }
    case LinkState::NotTinySA:
        if (s.tinySAText)
            return QStringLiteral("%1: tinySA firmware not understood (%2): searching\u2026")
                .arg(s.device, quoted(s.answer));
        if (s.answer.trimmed().isEmpty())
            return QStringLiteral("%1 did not answer as a tinySA: searching\u2026").arg(s.device);
        return QStringLiteral("%1 is not a tinySA (it answered %2): searching\u2026").arg(s.device, quoted(s.answer));
    case LinkState::CannotOpen: {
        const QString why = s.error.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(s.error);
        // A missing device gets no dialout hint, since file rights cannot be the cause.
        if (s.deviceMissing) return QStringLiteral("Cannot open %1%2: the device is not there").arg(s.device, why);
        return QStringLiteral("Cannot open %1%2: is your user in the \"dialout\" group?").arg(s.device, why);
    }
    }
    return {};
}

}  // namespace orvanta
