// The instrument going away and coming back, and quitting at any moment of
// start-up, with the demo as a child process: what the status bar says (the
// demo's --print-status), the log lines, and what the instrument received.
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

class TestE2ELink : public QObject {
    Q_OBJECT
private slots:
    // Unplugged in the middle of a run and plugged in again a second later:
    // lost, then connected again, and the run goes on by itself.
    void unplugAndReplugDuringARun() {
        DemoProcess demo({"--run", "--print-status", "--fault", "disconnect", "--replug", "1"});
        QVERIFY2(demo.waitForStatus("report: The tinySA is back on /dev/pts/", 60000), demo.allOutput().constData());
        QVERIFY(demo.waitForLine("measurement thread running", 15000, 2));  // the run started again
        const QStringList status = demo.statusLines();
        const int first = indexOfPrefix(status, "connection: Connected: tinySA Ultra v1.4-240 on /dev/pts/");
        const int lost = indexOfPrefix(status, "connection: tinySA lost (was on /dev/pts/");
        const int again = indexOfPrefix(status, "connection: Connected: tinySA Ultra", lost + 1);
        QVERIFY2(first >= 0 && lost > first && again > lost, qPrintable(status.join('\n')));
        QVERIFY(status.at(lost).endsWith("searching\u2026 the run goes on once it is back"));
        QVERIFY(demo.terminate());

        const QStringList log = demo.lines();
        const int stopped = indexOfPrefix(log, "serial port exception");
        const int closed = indexOfPrefix(log, "Serial port open: False");
        const int reopened = indexOfPrefix(log, "Serial port /dev/pts/", closed + 1);
        QVERIFY2(stopped > 0 && closed > stopped && reopened > closed, qPrintable(log.join('\n')));
        QVERIFY(log.at(reopened).endsWith(" open: True"));
        QVERIFY(indexOfPrefix(log, "/dev/pts/", reopened + 1) > reopened);  // "... test 0 : tinySA4_v1.4-240"
        QCOMPARE(log.last(), QString("Orvanta Closed"));
        QCOMPARE(demo.exitCode(), 0);

        // The instrument that came back was identified, set up and swept.
        const QStringList sent = demo.transcript();
        const int secondVersion = sent.indexOf("version", sent.indexOf("version") + 1);
        QVERIFY2(secondVersion > 0, qPrintable(sent.join('|')));
        QVERIFY(sent.indexOf(QRegularExpression("^scanraw \\d+ \\d+ \\d+ 3$"), secondVersion) > secondVersion);
        QCOMPARE(sent.last(), QString("resume"));
    }

    // Unplugged while no run is going: lost, then connected again, and no run
    // starts by itself.
    void unplugAndReplugWhileIdle() {
        DemoProcess demo({"--print-status", "--unplug-at", "2", "--replug", "1"});
        QVERIFY(demo.waitForStatus("connection: tinySA lost (was on /dev/pts/", 30000));
        QVERIFY(demo.waitForStatus("connection: Connected: tinySA Ultra", 30000, 2));
        const QStringList status = demo.statusLines();
        QVERIFY(status.at(indexOfPrefix(status, "connection: tinySA lost")).endsWith("searching\u2026"));
        QVERIFY(demo.terminate());
        const QStringList log = demo.lines();
        QCOMPARE(indexOfPrefix(log, "measurement thread running"), -1);
        QVERIFY(indexOfPrefix(demo.statusLines(), "report: ") < 0);
        QCOMPARE(log.last(), QString("Orvanta Closed"));
    }

    // SIGTERM at several moments of start-up and of the search: always the
    // normal shutdown, ending with "Orvanta Closed".
    void signalDuringStartUp_data() {
        QTest::addColumn<QString>("momentLine");
        QTest::addColumn<int>("signal");
        QTest::newRow("first line") << "Orvanta v1.2.2" << int(SIGTERM);
        QTest::newRow("database copied") << "Kelvoprefs.db copied" << int(SIGTERM);
        QTest::newRow("database opened") << "Kelvoprefs.db open: True" << int(SIGINT);
        QTest::newRow("version checked") << "Database version is" << int(SIGTERM);
        QTest::newRow("port being tested") << "Serial port /dev/pts/" << int(SIGTERM);
        QTest::newRow("identified") << "/dev/pts/" << int(SIGINT);
    }
    void signalDuringStartUp() {
        QFETCH(QString, momentLine);
        QFETCH(int, signal);
        DemoProcess demo({});
        QVERIFY2(demo.waitForLine(momentLine, 30000), qPrintable(demo.lines().join('\n')));
        QVERIFY(demo.terminate(signal, 30000));
        QCOMPARE(demo.exitStatus(), QProcess::NormalExit);
        QCOMPARE(demo.exitCode(), 0);
        const QStringList log = demo.lines();
        QCOMPARE(log.first(), QString("Orvanta v1.2.2"));
        QCOMPARE(log.last(), QString("Orvanta Closed"));
    }
};

QTEST_GUILESS_MAIN(TestE2ELink)
#include "test_e2e_link.moc"
