#pragma once
#include <QObject>
#include <functional>

class QSocketNotifier;

namespace orvanta {

// Turns SIGINT and SIGTERM into a call on the GUI thread (self-pipe), so that
// Ctrl+C in a terminal ends the event loop the way Quit does and the shutdown
// runs: the instrument gets "resume" and the port is released.
class SignalQuit : public QObject {
    Q_OBJECT
public:
    explicit SignalQuit(std::function<void()> onSignal, QObject *parent = nullptr);
    ~SignalQuit() override;

private:
    std::function<void()> onSignal_;
    QSocketNotifier *notifier_ = nullptr;
};

}  // namespace orvanta
