#pragma once
#include <QMessageBox>
#include <QString>
#include <functional>

class QWidget;

namespace orvanta {

// The one message-box function. icon: "Warn", "Info", "Critical", "Question";
// button: "Ok", "Cancel", "OkC" (Ok and Cancel). Returns the clicked standard
// button; callers compare it with QMessageBox::Ok. GUI thread only.
QMessageBox::StandardButton popUp(QWidget *window, const QString &message, const QString &button, const QString &icon);

// Seam for tests and headless runs: when set, popUp() does not show a box but
// calls the handler with the same arguments and returns its answer.
struct PopUpRequest {
    QWidget *window;
    QString message;
    QString button;
    QString icon;
};
using PopUpHandler = std::function<QMessageBox::StandardButton(const PopUpRequest &)>;
void setPopUpHandler(PopUpHandler handler);

}  // namespace orvanta
