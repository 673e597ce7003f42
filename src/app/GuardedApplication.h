#pragma once
#include <QApplication>
#include <QString>

namespace orvanta {

// The application object. Nothing thrown while an event is handled (a timer
// tick, a button's handler, a worker's queued notification, out of memory
// included) reaches Qt's event loop: the handler's action ends there, one
// line is logged, `failed` gives the plain words for the status bar, and the
// loop goes on with the next event, so the windows stay usable.
class GuardedApplication : public QApplication {
    Q_OBJECT
public:
    GuardedApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // The log line for a failure: "{event type} event for {class} failed: {error}".
    static QString logText(const char *eventType, const char *receiverClass, const QString &error);
    // The status bar's words: "The last action failed: {error}".
    static QString statusText(const QString &error);

signals:
    // Emitted on the thread that handled the event; connect it to the status
    // bar (a queued connection from other threads).
    void failed(const QString &text);
};

}  // namespace orvanta
