#pragma once
#include <QString>

namespace orvanta {

// The plain words for the exception being handled, for a log line or the
// status bar: "out of memory" for std::bad_alloc, the message of any other
// std::exception, "an unknown error" for anything else. Call it only inside a
// catch block. Never throws (under memory exhaustion it may return an empty
// text).
QString caughtErrorText() noexcept;

// Logs "{action} failed: {caughtErrorText()}" and returns the text; never
// throws. Call it only inside a catch block.
QString logCaughtError(const QString &action) noexcept;

// Runs fn and catches whatever it throws, out of memory included: the entry
// of work that must end with a message instead of ending the process (a pool
// job, a handler). Returns true when fn completed; otherwise logs
// "{action} failed: {error}", stores the error's plain words in *error (when
// given) and returns false. Any thread.
template <class Fn>
bool guarded(const QString &action, Fn &&fn, QString *error = nullptr) noexcept {
    try {
        fn();
        return true;
    } catch (...) {
        const QString text = logCaughtError(action);
        if (error) *error = text;
        return false;
    }
}

}  // namespace orvanta
