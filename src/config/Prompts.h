#pragma once
#include <QString>
#include <functional>

namespace orvanta {

// How the configuration layer asks the user a question or tells them
// something, without knowing about windows: the widget layer fills the two
// functions in (message boxes on the main window, see configview/). A
// question without a handler is answered Cancel, so nothing is changed on
// the user's behalf; a notice without one goes to the log only. GUI thread.
struct Prompts {
    enum class Kind { Info, Warning, Critical, Question };

    // Ok / Cancel: true for Ok.
    std::function<bool(const QString &message, Kind kind)> ask;
    // A message with Ok alone.
    std::function<void(const QString &message, Kind kind)> tell;

    bool question(const QString &message, Kind kind = Kind::Question) const { return ask && ask(message, kind); }
    void notice(const QString &message, Kind kind) const {
        if (tell) tell(message, kind);
    }
};

}  // namespace orvanta
