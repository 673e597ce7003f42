#include <QtTest>

#include "DemoProcess.h"

using orvanta::test::DemoProcess;

namespace {
int indexOfPrefix(const QStringList &lines, const QString &prefix, int from = 0) {
    for (int i = from; i < lines.size(); ++i)
        if (lines.at(i).startsWith(prefix)) return i;
    return -1;
}
}  // namespace

class TestE2EShell : public QObject {
    Q_OBJECT
private slots:
    // Start, discover and identify the simulated Ultra, then quit the way a
    // terminal user does (SIGTERM / Ctrl+C): the instrument gets "resume" and
    // "Orvanta Closed" is the last line.
    void startIdentifyAndQuit_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("firmware");
        QTest::newRow("ultra, SIGTERM") << QStringList{} << int(SIGTERM) << "tinySA4_v1.4-240";
        QTest::newRow("basic, Ctrl+C") << QStringList{"--model", "basic"} << int(SIGINT) << "tinySA_v1.4-240";
    }
    void startIdentifyAndQuit() {
        QFETCH(QStringList, args);
        QFETCH(int, signal);
        QFETCH(QString, firmware);
        DemoProcess demo(args);
        QVERIFY2(demo.waitForLine(QStringLiteral("/dev/pts/")), qPrintable(demo.lines().join('\n')));
        QTest::qWait(700);  // at least one queue-timer tick after the set-up
        QVERIFY(demo.terminate(signal));
        const QStringList log = demo.lines();
        QCOMPARE(log.first(), QString("Orvanta v1.2.2"));
        const int open = indexOfPrefix(log, "Serial port /dev/pts/");
        QVERIFY(open > 0);
        QVERIFY(log.at(open).endsWith(" open: True"));
        const int test = indexOfPrefix(log, "/dev/pts/");
        QVERIFY(test > open);
        QVERIFY2(log.at(test).contains(" test 0 : " + firmware), qPrintable(log.at(test)));
        QCOMPARE(log.last(), QString("Orvanta Closed"));
        QVERIFY(log.contains("Serial port open: False"));
        QCOMPARE(demo.exitCode(), 0);

        const QStringList sent = demo.transcript();
        QVERIFY2(sent.size() >= 4, qPrintable(sent.join('|')));
        QCOMPARE(sent.at(0), QString("version"));
        QVERIFY(sent.contains("vbat"));
        QVERIFY(sent.indexOf("abort on") > sent.indexOf("vbat"));  // queued, sent at the first tick
        QCOMPARE(sent.last(), QString("resume"));
    }

    void severalInstrumentsWaitForAChoice() {
        DemoProcess demo({"--devices", "2"});
        QTest::qWait(2500);
        QVERIFY(demo.terminate());
        const QStringList log = demo.lines();
        QCOMPARE(indexOfPrefix(log, "Serial port "), -1);  // nothing opened
        QCOMPARE(log.last(), QString("Orvanta Closed"));
        QVERIFY(demo.transcript().isEmpty());  // nothing sent to either instrument
    }

    void noInstrumentSendsNothing() {
        DemoProcess demo({"--devices", "0"});
        QTest::qWait(1500);
        QVERIFY(demo.terminate());
        const QStringList log = demo.lines();
        QCOMPARE(log.first(), QString("Orvanta v1.2.2"));
        QCOMPARE(log.last(), QString("Orvanta Closed"));
        QCOMPARE(indexOfPrefix(log, "Serial port "), -1);
    }

    void portThatCannotBeOpened() {
        DemoProcess demo({"--device", "/dev/orvanta-no-such-port"});
        QVERIFY(demo.waitForLine("Serial port exception. A possible cause"));
        const QStringList log = demo.lines();
        QVERIFY(log.contains("Serial port /dev/orvanta-no-such-port open: False"));
        QVERIFY(log.contains("Serial port exception. A possible cause is that your username is not in the "
                             "\"dialout\" group."));
        QVERIFY(demo.terminate());  // also while the pop-up is showing
        QCOMPARE(demo.lines().last(), QString("Orvanta Closed"));
    }

    void wrongVersionTextIsNotATinySA() {
        DemoProcess demo({"--fault", "version"});
        QVERIFY(demo.waitForLine("firmware ", 20000));
        const QStringList log = demo.lines();
        const int i = indexOfPrefix(log, "firmware ");
        QVERIFY2(log.at(i).endsWith(" is not a tinySA"), qPrintable(log.at(i)));
        QVERIFY(demo.terminate());
        QCOMPARE(demo.lines().last(), QString("Orvanta Closed"));
    }
};

QTEST_GUILESS_MAIN(TestE2EShell)
#include "test_e2e_shell.moc"
