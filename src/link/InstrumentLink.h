#pragma once
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <memory>
#include <mutex>

#include "link/CommandQueue.h"
#include "link/Firmware.h"
#include "link/LinkStatus.h"
#include "link/PortInfo.h"
#include "link/PortTest.h"
#include "link/SerialStream.h"

class QThreadPool;

namespace orvanta {

// The instrument's model: unknown until a version text is accepted.
enum class Model { Unknown, Ultra, Basic };

// Why Run cannot start now (refuseRun).
enum class RunRefusal {
    None,         // an identified tinySA is ready
    Identifying,  // identification goes on; the run starts once it is done (said as a notice)
    Choosing,     // several instruments found: the user chooses one (choose())
    Returning,    // lost a moment ago; the run starts once it is back (said as a notice)
    NotTinySA,    // the port answered, but not as a tinySA (linkStatus() tells what)
    NotFound,     // no instrument
};

// The instrument link: discovery, identification, the model's settings, the
// connection state, losing the instrument and finding it again, the port and
// the command queue. Talks to the rest only through plain values and signals;
// the controls that show it and the pop-ups live with the application.
//
// Threads: created and used on the GUI thread, which never waits on the
// instrument. Every exchange runs on the pool, by whoever holds `portUse`: the
// measurement for a run, a tool's transfer, or the sending of the queue
// outside runs (sendQueuedInBackground). A port test runs on the pool with a
// port of its own and hands it over when it has identified a tinySA.
class InstrumentLink : public QObject {
    Q_OBJECT
public:
    explicit InstrumentLink(QObject *parent = nullptr);
    // Stops a port test in progress and waits for it (at most about a read time-out).
    ~InstrumentLink() override;

    // ---- what the link knows ----
    std::unique_ptr<SerialStream> port;  // the open instrument port, or null
    Model model = Model::Unknown;
    QStringList firmware;          // version text split at "_" and "-"; empty when absent
    double scale = 174;            // dB: level = raw/32 - scale
    double maxF = 6000;            // MHz: the highest frequency of the frequency fields
    double ultraMaxMHz = 6000;     // the Ultra's highest frequency (a preference), taken at its set-up
    QString batteryText;           // the answer to "vbat" at the set-up
    CommandQueue commandQueue;     // shell commands waiting to be sent, each ended by CR
    QList<PortInfo> ports;         // instrument ports found, in order found
    QTimer *queueTimer = nullptr;  // sends the queue outside runs; made by the application
    bool foundOnce = false;        // an instrument port was found during this run
    // Held by the thread that reads and writes `port` (a job on the pool),
    // for as long as it does. The GUI thread never takes it.
    std::timed_mutex portUse;

    // ---- seams ----
    PortEnumerator enumerate;     // defaults to systemPorts
    PortFactory newPort;          // defaults to PosixSerialPort
    QString osName;               // "linux", "darwin", "windows"...
    QThreadPool *pool = nullptr;  // runs port tests; the global pool when null
    int versionRetryMs = 1000;    // wait between version queries

    // Firmware build number (field 2), or -1 when absent or not a number.
    int firmwareBuild() const;
    // The firmware's version read from its fields (what it can do).
    firmware::Version firmwareVersion() const;
    bool isOpen() const { return port && port->isOpen(); }
    // The connection state and its status bar text.
    const LinkStatus &linkStatus() const { return status_; }
    QString connectionText() const { return orvanta::connectionText(status_); }
    bool testing() const { return bool(job_); }

    // ---- the device list of the Preferences ----
    // "{identity} on {device}" per port found, after the heading "Select
    // device" when there are several.
    QStringList deviceEntries() const;
    // The entry of the open port, else of the port being identified, else 0
    // (the heading, or the only port); -1 when the list is empty.
    int currentEntry() const;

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
    // The user chose entry `index` of deviceEntries(): tests that port. The
    // caller makes sure that no job holds the port.
    void testComPort(int index);
    // Stops a port test in progress and drops its result (shutdown).
    void cancelTest();

    // ---- losing the instrument and finding it again ----
    // The instrument is gone: closes the port, forgets the ports found and
    // searches again. resumeRun: a run ended by the loss starts again once
    // the instrument is back.
    void instrumentLost(bool resumeRun);
    // Queue-timer tick while no job holds the port: an identified instrument
    // whose port has closed or whose line is down is lost.
    void checkLine();
    // A run has ended; lost: the measurement lost the port (a serial error or
    // an unplug). Then, or when the line is down, the instrument is lost and
    // the run resumes once it is back.
    void runEnded(bool lost);

    // ---- Run ----
    // Whether Run can start now. Identifying and Returning remember the wish
    // (runRequested follows when the instrument is ready) and say so as a
    // notice; the other refusals are the caller's to show.
    RunRefusal refuseRun();
    // The instruments to choose from for Run: model and port, one entry each.
    QStringList choiceEntries() const;
    // The user chose entry `index` of choiceEntries(): it is identified and
    // the run starts once it is ready.
    void choose(int index);

    // ---- the queue outside runs ----
    // The queue timer's tick while no job holds the port: the queued commands
    // go out on the pool, each with at most shell::kCommandSeconds for its
    // prompt. One that gets no answer makes the instrument "not answering";
    // a failed port makes it lost. Returns at once; does nothing while a
    // sending or a port test runs.
    void sendQueuedInBackground();
    bool sending() const { return bool(send_); }
    // Ends a sending in progress; what it has not sent stays queued. wait:
    // until its thread has let go of the port (about a read slice, 50 ms),
    // before the port is closed or replaced; otherwise whoever needs the
    // port next waits for portUse on its own thread.
    void stopSending(bool wait = true);
    // The identified instrument knows this queued command (see commands::knownTo).
    bool knows(const QString &command) const;
    // A command went unanswered: the instrument is treated as lost for the
    // search (its port is closed and asked again later, as a silent device
    // is), and the window says it is not answering. command: logged when
    // given (the measurement logs its own).
    void notAnswering(const QString &command = QString());

    // ---- blocking exchanges (require an open port; may throw SerialError) ----
    // For the thread that holds the port, never the GUI thread.
    void serialWrite(const QString &command);
    QString serialQuery(const QString &command);
    void clearBuffer();
    // Sends the queued commands the instrument knows, oldest first, up to the
    // first one that gets no answer (false then). The shutdown's last words.
    bool sendQueued();
    QString version();
    QString battery();

    // ---- commands that need nothing but the queue ----
    void setAbort();  // "abort on"
    void resume();    // "resume"

signals:
    // Emitted by setForDevice when the model is known (the RBW list, the
    // controls of the model and the spur setting depend on it).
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
    // deviceEntries() or currentEntry() changed.
    void devicesChanged();
    // Discovery found several instruments and none is chosen.
    void severalFound();
    // A port could not be opened (linkStatus() says why).
    void cannotOpen();
    // The instrument was lost: what was shown of it is out of date.
    void lost();

private:
    struct TestJob;
    struct SendJob;
    enum class RunWish { None, AfterLoss, WhenReady };

    void finishTest(const std::shared_ptr<TestJob> &job, PortTestResult result);
    void finishSend(const std::shared_ptr<SendJob> &job);
    void applyPortTest(PortTestResult result);
    void setStatus(const LinkStatus &status);
    void forgetPort(const QString &device);
    QList<PortInfo> candidates() const;
    QString choiceEntry(const PortInfo &port) const;

    LinkStatus status_;
    std::shared_ptr<TestJob> job_;
    std::shared_ptr<SendJob> send_;       // the sending of the queue in progress
    std::unique_ptr<PortInfo> nextTest_;  // asked for while a test ran
    QStringList ignored_;                 // ports that failed; tried again only when chosen
    QHash<QString, int> missing_;         // listed, but gone or silent when tried: ticks to wait
    RunWish runWish_ = RunWish::None;
    bool reconnecting_ = false;  // searching again after a loss
    bool notAnswering_ = false;  // ...of an instrument that stopped answering
    QString lostDevice_;
};

}  // namespace orvanta
