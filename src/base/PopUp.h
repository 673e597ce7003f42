#pragma once
#include <QString>
#include <functional>

class QWidget;

namespace orvanta {

// What a pop-up shows and what the user answered, in our own terms so that
// callers (and the layers without widgets) need no widget header.
enum class PopUpIcon { Info, Warning, Critical, Question };
enum class PopUpButtons { Ok, OkCancel };
// Escape, the close button and Cancel all answer Cancel; with PopUpButtons::Ok
// alone every way of closing the box answers Ok.
enum class PopUpAnswer { Ok, Cancel };

// The one message-box function: a modal box titled "Orvanta" over `window`
// (nullptr: no parent). GUI thread only.
PopUpAnswer popUp(QWidget *window, const QString &message, PopUpButtons buttons, PopUpIcon icon);

// Seam for tests and headless runs: when set, popUp() does not show a box but
// calls the handler with the same arguments and returns its answer.
struct PopUpRequest {
    QWidget *window;
    QString message;
    PopUpButtons buttons;
    PopUpIcon icon;
};
using PopUpHandler = std::function<PopUpAnswer(const PopUpRequest &)>;
void setPopUpHandler(PopUpHandler handler);

}  // namespace orvanta
