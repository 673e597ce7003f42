// The application shell in process: start-up, set-up, About box, shutdown and
// what survives a restart, against a simulated instrument on a pseudo-terminal.
#include <QtTest>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMainWindow>
#include <QSpinBox>
#include <QAction>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#include <QAbstractButton>

#include "AppTestSupport.h"
#include "TestSupport.h"
#include "app/Application.h"
#include "base/Windows.h"
#include "link/InstrumentLink.h"
#include "display/InfiniteLine.h"
#include "display/MarkerView.h"
#include "markers/Marker.h"
#include "display/InfiniteLine.h"
#include "app/SweepPanel.h"
#include "sweep/RunController.h"
#include "sim/lib/PtyHost.h"

using namespace orvanta;
using test::simPort;
using test::withPorts;

class TestAppLifecycle : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TempHome> home;

private slots:
    void initTestCase() {
        home = std::make_unique<test::TempHome>();
        qputenv("XDG_CONFIG_DIRS", QByteArray((home->path() + "/etc").toLocal8Bit()));
    }

    // Windows of an earlier case must not keep the event loop of the next alive.
    void cleanup() { QApplication::closeAllWindows(); }

    // Quit from the menu and closing the main window both end the event loop;
    // the shutdown then sends "resume" and closes the port.
    void quitEndsTheEventLoop_data() {
        QTest::addColumn<bool>("fromMenu");
        QTest::addColumn<bool>("toolsOpen");
        // With tool windows still visible, closing the main window alone must end the loop.
        QTest::newRow("menu Quit") << true << false;
        QTest::newRow("window closed") << false << false;
        QTest::newRow("window closed, tool windows open") << false << true;
    }
    // Runs once per data row. The quit is scheduled before exec() so that it fires from inside the
    // running event loop, as a user's action would.
    void quitEndsTheEventLoop() {
        QFETCH(bool, fromMenu);
        QFETCH(bool, toolsOpen);
        test::PopUpRecorder pops;
        test::LogCapture log;
        sim::PtyHost sim{sim::Options{}};
        Application app(withPorts({simPort(sim.start())}));
        app.start();
        // Default simulator options give an Ultra, so this waits up to 10 s for identification to
        // finish before quitting.
        QTRY_VERIFY_WITH_TIMEOUT(app.link->model == Model::Ultra, 10000);
        // Opening the fading and settings windows leaves top-level windows besides the main one
        // visible when it is closed.
        if (toolsOpen) {
            control<QAction>(app.windows.main, "actionFading")->trigger();
            control<QAction>(app.windows.main, "actionSettings")->trigger();
            QVERIFY(app.windows.fading->isVisible());
        }
        // The 300 ms delay puts the quit inside QApplication::exec() below, not before it.
        QTimer::singleShot(300, &app, [&] {
            if (fromMenu) control<QAction>(app.windows.main, "actionQuit")->trigger();
            else app.windows.main->close();
        });
        QTimer watchdog;  // a loop that does not end fails the case instead of hanging
        watchdog.setSingleShot(true);
        bool timedOut = false;
        // On timeout, quit() makes exec() return, and timedOut records that the application itself
        // never ended the loop.
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            timedOut = true;
            QCoreApplication::quit();
        });
        watchdog.start(10000);
        QApplication::exec();
        QVERIFY(!timedOut);
        // shutDown() runs after the loop has ended; the checks below depend on it having sent
        // "resume" and closed the link.
        app.shutDown();
        QCOMPARE(log.lines().last(), QString("Orvanta Closed"));
        // value() of the last index yields an empty string on an empty transcript where last()
        // would not be allowed, so an empty transcript only fails the comparison.
        QTRY_COMPARE_WITH_TIMEOUT(sim.transcript().value(sim.transcript().size() - 1), QString("resume"), 5000);
        QVERIFY(!app.link->isOpen());
        sim.stop();
    }

    // Two instruments are offered, an Ultra and a basic model. Neither port may be opened until
    // the user picks one in the settings window.
    void severalInstrumentsChosenInSettings() {
        test::PopUpRecorder pops;
        sim::Options basic;
        basic.model = sim::Model::Basic;
        sim::PtyHost ultra{sim::Options{}}, second{basic};
        const QString a = ultra.start(), b = second.start();
        Application app(withPorts({simPort(a), PortInfo{b, 0x0483, 0x5740, true, QStringLiteral("tinySA")}}));
        app.start();
        QTRY_COMPARE_WITH_TIMEOUT(
            pops.messages(), QStringList{"Several devices detected.  Choose device in Settings > Preferences"}, 5000);
        auto *deviceBox = control<QComboBox>(app.windows.settings, "deviceBox");
        // Three entries: the "Select device" placeholder at index 0, then one entry per port, so
        // index 2 is the basic model's port.
        QCOMPARE(deviceBox->count(), 3);
        QCOMPARE(deviceBox->itemText(0), QString("Select device"));
        QVERIFY(!app.link->isOpen());
        // activated is the signal for a user's choice; setCurrentIndex would not emit it, so it is
        // emitted directly.
        emit deviceBox->activated(2);  // the user picks the second instrument
        QTRY_COMPARE_WITH_TIMEOUT(app.link->model, Model::Basic, 10000);
        QCOMPARE(app.link->port->device(), b);
        QVERIFY(control<QWidget>(app.windows.main, "lna_box")->isHidden());
        // The basic model's RBW list lacks 0.2, 1 and 850 kHz.
        auto *rbw = control<QComboBox>(app.windows.main, "rbw_box");
        QStringList rbwList;
        for (int i = 0; i < rbw->count(); ++i) rbwList << rbw->itemText(i);
        QCOMPARE(rbwList, (QStringList{"3", "10", "30", "100", "300", "600"}));
        // The unchosen Ultra must never have been written to.
        QVERIFY(ultra.transcript().isEmpty());
        app.shutDown();
        ultra.stop();
        second.stop();
    }

    // No ports at all: the set-up, the About box and the SD-card entry must work without an
    // instrument, and shutdown must not touch a serial port.
    void setUpQueuesNothingWithoutInstrument() {
        test::PopUpRecorder pops;
        test::LogCapture log;
        Application app(withPorts({}));
        app.start();
        QCOMPARE(app.windows.main->windowTitle(), QString("Orvanta v1.2.2"));
        QVERIFY(log.contains("Orvanta v1.2.2"));
        // The set-up changed controls before the active handlers existed.
        QVERIFY2(app.link->commandQueue.isEmpty(), qPrintable(app.link->commandQueue.snapshot().join('|')));
        QTest::qWait(700);  // a few polls: nothing found, nothing sent
        QVERIFY(app.link->ports.isEmpty());

        // The About text has five lines: the fourth carries the version, the fifth the
        // configuration database path, and the third is blank.
        app.about();
        QCOMPARE(pops.requests.size(), 1);
        const QStringList lines = pops.requests.first().message.split('\n');
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines.at(2), QString());
        QCOMPARE(lines.at(3), QString("Version:  v1.2.2 "));
        QVERIFY(lines.at(4).startsWith("Config: "));
        QVERIFY(lines.at(4).endsWith("/Orvanta/Kelvoprefs.db"));
        QCOMPARE(pops.requests.first().icon, PopUpIcon::Info);

        // One trigger of the SD-card menu entry: one refusal.
        pops.requests.clear();
        control<QAction>(app.windows.main, "actionBrowse_TinySA")->trigger();
        QCOMPARE(pops.messages(), QStringList{"TinySA not found"});
        QVERIFY(!app.windows.filebrowse->isVisible());

        // Only lines written from here on are checked. Without an opened port, shutdown logs
        // nothing about a serial port.
        log.clear();
        app.shutDown();
        const QStringList out = log.lines();
        QCOMPARE(out.last(), QString("Orvanta Closed"));
        QVERIFY(!out.join('\n').contains("Serial port"));
    }

    // Each application lives in its own block, so the first is destroyed before the second reads
    // the stored state.
    void settingsAndMarkersSurviveARestart() {
        test::PopUpRecorder pops;
        sim::PtyHost sim{sim::Options{}};
        const QString dev = sim.start();
        QVERIFY(!dev.isEmpty());
        {
            Application app(withPorts({simPort(dev)}));
            app.start();
            auto *version = control<QLabel>(app.windows.main, "version");
            QTRY_COMPARE_WITH_TIMEOUT(version->text(), QString("tinySA Ultra v1.4-240"), 10000);
            // Waiting for "abort on" means the set-up has reached the simulator before the test
            // changes any control.
            QTRY_VERIFY_WITH_TIMEOUT(sim.transcript().contains("abort on"), 5000);
            control<QDoubleSpinBox>(app.windows.main, "stop_freq")->setValue(123.25);
            control<QSpinBox>(app.windows.main, "avgBox")->setValue(7);
            // The marker is moved through its graph line. The restarted application's marker
            // frequency shows the line position was stored.
            app.markerViews[2]->line->setPosition(101.5e6);
            app.shutDown();
        }
        // The check is on the last command only; an empty transcript fails it instead of calling
        // last().
        QTRY_VERIFY_WITH_TIMEOUT(!sim.transcript().isEmpty() && sim.transcript().last() == "resume", 5000);
        sim.stop();
        {
            // No ports, so every value compared below can only come from the stored settings.
            Application again(withPorts({}));
            again.start();
            QCOMPARE(control<QDoubleSpinBox>(again.windows.main, "stop_freq")->value(), 123.25);
            QCOMPARE(control<QSpinBox>(again.windows.main, "avgBox")->value(), 7);
            QCOMPARE(again.markers[2]->frequency(), 101.5e6);
            again.shutDown();
        }
    }

    // Quitting during a run: the run request falls, the worker ends (its
    // "abort"), and only then "resume" is sent and the port closed.
    void quitDuringARun() {
        test::PopUpRecorder pops;
        test::LogCapture log;
        sim::PtyHost sim{sim::Options{}};
        const QString dev = sim.start();
        Application app(withPorts({simPort(dev)}));
        app.start();
        QTRY_VERIFY_WITH_TIMEOUT(app.link->isOpen() && app.link->model == Model::Ultra, 10000);
        QTest::qWait(300);  // the queue timer sends "abort on"
        // Starts a run; the worker thread then sets threadRunning.
        app.sweep->scan();
        QTRY_VERIFY_WITH_TIMEOUT(app.runState.threadRunning.load(), 5000);
        // Lets the run send several commands, so shutDown meets a worker in mid-run.
        QTest::qWait(500);
        // The checks right after shutDown() do not wait, so it must have stopped the worker and
        // closed the port before returning.
        app.shutDown();
        QVERIFY(!app.runState.threadRunning);
        QVERIFY(!app.link->isOpen());
        const QStringList sent = sim.transcript();
        // Locates the first scanraw command whose last argument is 3. An "abort" must follow it,
        // and "resume" must be the final command.
        const int scan = sent.indexOf(QRegularExpression("^scanraw \\d+ \\d+ \\d+ 3$"));
        QVERIFY2(scan >= 0, qPrintable(sent.join('|')));
        QVERIFY(sent.indexOf("abort", scan) > scan);
        QCOMPARE(sent.last(), QString("resume"));
        QCOMPARE(log.lines().last(), QString("Orvanta Closed"));
        QVERIFY(log.contains("measurement thread stopped"));
        sim.stop();
    }

    // Each way a run can fail ends it cleanly: its log line, the worker gone,
    // both buttons back to "Run", the queue timer running again.
    void runFailuresEndCleanly_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("line");
        QTest::newRow("touch") << "touch"
                               << "screen touched or jog button pressed";
        QTest::newRow("stall") << "stall"
                               << "data error";
        QTest::newRow("wrong separator") << "separator"
                                         << "Orvanta display is out of sync with tinySA frequency";
        QTest::newRow("unplugged") << "disconnect"
                                   << "serial port exception";
    }
    // Runs once per fault row: the simulator is set up with the row's fault, and the case waits
    // for the matching log line.
    void runFailuresEndCleanly() {
        QFETCH(QString, fault);
        QFETCH(QString, line);
        test::PopUpRecorder pops;
        test::LogCapture log;
        sim::Options o;
        o.fault = fault;
        o.faultAfterSweeps = 2;
        sim::PtyHost sim{o};
        const QString dev = sim.start();
        Application app(withPorts({simPort(dev)}));
        app.start();
        QTRY_VERIFY_WITH_TIMEOUT(app.link->model == Model::Ultra, 10000);
        auto *run = control<QAbstractButton>(app.windows.main, "scan_button");
        run->click();
        // The 20 s allowance covers faults that are only noticed after read time-outs.
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(line), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(run->text(), QString("Run"), 10000);
        QVERIFY(!app.runState.threadRunning);
        QVERIFY(!app.runState.sweeping);
        QVERIFY(run->isEnabled());
        QCOMPARE(control<QAbstractButton>(app.windows.main, "run3D")->text(), QString("Run"));
        // After the failure, the command queue timer must be polling again at its 500 ms interval.
        QVERIFY(app.link->queueTimer->isActive());
        QCOMPARE(app.link->queueTimer->interval(), 500);
        app.shutDown();
        QCOMPARE(log.lines().last(), QString("Orvanta Closed"));
        sim.stop();
    }

    // Bad input while identifying: text that is not UTF-8, or a device that
    // never answers. The outcome is logged, nothing crashes, and no wait is
    // longer than the read time-out (four tries, a second apart).
    void replyNotUtf8() {
        test::PopUpRecorder pops;
        sim::Options o;
        o.fault = QStringLiteral("utf8");
        sim::PtyHost sim{o};
        Application app(withPorts({simPort(sim.start())}));
        app.start();
        auto *battery = control<QLabel>(app.windows.main, "battery");
        // Waits for the battery label to show the simulator's vbat reply, which begins with
        // "4143".
        QTRY_VERIFY_WITH_TIMEOUT(battery->text().startsWith("4143"), 10000);
        // Bytes that are not UTF-8 must turn into U+FFFD replacement characters in the label. On
        // failure the label is shown in hex.
        QVERIFY2(battery->text().contains(QChar(0xFFFD)), qPrintable(battery->text().toUtf8().toHex()));
        QCOMPARE(app.link->model, Model::Ultra);
        app.shutDown();
        sim.stop();
    }

    // A device posing as a tinySA that answers vbat with markup, a NUL and
    // a bell: the battery label shows the characters, escaped where they are
    // control bytes, and renders nothing.
    void replyWithMarkup() {
        test::PopUpRecorder pops;
        sim::Options o;
        o.fault = QStringLiteral("markup");
        sim::PtyHost sim{o};
        Application app(withPorts({simPort(sim.start())}));
        app.start();
        auto *battery = control<QLabel>(app.windows.main, "battery");
        // The markup arrives as literal text at the start of the label.
        QTRY_VERIFY_WITH_TIMEOUT(battery->text().startsWith("<font size=7 color=red>HACKED"), 10000);
        QCOMPARE(battery->textFormat(), Qt::PlainText);
        // Every character is at least U+0020, so the NUL and bell were escaped rather than shown
        // raw.
        for (const QChar c : battery->text()) QVERIFY2(c.unicode() >= 0x20, qPrintable(battery->text()));
        QCOMPARE(control<QLabel>(app.windows.main, "version")->textFormat(), Qt::PlainText);
        app.shutDown();
        sim.stop();
    }

    // A bare pseudo-terminal stands in for the device. Nothing reads or writes the master end, so
    // every query goes unanswered.
    void deviceThatNeverAnswers() {
        test::PopUpRecorder pops;
        test::LogCapture log;
        const int master = posix_openpt(O_RDWR | O_NOCTTY);
        QVERIFY(master >= 0);
        grantpt(master);
        unlockpt(master);
        const QString slave = QString::fromLocal8Bit(ptsname(master));
        Application app(withPorts({simPort(slave)}));
        app.start();
        // Identification gives up and logs the slave path as not a tinySA. The 20 s limit covers
        // the read retries.
        QTRY_VERIFY_WITH_TIMEOUT(log.contains("firmware  for tinySA4 on " + slave + " is not a tinySA"), 20000);
        QCOMPARE(app.link->model, Model::Unknown);
        app.shutDown();
        // The master stays open until after shutdown, so the slave remains a live port for the
        // whole case.
        QCOMPARE(log.lines().last(), QString("Orvanta Closed"));
        ::close(master);
    }

    // Counterpart of the restart case: a marker moved while no instrument is connected is not
    // stored.
    void markersNotStoredWithoutInstrument() {
        test::PopUpRecorder pops;
        double before = 0;
        {
            Application app(withPorts({}));
            app.start();
            before = app.markers[0]->frequency();
            app.markerViews[0]->line->setPosition(before + 1e6);
            app.shutDown();
        }
        Application again(withPorts({}));
        again.start();
        // The restarted application shows the original frequency, not the moved one.
        QCOMPARE(again.markers[0]->frequency(), before);
        again.shutDown();
    }
};

// Creates the QApplication and runs every private slot of the class as a test case, with the data
// functions feeding their rows.
QTEST_MAIN(TestAppLifecycle)
#include "test_app_lifecycle.moc"
