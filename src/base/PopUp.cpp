/*
 * Shows a modal message box or, when a handler has been set, passes the request to it instead; the
 * enums are mapped to Qt's icons and buttons here.
 */
#include "base/PopUp.h"

#include <QMessageBox>

#include "base/AppInfo.h"

namespace orvanta {

namespace {
PopUpHandler &handler() {
    // A function-local static, built on first use, so the handler exists before any caller sets or
    // reads it.
    static PopUpHandler h;
    return h;
}

QMessageBox::Icon boxIcon(PopUpIcon icon) {
    switch (icon) {
    case PopUpIcon::Info:
        return QMessageBox::Information;
    case PopUpIcon::Warning:
        return QMessageBox::Warning;
    case PopUpIcon::Critical:
        return QMessageBox::Critical;
    case PopUpIcon::Question:
        return QMessageBox::Question;
    }
    // Reached only for a value outside the enum's four members.
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons boxButtons(PopUpButtons buttons) {
    return buttons == PopUpButtons::OkCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok;
}
}  // namespace

void setPopUpHandler(PopUpHandler h) { handler() = std::move(h); }

PopUpAnswer popUp(QWidget *window, const QString &message, PopUpButtons buttons, PopUpIcon icon) {
    if (handler()) return handler()(PopUpRequest{window, message, buttons, icon});
    QMessageBox box(window);
    box.setIcon(boxIcon(icon));
    box.setText(message);
    box.setStandardButtons(boxButtons(buttons));
    box.setWindowTitle(QString::fromLatin1(kAppName));
    return box.exec() == QMessageBox::Ok ? PopUpAnswer::Ok : PopUpAnswer::Cancel;
}

}  // namespace orvanta
