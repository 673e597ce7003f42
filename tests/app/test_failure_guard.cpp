// Nothing thrown by our code reaches Qt's event loop or ends a pool thread:
// a handler that throws (a button, a timer tick, a worker's queued
// notification; an error, out of memory, anything else) ends its own action
// with one log line and the plain words in the status bar, and the next event
// is handled as usual. Pool jobs hand their failure to their owner, and a
// port test that throws ends like a port lost during the exchanges.
#include <QComboBox>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QCheckBox>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <new>
#include <stdexcept>
#include <thread>

#include "TestSupport.h"
#include "base/Guard.h"
#include "app/GuardedApplication.h"
#include "app/StatusPanel.h"
#include "app/InstrumentController.h"
#include "link/InstrumentLink.h"
#include "sweep/RunState.h"
#include "sweep/Worker.h"

using namespace orvanta;

namespace {

// What a handler throws, by name.
[[noreturn]] void throwKind(const QString &kind) {
    if (kind == QLatin1String("error")) throw std::runtime_error("the disk is on fire");
    if (kind == QLatin1String("out of memory")) throw std::bad_alloc();
    throw 42;  // not an exception class at all
}

// A window with a status bar and a button; the button's, the timer's and the
// notification's handler share one action that throws once when asked to.
struct Fixture {
    QMainWindow window;
    StatusPanel *status = new StatusPanel(&window);
    QPushButton *button = new QPushButton(QStringLiteral("Go"), &window);
    QTimer timer;
    QString throwNext;  // empty: the action completes
    int completed = 0;  // actions that ran to their end

    Fixture() {
        window.setCentralWidget(button);
        window.resize(300, 200);
        QObject::connect(qobject_cast<GuardedApplication *>(qApp), &GuardedApplication::failed, status,
                         &StatusPanel::report);
        QObject::connect(button, &QPushButton::clicked, [this] { action(); });
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [this] { action(); });
        window.show();
    }
    void action() {
        if (!throwNext.isEmpty()) {
            const QString kind = throwNext;
            throwNext.clear();
            throwKind(kind);
        }
        ++completed;
    }
    // Drives one entry point through the event loop (nothing is sent directly).
    void trigger(const QString &entry) {
        if (entry == QLatin1String("button")) {
            const QPoint centre = button->rect().center();
            for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
                QCoreApplication::postEvent(button, new QMouseEvent(t, centre, button->mapToGlobal(centre),
                                                                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        } else if (entry == QLatin1String("timer")) {
            timer.start(0);
        } else {
            // A worker thread's notification, queued to the window's thread.
            std::thread([this] {
                QMetaObject::invokeMethod(
                    button, [this] { action(); }, Qt::QueuedConnection);
            }).join();
        }
    }
};

// A slot that throws, living in a thread with an event loop of its own.
class ThrowingReceiver : public QObject {
    Q_OBJECT
public slots:
    void fail() { throw std::bad_alloc(); }
};

}  // namespace

class TestFailureGuard : public QObject {
    Q_OBJECT
private slots:
    void handlerFailureEndsOnlyItsAction_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<QString>("shown");
        const struct {
            const char *entry, *event, *receiver;
        } entries[] = {{"button", "MouseButtonRelease", "QPushButton"},
                       {"timer", "Timer", "QTimer"},
                       {"worker notification", "MetaCall", "QPushButton"}};
        const struct {
            const char *kind, *words;
        } kinds[] = {{"error", "the disk is on fire"},
                     {"out of memory", "out of memory"},
                     {"other", "an unknown error"}};
        for (const auto &e : entries)
            for (const auto &k : kinds)
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(e.entry, k.kind)))
                    << e.entry << k.kind
                    << QStringLiteral("%1 event for %2 failed: %3").arg(e.event, e.receiver, k.words)
                    << QStringLiteral("The last action failed: %1").arg(k.words);
    }
    void handlerFailureEndsOnlyItsAction() {
        QFETCH(QString, entry);
        QFETCH(QString, kind);
        QFETCH(QString, logged);
        QFETCH(QString, shown);
        test::LogCapture log;
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));

        f.throwNext = kind;
        f.trigger(entry);
        QTRY_COMPARE_WITH_TIMEOUT(f.status->lastReport(), shown, 10000);
        QCOMPARE(f.completed, 0);
        QCOMPARE(log.lines().count(logged), 1);

        // The window goes on: the same entry and the others work again.
        for (const QString &next : {entry, QStringLiteral("button"), QStringLiteral("timer")}) {
            const int before = f.completed;
            f.trigger(next);
            QTRY_COMPARE_WITH_TIMEOUT(f.completed, before + 1, 10000);
        }
        QVERIFY(!f.button->isDown());  // the failed click left no button held
        QCOMPARE(log.lines().count(logged), 1);
        QCOMPARE(f.status->lastReport(), shown);
    }

    // A failure in another thread's event loop reaches the window's status
    // bar through its queue, and that thread's loop goes on as well.
    void failureInAnotherThreadsLoop() {
        test::LogCapture log;
        Fixture f;
        QThread thread;
        auto *receiver = new ThrowingReceiver;
        receiver->moveToThread(&thread);
        connect(&thread, &QThread::finished, receiver, &QObject::deleteLater);
        thread.start();
        QMetaObject::invokeMethod(receiver, &ThrowingReceiver::fail, Qt::QueuedConnection);
        QTRY_COMPARE_WITH_TIMEOUT(f.status->lastReport(), QStringLiteral("The last action failed: out of memory"),
                                  10000);
        QVERIFY(log.contains(QStringLiteral("MetaCall event for ThrowingReceiver failed: out of memory")));
        std::atomic<bool> ran{false};
        QMetaObject::invokeMethod(
            receiver, [&ran] { ran = true; }, Qt::QueuedConnection);
        QTRY_VERIFY_WITH_TIMEOUT(ran.load(), 10000);
        thread.quit();
        QVERIFY(thread.wait(10000));
    }

    void guardedRunsOrReports_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("completes");
        QTest::addColumn<QString>("error");
        QTest::newRow("completes") << QString() << true << QString();
        QTest::newRow("error") << "error" << false << "the disk is on fire";
        QTest::newRow("out of memory") << "out of memory" << false << "out of memory";
        QTest::newRow("other") << "other" << false << "an unknown error";
    }
    void guardedRunsOrReports() {
        QFETCH(QString, kind);
        QFETCH(bool, completes);
        QFETCH(QString, error);
        test::LogCapture log;
        QString got = QStringLiteral("untouched");
        const bool ok = guarded(
            QStringLiteral("saving"),
            [&] {
                if (!kind.isEmpty()) throwKind(kind);
            },
            &got);
        QCOMPARE(ok, completes);
        QCOMPARE(got, completes ? QStringLiteral("untouched") : error);
        QCOMPARE(log.lines(), completes ? QStringList{} : QStringList{QStringLiteral("saving failed: ") + error});
    }

    // A pool job that throws stays in its thread: logged, handed to its owner,
    // ended as usual, and the pool runs the next job.
    void workerHandsItsFailureToItsOwner_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("error");
        QTest::newRow("error") << "error"
                               << "the disk is on fire";
        QTest::newRow("out of memory") << "out of memory"
                                       << "out of memory";
        QTest::newRow("other") << "other"
                               << "an unknown error";
    }
    void workerHandsItsFailureToItsOwner() {
        QFETCH(QString, kind);
        QFETCH(QString, error);
        test::LogCapture log;
        QThreadPool pool;
        pool.setMaxThreadCount(1);
        std::mutex mutex;
        QStringList failures;
        pool.start(new Worker(
            QStringLiteral("writeSweep"), [kind] { throwKind(kind); },
            [&](const QString &e) {
                std::lock_guard<std::mutex> lock(mutex);
                failures << e;
            }));
        // Without an owner to tell, the failure is only logged.
        pool.start(new Worker(QStringLiteral("quiet"), [kind] { throwKind(kind); }));
        std::atomic<bool> nextRan{false};
        pool.start(new Worker(QStringLiteral("next"), [&nextRan] { nextRan = true; }));
        QVERIFY(pool.waitForDone(30000));
        QVERIFY(nextRan);
        QCOMPARE(failures, QStringList{error});
        const QStringList lines = log.lines();
        for (const QString &job : {QStringLiteral("writeSweep"), QStringLiteral("quiet")}) {
            const int failed = int(lines.indexOf(job + QStringLiteral(" failed: ") + error));
            QVERIFY2(failed > lines.indexOf(job + QStringLiteral(" thread running")), qPrintable(lines.join('\n')));
            QVERIFY2(lines.indexOf(job + QStringLiteral(" thread stopped")) > failed, qPrintable(lines.join('\n')));
        }
        QVERIFY(!lines.contains(QStringLiteral("next failed: ") + error));
    }

    // A port test that throws (out of memory opening the port) ends like a
    // port lost during the exchanges: the link searches on, and leaving the
    // test does not wait for ever.
    void portTestThatThrowsEndsAsALostPort() {
        test::LogCapture log;
        QWidget window;
        QComboBox deviceBox, spurBox;
        QSpinBox maxFreq, atten, repeat;
        QCheckBox sync, attenAuto, lna;
        QLabel battery, version;
        QThreadPool pool;
        InstrumentLink a;
        RunState state;
        InstrumentController shown(InstrumentWidgets{&window, &deviceBox, &maxFreq, &sync, &battery, &version, &spurBox,
                                                     &lna, &atten, &attenAuto, &repeat},
                                   a, state);
        a.osName = QStringLiteral("linux");
        a.pool = &pool;
        a.versionRetryMs = 5;
        a.enumerate = [] { return QList<PortInfo>{PortInfo{"/dev/ttyACM0", 0x0483, 0x5740, true, "tinySA4"}}; };
        a.newPort = []() -> std::unique_ptr<SerialStream> { throw std::bad_alloc(); };
        QSignalSpy polling(&a, &InstrumentLink::startPolling);
        a.isConnected();
        QTRY_VERIFY_WITH_TIMEOUT(!a.testing(), 20000);
        QVERIFY(log.contains(QStringLiteral("port test failed: out of memory")));
        QVERIFY(log.contains(QStringLiteral("serial port exception")));
        QVERIFY(!a.isOpen());
        QVERIFY(polling.count() >= 1);
        QVERIFY(pool.waitForDone(20000));
    }
};

int main(int argc, char **argv) {
    GuardedApplication app(argc, argv);
    TestFailureGuard t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_failure_guard.moc"
