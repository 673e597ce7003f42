// SIGINT and SIGTERM as a request to quit: seen before the event loop runs,
// handed to the GUI thread through the event loop, and never held up by an
// exchange that blocks the GUI thread.
#include <QtTest>
#include <csignal>
#include <fcntl.h>
#include <stdlib.h>
#include <thread>
#include <unistd.h>

#include "app/SignalQuit.h"
#include "link/PosixSerialPort.h"

using namespace orvanta;

class TestSignalQuit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { SignalQuit::install(); }
    void cleanup() {
        PosixSerialPort::interruptGuiWaits(false);
        PosixSerialPort::interruptWaits(false);
    }

    // The GUI thread waits on a device that never answers, with no time
    // limit: the signal ends the wait, and the request reaches the loop.
    void signalEndsABlockedExchange() {
        const int master = posix_openpt(O_RDWR | O_NOCTTY);
        QVERIFY(master >= 0);
        grantpt(master);
        unlockpt(master);
        PosixSerialPort port;
        QVERIFY(port.open(QString::fromLocal8Bit(ptsname(master)), 576000, nullptr));
        port.setTimeout(-1);
        int calls = 0;
        SignalQuit quit([&] { ++calls; });
        std::thread sender([] {
            QThread::msleep(200);
            ::kill(::getpid(), SIGTERM);
        });
        const QByteArray got = port.readUntil("ch> ");  // returns only when interrupted
        sender.join();
        QCOMPARE(got, QByteArray());
        QVERIFY(SignalQuit::requested());
        QTRY_COMPARE(calls, 1);
        ::close(master);
    }

    // Waits on other threads (a measurement) are left to the shutdown.
    void signalLeavesOtherThreadsWaiting() {
        PosixSerialPort::interruptGuiWaits(true);
        bool elsewhere = true;
        std::thread other([&] { elsewhere = PosixSerialPort::waitsInterrupted(); });
        other.join();
        QVERIFY(!elsewhere);
        QVERIFY(PosixSerialPort::waitsInterrupted());  // this is the GUI thread
        PosixSerialPort::interruptWaits(true);
        std::thread again([&] { elsewhere = PosixSerialPort::waitsInterrupted(); });
        again.join();
        QVERIFY(elsewhere);
    }
};

QTEST_GUILESS_MAIN(TestSignalQuit)
#include "test_signal_quit.moc"
