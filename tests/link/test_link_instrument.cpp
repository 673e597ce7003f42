// The instrument link, with the controls that show it, against scripted
// instruments: discovery, the port test on the pool, the model set-up, what
// the status bar says, losing the instrument and finding it again, what Run
// does without one, the exchanges and the command builders.
#include <QtTest>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <QThreadPool>

#include "FakeStream.h"
#include "TestSupport.h"
#include "app/InstrumentController.h"
#include "link/InstrumentLink.h"
#include "link/ShellExchange.h"
#include "sweep/RunState.h"

using namespace orvanta;
using orvanta::test::FakeStream;

namespace {
PortInfo tinySA(const QString &dev, const QString &product = QStringLiteral("tinySA4")) {
    return PortInfo{dev, 0x0483, 0x5740, true, product};
}

// The controls that show the link, as plain widgets.
struct Controls {
    QWidget window;
    QComboBox deviceBox, spur_box;
    QSpinBox maxFreqBox, atten_box, sampleRepeat;
    QCheckBox syncTime, atten_auto, lna_box;
    QLabel battery, version;
    Controls() {
        maxFreqBox.setRange(100, 12000);
        maxFreqBox.setValue(7300);
        spur_box.addItems({"off", "on", "auto"});
        spur_box.setCurrentIndex(2);
        atten_box.setRange(0, 31);
        sampleRepeat.setRange(1, 100);
        atten_auto.setChecked(true);
    }
    InstrumentWidgets widgets() {
        return InstrumentWidgets{&window,   &deviceBox, &maxFreqBox, &syncTime,   &battery,     &version,
                                 &spur_box, &lna_box,   &atten_box,  &atten_auto, &sampleRepeat};
    }
    QStringList entries() const {
        QStringList out;
        for (int i = 0; i < deviceBox.count(); ++i) out << deviceBox.itemText(i);
        return out;
    }
};

// An InstrumentLink whose ports are the given list and whose ports are
// FakeStreams answering like an instrument with the version text of their
// device, shown by an InstrumentController on the controls.
struct Rig {
    Controls c;
    QThreadPool pool;
    QList<PortInfo> system;
    QString versionText = QStringLiteral("tinySA4_v1.4-177-gabcdef0\r\nHW Version:V0.4.5.1 ");
    QMap<QString, QString> versionOf;  // per device, instead of versionText
    std::atomic<bool> failOpen{false};
    std::atomic<bool> missing{false};  // with failOpen: no such device
    // Kept past the ports' lives (the pool thread writes): ports made, and
    // what each device received until it was closed. Declared before the
    // InstrumentLink, which closes its ports when it goes.
    mutable std::mutex mutex;
    int made = 0;
    QMap<QString, QStringList> closedWith;
    QStringList chooserEntries;
    int chooserAnswer = -1;
    InstrumentLink a;
    RunState state;
    InstrumentController ctl{c.widgets(), a, state};
    FakeStream *stream = nullptr;  // the last port made; owned by a once adopted

    Rig() {
        a.osName = QStringLiteral("linux");
        a.pool = &pool;
        a.versionRetryMs = 5;
        a.enumerate = [this] { return system; };
        ctl.chooser = [this](QWidget *, const QStringList &entries) {
            chooserEntries = entries;
            return chooserAnswer;
        };
        a.newPort = [this] {
            auto s = std::make_unique<FakeStream>();
            s->failOpen = failOpen;
            s->missing = missing;
            FakeStream *raw = s.get();
            s->onClose = [this](const FakeStream &f) {
                std::lock_guard<std::mutex> lock(mutex);
                closedWith[f.openedDevice] = f.writtenTexts();
            };
            {
                std::lock_guard<std::mutex> lock(mutex);
                ++made;
            }
            s->responder = test::shell([this, raw](const QByteArray &cmd) -> QByteArray {
                if (cmd == "version") return versionOf.value(raw->openedDevice, versionText).toUtf8();
                if (cmd == "vbat") return "4143 mV";
                return {};
            });
            stream = raw;
            return s;
        };
    }
    // Lets a port test on the pool finish and its result arrive.
    bool settle() {
        QElapsedTimer t;
        t.start();
        while (a.testing() && t.elapsed() < 20000) QTest::qWait(5);
        return !a.testing();
    }
    bool discover() {
        a.isConnected();
        return settle();
    }
    QStringList sentTo(const FakeStream *s) const { return s ? s->writtenTexts() : QStringList{}; }
    int portsMade() const {
        std::lock_guard<std::mutex> lock(mutex);
        return made;
    }
    // What a port received, once it has been closed; empty while it is open.
    QStringList closedAfter(const QString &device) const {
        std::lock_guard<std::mutex> lock(mutex);
        return closedWith.value(device);
    }
};
}  // namespace

class TestLinkInstrumentLink : public QObject {
    Q_OBJECT
private slots:
    void discoveryNoInstrument() {
        Rig r;
        r.system = {PortInfo{"/dev/ttyS0", 0, 0, false, ""}, PortInfo{"/dev/ttyUSB0", 0x0483, 0xdf11, true, "DFU"}};
        QSignalSpy stop(&r.a, &InstrumentLink::stopPolling);
        r.a.isConnected();
        QVERIFY(r.a.ports.isEmpty());
        QCOMPARE(r.c.deviceBox.count(), 0);
        QCOMPARE(stop.count(), 0);
        QVERIFY(!r.a.isOpen());
        QCOMPARE(r.a.linkStatus().state, LinkState::Searching);
        QCOMPARE(r.a.connectionText(), QString("Searching for a tinySA\u2026"));
    }

    // One instrument: tested without user action, on the pool; the window is
    // told at each step.
    void discoveryOneInstrumentIsTestedAtOnce() {
        test::LogCapture log;
        test::PopUpRecorder pops;
        Rig r;
        r.system = {PortInfo{"/dev/ttyS0", 0, 0, false, ""}, tinySA("/dev/ttyACM0")};
        QSignalSpy stop(&r.a, &InstrumentLink::stopPolling);
        QSignalSpy texts(&r.a, &InstrumentLink::connectionChanged);
        r.a.isConnected();
        QCOMPARE(stop.count(), 1);
        QCOMPARE(r.a.linkStatus().state, LinkState::Identifying);  // returned before the test is done
        QVERIFY(r.settle());
        QCOMPARE(r.c.entries(), QStringList{"tinySA4 on /dev/ttyACM0"});
        QVERIFY(r.a.isOpen());
        QVERIFY(log.contains("Serial port /dev/ttyACM0 open: True"));
        QVERIFY(log.contains("/dev/ttyACM0 test 0 : tinySA4_v1.4-177"));
        QVERIFY(pops.requests.isEmpty());
        QCOMPARE(texts.count(), 2);
        QCOMPARE(texts.at(0).first().toString(), QString("Identifying the instrument on /dev/ttyACM0\u2026"));
        QCOMPARE(texts.at(1).first().toString(), QString("Connected: tinySA Ultra v1.4-177 on /dev/ttyACM0"));
        // Another tick does not discover again.
        r.a.isConnected();
        QVERIFY(!r.a.testing());
        QCOMPARE(r.c.deviceBox.count(), 1);
    }

    void discoveryTwoInstrumentsAsksTheUser() {
        test::PopUpRecorder pops;
        Rig r;
        r.system = {tinySA("/dev/ttyACM0"), tinySA("/dev/ttyACM1", "tinySA")};
        r.versionOf["/dev/ttyACM1"] = QStringLiteral("tinySA_v1.4-240-gf5d5bed");
        QSignalSpy stop(&r.a, &InstrumentLink::stopPolling);
        r.a.isConnected();
        QCOMPARE(stop.count(), 1);
        QVERIFY(!r.a.testing());
        QVERIFY(!r.a.isOpen());
        QCOMPARE(r.c.entries(), (QStringList{"Select device", "tinySA4 on /dev/ttyACM0", "tinySA on /dev/ttyACM1"}));
        QCOMPARE(r.c.deviceBox.currentIndex(), 0);
        QCOMPARE(pops.messages(), QStringList{"Several devices detected.  Choose device in Settings > Preferences"});
        QCOMPARE(pops.requests.first().icon, PopUpIcon::Info);
        QCOMPARE(r.a.connectionText(), QString("2 instruments found: choose one (Run, or Settings > Preferences)"));

        r.ctl.testComPort(0);  // the heading: no port
        QVERIFY(!r.a.testing());
        r.ctl.testComPort(2);  // second entry: second port found
        QVERIFY(r.settle());
        QVERIFY(r.a.isOpen());
        QCOMPARE(r.a.port->device(), QString("/dev/ttyACM1"));
        QCOMPARE(r.a.model, Model::Basic);
    }

    void identityOnOtherSystems() {
        Rig r;
        r.a.osName = QStringLiteral("winnt");
        r.system = {tinySA("COM3")};
        QVERIFY(r.discover());
        QCOMPARE(r.c.deviceBox.itemText(0), QString("USB device on COM3"));
    }

    void portThatCannotBeOpened() {
        test::LogCapture log;
        test::PopUpRecorder pops;
        Rig r;
        r.failOpen = true;
        r.system = {tinySA("/dev/ttyACM0")};
        QSignalSpy poll(&r.a, &InstrumentLink::startPolling);
        QVERIFY(r.discover());
        QVERIFY(!r.a.isOpen());
        QVERIFY(log.contains("Serial port /dev/ttyACM0 open: False"));
        QVERIFY(
            log.contains("Serial port exception. A possible cause is that your username is not in the "
                         "\"dialout\" group."));
        QCOMPARE(pops.messages(), QStringList{"Serial port exception"});
        QCOMPARE(pops.requests.first().icon, PopUpIcon::Critical);
        QCOMPARE(r.a.connectionText(),
                 QString("Cannot open /dev/ttyACM0 (Permission denied): is your user in the \"dialout\" group?"));
        // The poll goes on for other ports, but does not try this one again by itself...
        QCOMPARE(poll.count(), 1);
        r.a.isConnected();
        QVERIFY(!r.a.testing());
        QCOMPARE(pops.requests.size(), 1);
        // ...while the user can choose it once the cause is fixed.
        r.failOpen = false;
        r.ctl.testComPort(0);
        QVERIFY(r.settle());
        QVERIFY(r.a.isOpen());
    }

    void modelSetUp_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("ultra");
        QTest::addColumn<double>("maxF");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("status");
        QTest::newRow("ultra") << "tinySA4_v1.4-177-gabcdef0\r\nHW Version:V0.4.5.1 " << true << 7300.0 << 174.0
                               << "tinySA Ultra v1.4-177"
                               << "Connected: tinySA Ultra v1.4-177 on /dev/ttyACM0";
        QTest::newRow("basic") << "tinySA_v1.3-317-g9d82970" << false << 960.0 << 128.0 << "tinySA v1.3-317"
                               << "Connected: tinySA v1.3-317 on /dev/ttyACM0";
    }
    void modelSetUp() {
        QFETCH(QString, version);
        QFETCH(bool, ultra);
        QFETCH(double, maxF);
        QFETCH(double, scale);
        QFETCH(QString, label);
        QFETCH(QString, status);
        Rig r;
        r.versionText = version;
        r.c.syncTime.setChecked(true);
        r.system = {tinySA("/dev/ttyACM0")};
        QSignalSpy model(&r.a, &InstrumentLink::modelIdentified);
        QVERIFY(r.discover());
        QCOMPARE(r.a.model, ultra ? Model::Ultra : Model::Basic);
        QCOMPARE(r.a.maxF, maxF);
        QCOMPARE(r.a.scale, scale);
        QCOMPARE(model.count(), 1);
        QCOMPARE(model.first().first().toBool(), ultra);
        QCOMPARE(r.c.lna_box.isEnabled(), ultra);
        QCOMPARE(!r.c.lna_box.isHidden(), ultra);
        QCOMPARE(r.c.version.text(), label);
        QCOMPARE(r.c.battery.text(), QString("4143 mV"));
        QCOMPARE(r.a.connectionText(), status);
        const QStringList queued = r.a.commandQueue.snapshot();
        // The clock only for an Ultra with syncTime; then "abort on", which the
        // basic's v1.3 firmware does not know.
        QCOMPARE(queued.size(), ultra ? 2 : 0);
        if (ultra) {
            QVERIFY(queued.first().startsWith("time b 0x"));
            QCOMPARE(queued.last(), QString("abort on\r"));
        }
        // The version and the battery were asked directly, in that order.
        QCOMPARE(r.sentTo(r.stream), (QStringList{"version\r", "vbat\r"}));
    }

    // A device that answers as another product: the search goes on, nothing
    // more is sent to it, and a tinySA plugged in later is found.
    // A device with the tinySA's IDs that says nothing (older firmware busy
    // with a long sweep) is not given up: it is asked again some ticks later,
    // while a device that answered as another product never is.
    void silentDeviceIsAskedAgainLater_data() {
        QTest::addColumn<QString>("firstAnswer");
        QTest::addColumn<bool>("askedAgain");
        QTest::newRow("silent") << "" << true;
        QTest::newRow("another product") << "NanoVNA-H 1.2" << false;
    }
    void silentDeviceIsAskedAgainLater() {
        QFETCH(QString, firstAnswer);
        QFETCH(bool, askedAgain);
        test::PopUpRecorder pops;
        Rig r;
        r.versionOf["/dev/ttyACM0"] = firstAnswer;
        r.system = {tinySA("/dev/ttyACM0")};
        QVERIFY(r.discover());
        QVERIFY(!r.a.isOpen());
        const int made = r.portsMade();
        r.versionOf.remove("/dev/ttyACM0");  // the tinySA's shell reads again
        r.a.isConnected();                   // the next poll tick: not yet
        QVERIFY(!r.a.testing());
        QCOMPARE(r.portsMade(), made);
        for (int tick = 0; tick < 120 && !r.a.testing() && !r.a.isOpen(); ++tick) r.a.isConnected();
        QVERIFY(r.settle());
        QCOMPARE(r.a.isOpen(), askedAgain);
        QCOMPARE(r.portsMade() > made, askedAgain);
        if (askedAgain) QCOMPARE(r.a.linkStatus().state, LinkState::Ready);
    }

    void notATinySAThenATinySAPluggedInLater() {
        test::LogCapture log;
        test::PopUpRecorder pops;
        Rig r;
        r.versionOf["/dev/ttyACM0"] = QStringLiteral("NanoVNA-H 1.2");
        r.system = {tinySA("/dev/ttyACM0")};
        QSignalSpy poll(&r.a, &InstrumentLink::startPolling);
        QVERIFY(r.discover());
        // Four attempts, then the port is released: nothing is sent to it again.
        QCOMPARE(r.closedAfter("/dev/ttyACM0"), (QStringList{"version\r", "version\r", "version\r", "version\r"}));
        QVERIFY(log.contains("firmware NanoVNA-H 1.2 for tinySA4 on /dev/ttyACM0 is not a tinySA"));
        QCOMPARE(r.a.model, Model::Unknown);
        QVERIFY(!r.a.isOpen());
        QVERIFY(r.a.commandQueue.isEmpty());
        QCOMPARE(poll.count(), 1);
        QCOMPARE(r.a.connectionText(),
                 QString("/dev/ttyACM0 is not a tinySA (it answered \u201cNanoVNA-H 1.2\u201d): searching\u2026"));

        const int made = r.portsMade();
        r.a.isConnected();  // the poll goes on: the same port is not asked again
        QVERIFY(!r.a.testing());
        QCOMPARE(r.portsMade(), made);
        r.system << tinySA("/dev/ttyACM1");
        QVERIFY(r.discover());
        QVERIFY(r.a.isOpen());
        QCOMPARE(r.a.port->device(), QString("/dev/ttyACM1"));
        QCOMPARE(r.c.entries(), (QStringList{"Select device", "tinySA4 on /dev/ttyACM0", "tinySA4 on /dev/ttyACM1"}));
        QCOMPARE(r.c.deviceBox.currentIndex(), 2);
        QVERIFY(pops.requests.isEmpty());  // one candidate only: no "several devices"
    }

    void unexpectedFirmwareKeepsTheModel() {
        test::LogCapture log;
        Rig r;
        r.versionText = QStringLiteral("tinySA4_1.4-200-gabc\r\nHW Version:V0.4.5.1 ");
        r.system = {tinySA("/dev/ttyACM0")};
        QVERIFY(r.discover());
        QVERIFY(
            log.contains("/dev/ttyACM0 test found unexpected firmware tinySA4_1.4-200-gabc\\r\\nHW Version:V0.4.5.1 "));
        QCOMPARE(r.a.model, Model::Unknown);
        QCOMPARE(r.a.scale, 174.0);
        QCOMPARE(r.a.linkStatus().state, LinkState::NotTinySA);
        QVERIFY(r.a.connectionText().startsWith("/dev/ttyACM0: tinySA firmware not understood"));
    }

    // Firmware that cannot stream: the hint is logged and told in the window.
    void firmwareHint_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("hint");
        QTest::newRow("v1.4-143") << "tinySA4_v1.4-143-g864bb27" << true;
        QTest::newRow("v1.4-177") << "tinySA4_v1.4-177-g1234567" << false;
        QTest::newRow("basic v1.3-317") << "tinySA_v1.3-317-g9d82970" << true;
        QTest::newRow("Ultra v1.4-99") << "tinySA4_v1.4-99-g2a4c9e1" << true;
        QTest::newRow("Ultra v1.4-1000") << "tinySA4_v1.4-1000-g5b2e7d3" << false;
        QTest::newRow("basic v1.4-240") << "tinySA_v1.4-240-gf5d5bed" << false;
    }
    void firmwareHint() {
        QFETCH(QString, version);
        QFETCH(bool, hint);
        test::LogCapture log;
        Rig r;
        QStringList notices;
        connect(&r.a, &InstrumentLink::notice, this, [&](const QString &t) { notices << t; });
        r.versionText = version;
        r.system = {tinySA("/dev/ttyACM0")};
        QVERIFY(r.discover());
        QCOMPARE(r.a.linkStatus().state, LinkState::Ready);
        QCOMPARE(log.contains("for fastest possible scan speed, upgrade firmware to v1.4-177 or later"), hint);
        QCOMPARE(notices.join('\n').contains("upgrade it to v1.4-177 or later"), hint);
    }

    // An endless version text: the log line carries a bounded piece of it.
    void runawayVersionTextIsCappedInTheLog() {
        test::LogCapture log;
        Rig r;
        r.versionText = QString("NanoVNA ") + QString("0123456789\r\n").repeated(2000);
        r.system = {tinySA("/dev/ttyACM0")};
        QVERIFY(r.discover());
        const QStringList lines = log.lines();
        const auto it =
            std::find_if(lines.begin(), lines.end(), [](const QString &l) { return l.startsWith("firmware "); });
        QVERIFY(it != lines.end());
        QVERIFY2(it->size() < 400, qPrintable(QString::number(it->size())));
        QVERIFY(!it->contains('\n'));
        QVERIFY(it->endsWith(" for tinySA4 on /dev/ttyACM0 is not a tinySA"));
    }

    // Runaway answers never widen the window: the labels keep one short line.
    void runawayAnswersKeepTheLabelsShort() {
        Rig r;
        r.versionText = "tinySA4_v1.4-" + QString(1000, '7') + "-gabc";
        r.system = {tinySA("/dev/ttyACM0")};
        FakeStream *made = nullptr;
        const PortFactory plain = r.a.newPort;
        r.a.newPort = [&] {
            auto s = plain();
            made = static_cast<FakeStream *>(s.get());
            made->responder = test::shell([&r](const QByteArray &cmd) -> QByteArray {
                if (cmd == "version") return r.versionText.toUtf8();
                return QByteArray(5000, '4') + " mV\r\nmore";
            });
            return s;
        };
        QVERIFY(r.discover());
        QCOMPARE(r.a.model, Model::Ultra);
        QVERIFY(r.c.version.text().size() <= 48);
        QVERIFY(r.c.version.text().startsWith("tinySA Ultra v1.4-777"));
        QVERIFY(r.c.battery.text().size() <= 32);
        QVERIFY(r.c.battery.text().startsWith("4444"));
    }

    // A version text with no end (no prompt within the reply bound) is no
    // answer, and its tail is not read as the next one.
    void endlessVersionTextIsNoAnswer() {
        test::LogCapture log;
        Rig r;
        r.versionText = "tinySA4_v1.4-240-gf5d5bed " + QString(shell::kMaxReply, 'x');
        r.system = {tinySA("/dev/ttyACM0")};
        QVERIFY(r.discover());
        QCOMPARE(r.a.linkStatus().state, LinkState::NotTinySA);
        QVERIFY(!r.a.isOpen());
        QVERIFY(r.c.battery.text().isEmpty());
    }

    // Unplugged during a run: searching again, found on a new port, and the
    // run is asked for again; a run that ended otherwise is not.
    void lostDuringARunResumesWhenBack() {
        test::LogCapture log;
        Rig r;
        r.system = {tinySA("/dev/ttyACM0")};
        QVERIFY(r.discover());
        QSignalSpy poll(&r.a, &InstrumentLink::startPolling);
        QSignalSpy run(&r.a, &InstrumentLink::runRequested);

        r.a.runEnded(false);  // the line is up: the user stopped, or a fault ended it
        QVERIFY(r.a.isOpen());
        QCOMPARE(poll.count(), 0);

        r.stream->vanished = true;  // unplugged
        r.system.clear();
        r.a.runEnded(false);  // whatever the run saw, the line is down
        QVERIFY(!r.a.isOpen());
        QVERIFY(log.contains("Serial port open: False"));
        QVERIFY(r.a.ports.isEmpty());
        QCOMPARE(r.c.deviceBox.count(), 0);
        QCOMPARE(poll.count(), 1);
        QCOMPARE(r.a.connectionText(),
                 QString("tinySA lost (was on /dev/ttyACM0): searching\u2026 the run goes on once it is back"));
        QCOMPARE(r.c.version.text(), QString("not connected"));
        QCOMPARE(r.c.battery.text(), QString("\u2013"));
        QVERIFY(r.discover());  // still away
        QCOMPARE(run.count(), 0);

        r.system = {tinySA("/dev/ttyACM3")};  // back, on another port
        QVERIFY(r.discover());
        QVERIFY(r.a.isOpen());
        QCOMPARE(r.a.connectionText(), QString("Connected: tinySA Ultra v1.4-177 on /dev/ttyACM3"));
        QCOMPARE(run.count(), 1);
        QCOMPARE(run.first().first().toBool(), true);
        QCOMPARE(r.c.entries(), QStringList{"tinySA4 on /dev/ttyACM3"});
    }

    // The run lost the port (a serial error) while the line looks up: the
    // port is closed, the instrument identified again, and the run resumes.
    void serialErrorInARunSearchesAgain() {
        test::LogCapture log;
        Rig r;
        r.system = {tinySA("/dev/ttyACM0")};
        QVERIFY(r.discover());
        QSignalSpy run(&r.a, &InstrumentLink::runRequested);
        r.a.runEnded(true);
        QVERIFY(log.contains("Serial port open: False"));
        QVERIFY(r.a.linkStatus().lost);
        QVERIFY(r.discover());
        QVERIFY(r.a.isOpen());
        QCOMPARE(run.count(), 1);
    }

    // After a loss, a port still listed but whose device has gone is no
    // cause for a box: it is tried again a few ticks later.
    void portListedWhileGoingAway() {
        test::PopUpRecorder pops;
        Rig r;
        r.system = {tinySA("/dev/ttyACM0")};
        QVERIFY(r.discover());
        r.stream->vanished = true;
        r.a.runEnded(true);
        r.failOpen = true;
        r.missing = true;
        QVERIFY(r.discover());
        QVERIFY(pops.requests.isEmpty());
        QVERIFY(r.a.linkStatus().lost);
        const int made = r.portsMade();
        QVERIFY(r.discover());  // not at once
        QCOMPARE(r.portsMade(), made);
        r.failOpen = false;
        for (int tick = 0; tick < 10 && !r.a.isOpen(); ++tick) QVERIFY(r.discover());
        QVERIFY(r.a.isOpen());
        QVERIFY(pops.requests.isEmpty());
    }

    // Run while the instrument is lost: no box; the run starts once it is back.
    void runWhileLost() {
        test::PopUpRecorder pops;
        Rig r;
        r.system = {tinySA("/dev/ttyACM0")};
        QVERIFY(r.discover());
        r.stream->vanished = true;
        r.system.clear();
        r.a.checkLine();  // idle: no run was going
        QSignalSpy notices(&r.a, &InstrumentLink::notice);
        QSignalSpy run(&r.a, &InstrumentLink::runRequested);
        QVERIFY(r.ctl.refuseRun(QStringLiteral("TinySA not found")));
        QVERIFY(pops.requests.isEmpty());
        QCOMPARE(notices.count(), 1);
        r.system = {tinySA("/dev/ttyACM0")};
        QVERIFY(r.discover());
        QCOMPARE(run.count(), 1);
        QCOMPARE(run.first().first().toBool(), false);
    }

    // Unplugged while idle: noticed at the queue timer's tick; no run follows.
    void lostWhileIdle() {
        Rig r;
        r.system = {tinySA("/dev/ttyACM0")};
        QVERIFY(r.discover());
        QSignalSpy run(&r.a, &InstrumentLink::runRequested);
        r.a.checkLine();
        QVERIFY(r.a.isOpen());
        r.stream->vanished = true;
        r.a.checkLine();
        QVERIFY(!r.a.isOpen());
        QCOMPARE(r.a.linkStatus().state, LinkState::Searching);
        QVERIFY(r.a.linkStatus().lost);
        QVERIFY(r.discover());  // the same port comes back
        QVERIFY(r.a.isOpen());
        QCOMPARE(run.count(), 0);
    }

    // The port closed under an identified instrument (a serial error at a run
    // start closes it and forgets the ports): searching again, and the
    // Preferences list works with what is found next.
    void deviceChoiceWorksAfterALoss() {
        test::PopUpRecorder pops;
        Rig r;
        r.system = {tinySA("/dev/ttyACM0")};
        QVERIFY(r.discover());
        r.a.ports.clear();
        r.a.closePort();
        r.a.checkLine();
        QCOMPARE(r.a.linkStatus().state, LinkState::Searching);
        r.system = {tinySA("/dev/ttyACM0"), tinySA("/dev/ttyACM1", "tinySA")};
        QVERIFY(r.discover());
        QCOMPARE(r.a.linkStatus().state, LinkState::Choosing);
        QCOMPARE(r.c.entries(), (QStringList{"Select device", "tinySA4 on /dev/ttyACM0", "tinySA on /dev/ttyACM1"}));
        QCOMPARE(pops.requests.size(), 1);  // the several-devices box: once only
        r.ctl.testComPort(2);
        QVERIFY(r.settle());
        QCOMPARE(r.a.port->device(), QString("/dev/ttyACM1"));
    }

    // A choice made while a test runs follows it; the first result is dropped.
    void choiceDuringATest() {
        test::PopUpRecorder pops;
        Rig r;
        r.system = {tinySA("/dev/ttyACM0"), tinySA("/dev/ttyACM1", "tinySA")};
        r.versionOf["/dev/ttyACM1"] = QStringLiteral("tinySA_v1.4-240-gf5d5bed");
        r.a.isConnected();
        r.ctl.testComPort(1);
        r.ctl.testComPort(2);
        QVERIFY(r.settle());
        QCOMPARE(r.a.port->device(), QString("/dev/ttyACM1"));
        QCOMPARE(r.a.model, Model::Basic);
    }

    // What Run does without an identified instrument.
    void runRefusals_data() {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QStringList>("popUps");
        QTest::addColumn<bool>("chooserShown");
        QTest::newRow("nothing found") << "none" << QStringList{"TinySA not found"} << false;
        QTest::newRow("not a tinySA")
            << "other" << QStringList{"The instrument on /dev/ttyACM0 is not a tinySA: it answered \"NanoVNA-H 1.2\""}
            << false;
        QTest::newRow("several found") << "several" << QStringList{} << true;
        QTest::newRow("a port that said nothing")
            << "silent" << QStringList{"The instrument on /dev/ttyACM0 did not answer as a tinySA"} << false;
    }
    void runRefusals() {
        QFETCH(QString, situation);
        QFETCH(QStringList, popUps);
        QFETCH(bool, chooserShown);
        test::PopUpRecorder pops;
        Rig r;
        if (situation == "other") {
            r.versionText = QStringLiteral("NanoVNA-H 1.2");
            r.system = {tinySA("/dev/ttyACM0")};
        } else if (situation == "several") {
            r.system = {tinySA("/dev/ttyACM0"), tinySA("/dev/ttyACM1", "tinySA")};
        } else if (situation == "silent") {
            r.versionText.clear();
            r.system = {tinySA("/dev/ttyACM0")};
        }
        QVERIFY(r.discover());
        pops.requests.clear();
        QVERIFY(r.ctl.refuseRun(QStringLiteral("TinySA not found")));
        QCOMPARE(pops.messages(), popUps);
        QCOMPARE(!r.chooserEntries.isEmpty(), chooserShown);
        QVERIFY(!r.a.testing());  // the choice was cancelled
    }

    // Run with several instruments: the choice, then the run once identified.
    void runOffersTheChoice() {
        test::PopUpRecorder pops;
        Rig r;
        r.system = {tinySA("/dev/ttyACM0"), tinySA("/dev/ttyACM1", "tinySA")};
        QVERIFY(r.discover());
        QSignalSpy run(&r.a, &InstrumentLink::runRequested);
        r.chooserAnswer = 1;
        QVERIFY(r.ctl.refuseRun(QStringLiteral("TinySA not found")));
        QCOMPARE(r.chooserEntries, (QStringList{"tinySA Ultra on /dev/ttyACM0", "tinySA on /dev/ttyACM1"}));
        QCOMPARE(r.c.deviceBox.currentIndex(), 2);
        QVERIFY(r.settle());
        QCOMPARE(r.a.port->device(), QString("/dev/ttyACM1"));
        QCOMPARE(run.count(), 1);
        QCOMPARE(run.first().first().toBool(), false);
        QVERIFY(!r.ctl.refuseRun(QStringLiteral("TinySA not found")));
    }

    // Run while the instrument is being identified: said in the status bar,
    // and the run starts once it is ready.
    void runDuringIdentification() {
        Rig r;
        r.system = {tinySA("/dev/ttyACM0")};
        QSignalSpy notices(&r.a, &InstrumentLink::notice);
        QSignalSpy run(&r.a, &InstrumentLink::runRequested);
        r.a.isConnected();
        QVERIFY(r.a.testing());
        QVERIFY(r.ctl.refuseRun(QStringLiteral("TinySA not found")));
        QCOMPARE(notices.count(), 1);
        QVERIFY(r.settle());
        QCOMPARE(run.count(), 1);
    }

    // ---- exchanges ----

    void queryJoinsLinesAndDropsPrompt() {
        Rig r;
        r.system = {tinySA("/dev/ttyACM0")};
        QVERIFY(r.discover());
        r.stream->responder = test::shell([](const QByteArray &) { return QByteArray("line one\r\nline two"); });
        QCOMPARE(r.a.serialQuery("info\r"), QString("line one\r\nline two"));
        QVERIFY(r.stream->input.isEmpty());
    }

    // The time-out ends the wait: what arrived is kept whole; only a trailing
    // prompt is ever cut.
    void queryTimeOutKeepsWhatArrived_data() {
        QTest::addColumn<QByteArray>("arrives");
        QTest::addColumn<QString>("reply");
        QTest::newRow("reply, late prompt") << QByteArray("4143 mV\r\n") << "4143 mV\r\n";
        QTest::newRow("half a reply") << QByteArray("41") << "41";
        QTest::newRow("nothing") << QByteArray() << "";
        QTest::newRow("prompt without line end") << QByteArray("4143 mVch> ") << "4143 mV";
    }
    void queryTimeOutKeepsWhatArrived() {
        QFETCH(QByteArray, arrives);
        QFETCH(QString, reply);
        Rig r;
        r.system = {tinySA("/dev/ttyACM0")};
        QVERIFY(r.discover());
        r.stream->responder = [arrives](const QByteArray &w, QByteArray &input) { input += w + "\n" + arrives; };
        QCOMPARE(r.a.battery(), reply);
    }

    // The tail of a reply that outlived its time-out arrives later: the next
    // exchange drops it instead of reading it as its own reply.
    void lateTailIsNotTheNextReply() {
        Rig r;
        r.system = {tinySA("/dev/ttyACM0")};
        QVERIFY(r.discover());
        FakeStream *s = r.stream;
        // The version's prompt is late, and what follows it looks like the
        // answer to "vbat".
        s->responder = [s](const QByteArray &w, QByteArray &input) {
            input += w + "\n";
            if (w == "version\r") {
                input += "tinySA4_v1.4-177-gabcdef0\r\n";
                s->late += "HW Version:V0.4.5.1 \r\nch> vbat\r\n414";
            } else {
                input += "4143 mV\r\nch> ";
            }
        };
        QCOMPARE(r.a.version(), QString("tinySA4_v1.4-177-gabcdef0\r\n"));
        QCOMPARE(r.a.battery(), QString("4143 mV"));
    }

    // A reply past the bound fails that exchange; the next one is sound.
    void endlessReplyFailsItsExchangeOnly() {
        Rig r;
        r.system = {tinySA("/dev/ttyACM0")};
        QVERIFY(r.discover());
        FakeStream *s = r.stream;
        s->responder = [](const QByteArray &w, QByteArray &input) {
            input += w + "\n";
            if (w == "version\r") input += QByteArray(shell::kMaxReply + 10, 'A');
            else input += "4143 mV\r\nch> ";
        };
        QVERIFY_EXCEPTION_THROWN(r.a.version(), shell::ReplyTooLong);
        QCOMPARE(r.a.battery(), QString("4143 mV"));
    }

    void queryWithInvalidUtf8() {
        Rig r;
        r.system = {tinySA("/dev/ttyACM0")};
        QVERIFY(r.discover());
        r.stream->responder = test::shell([](const QByteArray &) { return QByteArray("41\xc3\x28 mV"); });
        const QString got = r.a.battery();
        QVERIFY(got.startsWith("41"));
        QVERIFY(got.endsWith("( mV"));
    }

    void vanishedDeviceThrows() {
        Rig r;
        r.system = {tinySA("/dev/ttyACM0")};
        QVERIFY(r.discover());
        r.stream->vanished = true;
        QVERIFY_EXCEPTION_THROWN(r.a.serialWrite("resume\r"), SerialError);
        InstrumentLink closed;
        closed.commandQueue.put("resume\r");
        QVERIFY_EXCEPTION_THROWN(closed.sendQueued(), SerialError);  // no port at all
    }

    void sendQueuedDrainsInOrder() {
        Rig r;
        r.a.commandQueue.put("spur on\r");  // queued before any port was open
        r.a.commandQueue.put("repeat 3\r");
        r.system = {tinySA("/dev/ttyACM0")};
        QVERIFY(r.discover());
        r.stream->writes.clear();
        r.a.sendQueued();
        QCOMPARE(r.stream->writtenTexts(), (QStringList{"spur on\r", "repeat 3\r", "abort on\r"}));
        QVERIFY(r.a.commandQueue.isEmpty());
    }

    // ---- the queue outside runs ----

    // The queue goes out on the pool; the caller does not wait for it.
    void queueGoesOutOnThePool() {
        Rig r;
        r.system = {tinySA("/dev/ttyACM0")};
        QVERIFY(r.discover());
        r.a.commandQueue.put("spur on\r");
        r.a.commandQueue.put("repeat 3\r");
        r.a.sendQueuedInBackground();
        QVERIFY(r.a.sending());
        QTRY_VERIFY(!r.a.sending());
        QCOMPARE(r.stream->writtenTexts().mid(2), (QStringList{"abort on\r", "spur on\r", "repeat 3\r"}));
        QVERIFY(r.a.commandQueue.isEmpty());
        QCOMPARE(r.a.linkStatus().state, LinkState::Ready);
    }

    // A command that gets no answer: the instrument is "not answering", its
    // port closed; it is asked again some ticks later, as a device that said
    // nothing is, and the window keeps saying so while it stays silent.
    void unansweredCommandMakesItNotAnswering() {
        test::LogCapture log;
        test::PopUpRecorder pops;
        Rig r;
        r.system = {tinySA("/dev/ttyACM0")};
        QVERIFY(r.discover());
        QSignalSpy poll(&r.a, &InstrumentLink::startPolling);
        r.stream->responder = nullptr;  // hung: reads and answers nothing
        r.a.commandQueue.clear();
        r.a.commandQueue.put("attenuate auto\r");
        r.a.sendQueuedInBackground();
        QTRY_VERIFY_WITH_TIMEOUT(!r.a.sending(), 5000);
        QCOMPARE(r.a.connectionText(), QString("tinySA not answering (on /dev/ttyACM0): searching\u2026"));
        QVERIFY(!r.a.isOpen());
        QVERIFY(log.contains("no answer to \"attenuate auto\": the tinySA is not answering"));
        QCOMPARE(r.c.version.text(), QString("not connected"));
        QCOMPARE(r.c.battery.text(), QString("\u2013"));
        QCOMPARE(poll.count(), 1);
        QVERIFY(pops.requests.isEmpty());
        // Not asked again at once...
        const int made = r.portsMade();
        QVERIFY(r.discover());
        QCOMPARE(r.portsMade(), made);
        // ...but later; still silent, it is still "not answering".
        r.versionOf["/dev/ttyACM0"] = QString();
        for (int tick = 0; tick < 120 && r.portsMade() == made; ++tick) QVERIFY(r.discover());
        QVERIFY(r.portsMade() > made);
        QCOMPARE(r.a.connectionText(), QString("tinySA not answering (on /dev/ttyACM0): searching\u2026"));
        // Answering again, it is connected again.
        r.versionOf.remove("/dev/ttyACM0");
        for (int tick = 0; tick < 120 && !r.a.isOpen(); ++tick) QVERIFY(r.discover());
        QCOMPARE(r.a.connectionText(), QString("Connected: tinySA Ultra v1.4-177 on /dev/ttyACM0"));
    }

    void portLostWhileSending() {
        test::LogCapture log;
        Rig r;
        r.system = {tinySA("/dev/ttyACM0")};
        QVERIFY(r.discover());
        r.stream->vanished = true;
        r.a.commandQueue.put("spur on\r");
        r.a.sendQueuedInBackground();
        QTRY_VERIFY(!r.a.sending());
        QVERIFY(log.contains("serial port exception"));
        QVERIFY(r.a.linkStatus().lost);
        QVERIFY(!r.a.isOpen());
    }

    // The basic model is sent nothing it does not know, whoever queued it.
    void basicModelGetsOnlyWhatItKnows() {
        Rig r;
        r.versionText = QStringLiteral("tinySA_v1.4-240-gf5d5bed");
        r.system = {tinySA("/dev/ttyACM0", "tinySA")};
        QVERIFY(r.discover());
        QCOMPARE(r.a.model, Model::Basic);
        r.stream->writes.clear();
        r.ctl.lna();  // a start of run
        r.a.commandQueue.put("lna on\r");
        r.a.commandQueue.put("time b 0x250305 0x090403\r");
        r.a.commandQueue.put("spur auto\r");
        QVERIFY(r.a.sendQueued());
        QCOMPARE(r.stream->writtenTexts(), (QStringList{"abort on\r", "attenuate auto\r"}));
    }

    // A stop while sending: what is left stays queued for later.
    void stoppedSendingKeepsTheRest() {
        Rig r;
        r.system = {tinySA("/dev/ttyACM0")};
        QVERIFY(r.discover());
        r.stream->responder = nullptr;  // every command waits for its whole time-out
        r.a.commandQueue.put("spur on\r");
        r.a.commandQueue.put("repeat 3\r");
        r.a.sendQueuedInBackground();
        QElapsedTimer t;
        t.start();
        r.a.stopSending();
        QVERIFY2(t.elapsed() < 500, qPrintable(QString::number(t.elapsed())));
        QVERIFY(!r.a.sending());
        QVERIFY(r.a.isOpen());
        QVERIFY(r.a.commandQueue.snapshot().contains("repeat 3\r"));
    }

    // ---- builders ----

    void spurBeforeModelIsKnown() {
        Rig r;
        r.ctl.spur();
        QCOMPARE(r.a.commandQueue.snapshot(), QStringList{"spur on\r"});
        r.a.model = Model::Ultra;
        r.a.commandQueue.clear();
        r.ctl.spur();
        QCOMPARE(r.a.commandQueue.snapshot(), QStringList{"spur auto\r"});
    }

    void lnaSequences() {
        Rig r;
        // The handlers as wired: a changed attenuation value queues its command.
        QObject::connect(&r.c.atten_box, QOverload<int>::of(&QSpinBox::valueChanged), &r.ctl,
                         &InstrumentController::attenuator);
        r.c.atten_auto.setChecked(false);
        r.c.atten_box.setValue(10);
        r.a.commandQueue.clear();
        r.c.lna_box.setChecked(true);
        r.ctl.lna();
        QCOMPARE(r.a.commandQueue.snapshot(), (QStringList{"attenuate 0\r", "attenuate 0\r", "lna on\r"}));
        QVERIFY(!r.c.atten_auto.isChecked());
        QVERIFY(!r.c.atten_auto.isEnabled());
        QVERIFY(!r.c.atten_box.isEnabled());
        QCOMPARE(r.c.atten_box.value(), 0);

        r.a.commandQueue.clear();
        r.c.lna_box.setChecked(false);
        r.ctl.lna();
        QCOMPARE(r.a.commandQueue.snapshot(), (QStringList{"attenuate auto\r", "lna off\r"}));
        QVERIFY(r.c.atten_auto.isChecked());
        QVERIFY(r.c.atten_auto.isEnabled());
    }

    void attenuatorFollowsAuto() {
        Rig r;
        r.c.atten_auto.setChecked(true);
        r.ctl.attenuator();
        QVERIFY(!r.c.atten_box.isEnabled());
        r.c.atten_auto.setChecked(false);
        r.c.atten_box.setValue(7);
        r.ctl.attenuator();
        QVERIFY(r.c.atten_box.isEnabled());
        QCOMPARE(r.a.commandQueue.snapshot(), (QStringList{"attenuate auto\r", "attenuate 7\r"}));
    }
};

QTEST_MAIN(TestLinkInstrumentLink)
#include "test_link_instrument.moc"
