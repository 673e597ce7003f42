#include "app/GuardedApplication.h"

#include <QEvent>
#include <QMetaEnum>

#include "base/Guard.h"
#include "base/Log.h"

namespace orvanta {

GuardedApplication::GuardedApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject *receiver, QEvent *event) {
    // Taken before the handler runs: it may delete the receiver or the event
    // before it throws. Both are static texts, so this costs no allocation.
    const char *receiverClass = receiver ? receiver->metaObject()->className() : "no object";
    const QEvent::Type type = event ? event->type() : QEvent::None;
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        const QString error = caughtErrorText();
        try {
            const char *typeName = QMetaEnum::fromType<QEvent::Type>().valueToKey(type);
            const QByteArray number = QByteArray::number(int(type));  // a type of our own has no name
            logLine(logText(typeName ? typeName : number.constData(), receiverClass, error));
            emit failed(statusText(error));
        } catch (...) {
            // Out of memory again while reporting: the event loop still goes on.
        }
        return true;
    }
}

QString GuardedApplication::logText(const char *eventType, const char *receiverClass, const QString &error) {
    const QString type = QString::fromLatin1(eventType);
    return QStringLiteral("%1 event for %2 failed: %3").arg(type, QString::fromLatin1(receiverClass), error);
}

QString GuardedApplication::statusText(const QString &error) {
    return QStringLiteral("The last action failed: %1").arg(error);
}

}  // namespace orvanta
