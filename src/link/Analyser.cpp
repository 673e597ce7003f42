#include "link/Analyser.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLabel>
#include <QSpinBox>
#include <QSysInfo>
#include <QRunnable>
#include <QSignalBlocker>
#include <QThread>
#include <QThreadPool>
#include <mutex>

#include "base/Guard.h"
#include "base/Log.h"
#include "base/PopUp.h"
#include "base/UserTexts.h"
#include "link/Commands.h"
#include "link/DeviceChoice.h"
#include "link/Firmware.h"
#include "link/PosixSerialPort.h"
#include "link/ShellExchange.h"

namespace orvanta {

namespace cmd = orvanta::commands;

namespace {
const QString kSeveralDevices = QStringLiteral("Several devices detected.  Choose device in Settings > Preferences");
const QString kNoVersionLabel = QStringLiteral("not connected");
const QString kNoBatteryLabel = QStringLiteral("\u2013");
// The labels show the instrument's answers, but never more than this.
constexpr int kBatteryLabelMax = 32;
constexpr int kVersionLabelMax = 48;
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
struct Analyser::TestJob {
    std::atomic<bool> cancel{false};
    std::atomic<bool> done{false};
    std::mutex mutex;
    Analyser *target = nullptr;  // null once nobody wants the result; guarded by mutex
};

Analyser::Analyser(QObject *parent)
    : QObject(parent),
      enumerate(systemPorts),
      newPort([] { return std::make_unique<PosixSerialPort>(); }),
      osName(QSysInfo::kernelType()),
      chooser(&DeviceChoice::ask) {}

Analyser::~Analyser() { cancelTest(); }

int Analyser::firmwareBuild() const { return cmd::firmwareBuild(firmware); }

void Analyser::setStatus(const LinkStatus &status) {
    status_ = status;
    emit connectionChanged(orvanta::connectionText(status_));
}

// ---------------------------------------------------------------- discovery

void Analyser::openPort() {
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
    if (changed) refreshDeviceBox();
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
        // Once per run; afterwards the status bar (and Run) offer the choice.
        if (!severalShown_) {
            severalShown_ = true;
            popUp(controls.mainWindow, kSeveralDevices, PopUpButtons::Ok, PopUpIcon::Info);
        }
    }
}

QList<PortInfo> Analyser::candidates() const {
    QList<PortInfo> out;
    for (const PortInfo &p : ports)
        if (!ignored_.contains(p.device) && !missing_.contains(p.device)) out.append(p);
    return out;
}

void Analyser::refreshDeviceBox() {
    QComboBox *box = controls.deviceBox;
    if (!box) return;
    const QSignalBlocker block(box);
    box->clear();
    const bool heading = ports.size() > 1;
    if (heading) box->addItem(QStringLiteral("Select device"));
    int current = 0;
    for (const PortInfo &p : ports) {
        if (usb && usb->device() == p.device) current = box->count();
        box->addItem(cmd::deviceEntry(p, osName));
    }
    box->setCurrentIndex(box->count() ? current : -1);
}

void Analyser::forgetPort(const QString &device) {
    for (int i = ports.size() - 1; i >= 0; --i)
        if (ports.at(i).device == device) ports.removeAt(i);
    ignored_.removeAll(device);
    refreshDeviceBox();
}

void Analyser::isConnected() {
    if (isOpen() || job_ || status_.state == LinkState::Choosing) return;
    openPort();
}

QString Analyser::identify(const PortInfo &port) const { return cmd::identify(port, osName); }

void Analyser::testComPort(int index) {
    // With several ports the list starts with the heading "Select device";
    // with one there is no heading and entry 0 is that port.
    const int portIndex = ports.size() > 1 ? index - 1 : index;
    if (portIndex < 0 || portIndex >= ports.size()) return;  // the heading, or a port forgotten
    if (threadRunning) {
        popUp(controls.mainWindow, QStringLiteral("Cannot change device whilst a scan is running"), PopUpButtons::Ok,
              PopUpIcon::Info);
        return;
    }
    const PortInfo port = ports.at(portIndex);
    ignored_.removeAll(port.device);  // the user's choice tries it again
    startTest(port);
}

void Analyser::startTest(const PortInfo &port) {
    if (job_) {
        // The running test ends soon (cancelled); this one follows it.
        nextTest_ = std::make_unique<PortInfo>(port);
        job_->cancel = true;
        return;
    }
    // A newly opened port replaces (and closes) the one opened before.
    if (usb) usb->close();
    usb.reset();
    LinkStatus s;
    s.state = LinkState::Identifying;
    s.device = port.device;
    setStatus(s);

    auto job = std::make_shared<TestJob>();
    job->target = this;
    job_ = job;
    const PortFactory factory = newPort;
    const int retryMs = versionRetryMs;
    QThreadPool *threads = pool ? pool : QThreadPool::globalInstance();
    threads->start(new TestRunnable([job, port, factory, retryMs] {
        // Done whatever happens below, last: cancelTest() waits for it.
        struct DoneAtExit {
            std::atomic<bool> &done;
            ~DoneAtExit() { done = true; }
        } doneAtExit{job->done};
        std::shared_ptr<PortTestResult> result;
        if (!guarded(QStringLiteral("port test"), [&] {
                result = std::make_shared<PortTestResult>(runPortTest(port, factory, retryMs, &job->cancel));
            })) {
            // A test that threw (out of memory) ends like a port lost during
            // the exchanges: the port is forgotten and the search goes on.
            result = std::make_shared<PortTestResult>();
            result->port = port;
            result->opened = true;
            result->lineLost = true;
        }
        {
            std::lock_guard<std::mutex> lock(job->mutex);
            if (job->target) {
                Analyser *target = job->target;
                QMetaObject::invokeMethod(
                    target, [target, job, result] { target->finishTest(job, std::move(*result)); },
                    Qt::QueuedConnection);
            }
        }
        // A result nobody wants closes its port here, before the job counts as done.
        result.reset();
    }));
}

void Analyser::finishTest(const std::shared_ptr<TestJob> &job, PortTestResult result) {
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

void Analyser::cancelTest() {
    nextTest_.reset();
    if (!job_) return;
    const std::shared_ptr<TestJob> job = job_;
    job_.reset();
    job->cancel = true;
    {
        std::lock_guard<std::mutex> lock(job->mutex);
        job->target = nullptr;
    }
    // The test looks at the flag between exchanges: at most about one read
    // time-out. Its port, when it has one, closes with the result.
    while (!job->done) QThread::msleep(5);
}

void Analyser::testPort(const PortInfo &port) {
    cancelTest();
    if (usb) usb->close();
    usb.reset();
    LinkStatus s;
    s.state = LinkState::Identifying;
    s.device = port.device;
    setStatus(s);
    applyPortTest(runPortTest(port, newPort, versionRetryMs, nullptr));
}

void Analyser::applyPortTest(PortTestResult r) {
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
        popUp(controls.mainWindow, text::serialPortException(), PopUpButtons::Ok, PopUpIcon::Critical);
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
        const bool hint = cmd::wantsFirmwareHint(fields);
        if (hint) logLine(QStringLiteral("for fastest possible scan speed, upgrade firmware to v1.4-177 or later"));
        if (cmd::isUsableFirmware(fields)) {
            usb = std::move(r.stream);
            setForDevice(fields, r.batteryText);
            refreshDeviceBox();
            LinkStatus s;
            s.state = LinkState::Ready;
            s.device = device;
            s.model = fields.value(0);
            s.firmware = fields.value(1) + QLatin1Char('-') + fields.value(2);
            setStatus(s);
            // After the connection text, which it would otherwise not outlive.
            if (hint)
                emit notice(
                    QStringLiteral("This firmware sweeps one command at a time: for the fastest scan speed, "
                                   "upgrade it to v1.4-177 or later"));
            reconnecting_ = false;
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
    LinkStatus s;
    s.state = LinkState::NotTinySA;
    s.device = device;
    s.answer = text;
    s.tinySAText = tinySAText;
    setStatus(s);
    emit startPolling();
}

void Analyser::setForDevice(const QStringList &fields, const QString &batteryText) {
    const bool ultra = fields.value(0) == QLatin1String("tinySA4");
    tinySA4 = ultra ? ModelFlag::Ultra : ModelFlag::Basic;
    if (ultra) {
        maxF = controls.maxFreqBox ? controls.maxFreqBox->value() : 6000;
        scale = 174;
    } else {
        maxF = 960;
        scale = 128;
    }
    // The spur selector (Ultra) and the RBW list (basic) live in the
    // configuration store; it reacts to this signal.
    emit modelIdentified(ultra);
    if (controls.lna_box) {
        controls.lna_box->setVisible(ultra);
        controls.lna_box->setEnabled(ultra);
    }
    if (!ultra) {
        // A stored "LNA on" is the Ultra's: the basic model has no LNA, so
        // it neither locks the attenuator nor is sent (the box keeps it for
        // the next Ultra).
        if (controls.atten_auto) controls.atten_auto->setEnabled(true);
        if (controls.atten_box)
            controls.atten_box->setEnabled(!(controls.atten_auto && controls.atten_auto->isChecked()));
    }
    // Preferences that only the Ultra has: its clock and its frequency range.
    for (QWidget *w : {static_cast<QWidget *>(controls.maxFreqBox), static_cast<QWidget *>(controls.syncTime)}) {
        if (!w) continue;
        w->setVisible(ultra);
        if (!w->parentWidget()) continue;
        for (QLabel *label : w->parentWidget()->findChildren<QLabel *>())
            if (label->buddy() == w) label->setVisible(ultra);
    }
    setTime();
    // "abort on" lets the shell read during a scan; firmware without "abort" has neither.
    if (firmware::hasAbort(firmware::fromFields(fields))) setAbort();
    if (controls.battery) {
        // The answer as it came, but one short line: a runaway reply must
        // not widen the window.
        QString shown = batteryText.section(QLatin1Char('\n'), 0, 0).trimmed();
        if (shown.size() > kBatteryLabelMax) shown = shown.left(kBatteryLabelMax - 1) + QChar(0x2026);
        controls.battery->setText(shown);
    }
    if (controls.version) {
        QString label = cmd::versionLabel(fields);
        if (label.size() > kVersionLabelMax) label = label.left(kVersionLabelMax - 1) + QChar(0x2026);
        controls.version->setText(label);
    }
}

void Analyser::closePort() {
    if (!usb) return;
    usb->close();
    logLine(QStringLiteral("Serial port open: %1").arg(usb->isOpen() ? "True" : "False"));
    usb.reset();
}

// ---------------------------------------------------------------- loss

void Analyser::instrumentLost(bool resumeRun) {
    const QString device = usb ? usb->device() : status_.device;
    closePort();
    // Ports that failed stay excluded (nothing is sent to them again) until
    // they leave the enumeration.
    ports.clear();
    refreshDeviceBox();
    if (controls.version) controls.version->setText(kNoVersionLabel);
    if (controls.battery) controls.battery->setText(kNoBatteryLabel);
    reconnecting_ = true;
    lostDevice_ = device;
    if (resumeRun) runWish_ = RunWish::AfterLoss;
    LinkStatus s;
    s.lost = true;
    s.runWaiting = runWish_ == RunWish::AfterLoss;
    s.device = device;
    setStatus(s);
    emit startPolling();
}

void Analyser::checkLine() {
    if (threadRunning || job_ || status_.state != LinkState::Ready) return;
    if (!isOpen() || !usb->lineUp()) instrumentLost(false);
}

void Analyser::runEnded(bool lost) {
    if (status_.state != LinkState::Ready) return;
    if (lost || !isOpen() || !usb->lineUp()) instrumentLost(true);
}

// ---------------------------------------------------------------- Run

bool Analyser::refuseRun(const QString &notFound) {
    // A port whose version text was not accepted counts as no instrument.
    if (isOpen() && tinySA4 != ModelFlag::Undetermined && cmd::isUsableFirmware(firmware)) return false;
    switch (status_.state) {
    case LinkState::Identifying:
        runWish_ = RunWish::WhenReady;
        emit notice(QStringLiteral("The run starts once the instrument on %1 is identified").arg(status_.device));
        return true;
    case LinkState::Choosing:
        chooseDevice();
        return true;
    case LinkState::Searching:
        if (!reconnecting_) break;
        // Lost a moment ago: the run starts once it is back, no box needed.
        if (runWish_ == RunWish::None) runWish_ = RunWish::WhenReady;
        emit notice(QStringLiteral("The run starts once the tinySA is back"));
        return true;
    case LinkState::NotTinySA:
        popUp(controls.mainWindow,
              QStringLiteral("The instrument on %1 is not a tinySA: it answered \"%2\"")
                  .arg(status_.device, status_.answer.section(QLatin1Char('\n'), 0, 0).trimmed().left(60)),
              PopUpButtons::Ok, PopUpIcon::Critical);
        return true;
    default:
        break;
    }
    popUp(controls.mainWindow, notFound, PopUpButtons::Ok, PopUpIcon::Critical);
    return true;
}

QString Analyser::choiceEntry(const PortInfo &port) const {
    const QString model = modelName(port.product);
    return (model.isEmpty() ? identify(port) : model) + QStringLiteral(" on ") + port.device;
}

void Analyser::chooseDevice() {
    const QList<PortInfo> offered = candidates();
    QStringList entries;
    for (const PortInfo &p : offered) entries << choiceEntry(p);
    const int chosen = chooser ? chooser(controls.mainWindow, entries) : -1;
    if (chosen < 0 || chosen >= offered.size()) return;
    const PortInfo port = offered.at(chosen);
    runWish_ = RunWish::WhenReady;
    startTest(port);
    // The Preferences list shows the same choice.
    if (controls.deviceBox) {
        for (int i = 0; i < ports.size(); ++i)
            if (ports.at(i).device == port.device) controls.deviceBox->setCurrentIndex(ports.size() > 1 ? i + 1 : i);
    }
}

// ---------------------------------------------------------------- channel

void Analyser::serialWrite(const QString &command) {
    if (!isOpen()) throw SerialError("port not open");
    shell::write(*usb, command.toUtf8());
}

QString Analyser::serialQuery(const QString &command) {
    if (!isOpen()) throw SerialError("port not open");
    return cmd::decode(shell::query(*usb, command.toUtf8()));
}

void Analyser::clearBuffer() {
    if (!isOpen()) throw SerialError("port not open");
    shell::clearBuffer(*usb, kClearBufferBudgetMs);
}

void Analyser::usbSend() {
    QString command;
    while (fifo.take(&command)) serialWrite(command);
}

QString Analyser::version() { return serialQuery(QStringLiteral("version\r")); }

QString Analyser::battery() { return serialQuery(QStringLiteral("vbat\r")); }

// ---------------------------------------------------------------- builders

bool Analyser::lnaInUse() const {
    return controls.lna_box && controls.lna_box->isChecked() && tinySA4 != ModelFlag::Basic;
}

void Analyser::spur() {
    const QString text = controls.spur_box ? controls.spur_box->currentText() : QStringLiteral("auto");
    fifo.put(cmd::spurCommand(text, tinySA4 == ModelFlag::Ultra));
}

void Analyser::lna() {
    auto *autoBox = controls.atten_auto;
    auto *value = controls.atten_box;
    if (lnaInUse()) {
        if (autoBox) {
            autoBox->setEnabled(false);
            autoBox->setChecked(false);
        }
        if (value) {
            value->setEnabled(false);
            value->setValue(0);  // fires attenuator() when the value changes
        }
        fifo.put(cmd::attenuateCommand(false, 0));
        fifo.put(cmd::lnaCommand(true));
    } else {
        if (autoBox) {
            autoBox->setEnabled(true);
            autoBox->setChecked(true);
        }
        fifo.put(cmd::attenuateCommand(true, 0));
        fifo.put(cmd::lnaCommand(false));
    }
}

void Analyser::attenuator() {
    const bool automatic = controls.atten_auto && controls.atten_auto->isChecked();
    const int value = controls.atten_box ? controls.atten_box->value() : 0;
    if (controls.atten_box) { controls.atten_box->setEnabled(!automatic && !lnaInUse()); }
    fifo.put(cmd::attenuateCommand(automatic, value));
}

void Analyser::sampleRep() { fifo.put(cmd::repeatCommand(controls.sampleRepeat ? controls.sampleRepeat->value() : 1)); }

void Analyser::setTime() {
    if (tinySA4 != ModelFlag::Ultra || !controls.syncTime || !controls.syncTime->isChecked()) return;
    fifo.put(cmd::clockCommand(QDateTime::currentDateTime()));
}

void Analyser::setAbort() { fifo.put(QStringLiteral("abort on\r")); }

void Analyser::resume() { fifo.put(QStringLiteral("resume\r")); }

}  // namespace orvanta
