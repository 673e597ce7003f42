#pragma once
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>

#include "link/CommandQueue.h"
#include "link/PortInfo.h"
#include "link/SerialStream.h"

class QComboBox;
class QAbstractButton;
class QSpinBox;
class QCheckBox;
class QLabel;
class QWidget;

namespace orvanta {

// Model flag of the instrument: undetermined until a version text is accepted.
enum class ModelFlag { Undetermined, Ultra, Basic };

// Controls the instrument link reads and writes; looked up once at start-up.
// Any may be null in tests that do not need them.
struct LinkControls {
    QWidget *mainWindow = nullptr;
    QComboBox *deviceBox = nullptr;   // settings
    QSpinBox *maxFreqBox = nullptr;   // settings, MHz
    QCheckBox *syncTime = nullptr;    // settings
    QLabel *battery = nullptr;
    QLabel *version = nullptr;
    QComboBox *spur_box = nullptr;
    QAbstractButton *lna_box = nullptr;
    QSpinBox *atten_box = nullptr;
    QCheckBox *atten_auto = nullptr;
    QSpinBox *sampleRepeat = nullptr;
};

// The single instrument link object `tinySA`: discovery, identification,
// model set-up and the command channel. The sweep engine keeps its own state
// beside it (src/sweep) and uses the port, the queue and the flags here.
//
// Threads: created and used on the GUI thread; during a run the measurement
// worker owns `usb` and drains `fifo`. `sweeping` and `threadRunning` are
// shared and atomic.
class Analyser : public QObject {
    Q_OBJECT
public:
    explicit Analyser(QObject *parent = nullptr);
    ~Analyser() override;

    // ---- fields (initial values as the instrument link defines them) ----
    std::unique_ptr<SerialStream> usb;  // the open port, or null
    ModelFlag tinySA4 = ModelFlag::Undetermined;
    QStringList firmware;               // version text split at "_" and "-"; empty when absent
    std::atomic<bool> sweeping{false};
    std::atomic<bool> threadRunning{false};
    double scale = 174;                 // dB: level = raw/32 - scale
    int scanMemory = 50;                // sweeps kept in the readings history
    CommandQueue fifo;
    double maxF = 6000;                 // MHz
    QList<PortInfo> ports;              // instrument ports found, in order found
    QString directory;                  // SD-card download folder; empty when absent
    QByteArray memF;                    // SD-card file shown last
    QTimer *fifoTimer = nullptr;        // created by setGUI

    // ---- seams ----
    PortEnumerator enumerate;                                // defaults to systemPorts
    std::function<std::unique_ptr<SerialStream>()> newPort;  // defaults to PosixSerialPort
    QString osName;                                          // "linux", "darwin", "windows"...
    LinkControls controls;

    // Firmware build number (field 2), or -1 when absent or not a number.
    int firmwareBuild() const;
    bool isOpen() const { return usb && usb->isOpen(); }

    // ---- discovery and identification ----
    void openPort();        // device discovery
    void isConnected();     // usbCheck tick: discovery while no port is known
    QString identify(const PortInfo &port) const;
    void testPort(const PortInfo &port);
    void setForDevice(const QStringList &fields);
    void closePort();
    void testComPort(int index);  // deviceBox activation

    // ---- command channel (require an open port; may throw SerialError) ----
    void serialWrite(const QString &command);
    QString serialQuery(const QString &command);
    void clearBuffer();
    void usbSend();
    QString version();
    QString battery();

    // ---- command builders (touch only the queue and the controls) ----
    void spur();
    void lna();
    void attenuator();
    void sampleRep();
    void setTime();
    void setAbort();
    void resume();

signals:
    // Emitted by setForDevice when the model is known (the RBW list and the
    // spur setting depend on it; the configuration store reacts).
    void modelIdentified(bool ultra);
    // Emitted after discovery stops usbCheck (found one or several ports).
    void stopPolling();
};

}  // namespace orvanta
