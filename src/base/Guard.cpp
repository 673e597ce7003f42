/*
 * Names the exception being handled and logs it; the nested try blocks keep both functions from
 * throwing, as their noexcept requires.
 */
#include "base/Guard.h"

#include <exception>
#include <new>

#include "base/Log.h"

namespace orvanta {

QString caughtErrorText() noexcept {
    try {
        try {
            throw;
        } catch (const std::bad_alloc &) { return QStringLiteral("out of memory"); } catch (const std::exception &e) {
            return QString::fromLocal8Bit(e.what());
        } catch (...) { return QStringLiteral("an unknown error"); }
    } catch (...) {
        return QString();  // making the text itself ran out of memory
    }
}

QString logCaughtError(const QString &action) noexcept {
    const QString text = caughtErrorText();
    try {
        logLine(action + QStringLiteral(" failed: ") + text);
    } catch (...) {}
    return text;
}

}  // namespace orvanta
