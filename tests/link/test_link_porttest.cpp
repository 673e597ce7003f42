// The port test through the real serial code: a device that never answers
// does not hold the window, and a stream left running by an earlier session
// is not read as the first answers.
#include <QThreadPool>
#include <QTimer>
#include <QtTest>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include "FakeStream.h"
#include "TestSupport.h"
#include "link/Commands.h"
#include "link/InstrumentLink.h"
#include "link/PortTest.h"
#include "link/PosixSerialPort.h"
#include "sim/lib/PtyHost.h"

using namespace orvanta;

namespace {
PortInfo port(const QString &path) { return PortInfo{path, 0x0483, 0x5740, true, QStringLiteral("tinySA4")}; }

// A pseudo-terminal whose other end never says a word.
struct SilentDevice {
    int master = -1;
    QString path;
    SilentDevice() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        grantpt(master);
        unlockpt(master);
        path = QString::fromLocal8Bit(ptsname(master));
    }
    ~SilentDevice() { ::close(master); }
};

// Firmware v1.4-240 in the middle of a stream left by an earlier session. Its
// sweep thread closes the stream with "}" endMs after "abort" was answered;
// a command written before then gets the "}" inside its own reply, as the
// firmware's two threads share the line. A silent stream (a slow sweep) shows
// nothing until "vbat", which runs in the sweep thread, stops it.
struct LateEndOfStream : test::FakeStream {
    QElapsedTimer sinceAbort;
    int endMs = 0;
    bool ended = false;
    explicit LateEndOfStream(int endAfterMs, bool silent) : endMs(endAfterMs) {
        if (!silent) input = "x\x10\x20x\x11\x21";
        responder = [this, silent](const QByteArray &w, QByteArray &in) {
            deliverEnd();
            if (w == "version\r") {
                in += silent ? "" : "x\x12\x22";
                in += "version\r\ntinySA4_v1.4-240\r\nHW Version:V0.4.5.1\r\nch> ";
                in += silent ? "" : "x\x13\x23";
            } else if (w == "abort\r") {
                in += "abort\r\nch> ";
                sinceAbort.start();
            } else if (w == "vbat\r") {
                in += "vbat\r\n";
                if (!ended) {
                    in += "x\x7d\x0d\n\x14}";
                    ended = true;
                }
                in += "4143 mV\r\nch> ";
            }
        };
    }
    void deliverEnd() {
        if (sinceAbort.isValid() && !ended && sinceAbort.elapsed() >= endMs) {
            input += "}";
            ended = true;
        }
    }
    qint64 bytesWaiting() override {
        deliverEnd();
        return FakeStream::bytesWaiting();
    }
};
}  // namespace

class TestLinkPortTest : public QObject {
    Q_OBJECT
private slots:
    // Four version queries of a read time-out each, a wait after each: the
    // event loop turns all along, and the end is told in the status text.
    void silentDeviceKeepsTheWindowAnswering() {
        test::LogCapture log;
        SilentDevice silent;
        QThreadPool pool;
        InstrumentLink a;
        a.pool = &pool;
        a.versionRetryMs = 100;
        a.enumerate = [&] { return QList<PortInfo>{port(silent.path)}; };
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(10);
        a.isConnected();
        QVERIFY(a.testing());
        // The window's timers run while the test goes on.
        QTRY_VERIFY_WITH_TIMEOUT(ticks >= 20, 5000);
        QVERIFY(a.testing());
        QTRY_VERIFY_WITH_TIMEOUT(!a.testing(), 30000);
        QCOMPARE(a.linkStatus().state, LinkState::NotTinySA);
        QCOMPARE(a.connectionText(), silent.path + " did not answer as a tinySA: searching\u2026");
        QVERIFY(log.contains("firmware  for tinySA4 on " + silent.path + " is not a tinySA"));
        QVERIFY(!a.isOpen());
    }

    // The shutdown does not wait for a test's remaining attempts.
    void cancelledTestEndsSoon() {
        SilentDevice silent;
        QThreadPool pool;
        InstrumentLink a;
        a.pool = &pool;
        a.startTest(port(silent.path));
        QTRY_VERIFY(pool.activeThreadCount() == 1);
        QElapsedTimer t;
        t.start();
        a.cancelTest();
        QVERIFY(!a.testing());
        QVERIFY2(t.elapsed() < 3000, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(a.linkStatus().state, LinkState::Identifying);  // no result applied
    }

    // An earlier session left the Ultra streaming sweeps (the port closed
    // without a word): the next session still reads a clean version text and
    // battery voltage. Where the firmware has "abort" the stream is ended with
    // it; older firmware knows no such command and answers once the scan is
    // over, so none is sent.
    void streamLeftRunningByAnEarlierSession_data() {
        QTest::addColumn<int>("build");
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("abortAllowed");
        QTest::newRow("continuous stream, abort on") << 240 << "tinySA Ultra v1.4-240" << true;
        QTest::newRow("no abort command") << 143 << "tinySA Ultra v1.4-143" << false;
    }
    void streamLeftRunningByAnEarlierSession() {
        QFETCH(int, build);
        QFETCH(QString, version);
        QFETCH(bool, abortAllowed);
        sim::Options options;
        options.build = build;
        sim::PtyHost host{options};
        const QString path = host.start();
        {
            PosixSerialPort earlier;
            QVERIFY(earlier.open(path, 576000, nullptr));
            earlier.write("abort on\r");
            earlier.readUntil("ch> ");
            earlier.write("scanraw 100000000 200000000 8000 3\r");
            // Closed at the start of the sweep: the rest of it is still to come.
            QVERIFY(earlier.readUntil("{").endsWith("{"));
        }
        const int earlierCommands = host.transcript().size();
        QThreadPool pool;
        InstrumentLink a;
        a.pool = &pool;
        a.startTest(port(path));
        QTRY_VERIFY_WITH_TIMEOUT(!a.testing(), 20000);
        QCOMPARE(a.linkStatus().state, LinkState::Ready);
        QCOMPARE(commands::instrumentName(a.firmware), version);
        const QStringList session = host.transcript().mid(earlierCommands);
        QCOMPARE(a.batteryText, QString("4143 mV"));
        // Whether "abort" is needed depends on whether the stream was heard
        // before "vbat" stopped it; firmware without it never gets it.
        if (!abortAllowed) QVERIFY(!session.contains(QStringLiteral("abort")));
        a.closePort();
        host.stop();
    }

    // The stream's closing "}" may come well after the prompt of "abort":
    // the first real reply must still be the battery's own.
    void lateEndOfAnAbortedStream_data() {
        QTest::addColumn<int>("endMs");
        QTest::addColumn<bool>("silent");
        QTest::newRow("with the prompt") << 0 << false;
        QTest::newRow("one USB frame later") << 20 << false;
        QTest::newRow("a scheduler slice later") << 120 << false;
        QTest::newRow("silent stream, ended by vbat") << 0 << true;
    }
    void lateEndOfAnAbortedStream() {
        QFETCH(int, endMs);
        QFETCH(bool, silent);
        LateEndOfStream *device = nullptr;
        const PortTestResult r = runPortTest(
            port("/dev/ttyACM0"),
            [&]() {
                auto s = std::make_unique<LateEndOfStream>(endMs, silent);
                device = s.get();
                return s;
            },
            10, nullptr);
        QVERIFY(device);
        QVERIFY(r.versionText.startsWith("tinySA4_v1.4-240"));
        QCOMPARE(device->writes.contains("abort\r"), !silent);
        QCOMPARE(r.batteryText, QString("4143 mV"));
    }
};

QTEST_MAIN(TestLinkPortTest)
#include "test_link_porttest.moc"
