#include "configview/PopUpPrompts.h"

#include <QPointer>

#include "base/PopUp.h"

namespace orvanta {

namespace {
QString iconOf(Prompts::Kind kind) {
    switch (kind) {
    case Prompts::Kind::Info:
        return QStringLiteral("Info");
    case Prompts::Kind::Warning:
        return QStringLiteral("Warn");
    case Prompts::Kind::Critical:
        return QStringLiteral("Critical");
    case Prompts::Kind::Question:
        break;
    }
    return QStringLiteral("Question");
}
}  // namespace

Prompts popUpPrompts(QWidget *window) {
    // The window may go before the prompts do (a test's windows).
    QPointer<QWidget> w(window);
    Prompts p;
    p.ask = [w](const QString &message, Prompts::Kind kind) {
        return popUp(w.data(), message, QStringLiteral("OkC"), iconOf(kind)) == QMessageBox::Ok;
    };
    p.tell = [w](const QString &message, Prompts::Kind kind) {
        popUp(w.data(), message, QStringLiteral("Ok"), iconOf(kind));
    };
    return p;
}

}  // namespace orvanta
