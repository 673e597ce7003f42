#pragma once
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>

#include "link/CommandQueue.h"
#include "link/LinkStatus.h"
#include "link/PortInfo.h"
#include "link/PortTest.h"
#include "link/SerialStream.h"

class QComboBox;
class QAbstractButton;
class QSpinBox;
class QCheckBox;
class QLabel;
class QThreadPool;
class QWidget;

namespace orvanta {

// Model flag of the instrument: undetermined until a version text is accepted.
enum class ModelFlag { Undetermined, Ultra, Basic };

// Controls the instrument link reads and writes; looked up once at start-up.
// Any may be null in tests that do not need them.
struct LinkControls {
    QWidget *mainWindow = nullptr;
    QComboBox *deviceBox = nullptr;  // settings
    QSpinBox *maxFreqBox = nullptr;  // settings, MHz
    QCheckBox *syncTime = nullptr;   // settings
    QLabel *battery = nullptr;
    QLabel *version = nullptr;
    QComboBox *spur_box = nullptr;
    QAbstractButton *lna_box = nullptr;
    QSpinBox *atten_box = nullptr;
    QCheckBox *atten_auto = nullptr;
    QSpinBox *sampleRepeat = nullptr;
};

// The single instrument link object `tinySA`: discovery, identification,
// model set-up, the connection state, losing and finding the instrument
// again, and the command channel. The sweep engine keeps its own state beside
// it (src/sweep) and uses the port, the queue and the flags here.
//
// Threads: created and used on the GUI thread; during a run the measurement
// worker owns `usb` and drains `fifo`; a port test runs on the pool with a
// port of its own and hands it over when it has identified a tinySA.
// `sweeping` and `threadRunning` are shared and atomic.
class Analyser : public QObject {
    Q_OBJECT
public:
    explicit Analyser(QObject *parent = nullptr);
    // Stops a port test in progress and waits for it (at most about a read time-out).
    ~Analyser() override;

    // ---- fields (initial values as the instrument link defines them) ----
    std::unique_ptr<SerialStream> usb;  // the open port, or null
    ModelFlag tinySA4 = ModelFlag::Undetermined;
    QStringList firmware;  // version text split at "_" and "-"; empty when absent
    std::atomic<bool> sweeping{false};
    std::atomic<bool> threadRunning{false};
    double scale = 174;   // dB: level = raw/32 - scale
    int scanMemory = 50;  // sweeps kept in the readings history
    CommandQueue fifo;
    double maxF = 6000;           // MHz
    QList<PortInfo> ports;        // instrument ports found, in order found
    QString directory;            // SD-card download folder; empty when absent
    QByteArray memF;              // SD-card file shown last
    QTimer *fifoTimer = nullptr;  // created by setGUI
    bool foundOnce = false;       // an instrument port was found during this run

    // ---- seams ----
    PortEnumerator enumerate;  // defaults to systemPorts
    PortFactory newPort;       // defaults to PosixSerialPort
    QString osName;            // "linux", "darwin", "windows"...
    LinkControls controls;
    QThreadPool *pool = nullptr;  // runs port tests; the global pool when null
    int versionRetryMs = 1000;    // wait between version queries
    // Shows the instruments found (one entry each) and returns the position
    // chosen, or -1. Defaults to DeviceChoice::ask.
    std::function<int(QWidget *parent, const QStringList &entries)> chooser;

    // Firmware build number (field 2), or -1 when absent or not a number.
    int firmwareBuild() const;
    bool isOpen() const { return usb && usb->isOpen(); }
    // The connection state and its status bar text.
    const LinkStatus &linkStatus() const { return status_; }
    QString connectionText() const { return orvanta::connectionText(status_); }
    bool testing() const { return bool(job_); }

    // ---- discovery and identification ----
    void openPort();     // device discovery
    void isConnected();  // usbCheck tick: discovery while no instrument is in use
    QString identify(const PortInfo &port) const;
    // The port test, on the pool: the GUI thread never waits for the
    // instrument. The result is applied on the GUI thread (ready, not a
    // tinySA, cannot open); a test asked for while one runs follows it.
    void startTest(const PortInfo &port);
    // The same port test on the calling thread, blocking until it is done
    // (up to about 8 s for a silent device): for tools and tests that need
    // the instrument at once.
    void testPort(const PortInfo &port);
    // Model set-up from the firmware fields; batteryText is the answer to "vbat".
    void setForDevice(const QStringList &fields, const QString &batteryText);
    void closePort();
    void testComPort(int index);  // deviceBox activation
    // Stops a port test in progress and drops its result (shutdown).
    void cancelTest();

    // ---- losing the instrument and finding it again ----
    // The instrument is gone: closes the port, forgets the ports found and
    // searches again. resumeRun: a run ended by the loss starts again once
    // the instrument is back.
    void instrumentLost(bool resumeRun);
    // Queue-timer tick outside runs: an identified instrument whose port has
    // closed or whose line is down is lost.
    void checkLine();
    // A run has ended; lost: the measurement lost the port (a serial error or
    // an unplug). Then, or when the line is down, the instrument is lost and
    // the run resumes once it is back.
    void runEnded(bool lost);

    // ---- Run ----
    // True when Run cannot start now, after telling the user why: the choice
    // of instrument when several are found, that the port is not a tinySA,
    // that identification is still going on (the run then starts when it is
    // done), or notFound.
    bool refuseRun(const QString &notFound);
    // Lets the user pick one of the instruments found; the run starts once
    // it is identified.
    void chooseDevice();

    // ---- command channel (require an open port; may throw SerialError) ----
    void serialWrite(const QString &command);
    QString serialQuery(const QString &command);
    void clearBuffer();
    void usbSend();
    QString version();
    QString battery();

    // ---- command builders (touch only the queue and the controls) ----
    // lna_box is checked and the instrument may have an LNA (not a basic model).
    bool lnaInUse() const;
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
    // Discovery found a port to test or several to choose from: stop usbCheck.
    void stopPolling();
    // Searching again (after a loss, or a port that is not a tinySA): start usbCheck.
    void startPolling();
    // The connection state changed; text as the status bar shows it.
    void connectionChanged(const QString &text);
    // Something the user should read in the status bar (no box).
    void notice(const QString &text);
    // An instrument is ready and a run is wanted: one ended by a loss
    // (afterLoss) or one asked for while the instrument was being chosen or
    // identified.
    void runRequested(bool afterLoss);

private:
    struct TestJob;
    enum class RunWish { None, AfterLoss, WhenReady };

    void finishTest(const std::shared_ptr<TestJob> &job, PortTestResult result);
    void applyPortTest(PortTestResult result);
    void setStatus(const LinkStatus &status);
    void refreshDeviceBox();
    void forgetPort(const QString &device);
    QList<PortInfo> candidates() const;
    QString choiceEntry(const PortInfo &port) const;

    LinkStatus status_;
    std::shared_ptr<TestJob> job_;
    std::unique_ptr<PortInfo> nextTest_;  // asked for while a test ran
    QStringList ignored_;                 // ports that failed; tried again only when chosen
    QHash<QString, int> missing_;         // listed, but gone or silent when tried: ticks to wait
    RunWish runWish_ = RunWish::None;
    bool reconnecting_ = false;  // searching again after a loss
    QString lostDevice_;
    bool severalShown_ = false;  // the several-devices pop-up was shown once
};

}  // namespace orvanta
