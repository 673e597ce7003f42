// Runs against the simulated instrument over a real pseudo-terminal, through
// the application's own serial port, link and sweep engine, for both firmware
// behaviours: streaming, restart, stop, the stream faults, and recording.
#include <QtTest>
#include <QThreadPool>
#include <QTimer>
#include <cmath>
#include <memory>

#include "SweepForm.h"
#include "TestSupport.h"
#include "export/SweepRecorder.h"
#include "link/Analyser.h"
#include "sim/lib/PtyHost.h"
#include "sweep/SweepControls.h"
#include "sweep/SweepSettings.h"

using namespace orvanta;
using orvanta::test::SweepForm;

namespace {

sim::Options options(int build, const QString &fault = QString()) {
    sim::Options o;
    o.model = sim::Model::Ultra;
    o.build = build;
    o.speed = sim::Speed::Realistic;
    o.fault = fault;
    o.faultAfterSweeps = 2;
    return o;
}

// The application's sweep engine on a simulated Ultra.
struct Live {
    test::TempHome home;
    test::PopUpRecorder popups;
    sim::PtyHost host;
    SweepForm form;
    Analyser a;
    SweepSettings settings;
    QThreadPool pool;
    std::unique_ptr<SweepControls> sc;

    int ends = 0;
    int resets = 0;
    int lastResetPoints = 0;
    int results = 0;
    SweepHistory lastHistory;
    QVector<double> lastMax, lastMin;

    explicit Live(const sim::Options &o) : host(o) {
        a.fifoTimer = new QTimer(&a);
        form.interval->setValue(20);
        sc = std::make_unique<SweepControls>(form.widgets(), a, settings, &pool);
        sc->refreshSnapshot();
        sc->connectPassive();
        sc->connectActive();
        WorkerSignals &s = sc->workerSignals();
        QObject::connect(&s, &WorkerSignals::sweepEnds, [this] { ++ends; });
        QObject::connect(&s, &WorkerSignals::resetGUI, [this](const QVector<qint64> &f, const SweepHistory &) {
            ++resets;
            lastResetPoints = f.size();
        });
        QObject::connect(&s, &WorkerSignals::result,
                         [this](const QVector<qint64> &, const SweepHistory &h, const QVector<double> &mx,
                                const QVector<double> &mn, double) {
                             ++results;
                             lastHistory = h;
                             lastMax = mx;
                             lastMin = mn;
                         });
    }
    bool connectInstrument() {
        const QString path = host.start();
        if (path.isEmpty()) return false;
        a.testPort(PortInfo{path, 0x0483, 0x5740, true, QStringLiteral("tinySA4")});
        return a.isOpen() && a.tinySA4 == ModelFlag::Ultra;
    }
    ~Live() {
        a.sweeping = false;
        sc.reset();  // waits for a job still running
        pool.waitForDone();
        a.closePort();
        host.stop();
    }
    QString button() const { return form.scanButton->text(); }
};

}  // namespace

class TestSweepE2E : public QObject {
    Q_OBJECT
private slots:
    void runRestartStop_data() {
        QTest::addColumn<int>("build");
        QTest::newRow("build 240, streaming") << 240;
        QTest::newRow("build 143, command per sweep") << 143;
    }
    void runRestartStop() {
        QFETCH(int, build);
        Live live(options(build));
        QVERIFY2(live.connectInstrument(), qPrintable(live.host.errorString()));
        live.form.scanButton->click();
        QCOMPARE(live.button(), QStringLiteral("Stop"));
        QTRY_VERIFY_WITH_TIMEOUT(live.ends >= 3 && live.results >= 2, 15000);

        // Levels are dBm from the instrument's raw values; holds enclose the newest sweep.
        const SweepHistory h = live.lastHistory;
        QCOMPARE(h.points, 450);
        QCOMPARE(h.rows, 50);
        for (int p = 0; p < h.points; ++p) {
            const double v = h.at(1, p);
            QVERIFY2(std::isfinite(v) && v > -174 && v < 30, qPrintable(QString::number(v)));
            QVERIFY(live.lastMin.at(p) <= v && v <= live.lastMax.at(p));
        }

        // A setting changed during the run: abort, the queue, the RBW command, a new scan.
        live.form.points->setValue(300);
        emit live.form.points->editingFinished();
        QTRY_VERIFY_WITH_TIMEOUT(live.resets >= 1, 5000);
        QCOMPARE(live.lastResetPoints, 300);
        const QString newScan = QStringLiteral("scanraw 100000000 200000000 300 3");
        QTRY_VERIFY_WITH_TIMEOUT(live.host.transcript().contains(newScan), 5000);
        const QStringList t = live.host.transcript();
        const int at = t.indexOf(newScan);
        QCOMPARE(t.mid(at - 3, 3), (QStringList{"abort", "resume", "rbw 100"}));
        const int endsBefore = live.ends;
        QTRY_VERIFY_WITH_TIMEOUT(live.ends >= endsBefore + 2, 10000);

        // Stop: the job passes its final read before the buttons read "Run" again.
        QElapsedTimer stopping;
        stopping.start();
        live.form.scanButton->click();
        QVERIFY(!live.form.scanButton->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(live.button(), QStringLiteral("Run"), 10000);
        // On a streaming build nothing follows the abort, so the final read waits its time-out.
        if (build >= 177) QVERIFY2(stopping.elapsed() >= 500, qPrintable(QString::number(stopping.elapsed())));
        QVERIFY(live.form.scanButton->isEnabled());
        QVERIFY(live.a.fifoTimer->isActive());
        QCOMPARE(live.a.fifoTimer->interval(), 500);
        if (build >= 177) QCOMPARE(live.host.transcript().last(), QStringLiteral("abort"));
        if (build >= 177) QCOMPARE(live.host.transcript().filter("scanraw").size(), 2);
        else QVERIFY(live.host.transcript().filter("scanraw").size() >= 5);
    }

    void faultsEndTheRun_data() {
        QTest::addColumn<int>("build");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("line");
        for (int build : {240, 143}) {
            const QByteArray b = " " + QByteArray::number(build);
            QTest::newRow("touch" + b) << build << "touch" << "screen touched or jog button pressed";
            QTest::newRow("stall" + b) << build << "stall" << "data error";
            QTest::newRow("disconnect" + b) << build << "disconnect" << "serial port exception";
        }
        QTest::newRow("separator 240") << 240 << "separator" << "Orvanta display is out of sync with tinySA frequency";
    }
    void faultsEndTheRun() {
        QFETCH(int, build);
        QFETCH(QString, fault);
        QFETCH(QString, line);
        test::LogCapture log;
        Live live(options(build, fault));
        QVERIFY(live.connectInstrument());
        live.form.scanButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(line), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(live.button(), QStringLiteral("Run"), 10000);
        QVERIFY(live.ends >= 1);
        QVERIFY(!live.a.sweeping);
        QVERIFY(!live.a.threadRunning);
        QVERIFY(live.a.fifoTimer->isActive());
        // The window still answers.
        bool tick = false;
        QTimer::singleShot(0, [&] { tick = true; });
        QTRY_VERIFY(tick);
        if (fault == QLatin1String("disconnect")) {
            // The next Run finds the port dead: logged, the port forgotten; then no instrument.
            const int before = log.lines().count(QStringLiteral("serial port exception"));
            live.form.scanButton->click();
            QCOMPARE(log.lines().count(QStringLiteral("serial port exception")), before + 1);
            QVERIFY(!live.a.usb);
            QVERIFY(live.a.ports.isEmpty());
            QCOMPARE(live.button(), QStringLiteral("Run"));
            live.form.scanButton->click();
            QCOMPARE(live.popups.messages().last(), QStringLiteral("TinySA not found"));
        } else if (fault != QLatin1String("stall") || build >= 177) {
            // A new run starts cleanly after the fault. (A build without "abort on"
            // keeps its shell waiting for a stalled scan: nothing to recover there.)
            const int before = live.ends;
            live.form.scanButton->click();
            QTRY_VERIFY2_WITH_TIMEOUT(live.ends > before, qPrintable(live.host.transcript().join(" / ")), 10000);
            live.form.scanButton->click();
            QTRY_COMPARE_WITH_TIMEOUT(live.button(), QStringLiteral("Run"), 10000);
        }
    }

    void recordingEveryScanMemorySweeps() {
        QTemporaryDir dir;
        const QString old = QDir::currentPath();
        QDir::setCurrent(dir.path());
        {
            Live live(options(240));
            QVERIFY(live.connectInstrument());
            QCheckBox saveSweep;
            saveSweep.setChecked(true);
            SweepRecorder recorder(&live.pool, &saveSweep, live.form.rbw, [&] { return live.sc->mixerLO(); });
            QObject::connect(&live.sc->workerSignals(), &WorkerSignals::saveResults, &recorder,
                             &SweepRecorder::saveFile);
            live.form.points->setValue(50);
            emit live.form.points->editingFinished();
            live.form.mem->setValue(3);
            live.form.scanButton->click();
            QTRY_VERIFY_WITH_TIMEOUT(QDir(dir.path()).entryList({"*.csv"}).size() >= 2, 15000);
            live.form.scanButton->click();
            QTRY_COMPARE_WITH_TIMEOUT(live.button(), QStringLiteral("Run"), 10000);
            recorder.waitForDone();
        }
        QDir::setCurrent(old);
        const QStringList files = QDir(dir.path()).entryList({"*.csv"}, QDir::Files, QDir::Name);
        QVERIFY(files.first().endsWith(QStringLiteral("_RBW100.csv")));
        QFile f(dir.filePath(files.first()));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().split('\n');
        QCOMPARE(lines.size(), 51);  // 50 lines ended by CR LF, then nothing
        QVERIFY(lines.last().isEmpty());
        QVERIFY(lines.first().startsWith("100000000.0,"));
        for (int i = 0; i < 50; ++i) {
            QVERIFY(lines[i].endsWith('\r'));
            const QList<QByteArray> fields = lines[i].chopped(1).split(',');
            QCOMPARE(fields.size(), 4);  // frequency and three rows
            QCOMPARE(fields[1], fields[2]);  // rows 0 and 1 hold the newest sweep
            QVERIFY(fields[3] != "nan");
        }
    }
};

QTEST_MAIN(TestSweepE2E)
#include "test_sweep_e2e.moc"
