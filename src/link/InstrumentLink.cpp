#include "link/InstrumentLink.h"

#include <QRunnable>
#include <QSysInfo>
#include <QThread>
#include <QThreadPool>
#include <mutex>

#include "base/Guard.h"
#include "base/Log.h"
#include "base/UserTexts.h"
#include "link/Commands.h"
#include "link/Firmware.h"
#include "link/PosixSerialPort.h"
#include "link/QueueSender.h"
#include "link/ShellExchange.h"

namespace orvanta {

namespace cmd = orvanta::commands;

namespace {
constexpr int kClearBufferBudgetMs = 500;
// Discovery ticks before a port listed without its device node is tried again.
constexpr int kMissingTicks = 6;
// Poll ticks before a device that said nothing is asked again (about 30 s):
// a tinySA whose older firmware finishes a long sweep before it reads its
// shell is silent for a while, not for good.
constexpr int kSilentTicks = 60;

// A port test on the pool.
class TestRunnable : public QRunnable {
public:
    explicit TestRunnable(std::function<void()> fn) : fn_(std::move(fn)) {}
    void run() override { guarded(QStringLiteral("port test"), fn_); }

private:
    std::function<void()> fn_;
};
}  // namespace

// What the GUI thread and a port test on the pool share.
struct InstrumentLink::TestJob {
    shell::StopFlag cancel{0};
    std::atomic<bool> done{false};
    std::mutex mutex;
    InstrumentLink *target = nullptr;  // null once nobody wants the result; guarded by mutex
};

// What the GUI thread and a sending of the queue on the pool share. The
// outcome is written on the pool before the result is posted.
struct InstrumentLink::SendJob {
    shell::StopFlag stop{0};
    std::atomic<bool> done{false};
    std::mutex mutex;
    InstrumentLink *target = nullptr;  // null once nobody wants the result; guarded by mutex
    SendOutcome outcome;
    bool lost = false;  // the port failed
};

InstrumentLink::InstrumentLink(QObject *parent)
    : QObject(parent),
      enumerate(systemPorts),
      newPort([] { return std::make_unique<PosixSerialPort>(); }),
      osName(QSysInfo::kernelType()) {}

InstrumentLink::~InstrumentLink() {
    stopSending();
    cancelTest();
}

int InstrumentLink::firmwareBuild() const { return cmd::firmwareBuild(firmware); }

firmware::Version InstrumentLink::firmwareVersion() const { return firmware::fromFields(firmware); }

void InstrumentLink::setStatus(const LinkStatus &status) {
    status_ = status;
    emit connectionChanged(orvanta::connectionText(status_));
}

// ---------------------------------------------------------------- discovery

void InstrumentLink::openPort() {
    const QList<PortInfo> found = enumerate ? enumerate() : QList<PortInfo>{};
    QList<PortInfo> present;
    for (const PortInfo &p : found)
        if (cmd::isInstrumentPort(p)) present.append(p);
    auto listed = [](const QList<PortInfo> &list, const QString &device) {
        return std::any_of(list.begin(), list.end(), [&](const PortInfo &q) { return q.device == device; });
    };
    // A port that left the enumeration (unplugged) is forgotten, and so is
    // its failure: whatever appears there next is tried afresh.
    bool changed = false;
    for (int i = ports.size() - 1; i >= 0; --i) {
        if (listed(present, ports.at(i).device)) continue;
        ignored_.removeAll(ports.at(i).device);
        ports.removeAt(i);
        changed = true;
    }
    for (const PortInfo &p : present) {
        if (listed(ports, p.device)) continue;
        ports.append(p);
        foundOnce = true;
        changed = true;
    }
    if (changed) emit devicesChanged();
    for (auto it = missing_.begin(); it != missing_.end();) {
        if (--it.value() <= 0 || !listed(present, it.key())) it = missing_.erase(it);
        else ++it;
    }

    const QList<PortInfo> open = candidates();
    if (open.size() == 1) {
        emit stopPolling();
        startTest(open.first());
    } else if (open.size() > 1) {
        emit stopPolling();
        LinkStatus s;
        s.state = LinkState::Choosing;
        s.found = open.size();
        setStatus(s);
        emit severalFound();
    }
}

QList<PortInfo> InstrumentLink::candidates() const {
    QList<PortInfo> out;
    for (const PortInfo &p : ports)
        if (!ignored_.contains(p.device) && !missing_.contains(p.device)) out.append(p);
    return out;
}

QStringList InstrumentLink::deviceEntries() const {
    QStringList out;
    if (ports.size() > 1) out << QStringLiteral("Select device");
    for (const PortInfo &p : ports) out << cmd::deviceEntry(p, osName);
    return out;
}

int InstrumentLink::currentEntry() const {
    if (ports.isEmpty()) return -1;
    QString device;
    if (port) device = port->device();
    else if (status_.state == LinkState::Identifying) device = status_.device;
    for (int i = 0; i < ports.size(); ++i)
        if (!device.isEmpty() && ports.at(i).device == device) return ports.size() > 1 ? i + 1 : i;
    return 0;
}

void InstrumentLink::forgetPort(const QString &device) {
    for (int i = ports.size() - 1; i >= 0; --i)
        if (ports.at(i).device == device) ports.removeAt(i);
    ignored_.removeAll(device);
    emit devicesChanged();
}

void InstrumentLink::isConnected() {
    if (isOpen() || job_ || status_.state == LinkState::Choosing) return;
    openPort();
}

QString InstrumentLink::identify(const PortInfo &info) const { return cmd::identify(info, osName); }

void InstrumentLink::testComPort(int index) {
    // With several ports the list starts with the heading "Select device";
    // with one there is no heading and entry 0 is that port.
    const int portIndex = ports.size() > 1 ? index - 1 : index;
    if (portIndex < 0 || portIndex >= ports.size()) return;  // the heading, or a port forgotten
    const PortInfo chosen = ports.at(portIndex);
    ignored_.removeAll(chosen.device);  // the user's choice tries it again
    startTest(chosen);
}

void InstrumentLink::startTest(const PortInfo &info) {
    if (job_) {
        // The running test ends soon (cancelled); this one follows it.
        nextTest_ = std::make_unique<PortInfo>(info);
        job_->cancel = shell::kCancel;
        return;
    }
    // A newly opened port replaces (and closes) the one opened before.
    stopSending();
    if (port) port->close();
    port.reset();
    LinkStatus s;
    s.state = LinkState::Identifying;
    s.device = info.device;
    setStatus(s);

    auto job = std::make_shared<TestJob>();
    job->target = this;
    job_ = job;
    const PortFactory factory = newPort;
    const int retryMs = versionRetryMs;
    QThreadPool *threads = pool ? pool : QThreadPool::globalInstance();
    threads->start(new TestRunnable([job, info, factory, retryMs] {
        // Done whatever happens below, last: cancelTest() waits for it.
        struct DoneAtExit {
            std::atomic<bool> &done;
            ~DoneAtExit() { done = true; }
        } doneAtExit{job->done};
        std::shared_ptr<PortTestResult> result;
        if (!guarded(QStringLiteral("port test"), [&] {
                result = std::make_shared<PortTestResult>(runPortTest(info, factory, retryMs, &job->cancel));
            })) {
            // A test that threw (out of memory) ends like a port lost during
            // the exchanges: the port is forgotten and the search goes on.
            result = std::make_shared<PortTestResult>();
            result->port = info;
            result->opened = true;
            result->lineLost = true;
        }
        {
            std::lock_guard<std::mutex> lock(job->mutex);
            if (job->target) {
                InstrumentLink *target = job->target;
                QMetaObject::invokeMethod(
                    target, [target, job, result] { target->finishTest(job, std::move(*result)); },
                    Qt::QueuedConnection);
            }
        }
        // A result nobody wants closes its port here, before the job counts as done.
        result.reset();
    }));
}

void InstrumentLink::finishTest(const std::shared_ptr<TestJob> &job, PortTestResult result) {
    if (job != job_) return;  // dropped (cancelTest); the result's port closes with it
    job_.reset();
    if (nextTest_) {
        const PortInfo next = *nextTest_;
        nextTest_.reset();
        startTest(next);
        return;
    }
    applyPortTest(std::move(result));
}

void InstrumentLink::cancelTest() {
    nextTest_.reset();
    if (!job_) return;
    const std::shared_ptr<TestJob> job = job_;
    job_.reset();
    job->cancel = shell::kAbandon;
    {
        std::lock_guard<std::mutex> lock(job->mutex);
        job->target = nullptr;
    }
    // The test's exchanges and waits end at the flag within a read slice.
    // Its port, when it has one, closes with the result.
    while (!job->done) QThread::msleep(5);
}

void InstrumentLink::testPort(const PortInfo &info) {
    cancelTest();
    stopSending();
    if (port) port->close();
    port.reset();
    LinkStatus s;
    s.state = LinkState::Identifying;
    s.device = info.device;
    setStatus(s);
    applyPortTest(runPortTest(info, newPort, versionRetryMs, nullptr));
}

void InstrumentLink::applyPortTest(PortTestResult r) {
    const QString device = r.port.device;
    if (r.cancelled) return;
    if (!r.opened) {
        if (reconnecting_ && r.deviceMissing) {
            // Listed while still going away: look again a few ticks later.
            forgetPort(device);
            missing_.insert(device, kMissingTicks);
            LinkStatus s;
            s.lost = true;
            s.runWaiting = runWish_ == RunWish::AfterLoss;
            s.device = lostDevice_;
            setStatus(s);
            emit startPolling();
            return;
        }
        if (runWish_ == RunWish::WhenReady) runWish_ = RunWish::None;
        if (!ignored_.contains(device)) ignored_.append(device);
        LinkStatus s;
        s.state = LinkState::CannotOpen;
        s.device = device;
        s.error = r.openError;
        s.deviceMissing = r.deviceMissing;
        setStatus(s);
        emit cannotOpen();
        emit startPolling();  // other instruments may still come
        return;
    }
    if (r.lineLost) {
        logLine(text::serialPortExceptionLog());
        forgetPort(device);
        LinkStatus s;
        s.lost = reconnecting_;
        s.runWaiting = reconnecting_ && runWish_ == RunWish::AfterLoss;
        s.device = reconnecting_ ? lostDevice_ : device;
        setStatus(s);
        emit startPolling();
        return;
    }
    const QString text = r.versionText;
    const QStringList fields = cmd::firmwareFields(text);
    firmware = fields;
    const bool tinySAText = text.startsWith(QLatin1String("tinySA"));
    if (tinySAText) {
        if (cmd::isUsableFirmware(fields)) {
            // Decided as the measurement decides how to sweep.
            const QString hint = firmware::upgradeHint(firmware::parse(text));
            if (!hint.isEmpty())
                logLine(QStringLiteral("for fastest possible scan speed, upgrade firmware to v1.4-177 or later"));
            port = std::move(r.stream);
            setForDevice(fields, r.batteryText);
            emit devicesChanged();
            LinkStatus s;
            s.state = LinkState::Ready;
            s.device = device;
            s.model = fields.value(0);
            s.firmware = fields.value(1) + QLatin1Char('-') + fields.value(2);
            setStatus(s);
            // After the connection text, which it would otherwise not outlive.
            if (!hint.isEmpty()) emit notice(hint);
            reconnecting_ = false;
            notAnswering_ = false;
            lostDevice_.clear();
            const RunWish wish = runWish_;
            runWish_ = RunWish::None;
            if (wish != RunWish::None) emit runRequested(wish == RunWish::AfterLoss);
            return;
        }
        logLine(QStringLiteral("%1 test found unexpected firmware %2").arg(device, shell::logText(text)));
    } else {
        logLine(QStringLiteral("firmware %1 for %2 on %3 is not a tinySA")
                    .arg(shell::logText(text), identify(r.port), device));
    }
    // Not an instrument this program can drive: nothing more is sent to it,
    // and the search goes on for other ports. A silent one is asked again
    // later.
    if (r.stream) r.stream->close();
    if (runWish_ == RunWish::WhenReady) runWish_ = RunWish::None;
    if (text.trimmed().isEmpty()) missing_.insert(device, kSilentTicks);
    else if (!ignored_.contains(device)) ignored_.append(device);
    if (notAnswering_ && device == lostDevice_ && text.trimmed().isEmpty()) {
        // Still silent: what the window says stays what it is.
        LinkStatus s;
        s.lost = true;
        s.notAnswering = true;
        s.device = device;
        setStatus(s);
        emit startPolling();
        return;
    }
    LinkStatus s;
    s.state = LinkState::NotTinySA;
    s.device = device;
    s.answer = text;
    s.tinySAText = tinySAText;
    setStatus(s);
    emit startPolling();
}

void InstrumentLink::setForDevice(const QStringList &fields, const QString &battery) {
    const bool ultra = fields.value(0) == QLatin1String("tinySA4");
    model = ultra ? Model::Ultra : Model::Basic;
    if (ultra) {
        maxF = ultraMaxMHz;
        scale = 174;
    } else {
        maxF = 960;
        scale = 128;
    }
    batteryText = battery;
    // The spur selector (Ultra), the RBW list (basic) and the controls of the
    // model react to this signal; the Ultra's clock is queued then.
    emit modelIdentified(ultra);
    // "abort on" lets the shell read during a scan; firmware without "abort" has neither.
    if (firmware::hasAbort(firmware::fromFields(fields))) setAbort();
}

void InstrumentLink::closePort() {
    stopSending();
    if (!port) return;
    port->close();
    logLine(QStringLiteral("Serial port open: %1").arg(port->isOpen() ? "True" : "False"));
    port.reset();
}

// ---------------------------------------------------------------- loss

void InstrumentLink::instrumentLost(bool resumeRun) {
    const QString device = port ? port->device() : status_.device;
    closePort();
    // Ports that failed stay excluded (nothing is sent to them again) until
    // they leave the enumeration.
    ports.clear();
    emit devicesChanged();
    batteryText.clear();
    emit lost();
    reconnecting_ = true;
    notAnswering_ = false;
    lostDevice_ = device;
    if (resumeRun) runWish_ = RunWish::AfterLoss;
    LinkStatus s;
    s.lost = true;
    s.runWaiting = runWish_ == RunWish::AfterLoss;
    s.device = device;
    setStatus(s);
    emit startPolling();
}

void InstrumentLink::checkLine() {
    if (job_ || status_.state != LinkState::Ready) return;
    if (!isOpen() || !port->lineUp()) instrumentLost(false);
}

void InstrumentLink::runEnded(bool lostPort) {
    if (status_.state != LinkState::Ready) return;
    if (lostPort || !isOpen() || !port->lineUp()) instrumentLost(true);
}

// ---------------------------------------------------------------- Run

RunRefusal InstrumentLink::refuseRun() {
    // A port whose version text was not accepted counts as no instrument.
    if (isOpen() && model != Model::Unknown && cmd::isUsableFirmware(firmware)) return RunRefusal::None;
    switch (status_.state) {
    case LinkState::Identifying:
        runWish_ = RunWish::WhenReady;
        emit notice(QStringLiteral("The run starts once the instrument on %1 is identified").arg(status_.device));
        return RunRefusal::Identifying;
    case LinkState::Choosing:
        return RunRefusal::Choosing;
    case LinkState::Searching:
        if (!reconnecting_) break;
        // Lost a moment ago: the run starts once it is back, no box needed.
        if (runWish_ == RunWish::None) runWish_ = RunWish::WhenReady;
        emit notice(notAnswering_ ? QStringLiteral("The tinySA is not answering: the run starts once it answers again")
                                  : QStringLiteral("The run starts once the tinySA is back"));
        return RunRefusal::Returning;
    case LinkState::NotTinySA:
        return RunRefusal::NotTinySA;
    default:
        break;
    }
    return RunRefusal::NotFound;
}

QString InstrumentLink::choiceEntry(const PortInfo &info) const {
    const QString name = firmware::modelName(info.product);
    return (name.isEmpty() ? identify(info) : name) + QStringLiteral(" on ") + info.device;
}

QStringList InstrumentLink::choiceEntries() const {
    QStringList entries;
    for (const PortInfo &p : candidates()) entries << choiceEntry(p);
    return entries;
}

void InstrumentLink::choose(int index) {
    const QList<PortInfo> offered = candidates();
    if (index < 0 || index >= offered.size()) return;
    runWish_ = RunWish::WhenReady;
    startTest(offered.at(index));
    // The Preferences list shows the same choice.
    emit devicesChanged();
}

// ---------------------------------------------------------------- channel

void InstrumentLink::serialWrite(const QString &command) {
    if (!isOpen()) throw SerialError("port not open");
    const shell::Reply r = shell::send(*port, command.toUtf8(), port->timeout());
    if (r.end == shell::Reply::End::TooLong) throw shell::ReplyTooLong("reply without end");
}

QString InstrumentLink::serialQuery(const QString &command) {
    if (!isOpen()) throw SerialError("port not open");
    const shell::Reply r =
        shell::exchange(*port, command.toUtf8(), shell::Bounds{shell::kMaxReply, port->timeout(), 0});
    if (r.end == shell::Reply::End::TooLong) throw shell::ReplyTooLong("reply longer than the bound");
    return cmd::decode(r.text);
}

void InstrumentLink::clearBuffer() {
    if (!isOpen()) throw SerialError("port not open");
    shell::clearBuffer(*port, kClearBufferBudgetMs);
}

bool InstrumentLink::sendQueued() {
    if (!isOpen()) throw SerialError("port not open");
    const SendOutcome o = sendQueue(*port, commandQueue, [this](const QString &c) { return knows(c); });
    return o.end == SendOutcome::End::Sent;
}

bool InstrumentLink::knows(const QString &command) const {
    return cmd::knownTo(command, model == Model::Ultra, firmware);
}

// ---------------------------------------------------------------- the queue outside runs

void InstrumentLink::sendQueuedInBackground() {
    if (send_ || job_ || !isOpen() || commandQueue.isEmpty()) return;
    auto job = std::make_shared<SendJob>();
    job->target = this;
    send_ = job;
    // The port stays open while the job lives: whatever closes or replaces
    // it stops the job first (stopSending).
    SerialStream *line = port.get();
    const bool ultra = model == Model::Ultra;
    const QStringList fields = firmware;
    QThreadPool *threads = pool ? pool : QThreadPool::globalInstance();
    threads->start(new TestRunnable([this, job, line, ultra, fields] {
        struct DoneAtExit {
            std::atomic<bool> &done;
            ~DoneAtExit() { done = true; }
        } doneAtExit{job->done};
        {
            // A job that took the port first (a run, a transfer) sends the queue itself.
            std::unique_lock<std::timed_mutex> hold(portUse, std::try_to_lock);
            if (hold.owns_lock()) {
                try {
                    job->outcome = sendQueue(
                        *line, commandQueue, [&](const QString &c) { return cmd::knownTo(c, ultra, fields); },
                        shell::kCommandSeconds, &job->stop);
                } catch (...) { job->lost = true; }
            }
        }
        std::lock_guard<std::mutex> lock(job->mutex);
        if (InstrumentLink *target = job->target)
            QMetaObject::invokeMethod(
                target, [target, job] { target->finishSend(job); }, Qt::QueuedConnection);
    }));
}

void InstrumentLink::finishSend(const std::shared_ptr<SendJob> &job) {
    if (job != send_) return;  // stopped: nobody wants what it found
    send_.reset();
    if (job->lost) {
        // The port is closed and the instrument looked for afresh: a device
        // that failed this way is identified again before use.
        logLine(text::serialPortExceptionLog());
        instrumentLost(false);
    } else if (job->outcome.end == SendOutcome::End::NotAnswered) {
        notAnswering(job->outcome.command);
    }
}

void InstrumentLink::stopSending(bool wait) {
    if (!send_) return;
    const std::shared_ptr<SendJob> job = send_;
    send_.reset();
    job->stop = shell::kCancel;
    {
        std::lock_guard<std::mutex> lock(job->mutex);
        job->target = nullptr;
    }
    // Its waits end at the flag within a read slice.
    while (wait && !job->done) QThread::msleep(2);
}

void InstrumentLink::notAnswering(const QString &command) {
    if (!command.isEmpty()) logLine(cmd::notAnsweringLog(command));
    const QString device = port ? port->device() : status_.device;
    closePort();
    ports.clear();
    emit devicesChanged();
    batteryText.clear();
    emit lost();
    // Asked again later, as a device is that said nothing when it was tried.
    missing_.insert(device, kSilentTicks);
    reconnecting_ = true;
    notAnswering_ = true;
    lostDevice_ = device;
    LinkStatus s;
    s.lost = true;
    s.notAnswering = true;
    s.device = device;
    setStatus(s);
    emit startPolling();
}

QString InstrumentLink::version() { return serialQuery(QStringLiteral("version\r")); }

QString InstrumentLink::battery() { return serialQuery(QStringLiteral("vbat\r")); }

void InstrumentLink::setAbort() { commandQueue.put(QStringLiteral("abort on\r")); }

void InstrumentLink::resume() { commandQueue.put(QStringLiteral("resume\r")); }

}  // namespace orvanta
