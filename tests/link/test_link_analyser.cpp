/*
 * Tests the Analyser against scripted instruments: finding ports, opening and identifying one,
 * setting up the model, serial exchanges, draining the command queue, and the command sequences
 * the control handlers queue. Rig joins plain widgets to a fresh Analyser and replaces its port
 * listing and port factory. A test sets `system`, and if needed `versionText` or `failOpen`,
 * before calling isConnected, which runs discovery. Each FakeStream port then answers through a
 * shell-like responder. Tests read the results from the widgets, the log and pop-up recorders,
 * signal spies, the written bytes and the queue snapshot.
 */
#include <QtTest>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSpinBox>

#include "FakeStream.h"
#include "TestSupport.h"
#include "link/Analyser.h"

using namespace orvanta;
using orvanta::test::FakeStream;

namespace {
// The vendor and product pair given here marks a port as a candidate. Ports with no USB identity,
// or with product 0xdf11, are skipped in discoveryNoInstrument. `product` becomes the device
// entry's text on linux.
PortInfo tinySA(const QString &dev, const QString &product = QStringLiteral("tinySA4")) {
    return PortInfo{dev, 0x0483, 0x5740, true, product};
}

// The controls the link reads, as plain widgets.
struct Controls {
    QWidget window;
    QComboBox deviceBox, spur_box;
    QSpinBox maxFreqBox, atten_box, sampleRepeat;
    QCheckBox syncTime, atten_auto, lna_box;
    QLabel battery, version;
    // The starting values matter to the tests. The spur combo sits on "auto", so spur() queues
    // "spur on" for an undetermined model. Automatic attenuation starts checked. maxFreqBox starts
    // at 7300, the maxF the Ultra row of modelSetUp expects.
    Controls() {
        maxFreqBox.setRange(100, 12000);
        maxFreqBox.setValue(7300);
        spur_box.addItems({"off", "on", "auto"});
        spur_box.setCurrentIndex(2);
        atten_box.setRange(0, 31);
        sampleRepeat.setRange(1, 100);
        atten_auto.setChecked(true);
    }
    // LinkControls is filled by aggregate order, so these pointers must follow its field order.
    // Swapping two of them would bind the link to the wrong widgets without a compile error.
    void attach(Analyser &a) {
        a.controls = LinkControls{&window,  &deviceBox, &maxFreqBox, &syncTime,   &battery,     &version,
                                  &spur_box, &lna_box,   &atten_box,  &atten_auto, &sampleRepeat};
    }
};

// An Analyser whose ports are the given list and whose port is a FakeStream
// answering like an instrument with the given version text.
struct Rig {
    Controls c;
    Analyser a;
    // Points at the last port newPort made. The unique_ptr goes to the Analyser, so this pointer
    // is only usable while the Analyser still holds that port.
    FakeStream *stream = nullptr;  // owned by a once opened
    QList<PortInfo> system;
    // The responder captures `this` and reads this text on every "version" write. A test may
    // change it at any time before the query it affects.
    QString versionText = QStringLiteral("tinySA4_v1.4-177-gabcdef0\r\nHW Version:V0.4.5.1 ");
    bool failOpen = false;
    QStringList openedDevices;

    // With osName "linux", device entries read "<product> on <device>". identityOnOtherSystems
    // shows that "winnt" gives a generic label instead.
    Rig() {
        c.attach(a);
        a.osName = QStringLiteral("linux");
        // Returns the current `system` list at each call, so a test can change the ports between
        // ticks.
        a.enumerate = [this] { return system; };
        // failOpen is copied when a port is made. Clearing r.failOpen later therefore only helps
        // ports made afterwards, as portThatCannotBeOpened relies on.
        a.newPort = [this] {
            auto s = std::make_unique<FakeStream>();
            s->failOpen = failOpen;
            // Each write is echoed, then answered if it is "version" or "vbat", then followed by
            // the "ch> " prompt. Any other command gets only its echo and the prompt.
            s->responder = test::shell([this](const QByteArray &cmd) -> QByteArray {
                if (cmd == "version") return versionText.toUtf8();
                if (cmd == "vbat") return "4143 mV";
                return {};
            });
            stream = s.get();
            return s;
        };
    }
};
}  // namespace

class TestLinkAnalyser : public QObject {
    Q_OBJECT
private slots:
    // Neither listed port is a candidate, so nothing is listed, no port is opened and polling is
    // not stopped.
    void discoveryNoInstrument() {
        Rig r;
        r.system = {PortInfo{"/dev/ttyS0", 0, 0, false, ""}, PortInfo{"/dev/ttyUSB0", 0x0483, 0xdf11, true, "DFU"}};
        QSignalSpy stop(&r.a, &Analyser::stopPolling);
        r.a.isConnected();
        QVERIFY(r.a.ports.isEmpty());
        QCOMPARE(r.c.deviceBox.count(), 0);
        QCOMPARE(stop.count(), 0);
        QVERIFY(!r.a.isOpen());
    }

    // With exactly one candidate, isConnected opens and tests it in the same call. Polling stops
    // once, and no pop-up asks the user to choose.
    void discoveryOneInstrumentIsTestedAtOnce() {
        test::LogCapture log;
        test::PopUpRecorder pops;
        Rig r;
        r.system = {PortInfo{"/dev/ttyS0", 0, 0, false, ""}, tinySA("/dev/ttyACM0")};
        QSignalSpy stop(&r.a, &Analyser::stopPolling);
        r.a.isConnected();
        QCOMPARE(stop.count(), 1);
        QCOMPARE(r.c.deviceBox.count(), 1);
        QCOMPARE(r.c.deviceBox.itemText(0), QString("tinySA4 on /dev/ttyACM0"));
        QVERIFY(r.a.isOpen());
        QVERIFY(log.contains("Serial port /dev/ttyACM0 open: True"));
        QVERIFY(log.contains("/dev/ttyACM0 test 0 : tinySA4_v1.4-177"));
        QVERIFY(pops.requests.isEmpty());
        // A second tick does not discover again.
        r.a.isConnected();
        QCOMPARE(r.c.deviceBox.count(), 1);
    }

    // Two candidates are not opened. The box gets a heading at index 0, so entry i stands for
    // found port i-1, and testComPort(2) opens the second port.
    void discoveryTwoInstrumentsAsksTheUser() {
        test::PopUpRecorder pops;
        Rig r;
        r.system = {tinySA("/dev/ttyACM0"), tinySA("/dev/ttyACM1", "tinySA")};
        QSignalSpy stop(&r.a, &Analyser::stopPolling);
        r.a.isConnected();
        QCOMPARE(stop.count(), 1);
        QVERIFY(!r.a.isOpen());
        QCOMPARE(r.c.deviceBox.count(), 3);
        QCOMPARE(r.c.deviceBox.itemText(0), QString("Select device"));
        QCOMPARE(r.c.deviceBox.currentIndex(), 0);
        QCOMPARE(r.c.deviceBox.itemText(1), QString("tinySA4 on /dev/ttyACM0"));
        QCOMPARE(r.c.deviceBox.itemText(2), QString("tinySA on /dev/ttyACM1"));
        QCOMPARE(pops.messages(), QStringList{"Several devices detected.  Choose device in Settings > Preferences"});
        QCOMPARE(pops.requests.first().icon, QString("Info"));

        r.a.testComPort(0);  // the heading: no port
        QVERIFY(!r.a.isOpen());
        r.a.testComPort(2);  // second entry: second port found
        QVERIFY(r.a.isOpen());
        QCOMPARE(r.stream->openedDevice, QString("/dev/ttyACM1"));
    }

    // On "winnt" the entry uses the generic label even though the port has a product name.
    void identityOnOtherSystems() {
        Rig r;
        r.a.osName = QStringLiteral("winnt");
        r.system = {tinySA("COM3")};
        r.a.isConnected();
        QCOMPARE(r.c.deviceBox.itemText(0), QString("USB device on COM3"));
    }

    // A failed open is logged as "False" with the group hint and raises one Critical pop-up. With
    // a single port there is no heading, so index 0 is that port.
    void portThatCannotBeOpened() {
        test::LogCapture log;
        test::PopUpRecorder pops;
        Rig r;
        r.failOpen = true;
        r.system = {tinySA("/dev/ttyACM0")};
        r.a.isConnected();
        QVERIFY(!r.a.isOpen());
        QVERIFY(log.contains("Serial port /dev/ttyACM0 open: False"));
        QVERIFY(log.contains("Serial port exception. A possible cause is that your username is not in the "
                             "\"dialout\" group."));
        QCOMPARE(pops.messages(), QStringList{"Serial port exception"});
        QCOMPARE(pops.requests.first().icon, QString("Critical"));
        // The user can choose the entry again once the cause is fixed.
        r.failOpen = false;
        r.a.testComPort(0);
        QVERIFY(r.a.isOpen());
    }

    // The expected label is the first three version fields joined by spaces, for example
    // "tinySA_v1.3-317-g9d82970" gives "tinySA v1.3 317". Scale is 174 for the Ultra row and 128
    // for the basic.
    void modelSetUp_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("ultra");
        QTest::addColumn<double>("maxF");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("label");
        QTest::newRow("ultra") << "tinySA4_v1.4-177-gabcdef0\r\nHW Version:V0.4.5.1 " << true << 7300.0 << 174.0
                               << "tinySA4 v1.4 177";
        QTest::newRow("basic") << "tinySA_v1.3-317-g9d82970" << false << 960.0 << 128.0 << "tinySA v1.3 317";
    }
    void modelSetUp() {
        QFETCH(QString, version);
        QFETCH(bool, ultra);
        QFETCH(double, maxF);
        QFETCH(double, scale);
        QFETCH(QString, label);
        Rig r;
        r.versionText = version;
        // syncTime is checked so that an Ultra also queues the clock command. The battery label
        // takes the scripted "vbat" answer.
        r.c.syncTime.setChecked(true);
        r.system = {tinySA("/dev/ttyACM0")};
        QSignalSpy model(&r.a, &Analyser::modelIdentified);
        r.a.isConnected();
        QCOMPARE(r.a.tinySA4, ultra ? ModelFlag::Ultra : ModelFlag::Basic);
        QCOMPARE(r.a.maxF, maxF);
        QCOMPARE(r.a.scale, scale);
        QCOMPARE(model.count(), 1);
        QCOMPARE(model.first().first().toBool(), ultra);
        QCOMPARE(r.c.lna_box.isEnabled(), ultra);
        QCOMPARE(!r.c.lna_box.isHidden(), ultra);
        QCOMPARE(r.c.version.text(), label);
        QCOMPARE(r.c.battery.text(), QString("4143 mV"));
        const QStringList queued = r.a.fifo.snapshot();
        // The clock only for an Ultra with syncTime; then "abort on".
        QCOMPARE(queued.size(), ultra ? 2 : 1);
        if (ultra) QVERIFY(queued.first().startsWith("time b 0x"));
        QCOMPARE(queued.last(), QString("abort on\r"));
    }

    // A version text that does not match is asked four times. Writes are stored raw, so the count
    // matches "version\r". The flag stays Undetermined, the port stays open and nothing is queued.
    void notATinySA() {
        test::LogCapture log;
        Rig r;
        r.versionText = QStringLiteral("NanoVNA-H 1.2");
        r.system = {tinySA("/dev/ttyACM0")};
        r.a.isConnected();  // four attempts, a second apart
        QCOMPARE(r.stream->writtenTexts().count("version\r"), 4);
        QVERIFY(log.contains("firmware NanoVNA-H 1.2 for tinySA4 on /dev/ttyACM0 is not a tinySA"));
        QCOMPARE(r.a.tinySA4, ModelFlag::Undetermined);
        QVERIFY(r.a.isOpen());  // the port stays open
        QVERIFY(r.a.fifo.isEmpty());
    }

    // A version field without "v" is logged as unexpected firmware. The flag stays Undetermined,
    // but scale keeps 174, the value modelSetUp expects for an Ultra.
    void unexpectedFirmwareKeepsTheModel() {
        test::LogCapture log;
        Rig r;
        r.versionText = QStringLiteral("tinySA4_1.4-200-gabc");
        r.system = {tinySA("/dev/ttyACM0")};
        r.a.isConnected();
        QVERIFY(log.contains("/dev/ttyACM0 test found unexpected firmware tinySA4_1.4-200-gabc"));
        QCOMPARE(r.a.tinySA4, ModelFlag::Undetermined);
        QCOMPARE(r.a.scale, 174.0);
    }

    // Build 143 is below the v1.4-177 named in the hint, so the hint is logged.
    void firmwareHintLogged() {
        test::LogCapture log;
        Rig r;
        r.versionText = QStringLiteral("tinySA4_v1.4-143-g864bb27");
        r.system = {tinySA("/dev/ttyACM0")};
        r.a.isConnected();
        QVERIFY(log.contains("for fastest possible scan speed, upgrade firmware to v1.4-177 or later"));
    }

    void queryJoinsLinesAndDropsPrompt() {
        Rig r;
        r.system = {tinySA("/dev/ttyACM0")};
        r.a.isConnected();
        // Swapping the responder after discovery makes the next reply two lines between the echo
        // and the prompt. serialQuery returns only those lines and leaves no input unread.
        r.stream->responder = test::shell([](const QByteArray &) { return QByteArray("line one\r\nline two"); });
        QCOMPARE(r.a.serialQuery("info\r"), QString("line one\r\nline two"));
        QVERIFY(r.stream->input.isEmpty());
    }

    void queryTimeOutYieldsPartialReply() {
        Rig r;
        r.system = {tinySA("/dev/ttyACM0")};
        r.a.isConnected();
        // The instrument echoes and starts answering but the prompt never comes.
        r.stream->responder = [](const QByteArray &w, QByteArray &reply) { reply += w + "\nhalf an ans"; };
        const QString got = r.a.serialQuery("vbat\r");
        QVERIFY(got.startsWith("half"));  // what arrived, less the last six bytes
        QVERIFY(!got.contains("ch>"));
    }

    void queryWithInvalidUtf8() {
        Rig r;
        r.system = {tinySA("/dev/ttyACM0")};
        r.a.isConnected();
        // 0xC3 followed by 0x28 is not a valid UTF-8 pair. Decoding still yields text, and the
        // 0x28 byte comes through as "(".
        r.stream->responder = test::shell([](const QByteArray &) { return QByteArray("41\xc3\x28 mV"); });
        const QString got = r.a.battery();
        QVERIFY(got.startsWith("41"));
        QVERIFY(got.endsWith("( mV"));
    }

    // vanished makes every FakeStream operation throw SerialError. A default Analyser, which has
    // never had a port, also throws when asked to send its queue.
    void vanishedDeviceThrows() {
        Rig r;
        r.system = {tinySA("/dev/ttyACM0")};
        r.a.isConnected();
        r.stream->vanished = true;
        QVERIFY_EXCEPTION_THROWN(r.a.serialWrite("resume\r"), SerialError);
        Analyser closed;
        closed.fifo.put("resume\r");
        QVERIFY_EXCEPTION_THROWN(closed.usbSend(), SerialError);  // no port at all
    }

    // Commands queued before any port was open go out first and in order. After them comes "abort
    // on", queued by the model set-up (no clock, since syncTime is unchecked).
    void usbSendDrainsInOrder() {
        Rig r;
        r.a.fifo.put("spur on\r");  // queued before any port was open
        r.a.fifo.put("repeat 3\r");
        r.system = {tinySA("/dev/ttyACM0")};
        r.a.isConnected();
        // Drops the discovery writes, such as the version and vbat queries, so only the queue's
        // writes are compared.
        r.stream->writes.clear();
        r.a.usbSend();
        QCOMPARE(r.stream->writtenTexts(), (QStringList{"spur on\r", "repeat 3\r", "abort on\r"}));
        QVERIFY(r.a.fifo.isEmpty());
    }

    // The spur combo is on "auto". An undetermined model gets "spur on", an Ultra gets "spur
    // auto".
    void spurBeforeModelIsKnown() {
        Rig r;
        r.a.spur();
        QCOMPARE(r.a.fifo.snapshot(), QStringList{"spur on\r"});
        r.a.tinySA4 = ModelFlag::Ultra;
        r.a.fifo.clear();
        r.a.spur();
        QCOMPARE(r.a.fifo.snapshot(), QStringList{"spur auto\r"});
    }

    // The two "attenuate 0" entries come from lna() and from the connected valueChanged, fired as
    // lna() moves the box from 10 to 0. LNA on leaves both attenuation controls disabled and
    // manual. LNA off turns automatic attenuation back on before "lna off".
    void lnaSequences() {
        Rig r;
        // The handlers as wired: a changed attenuation value queues its command.
        QObject::connect(&r.c.atten_box, QOverload<int>::of(&QSpinBox::valueChanged), &r.a, &Analyser::attenuator);
        r.c.atten_auto.setChecked(false);
        r.c.atten_box.setValue(10);
        r.a.fifo.clear();
        r.c.lna_box.setChecked(true);
        r.a.lna();
        QCOMPARE(r.a.fifo.snapshot(), (QStringList{"attenuate 0\r", "attenuate 0\r", "lna on\r"}));
        QVERIFY(!r.c.atten_auto.isChecked());
        QVERIFY(!r.c.atten_auto.isEnabled());
        QVERIFY(!r.c.atten_box.isEnabled());
        QCOMPARE(r.c.atten_box.value(), 0);

        r.a.fifo.clear();
        r.c.lna_box.setChecked(false);
        r.a.lna();
        QCOMPARE(r.a.fifo.snapshot(), (QStringList{"attenuate auto\r", "lna off\r"}));
        QVERIFY(r.c.atten_auto.isChecked());
        QVERIFY(r.c.atten_auto.isEnabled());
    }

    // With automatic attenuation checked, the value box is disabled and "attenuate auto" is
    // queued. When unchecked, the box is enabled and its value goes out, for example 7 gives
    // "attenuate 7".
    void attenuatorFollowsAuto() {
        Rig r;
        r.c.atten_auto.setChecked(true);
        r.a.attenuator();
        QVERIFY(!r.c.atten_box.isEnabled());
        r.c.atten_auto.setChecked(false);
        r.c.atten_box.setValue(7);
        r.a.attenuator();
        QVERIFY(r.c.atten_box.isEnabled());
        QCOMPARE(r.a.fifo.snapshot(), (QStringList{"attenuate auto\r", "attenuate 7\r"}));
    }
};

// QTEST_MAIN builds a full application object, which the widget-based Controls need.
QTEST_MAIN(TestLinkAnalyser)
#include "test_link_analyser.moc"
