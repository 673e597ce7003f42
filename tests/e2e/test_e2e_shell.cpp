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
        DemoProcess demo(args << "--print-status");
        // Identified: the test's log line comes before the battery query, the
        // connection text after the port is taken over.
        QVERIFY2(demo.waitForStatus(QStringLiteral("connection: Connected")), qPrintable(demo.lines().join('\n')));
        // Commands still queued ("abort on") go out at the shutdown, before "resume".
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
        DemoProcess demo({"--devices", "2", "--print-status"});
        QVERIFY2(demo.waitForStatus("connection: 2 instruments found: choose one"), demo.allOutput().constData());
        QVERIFY(demo.terminate());  // also while the several-devices box is showing
        const QStringList log = demo.lines();
        QCOMPARE(indexOfPrefix(log, "Serial port "), -1);  // nothing opened
        QCOMPARE(log.last(), QString("Orvanta Closed"));
        QVERIFY(demo.transcript().isEmpty());  // nothing sent to either instrument
    }

    void noInstrumentSendsNothing() {
        DemoProcess demo({"--devices", "0", "--print-status"});
        // Start-up is through and the search has begun.
        QVERIFY(demo.waitForStatus("connection: Searching for a tinySA"));
        QVERIFY(demo.waitForLine("Database version is"));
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
        QVERIFY(
            log.contains("Serial port exception. A possible cause is that your username is not in the "
                         "\"dialout\" group."));
        QVERIFY(demo.terminate());  // also while the pop-up is showing
        QCOMPARE(demo.lines().last(), QString("Orvanta Closed"));
    }

    // Another product's version text: said in the status bar, the search goes
    // on, and a tinySA plugged in later is found; the other device gets
    // nothing but the four version queries, not even "resume" at the end.
    void wrongVersionTextThenATinySAPluggedInLater() {
        DemoProcess demo({"--fault", "version", "--plug-later", "1", "--print-status"});
        QVERIFY(demo.waitForLine("firmware ", 30000));
        const QStringList log = demo.lines();
        const int i = indexOfPrefix(log, "firmware ");
        QVERIFY2(log.at(i).endsWith(" is not a tinySA"), qPrintable(log.at(i)));
        QVERIFY(demo.waitForStatus("connection: Connected: tinySA Ultra v1.4-240 on /dev/pts/", 30000));
        const QStringList status = demo.statusLines();
        const int other = indexOfPrefix(status, "connection: /dev/pts/");
        QVERIFY2(other >= 0 && status.at(other).contains(" is not a tinySA (it answered "),
                 qPrintable(status.join('\n')));
        QVERIFY(indexOfPrefix(status, "connection: Connected") > other);
        QVERIFY(demo.terminate());
        QCOMPARE(demo.lines().last(), QString("Orvanta Closed"));
        const QStringList sent = demo.transcript();  // instrument by instrument
        QVERIFY2(sent.size() > 6, qPrintable(sent.join('|')));
        QCOMPARE(sent.mid(0, 5), (QStringList{"version", "version", "version", "version", "version"}));
        QCOMPARE(sent.at(5), QString("vbat"));
        QCOMPARE(sent.count("resume"), 1);
        QCOMPARE(sent.last(), QString("resume"));
    }

    // The demo's own command line.
    void demoOptions_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("says");
        QTest::newRow("help") << QStringList{"--help"} << 0 << "--replug S";
        QTest::newRow("unknown fault") << QStringList{"--fault", "meltdown"} << 2 << "unknown fault \"meltdown\"";
        QTest::newRow("unknown option") << QStringList{"--frobnicate"} << 2 << "unknown option --frobnicate";
        QTest::newRow("bad number") << QStringList{"--devices", "many"} << 2 << "--devices: \"many\"";
        QTest::newRow("missing value") << QStringList{"--replug"} << 2 << "--replug needs a value";
    }
    void demoOptions() {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, says);
        QProcess demo;
        demo.start(orvanta::test::resourceDir() + "/orvanta-demo", args);
        QVERIFY(demo.waitForFinished(15000));
        QCOMPARE(demo.exitStatus(), QProcess::NormalExit);
        QCOMPARE(demo.exitCode(), status);
        const QString out = QString::fromUtf8(status == 0 ? demo.readAllStandardOutput() : demo.readAllStandardError());
        QVERIFY2(out.contains(says), qPrintable(out));
        if (status == 0) {
            // Every fault the demo accepts (as its refusal of an unknown one
            // lists them) is in the help, each with what it does.
            QProcess refusal;
            refusal.start(orvanta::test::resourceDir() + "/orvanta-demo", {"--fault", "?"});
            QVERIFY(refusal.waitForFinished(15000));
            const QString refused = QString::fromUtf8(refusal.readAllStandardError());
            const QRegularExpressionMatch list = QRegularExpression("\\(faults: ([^)]*)\\)").match(refused);
            QVERIFY2(list.hasMatch(), qPrintable(refused));
            const QStringList faults = list.captured(1).split(", ");
            QVERIFY(!faults.isEmpty());
            for (const QString &fault : faults) {
                const QRegularExpression line(
                    QString("\\n {4,}%1 +\\S[^\\n]*\\n").arg(QRegularExpression::escape(fault)));
                QVERIFY2(line.match(out).hasMatch(), qPrintable(fault));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestE2EShell)
#include "test_e2e_shell.moc"
