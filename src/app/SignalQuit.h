#pragma once
#include <QObject>
#include <functional>

class QSocketNotifier;

namespace orvanta {

// SIGINT and SIGTERM as a request to quit, from the first moment of start-up,
// so that Ctrl+C in a terminal or a service manager's SIGTERM always ends with
// the normal shutdown (the instrument gets "resume", the port is released,
// the settings are stored).
//
// install() sets the handlers; call it first, on the GUI thread. The handler
// only notes the request, ends the GUI thread's waits on the instrument (so
// that an exchange blocking it lets the shutdown run) and wakes the event
// loop through a pipe. A SignalQuit object, made once the application object
// exists, then calls its function on the GUI thread. A request that comes
// before the event loop runs is seen through requested().
class SignalQuit : public QObject {
    Q_OBJECT
public:
    static void install();
    // A signal has come since install().
    static bool requested();

    explicit SignalQuit(std::function<void()> onSignal, QObject *parent = nullptr);
    ~SignalQuit() override;

private:
    std::function<void()> onSignal_;
    QSocketNotifier *notifier_ = nullptr;
};

}  // namespace orvanta
