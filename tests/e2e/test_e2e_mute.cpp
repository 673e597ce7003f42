// An instrument that stops answering while its port stays open (the
// simulator's "mute": it reads and sends nothing more) never holds up the
// window: the whole application in process, a timer on the GUI thread
// measuring how late it fires, at Run, at a changed setting and at Stop.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QTimer>
#include <QtTest>
#include <algorithm>

#include "AppTestSupport.h"
#include "TestSupport.h"
#include "app/Application.h"
#include "app/StatusPanel.h"
#include "base/Windows.h"
#include "link/InstrumentLink.h"
#include "sim/lib/PtyHost.h"
#include "sweep/RunState.h"

using namespace orvanta;

namespace {

// The longest the GUI thread kept a 10 ms timer waiting beyond its time.
class StallProbe {
public:
    StallProbe() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(kTickMs);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.elapsed();
            worst_ = std::max(worst_, now - last_ - kTickMs);
            last_ = now;
        });
    }
    void start() {
        worst_ = 0;
        clock_.start();
        last_ = 0;
        timer_.start();
    }
    qint64 worstMs() const { return worst_; }

private:
    static constexpr qint64 kTickMs = 10;
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 worst_ = 0;
};

// Longest stall allowed at any step.
constexpr qint64 kMaxStallMs = 250;

// The application on one simulated Ultra, identified and set up.
struct Session {
    test::PopUpRecorder pops;
    sim::PtyHost sim{sim::Options{}};
    Application app;
    QAbstractButton *run = nullptr;

    Session() : app(test::withPorts({test::simPort(sim.start())})) {}
    bool start() {
        app.start();
        run = control<QAbstractButton>(app.windows.main, "scan_button");
        // Identified, and the set-up's "abort on" answered.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 15000 && !(app.link->model == Model::Ultra && sim.transcript().contains("abort on") &&
                                        app.link->commandQueue.isEmpty() && !app.link->sending()))
            QTest::qWait(20);
        return app.link->isOpen() && sim.transcript().contains("abort on");
    }
    bool notAnswering() const { return app.status->connection().contains(QStringLiteral("not answering")); }
    ~Session() {
        app.shutDown();
        sim.stop();
    }
};

}  // namespace

class TestE2EMute : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TempHome> home;

private slots:
    void initTestCase() { home = std::make_unique<test::TempHome>(); }
    void cleanup() { QApplication::closeAllWindows(); }

    // Run on an instrument that hangs once identified: the run ends by itself
    // ("not answering"), the connection field says so, and a second Run
    // says what happens instead of waiting.
    void runWithAMuteInstrument() {
        Session s;
        QVERIFY(s.start());
        s.sim.setMute(true);
        StallProbe probe;
        probe.start();
        s.run->click();
        QTRY_VERIFY_WITH_TIMEOUT(s.notAnswering(), 5000);
        QTRY_COMPARE(s.run->text(), QStringLiteral("Run"));
        QCOMPARE(s.app.status->connection(),
                 QStringLiteral("tinySA not answering (on %1): searching\u2026").arg(s.sim.devicePath()));
        QCOMPARE(s.app.status->lastReport(), QStringLiteral("Sweeping stopped: the tinySA is not answering"));
        QVERIFY(!s.app.runState.threadRunning);
        s.run->click();  // again, while it does not answer
        QCOMPARE(s.app.status->lastReport(),
                 QStringLiteral("The tinySA is not answering: the run starts once it answers again"));
        QTest::qWait(300);
        QVERIFY2(probe.worstMs() < kMaxStallMs, qPrintable(QString::number(probe.worstMs())));
        QVERIFY(s.pops.requests.isEmpty());
    }

    // A setting changed while no run goes: its command goes out from the pool.
    void settingChangeWithAMuteInstrument() {
        Session s;
        QVERIFY(s.start());
        s.sim.setMute(true);
        StallProbe probe;
        probe.start();
        control<QCheckBox>(s.app.windows.main, "rbw_auto")->click();
        QTRY_VERIFY_WITH_TIMEOUT(s.notAnswering(), 5000);
        QTest::qWait(300);
        QVERIFY2(probe.worstMs() < kMaxStallMs, qPrintable(QString::number(probe.worstMs())));
        QVERIFY(!s.app.link->isOpen());
    }

    // The instrument hangs in the middle of a run: Stop, or a changed
    // setting, ends the run within a second.
    void stopOrSettingWithAMuteInstrument_data() {
        QTest::addColumn<bool>("stop");
        QTest::newRow("Stop") << true;
        QTest::newRow("a changed setting") << false;
    }
    void stopOrSettingWithAMuteInstrument() {
        QFETCH(bool, stop);
        Session s;
        QVERIFY(s.start());
        s.run->click();
        QTRY_VERIFY_WITH_TIMEOUT(s.sim.transcript().filter("scanraw").size() > 0, 5000);
        QTest::qWait(500);  // sweeping
        QVERIFY(s.app.runState.sweeping);
        s.sim.setMute(true);
        StallProbe probe;
        probe.start();
        QElapsedTimer t;
        t.start();
        if (stop) {
            s.run->click();
        } else {
            auto *rbw = control<QComboBox>(s.app.windows.main, "rbw_box");
            rbw->setCurrentIndex((rbw->currentIndex() + 1) % rbw->count());
        }
        QTRY_VERIFY_WITH_TIMEOUT(!s.app.runState.threadRunning && s.run->text() == QStringLiteral("Run"), 5000);
        const qint64 ended = t.elapsed();
        QVERIFY2(ended < 1000, qPrintable(QString::number(ended)));
        QTRY_VERIFY(s.notAnswering());
        QTest::qWait(300);
        QVERIFY2(probe.worstMs() < kMaxStallMs, qPrintable(QString::number(probe.worstMs())));
    }
};

QTEST_MAIN(TestE2EMute)
#include "test_e2e_mute.moc"
