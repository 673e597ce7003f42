#include "sweep/RunController.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include "link/Firmware.h"
#include "link/InstrumentLink.h"
#include "sweep/RunState.h"
#include "sweep/SweepMath.h"
#include "sweep/SweepSettings.h"
#include "sweep/Worker.h"

namespace orvanta {

RunController::RunController(InstrumentLink &link, RunState &state, SweepSettings &settings, QThreadPool *pool,
                             QObject *parent)
    : QObject(parent),
      link_(link),
      state_(state),
      settings_(settings),
      pool_(pool ? pool : QThreadPool::globalInstance()),
      measurement_(link, state, settings, signals_) {
    // The notification the sweep engine itself handles; connected once, here.
    connect(&signals_, &WorkerSignals::finished, this, &RunController::threadEnds);
    connect(&signals_, &WorkerSignals::released, this, [this](double seconds) {
        releasing_ = true;
        emit runReleased(seconds);
    });
    // The application is quitting: a running job gives up its waits on the
    // instrument, so the shutdown is not held up by a long sweep.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
            if (jobActive_) measurement_.abandon();
        });
}

RunController::~RunController() {
    if (jobActive_) {
        state_.sweeping = false;
        while (jobActive_) QThread::msleep(5);
    }
}

bool RunController::canStart() const { return !state_.sweeping && !runOpen_ && !state_.threadRunning && !jobActive_; }

RunController::SweepKey RunController::currentKey() const {
    const SweepSnapshot s = settings_.get();
    const sweepmath::SweepGrid g = sweepmath::sweepGrid(s.startMHz * 1e6, s.stopMHz * 1e6, SweepSettings::setPoints(s));
    SweepKey k;
    k.startHz = g.start;
    k.stopHz = g.last();
    k.points = g.points;
    k.memory = s.scanMemory;
    k.loHz = s.loHz;
    return k;
}

void RunController::rememberSweep() { lastKey_ = currentKey(); }

bool RunController::requestRestart() {
    const SweepKey k = currentKey();
    if (k == lastKey_) return false;
    lastKey_ = k;
    link_.resume();
    return true;
}

void RunController::queueRbw() { link_.commandQueue.put(settings_.rbwCommand()); }

void RunController::requestStop() {
    state_.sweeping = false;
    measurement_.stopStarting();
}

void RunController::start() {
    emit runStarting(firmware::streamsContinuously(link_.firmwareVersion()));
    if (link_.queueTimer) link_.queueTimer->stop();
    // What the queue still holds goes out with the run's settings, from the job.
    link_.stopSending(false);
    queueRbw();
    startMeasurement();
}

void RunController::startMeasurement() {
    lastKey_ = currentKey();
    SweepBuffers buffers = settings_.set_arrays();
    state_.sweeping = true;
    if (hooks.runStarts) hooks.runStarts(buffers.frame(0));
    jobActive_ = true;
    runOpen_ = true;
    measurement_.abandon(false);
    // Set here as well as by the job: from this moment the port belongs to the
    // job, even while it still waits for a pool thread.
    state_.threadRunning = true;
    pool_->start(new Worker(
        QStringLiteral("measurement"),
        [this, buffers]() mutable {
            measurement_.measurement(std::move(buffers));
            jobActive_ = false;
        },
        [this](const QString &) { jobActive_ = false; }));  // nobody waits for a job that failed
}

void RunController::threadEnds(RunEnd why) {
    // The job has stopped the instrument's stream itself: nothing here waits on it.
    runOpen_ = false;
    releasing_ = false;
    if (link_.queueTimer) link_.queueTimer->start(kFifoPeriodAfterRunMs);
    emit runEnded(why);
    if (startWanted_) {
        startWanted_ = false;
        emit startWanted();
    }
}

QString RunController::runEndText(RunEnd why) {
    switch (why) {
    case RunEnd::Stopped:
        return QString();
    case RunEnd::Touched:
        return QStringLiteral("Sweeping stopped: the instrument's screen was touched or its jog switch used");
    case RunEnd::Silent:
        return QStringLiteral("Sweeping stopped: the instrument stopped sending data");
    case RunEnd::Garbled:
        return QStringLiteral("Sweeping stopped: the instrument sent data that is not a sweep");
    case RunEnd::Lost:
        return QStringLiteral("Sweeping stopped: the instrument was disconnected");
    case RunEnd::NotAnswering:
        return QStringLiteral("Sweeping stopped: the tinySA is not answering");
    case RunEnd::TooOld:
        return QStringLiteral(
                   "Sweeping stopped: the instrument's firmware cannot stream sweeps; upgrade it to %1 or later")
            .arg(firmware::streamingVersion());
    case RunEnd::Failed:
        break;
    }
    return QStringLiteral("Sweeping stopped: the sweep could not be made (see the log)");
}

}  // namespace orvanta
