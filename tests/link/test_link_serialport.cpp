// The termios port over a real pseudo-terminal: buffered reads, time-outs that
// return what has arrived, and a vanished device raising SerialError.
#include <QtTest>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include "link/PosixSerialPort.h"

using namespace orvanta;

namespace {
struct Pty {
    int master = -1;
    QString slave;
    Pty() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        grantpt(master);
        unlockpt(master);
        slave = QString::fromLocal8Bit(ptsname(master));
    }
    ~Pty() {
        if (master >= 0) ::close(master);
    }
    void send(const QByteArray &b) { QCOMPARE(::write(master, b.constData(), size_t(b.size())), ssize_t(b.size())); }
    QByteArray receive() {
        char buf[256];
        const ssize_t n = ::read(master, buf, sizeof buf);
        return n > 0 ? QByteArray(buf, int(n)) : QByteArray();
    }
};
}  // namespace

class TestLinkSerialPort : public QObject {
    Q_OBJECT
private slots:
    void openFailsOnMissingDevice() {
        PosixSerialPort port;
        QString error;
        QVERIFY(!port.open("/dev/does-not-exist", 576000, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!port.isOpen());
    }

    void writeAndReadBack() {
        Pty pty;
        PosixSerialPort port;
        QVERIFY(port.open(pty.slave, 576000, nullptr));
        port.write("version\r");
        QCOMPARE(pty.receive(), QByteArray("version\r"));  // raw: no CR translation
        pty.send("version\r\ntinySA4_v1.4\r\nch> {xab");
        QCOMPARE(port.readUntil("version\r\n"), QByteArray("version\r\n"));
        QCOMPARE(port.readLine(), QByteArray("tinySA4_v1.4\r\n"));
        QCOMPARE(port.readUntil("ch> "), QByteArray("ch> "));
        QCOMPARE(port.bytesWaiting(), qint64(4));
        QCOMPARE(port.read(1), QByteArray("{"));
        QCOMPARE(port.read(3), QByteArray("xab"));
    }

    void timeOutReturnsWhatArrived() {
        Pty pty;
        PosixSerialPort port;
        QVERIFY(port.open(pty.slave, 576000, nullptr));
        port.setTimeout(0.2);
        pty.send("x1");
        QCOMPARE(port.read(3), QByteArray("x1"));  // short read, no error
        pty.send("no prompt here");
        QCOMPARE(port.readUntil("ch> "), QByteArray("no prompt here"));
        QCOMPARE(port.read(3), QByteArray());
    }

    void readUntilAcrossChunks() {
        Pty pty;
        PosixSerialPort port;
        QVERIFY(port.open(pty.slave, 576000, nullptr));
        port.setTimeout(2);
        std::thread writer([&] {
            pty.send("abc c");
            QThread::msleep(50);
            pty.send("h");
            QThread::msleep(50);
            pty.send("> rest");
        });
        QCOMPARE(port.readUntil("ch> "), QByteArray("abc ch> "));
        writer.join();
        QCOMPARE(port.read(4), QByteArray("rest"));
    }

    void vanishedDeviceThrows() {
        auto *pty = new Pty;
        PosixSerialPort port;
        QVERIFY(port.open(pty->slave, 576000, nullptr));
        port.setTimeout(1);
        delete pty;  // the device is unplugged
        bool threw = false;
        try {
            port.read(3);
        } catch (const SerialError &) {
            threw = true;
        }
        QVERIFY(threw);
    }
};

QTEST_GUILESS_MAIN(TestLinkSerialPort)
#include "test_link_serialport.moc"
