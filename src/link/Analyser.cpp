#include "link/Analyser.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLabel>
#include <QSpinBox>
#include <QSysInfo>
#include <QThread>

#include "app/Log.h"
#include "app/PopUp.h"
#include "link/Commands.h"
#include "link/PosixSerialPort.h"

namespace orvanta {

namespace cmd = orvanta::commands;

Analyser::Analyser(QObject *parent)
    : QObject(parent),
      enumerate(systemPorts),
      newPort([] { return std::make_unique<PosixSerialPort>(); }),
      osName(QSysInfo::kernelType()) {}

Analyser::~Analyser() = default;

int Analyser::firmwareBuild() const { return cmd::firmwareBuild(firmware); }

// ---------------------------------------------------------------- discovery

void Analyser::openPort() {
    const QList<PortInfo> found = enumerate ? enumerate() : QList<PortInfo>{};
    for (const PortInfo &p : found) {
        if (!cmd::isInstrumentPort(p)) continue;
        const bool known = std::any_of(ports.begin(), ports.end(),
                                       [&](const PortInfo &q) { return q.device == p.device; });
        if (known) continue;
        if (controls.deviceBox) controls.deviceBox->addItem(cmd::deviceEntry(p, osName));
        ports.append(p);
    }
    if (ports.size() == 1) {
        emit stopPolling();
        testPort(ports.first());
    } else if (ports.size() > 1) {
        if (controls.deviceBox) {
            controls.deviceBox->insertItem(0, QStringLiteral("Select device"));
            controls.deviceBox->setCurrentIndex(0);
        }
        emit stopPolling();
        popUp(controls.mainWindow,
              QStringLiteral("Several devices detected.  Choose device in Settings > Preferences"),
              QStringLiteral("Ok"), QStringLiteral("Info"));
    }
}

void Analyser::isConnected() {
    if (ports.isEmpty()) openPort();
}

QString Analyser::identify(const PortInfo &port) const { return cmd::identify(port, osName); }

void Analyser::testComPort(int index) {
    // With several ports the list starts with the heading "Select device";
    // with one there is no heading and entry 0 is that port.
    const int portIndex = ports.size() > 1 ? index - 1 : index;
    if (portIndex < 0 || portIndex >= ports.size()) return;  // the heading, or a port forgotten
    if (threadRunning) {
        popUp(controls.mainWindow, QStringLiteral("Cannot change device whilst a scan is running"),
              QStringLiteral("Ok"), QStringLiteral("Info"));
        return;
    }
    testPort(ports.at(portIndex));
}

void Analyser::testPort(const PortInfo &port) {
    // A newly opened port replaces (and closes) the one opened before.
    std::unique_ptr<SerialStream> stream = newPort();
    if (usb) usb->close();
    usb.reset();
    QString error;
    const bool opened = stream->open(port.device, cmd::kBaud, &error);
    logLine(QStringLiteral("Serial port %1 open: %2").arg(port.device, opened ? "True" : "False"));
    if (!opened) {
        logLine(QStringLiteral("Serial port exception. A possible cause is that your username is not in the "
                               "\"dialout\" group."));
        popUp(controls.mainWindow, QStringLiteral("Serial port exception"), QStringLiteral("Ok"),
              QStringLiteral("Critical"));
        return;
    }
    usb = std::move(stream);

    QString text;
    try {
        for (int attempt = 0; attempt < 4; ++attempt) {
            text = version();
            if (text.startsWith(QLatin1String("tinySA"))) {
                logLine(QStringLiteral("%1 test %2 : %3").arg(port.device).arg(attempt).arg(text.left(16)));
                break;
            }
            QThread::msleep(1000);
        }
    } catch (const SerialError &) {
        logLine(QStringLiteral("serial port exception"));
        closePort();
        return;
    }
    const QStringList fields = cmd::firmwareFields(text);
    firmware = fields;
    if (text.startsWith(QLatin1String("tinySA"))) {
        if (cmd::wantsFirmwareHint(fields))
            logLine(QStringLiteral("for fastest possible scan speed, upgrade firmware to v1.4-177 or later"));
        if (cmd::isUsableFirmware(fields)) {
            setForDevice(fields);
        } else {
            logLine(QStringLiteral("%1 test found unexpected firmware %2").arg(port.device, text));
        }
    } else {
        logLine(QStringLiteral("firmware %1 for %2 on %3 is not a tinySA").arg(text, identify(port), port.device));
    }
}

void Analyser::setForDevice(const QStringList &fields) {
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
    setTime();
    setAbort();
    QString vbat;
    try {
        vbat = battery();
    } catch (const SerialError &) {
        logLine(QStringLiteral("serial port exception"));
    }
    if (controls.battery) controls.battery->setText(vbat);
    if (controls.version) controls.version->setText(cmd::versionLabel(fields));
}

void Analyser::closePort() {
    if (!usb) return;
    usb->close();
    logLine(QStringLiteral("Serial port open: %1").arg(usb->isOpen() ? "True" : "False"));
    usb.reset();
}

// ---------------------------------------------------------------- channel

void Analyser::serialWrite(const QString &command) {
    if (!isOpen()) throw SerialError("port not open");
    usb->write(command.toUtf8());
    usb->readUntil(cmd::kPrompt);
}

QString Analyser::serialQuery(const QString &command) {
    if (!isOpen()) throw SerialError("port not open");
    const QByteArray bytes = command.toUtf8();
    usb->write(bytes);
    // The echo and the reply share one read time-out: a silent device costs
    // one time-out per exchange, not two.
    const double timeout = usb->timeout();
    QElapsedTimer clock;
    clock.start();
    usb->readUntil(bytes + '\n');
    if (timeout >= 0) usb->setTimeout(qMax(0.0, timeout - clock.elapsed() / 1000.0));
    QByteArray reply;
    try {
        reply = usb->readUntil(cmd::kPrompt);
    } catch (...) {
        usb->setTimeout(timeout);
        throw;
    }
    usb->setTimeout(timeout);
    reply.chop(6);  // the CR LF before the prompt, and the prompt
    return cmd::decode(reply);
}

void Analyser::clearBuffer() {
    if (!isOpen()) throw SerialError("port not open");
    // Bounded: a device that streams without end must not hold us forever.
    for (int round = 0; round < 500 && usb->bytesWaiting() > 0; ++round) {
        const double old = usb->timeout();
        usb->setTimeout(0);
        usb->read(int(qMin<qint64>(usb->bytesWaiting(), 1 << 20)));
        usb->setTimeout(old);
        QThread::msleep(10);
    }
}

void Analyser::usbSend() {
    QString command;
    while (fifo.take(&command)) serialWrite(command);
}

QString Analyser::version() { return serialQuery(QStringLiteral("version\r")); }

QString Analyser::battery() { return serialQuery(QStringLiteral("vbat\r")); }

// ---------------------------------------------------------------- builders

void Analyser::spur() {
    const QString text = controls.spur_box ? controls.spur_box->currentText() : QStringLiteral("auto");
    fifo.put(cmd::spurCommand(text, tinySA4 == ModelFlag::Ultra));
}

void Analyser::lna() {
    auto *box = controls.lna_box;
    auto *autoBox = controls.atten_auto;
    auto *value = controls.atten_box;
    if (box && box->isChecked()) {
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
    if (controls.atten_box) {
        const bool lnaOn = controls.lna_box && controls.lna_box->isChecked();
        controls.atten_box->setEnabled(!automatic && !lnaOn);
    }
    fifo.put(cmd::attenuateCommand(automatic, value));
}

void Analyser::sampleRep() {
    fifo.put(cmd::repeatCommand(controls.sampleRepeat ? controls.sampleRepeat->value() : 1));
}

void Analyser::setTime() {
    if (tinySA4 != ModelFlag::Ultra || !controls.syncTime || !controls.syncTime->isChecked()) return;
    fifo.put(cmd::clockCommand(QDateTime::currentDateTime()));
}

void Analyser::setAbort() { fifo.put(QStringLiteral("abort on\r")); }

void Analyser::resume() { fifo.put(QStringLiteral("resume\r")); }

}  // namespace orvanta
