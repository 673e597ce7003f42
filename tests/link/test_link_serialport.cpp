// The termios port over a real pseudo-terminal: buffered reads, time-outs that
// return what has arrived, bounded reads, a vanished device raising
// SerialError and seen by lineUp(), waits cut short for the shutdown, and
// the drain of what a device still sends after an exchange.
#include <QtTest>
#include <QElapsedTimer>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#include <atomic>
#include <thread>

#include "link/PosixSerialPort.h"
#include "link/ShellExchange.h"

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

    // At most maxBytes are taken; the rest stays for the next read.
    void readUntilAtMost_data() {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<int>("maxBytes");
        QTest::addColumn<QByteArray>("got");
        QTest::addColumn<QByteArray>("left");
        QTest::newRow("prompt within") << QByteArray("4143 mV\r\nch> x") << 20 << QByteArray("4143 mV\r\nch> ")
                                       << QByteArray("x");
        QTest::newRow("prompt ends exactly at the bound")
            << QByteArray("abcdch> x") << 8 << QByteArray("abcdch> ") << QByteArray("x");
        QTest::newRow("prompt beyond the bound")
            << QByteArray("abcdefch> ") << 4 << QByteArray("abcd") << QByteArray("efch> ");
        QTest::newRow("no prompt, short") << QByteArray("abc") << 8 << QByteArray("abc") << QByteArray();
    }
    void readUntilAtMost() {
        QFETCH(QByteArray, sent);
        QFETCH(int, maxBytes);
        QFETCH(QByteArray, got);
        QFETCH(QByteArray, left);
        Pty pty;
        PosixSerialPort port;
        QVERIFY(port.open(pty.slave, 576000, nullptr));
        port.setTimeout(0.2);
        pty.send(sent);
        QCOMPARE(port.readUntilAtMost("ch> ", maxBytes), got);
        QCOMPARE(port.read(100), left);
    }

    // A device that sends without end: a bounded read holds no more than its
    // bound (plus one chunk), however fast the bytes come.
    void boundedReadOfAnEndlessReply() {
        Pty pty;
        PosixSerialPort port;
        QVERIFY(port.open(pty.slave, 576000, nullptr));
        port.setTimeout(1);
        ::fcntl(pty.master, F_SETFL, ::fcntl(pty.master, F_GETFL) | O_NONBLOCK);
        std::atomic<bool> stop{false};
        std::thread flood([&] {
            const QByteArray block(4096, 'A');
            while (!stop) {
                if (::write(pty.master, block.constData(), size_t(block.size())) < 0) QThread::msleep(1);
            }
        });
        const QByteArray got = port.readUntilAtMost("ch> ", shell::kMaxReply);
        stop = true;
        flood.join();
        QCOMPARE(got.size(), shell::kMaxReply);
    }

    void lineUpFollowsTheDevice() {
        auto *pty = new Pty;
        PosixSerialPort port;
        QVERIFY(!port.lineUp());  // not open
        QVERIFY(port.open(pty->slave, 576000, nullptr));
        QVERIFY(port.lineUp());
        pty->send("data waiting is no fault");
        QVERIFY(port.lineUp());
        delete pty;  // unplugged
        QVERIFY(!port.lineUp());
    }

    // The shutdown cuts waits short: a read on a silent device returns at
    // once instead of after its time-out, on any thread.
    void interruptedWaitsEnd() {
        Pty pty;
        PosixSerialPort port;
        QVERIFY(port.open(pty.slave, 576000, nullptr));
        port.setTimeout(-1);  // no bound at all
        QByteArray got = "unset";
        std::thread reader([&] { got = port.readUntil("ch> "); });
        QThread::msleep(100);
        PosixSerialPort::interruptWaits(true);
        reader.join();
        QCOMPARE(got, QByteArray());
        QCOMPARE(port.read(3), QByteArray());  // later waits end at once too
        PosixSerialPort::interruptWaits(false);
        pty.send("ch> ");
        port.setTimeout(1);
        QCOMPARE(port.readUntil("ch> "), QByteArray("ch> "));
    }

    // What the firmware sends on its own time after an exchange (the "}" that
    // may trail an abort's prompt, the rest of a refused file) is dropped
    // until the line has been quiet; a line that never goes quiet costs at
    // most the bound, and a stop request ends the wait.
    void drainUntilQuiet_data() {
        QTest::addColumn<QList<int>>("gapsMs");  // pause before each piece sent
        QTest::addColumn<double>("maxSeconds");
        QTest::addColumn<int>("stopAfterMs");  // -1: no stop request
        QTest::addColumn<bool>("quiet");
        QTest::newRow("nothing comes") << QList<int>{} << 2.0 << -1 << true;
        QTest::newRow("a late brace") << QList<int>{60} << 2.0 << -1 << true;
        QTest::newRow("pieces apart") << QList<int>{0, 60, 120} << 2.0 << -1 << true;
        QTest::newRow("endless stream") << QVector<int>(3000, 5).toList() << 0.5 << -1 << false;
        QTest::newRow("stopped") << QVector<int>(3000, 5).toList() << 60.0 << 100 << false;
    }
    void drainUntilQuiet() {
        QFETCH(QList<int>, gapsMs);
        QFETCH(double, maxSeconds);
        QFETCH(int, stopAfterMs);
        QFETCH(bool, quiet);
        Pty pty;
        PosixSerialPort port;
        QVERIFY(port.open(pty.slave, 576000, nullptr));
        port.setTimeout(0.7);
        std::atomic<bool> done{false}, stop{false};
        std::thread device([&] {
            for (int gap : gapsMs) {
                if (done) return;
                QThread::msleep(gap);
                const QByteArray piece = "x\x10\x20}";
                if (::write(pty.master, piece.constData(), size_t(piece.size())) < 0) return;
            }
        });
        QElapsedTimer clock;
        clock.start();
        std::thread stopper([&] {
            if (stopAfterMs < 0) return;
            QThread::msleep(stopAfterMs);
            stop = true;
        });
        // Quiet means 0.5 s of silence: far longer than the pauses above,
        // so a busy machine does not split a piece from the drain.
        const bool wentQuiet = shell::drainUntilQuiet(port, 0.5, maxSeconds, [&] { return stop.load(); });
        const qint64 tookMs = clock.elapsed();
        done = true;
        device.join();
        stopper.join();
        QCOMPARE(wentQuiet, quiet);
        QCOMPARE(port.timeout(), 0.7);  // the caller's time-out is restored
        if (quiet) {
            port.setTimeout(0);
            QCOMPARE(port.read(100), QByteArray());  // nothing of it left for the next reader
        } else if (stopAfterMs >= 0) {
            QVERIFY2(tookMs < 30000, "the stop request did not end the wait");
        }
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
        } catch (const SerialError &) { threw = true; }
        QVERIFY(threw);
    }
};

QTEST_GUILESS_MAIN(TestLinkSerialPort)
#include "test_link_serialport.moc"
