#include "base/PopUp.h"

#include <QMessageBox>

namespace orvanta {

namespace {
PopUpHandler &handler() {
    static PopUpHandler h;
    return h;
}

QMessageBox::Icon iconFor(const QString &key) {
    if (key == QLatin1String("Warn")) return QMessageBox::Warning;
    if (key == QLatin1String("Info")) return QMessageBox::Information;
    if (key == QLatin1String("Critical")) return QMessageBox::Critical;
    if (key == QLatin1String("Question")) return QMessageBox::Question;
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons buttonsFor(const QString &key) {
    if (key == QLatin1String("Cancel")) return QMessageBox::Cancel;
    if (key == QLatin1String("OkC")) return QMessageBox::Ok | QMessageBox::Cancel;
    return QMessageBox::Ok;
}
}  // namespace

void setPopUpHandler(PopUpHandler h) { handler() = std::move(h); }

QMessageBox::StandardButton popUp(QWidget *window, const QString &message, const QString &button, const QString &icon) {
    if (handler()) return handler()(PopUpRequest{window, message, button, icon});
    QMessageBox box(window);
    box.setIcon(iconFor(icon));
    box.setText(message);
    box.setStandardButtons(buttonsFor(button));
    box.setWindowTitle(QStringLiteral("Orvanta"));
    const int r = box.exec();
    return QMessageBox::StandardButton(r);
}

}  // namespace orvanta
