/*
 * Throttles work to one run per frame. request runs it at once when a frame has passed and
 * otherwise arms a single-shot timer for the rest of the frame. The timer and flush both go
 * through run, which records the time of the run.
 */
#include "display/FrameGate.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <memory>

namespace orvanta {

FrameGate::FrameGate(std::function<void()> work, int frameMs, QObject *parent, Clock clock)
    : QObject(parent), work_(std::move(work)), frameMs_(std::max(1, frameMs)), clock_(std::move(clock)) {
    if (!clock_) {
        auto elapsed = std::make_shared<QElapsedTimer>();
        elapsed->start();
        clock_ = [elapsed] { return elapsed->elapsed(); };
    }
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &FrameGate::run);
}

void FrameGate::request() {
    if (timer_.isActive()) return;  // a run is already due at the end of this frame
    const qint64 since = clock_() - last_;
    // A negative interval, from a clock that went back, runs at once instead of waiting. Example:
    // with a 16 ms frame and the last run 10 ms ago, the timer is set for 6 ms.
    if (!ranOnce_ || since >= frameMs_ || since < 0) {
        run();
        return;
    }
    timer_.start(int(frameMs_ - since));
}

void FrameGate::setFrameMs(int frameMs) { frameMs_ = std::max(1, frameMs); }

void FrameGate::flush() {
    if (timer_.isActive()) run();
}

void FrameGate::run() {
    timer_.stop();
    last_ = clock_();
    ranOnce_ = true;
    ++runs_;
    if (work_) work_();
}

int FrameGate::screenFrameMs() {
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double hz = screen ? screen->refreshRate() : 60.0;
    return hz >= 1 ? std::max(1, int(std::lround(1000.0 / hz))) : 16;
}

}  // namespace orvanta
