#pragma once
#include <QObject>
#include <QTimer>
#include <functional>

namespace orvanta {

// Runs a piece of display work at most once per frame however often it is
// asked for. Sweep ends can come hundreds of times a second, far faster than
// a readout can be read or a screen can show it; each request either runs the
// work at once (a frame or more since it last ran) or leaves one run due at
// the end of the current frame, so the latest request is always honoured.
// GUI thread only. The clock (milliseconds, any origin) can be replaced for
// tests.
class FrameGate : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<qint64()>;

    FrameGate(std::function<void()> work, int frameMs, QObject *parent = nullptr, Clock clock = Clock());

    void request();
    // Runs a due piece of work now (for example before the work's results are
    // read elsewhere); nothing when none is due.
    void flush();
    bool due() const { return timer_.isActive(); }
    // A new frame length (ms, at least 1), from the next request on.
    void setFrameMs(int frameMs);
    int frameMs() const { return frameMs_; }
    int runs() const { return runs_; }

    // One frame of the primary screen (16 ms on a 60 Hz screen).
    static int screenFrameMs();

private:
    void run();

    std::function<void()> work_;
    int frameMs_;
    Clock clock_;
    QTimer timer_;
    qint64 last_ = 0;
    bool ranOnce_ = false;
    int runs_ = 0;
};

}  // namespace orvanta
