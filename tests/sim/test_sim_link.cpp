// The simulated instrument through the application's own serial code
// (PosixSerialPort on the pseudo-terminal), with the exchanges the
// application makes: version query, the sweep stream with "}{" and abort,
// one command per sweep on old firmware, the touch byte, an SD transfer, and
// the failure when the instrument vanishes.
#include <QtEndian>
#include <QtTest>

#include "link/PosixSerialPort.h"
#include "sim/lib/PtyHost.h"

using orvanta::PosixSerialPort;
using orvanta::SerialError;

namespace {
sim::Options options(int build = 240, sim::Speed speed = sim::Speed::Realistic) {
    sim::Options o;
    o.build = build;
    o.speed = speed;
    return o;
}

// Write, skip the echo (command + LF), read to the prompt, drop CR LF + prompt.
QByteArray query(PosixSerialPort &port, const QByteArray &command) {
    port.write(command + '\r');
    port.readUntil(command + "\r\n");
    const QByteArray reply = port.readUntil("ch> ");
    return reply.left(reply.size() - 6);
}

// Write and wait for the prompt, as for queued commands.
void command(PosixSerialPort &port, const QByteArray &text) {
    port.write(text + '\r');
    port.readUntil("ch> ");
}

void clearBuffer(PosixSerialPort &port) {
    while (port.bytesWaiting() > 0) {
        port.read(int(port.bytesWaiting()));
        QTest::qWait(10);
    }
}
}  // namespace

class TestSimLink : public QObject {
    Q_OBJECT
private slots:
    void versionQuery();
    void continuousStreamAndAbort_data();
    void continuousStreamAndAbort();
    void oneCommandPerSweepBefore177();
    void touchGivesSingleBrace();
    void sdTransfer();
    void vanishedInstrumentThrows();
};

void TestSimLink::versionQuery() {
    sim::PtyHost host(options());
    PosixSerialPort port;
    QVERIFY(port.open(host.start(), 576000, nullptr));
    QCOMPARE(query(port, "version"), QByteArray("tinySA4_v1.4-240-gf5d5bed\r\nHW Version:V0.4.5.1 "));
    QCOMPARE(query(port, "vbat"), QByteArray("4143 mV"));
}

void TestSimLink::continuousStreamAndAbort_data() {
    QTest::addColumn<int>("speed");
    QTest::newRow("realistic") << int(sim::Speed::Realistic);
    QTest::newRow("max") << int(sim::Speed::Max);
}

void TestSimLink::continuousStreamAndAbort() {
    QFETCH(int, speed);
    sim::PtyHost host(options(240, sim::Speed(speed)));
    PosixSerialPort port;
    QVERIFY(port.open(host.start(), 576000, nullptr));
    port.setTimeout(2.0);
    command(port, "abort on");
    command(port, "rbw auto");
    for (int restart = 0; restart < 2; ++restart) {
        const QByteArray scan = "scanraw 88000000 108000000 450 3\r";
        port.write(scan);
        QVERIFY(port.readUntil(scan + "\n{").endsWith(scan + "\n{"));
        for (int sweep = 0; sweep < 3; ++sweep) {
            for (int p = 0; p < 450; ++p) {
                const QByteArray group = port.read(3);
                QCOMPARE(group.size(), 3);
                QCOMPARE(group[0], 'x');
                const double dBm = qFromLittleEndian<quint16>(group.constData() + 1) / 32.0 - 174;
                QVERIFY2(dBm > -110 && dBm < -30, qPrintable(QString::number(dBm)));
            }
            QCOMPARE(port.read(2), QByteArray("}{"));
        }
        // The restart: abort, await the prompt, drain.
        command(port, "abort");
        clearBuffer(port);
    }
    QCOMPARE(host.transcript(), (QStringList{"abort on", "rbw auto", "scanraw 88000000 108000000 450 3", "abort",
                                             "scanraw 88000000 108000000 450 3", "abort"}));
}

void TestSimLink::oneCommandPerSweepBefore177() {
    sim::PtyHost host(options(176));
    PosixSerialPort port;
    QVERIFY(port.open(host.start(), 576000, nullptr));
    port.setTimeout(2.0);
    const QByteArray scan = "scanraw 430000000 440000000 100 3\r";
    for (int sweep = 0; sweep < 3; ++sweep) {
        port.write(scan);
        // Passes over the "}ch> " left from the sweep before.
        QVERIFY(port.readUntil(scan + "\n{").endsWith(scan + "\n{"));
        for (int p = 0; p < 100; ++p) QCOMPARE(port.read(3).size(), 3);
    }
    QCOMPARE(port.read(5), QByteArray("}ch> "));
    QCOMPARE(host.transcript().size(), 3);
}

void TestSimLink::touchGivesSingleBrace() {
    sim::PtyHost host(options());
    PosixSerialPort port;
    QVERIFY(port.open(host.start(), 576000, nullptr));
    port.setTimeout(0.5);
    command(port, "abort on");
    command(port, "rbw 3");  // slow points: the touch lands mid-sweep
    const QByteArray scan = "scanraw 100000000 100450000 450 3\r";
    port.write(scan);
    port.readUntil(scan + "\n{");
    QCOMPARE(port.read(3).size(), 3);
    host.touch();
    QByteArray group;
    do { group = port.read(3); } while (group.size() == 3);
    QCOMPARE(group, QByteArray("}"));
}

void TestSimLink::sdTransfer() {
    sim::PtyHost host(options());
    PosixSerialPort port;
    QVERIFY(port.open(host.start(), 576000, nullptr));
    const QList<QByteArray> lines = query(port, "sd_list").split('\n');
    QVERIFY(lines.size() >= 3);
    for (const QByteArray &line : lines) {
        // The size is the last field; the name may hold blanks and then goes in quotes.
        const QByteArray trimmed = line.trimmed();
        const QByteArray name = trimmed.left(trimmed.lastIndexOf(' '));
        const int size = trimmed.mid(trimmed.lastIndexOf(' ') + 1).toInt();
        port.write("sd_read " + (name.contains(' ') ? '"' + name + '"' : name) + '\r');
        port.readLine();
        port.setTimeout(-1);
        const QByteArray length = port.read(4);
        QCOMPARE(qFromLittleEndian<qint32>(length.constData()), size);
        QCOMPARE(port.read(size).size(), size);
        port.setTimeout(1.0);
    }
    // The prompt after the last file is still waiting.
    QCOMPARE(port.read(4), QByteArray("ch> "));
}

void TestSimLink::vanishedInstrumentThrows() {
    sim::PtyHost host(options());
    PosixSerialPort port;
    QVERIFY(port.open(host.start(), 576000, nullptr));
    port.setTimeout(5.0);
    QCOMPARE(query(port, "vbat"), QByteArray("4143 mV"));
    host.disconnect();
    QVERIFY_EXCEPTION_THROWN(port.readUntil("ch> "), SerialError);
}

QTEST_GUILESS_MAIN(TestSimLink)
#include "test_sim_link.moc"
