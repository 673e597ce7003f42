/*
 * Builds a Prompts whose ask and tell callbacks show message boxes on a window, with an icon
 * matching the prompt kind. ask returns true only when the user picks Ok.
 */
#include "configview/PopUpPrompts.h"

#include <QPointer>
#include <QWidget>

#include "base/PopUp.h"

namespace orvanta {

namespace {
PopUpIcon iconOf(Prompts::Kind kind) {
    switch (kind) {
    case Prompts::Kind::Info:
        return PopUpIcon::Info;
    case Prompts::Kind::Warning:
        return PopUpIcon::Warning;
    case Prompts::Kind::Critical:
        return PopUpIcon::Critical;
    case Prompts::Kind::Question:
        // Question falls through to the final return, which also covers any value not listed in
        // the switch.
        break;
    }
    return PopUpIcon::Question;
}
}  // namespace

Prompts popUpPrompts(QWidget *window) {
    // The window may go before the prompts do (a test's windows).
    QPointer<QWidget> w(window);
    Prompts p;
    p.ask = [w](const QString &message, Prompts::Kind kind) {
        // w.data() is null once the window has been destroyed, and a null parent is then passed to
        // popUp.
        return popUp(w.data(), message, PopUpButtons::OkCancel, iconOf(kind)) == PopUpAnswer::Ok;
    };
    p.tell = [w](const QString &message, Prompts::Kind kind) {
        popUp(w.data(), message, PopUpButtons::Ok, iconOf(kind));
    };
    return p;
}

}  // namespace orvanta
