// The display inside the whole application, against the simulated
// instrument behind a pseudo-terminal: what a Stop in the middle of a run
// leaves on screen and in an export, every sweep of a fast stream reaching
// the level monitor and the recording, which plot offers which exporter, and
// a number typed into History.
#include <QAbstractButton>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QSignalSpy>
#include <QDir>
#include <QLineEdit>
#include <QMainWindow>
#include <QSpinBox>
#include <QtDataVisualization/QSurface3DSeries>
#include <QtDataVisualization/QSurfaceDataProxy>
#include <QtTest>

#include "AppTestSupport.h"
#include "TestSupport.h"
#include "app/Application.h"
#include "base/Windows.h"
#include "analysis/LevelMonitor.h"
#include "display/PlotExporter.h"
#include "display/TimeSpectrum.h"
#include "display/Waterfall.h"
#include "export/MonitorCsvExporter.h"
#include "export/PatternCsvExporter.h"
#include "export/ScanExporters.h"
#include "export/SweepRecorder.h"
#include "export/TraceCsvExporter.h"
#include "link/InstrumentLink.h"
#include "markers/Marker.h"
#include "sim/lib/PtyHost.h"
#include "app/SweepPanel.h"
#include "sweep/RunController.h"
#include "sweep/TraceModel.h"
#include "sweep/WorkerSignals.h"

using namespace orvanta;
using test::simPort;
using test::withPorts;

namespace {

// Finished history rows of the waterfall that hold data.
int rowsWithData(const Waterfall &w) {
    int rows = 0;
    for (int r = 1; r < w.imageRows(); ++r)
        for (int c = 0; c < w.imageColumns(); ++c)
            if (!std::isnan(w.cell(c, r))) {
                ++rows;
                break;
            }
    return rows;
}

// Pixels of the waterfall's plot area brighter than its noise (the carriers).
int brightPixels(QMainWindow *main, QCustomPlot *waterfall) {
    const QImage img = main->grab().toImage();
    const QRect r = waterfall->axisRect()->rect();
    const QPoint o = waterfall->mapTo(main, r.topLeft());
    int bright = 0;
    for (int y = o.y(); y < o.y() + r.height(); y += 2)
        for (int x = o.x(); x < o.x() + r.width(); ++x)
            if (QColor(img.pixel(x, y)).red() > 200) ++bright;
    return bright;
}
// Height between the lowest and highest point of the 3D surface, world
// units (a new, empty surface is a flat floor: 0).
float surfaceRelief(const TimeSpectrum &ts) {
    const QtDataVisualization::QSurfaceDataProxy *p = ts.series()->dataProxy();
    float top = -1000, floor = 1000;
    for (int r = 0; r < p->rowCount(); ++r)
        for (int c = 0; c < p->columnCount(); ++c) {
            top = std::max(top, p->itemAt(r, c)->y());
            floor = std::min(floor, p->itemAt(r, c)->y());
        }
    return top - floor;
}
}  // namespace

class TestDisplayApp : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TempHome> home;

private slots:
    void initTestCase() {
        home = std::make_unique<test::TempHome>();
        qputenv("XDG_CONFIG_DIRS", QByteArray((home->path() + "/etc").toLocal8Bit()));
    }
    void cleanup() { QApplication::closeAllWindows(); }

    // Stop in the middle of a run: the waterfall keeps its rows on screen and
    // the 3D surface its heights, until the next Run.
    void stopKeepsTheWaterfallAndTheSurface() {
        test::PopUpRecorder pops;
        sim::PtyHost sim{sim::Options{}};
        Application app(withPorts({simPort(sim.start())}));
        app.start();
        QTRY_VERIFY_WITH_TIMEOUT(app.link->model == Model::Ultra, 10000);
        auto *run = control<QAbstractButton>(app.windows.main, "scan_button");
        QCustomPlot *waterfall = control<QCustomPlot>(app.windows.main, "waterfall");
        QTest::mouseClick(run, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(rowsWithData(*app.waterfall) >= 3, 30000);
        // A few updates with the 3D page shown, then back.
        control<QAbstractButton>(app.windows.main, "timeSpectrum")->click();
        const bool with3D = app.timeSpectrum->available();
        if (with3D) QTRY_VERIFY_WITH_TIMEOUT(app.timeSpectrum->pushes() >= 2, 20000);
        control<QAbstractButton>(app.windows.main, "analyser")->click();
        QTRY_VERIFY_WITH_TIMEOUT(brightPixels(app.windows.main, waterfall) > 50, 10000);

        QTest::mouseClick(run, Qt::LeftButton);  // Stop
        QTRY_COMPARE_WITH_TIMEOUT(run->text(), QStringLiteral("Run"), 15000);
        // Whatever the run queued before it ended is handled first.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QVERIFY(!app.waterfall->isEmpty());
        QVERIFY(rowsWithData(*app.waterfall) >= 3);
        QVERIFY(brightPixels(app.windows.main, waterfall) > 50);
        if (with3D) {
            const float relief = surfaceRelief(*app.timeSpectrum);
            QVERIFY2(relief > 2, qPrintable(QString::number(relief)));
        }
        app.shutDown();
        sim.stop();
    }

    // The 3D page never shown during the run: shown after Stop, it draws the
    // history the program holds, not a flat plane.
    void surfaceShownAfterStopDrawsTheHistory() {
        test::PopUpRecorder pops;
        sim::PtyHost sim{sim::Options{}};
        Application app(withPorts({simPort(sim.start())}));
        app.start();
        QTRY_VERIFY_WITH_TIMEOUT(app.link->model == Model::Ultra, 10000);
        auto *run = control<QAbstractButton>(app.windows.main, "scan_button");
        QTest::mouseClick(run, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(app.traceModel->history().completed() >= 3, 30000);
        QTest::mouseClick(run, Qt::LeftButton);  // Stop
        QTRY_COMPARE_WITH_TIMEOUT(run->text(), QStringLiteral("Run"), 15000);
        control<QAbstractButton>(app.windows.main, "timeSpectrum")->click();
        if (!app.timeSpectrum->available()) QSKIP("no OpenGL for the 3D view here");
        QVERIFY2(app.timeSpectrum->pushes() >= 1, "the held history is drawn as the page shows");
        const float relief = surfaceRelief(*app.timeSpectrum);
        QVERIFY2(relief > 2, qPrintable(QString::number(relief)));
        app.shutDown();
        sim.stop();
    }

    // Zero span at 100.7 MHz: during the run the marker readouts read the
    // data on show (the point under the marker, no level where none was
    // measured); leaving zero span while stopped puts the axis and the
    // readouts back on frequencies at once, before any Run.
    void zeroSpanReadoutsFollowTheDataAndTheSettings() {
        test::PopUpRecorder pops;
        sim::PtyHost sim{sim::Options{}};
        Application app(withPorts({simPort(sim.start())}));
        app.start();
        QTRY_VERIFY_WITH_TIMEOUT(app.link->model == Model::Ultra, 10000);
        QMainWindow *main = app.windows.main;
        auto *graph = control<QCustomPlot>(main, "graphWidget");
        control<QDoubleSpinBox>(main, "centre_freq")->setValue(100.7);
        control<QDoubleSpinBox>(main, "span_freq")->setValue(0);
        auto *run = control<QAbstractButton>(main, "scan_button");
        QTest::mouseClick(run, Qt::LeftButton);
        // Zero-span sweeps are slow: the updates of the first one are enough
        // (the points so far, and none beyond).
        QTRY_VERIFY_WITH_TIMEOUT(app.traceModel->zeroSpan(), 30000);
        QSignalSpy updates(app.traceModel, &TraceModel::updated);
        for (int u = 0; u < 5; ++u) {
            QVERIFY(updates.wait(10000));
            QCOMPARE(graph->xAxis->label(), QStringLiteral("Time"));
            for (Marker *m : app.markers) {
                if (m->isOff()) continue;
                const TraceData t = app.traceModel->trace(m->linked - 1);
                const int point = int(m->position());
                QVERIFY(point >= 1 && point <= t.levels.size());
                const double level = t.levels[point - 1];
                const QString expected =
                    QStringLiteral("M%1 100.700000MHz #%2 %3dBm")
                        .arg(m->name)
                        .arg(point)
                        .arg(std::isnan(level) ? QStringLiteral("--") : QString::number(level, 'f', 1));
                QCOMPARE(m->readout(), expected);
            }
        }
        QTest::mouseClick(run, Qt::LeftButton);  // Stop
        QTRY_COMPARE_WITH_TIMEOUT(run->text(), QStringLiteral("Run"), 15000);

        control<QDoubleSpinBox>(main, "span_freq")->setValue(10);
        QCOMPARE(graph->xAxis->label(), QString());
        QVERIFY(std::abs(graph->xAxis->range().lower - 95.7e6) < 1 &&
                std::abs(graph->xAxis->range().upper - 105.7e6) < 1);
        for (Marker *m : app.markers) {
            if (m->isOff()) continue;
            QVERIFY2(!m->inZeroSpan(), qPrintable(m->readout()));
            QVERIFY2(!m->readout().contains('#') && m->readout().endsWith("--dBm"), qPrintable(m->readout()));
        }
        app.shutDown();
        sim.stop();
    }

    // The simulator flat out: sweeps end far faster than the window shows
    // them, and a display update brings many at once. Every one of them
    // still gives the level monitor its sample (at its own completion time)
    // and the recording its column.
    void everySweepReachesTheLevelMonitorAndTheRecording() {
        test::PopUpRecorder pops;
        QTemporaryDir folder;
        sim::Options fast;
        fast.speed = sim::Speed::Max;
        sim::PtyHost sim{fast};
        Application app(withPorts({simPort(sim.start())}));
        app.start();
        QTRY_VERIFY_WITH_TIMEOUT(app.link->model == Model::Ultra, 10000);
        control<QSpinBox>(app.windows.main, "memBox")->setValue(7);
        control<QSpinBox>(app.windows.settings, "timePoints")->setValue(100000);
        control<QLineEdit>(app.windows.settings, "recordFolder")->setText(folder.path());
        control<QCheckBox>(app.windows.settings, "saveSweep")->setChecked(true);
        app.windows.fading->show();
        QVERIFY(QTest::qWaitForWindowExposed(app.windows.fading));
        int finished = 0, frames = 0, mostInAFrame = 0;
        qint64 lastMs = 0;
        bool inOrder = true;
        connect(app.traceModel, &TraceModel::sweepFinished, this, [&](const FinishedSweep &s) {
            ++finished;
            inOrder = inOrder && s.completedUtcMs >= lastMs;
            lastMs = s.completedUtcMs;
        });
        connect(&app.runs->workerSignals(), &WorkerSignals::result, this, [&](const SweepFrame &f) {
            ++frames;
            mostInAFrame = std::max(mostInAFrame, int(f.newSweeps.size()));
        });
        auto *run = control<QAbstractButton>(app.windows.main, "scan_button");
        QTest::mouseClick(run, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(finished >= 200 && mostInAFrame >= 2, 60000);
        QTest::mouseClick(run, Qt::LeftButton);  // Stop
        QTRY_COMPARE_WITH_TIMEOUT(run->text(), QStringLiteral("Run"), 15000);
        app.recorder->waitForDone();
        QVERIFY(inOrder);
        QVERIFY2(frames < finished, qPrintable(QString("%1 frames, %2 sweeps").arg(frames).arg(finished)));
        // One sample per sweep, each at its sweep's time.
        QCOMPARE(app.levelMonitor->series().timeIndex(), finished);
        QCOMPARE(qint64(std::llround(app.levelMonitor->series().at(finished - 1, 0) * 1000)), lastMs);
        // One recorded column per sweep, in files of seven.
        int columns = 0;
        const QStringList files = QDir(folder.path()).entryList({"*.csv"}, QDir::Files);
        for (const QString &name : files) {
            QFile f(QDir(folder.path()).filePath(name));
            QVERIFY(f.open(QIODevice::ReadOnly));
            columns += f.readLine().split(',').size() - 1;
        }
        QCOMPARE(columns, finished);
        QCOMPARE(files.size(), (finished + 6) / 7);
        app.shutDown();
        sim.stop();
    }

    // Stop within the first sweep of a run: the traces export what was
    // measured; Max and Min, which no finished sweep reached, hold no
    // level at all (no 0 dBm, no -200 dBm).
    void stopWithinTheFirstSweepExportsOnlyMeasurements() {
        test::PopUpRecorder pops;
        QTemporaryDir folder;
        sim::PtyHost sim{sim::Options{}};
        Application app(withPorts({simPort(sim.start())}));
        app.start();
        QTRY_VERIFY_WITH_TIMEOUT(app.link->model == Model::Ultra, 10000);
        // 10 000 points at RBW 3 kHz: seconds per sweep.
        control<QCheckBox>(app.windows.main, "rbw_auto")->setChecked(false);
        control<QComboBox>(app.windows.main, "rbw_box")->setCurrentText(QStringLiteral("3"));
        control<QCheckBox>(app.windows.main, "points_auto")->setChecked(false);
        auto *points = control<QSpinBox>(app.windows.main, "points_box");
        points->setValue(10000);
        emit points->editingFinished();
        const QStringList types{"Normal", "Average", "Max", "Min"};
        for (int i = 0; i < 4; ++i) {
            auto *type =
                control<QComboBox>(app.windows.main, QStringLiteral("t%1_type").arg(i + 1).toLatin1().constData());
            type->setCurrentText(types[i]);
            emit type->activated(type->currentIndex());
            control<QCheckBox>(app.windows.main, QStringLiteral("trace%1").arg(i + 1).toLatin1().constData())
                ->setChecked(true);
        }
        auto *run = control<QAbstractButton>(app.windows.main, "scan_button");
        QTest::mouseClick(run, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(
            !app.traceModel->trace(0).isEmpty() && !std::isnan(app.traceModel->trace(0).levels.first()), 20000);
        QTest::mouseClick(run, Qt::LeftButton);  // Stop, within the first sweep
        QTRY_COMPARE_WITH_TIMEOUT(run->text(), QStringLiteral("Run"), 15000);
        QCOMPARE(app.traceModel->history().completed(), qint64(0));
        for (int t : {2, 3})
            for (double v : app.traceModel->trace(t).levels) QVERIFY(std::isnan(v));

        const QString file = folder.filePath("first-sweep.csv");
        createExporter(TraceCsvExporter::kName)
            ->exportTo(control<QCustomPlot>(app.windows.main, "graphWidget"), file, {});
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().split('\n');
        QCOMPARE(lines.first().trimmed(), QByteArray("Frequency (Hz),Normal (dBm),Average (dBm),Max (dBm),Min (dBm)"));
        QVERIFY(lines.size() > 2);
        for (int i = 1; i < lines.size(); ++i) {
            if (lines[i].trimmed().isEmpty()) continue;
            const QList<QByteArray> fields = lines[i].trimmed().split(',');
            QCOMPARE(fields.size(), 5);
            const double level = fields[1].toDouble();
            QVERIFY2(level > -174 && level < 30, lines[i].constData());
            QCOMPARE(fields[3], QByteArray());  // Max: nothing measured
            QCOMPARE(fields[4], QByteArray());  // Min: nothing measured
        }
        app.shutDown();
        sim.stop();
    }

    // Each plot's export dialog lists only what makes sense for it: the
    // planners' formats write a trace's frequencies, not a monitor's times.
    void exportersOfferedWhereTheyMakeSense() {
        test::PopUpRecorder pops;
        Application app(withPorts({}));
        app.start();
        QCOMPARE(exporterNamesFor(control<QCustomPlot>(app.windows.main, "graphWidget")),
                 (QStringList{ScanExporter::kWWB, ScanExporter::kWSM, TraceCsvExporter::kName}));
        QCOMPARE(exporterNamesFor(control<QCustomPlot>(app.windows.fading, "grView")),
                 QStringList{MonitorCsvExporter::kName});
        QCOMPARE(exporterNamesFor(control<QCustomPlot>(app.windows.pattern, "plotwidget")),
                 QStringList{PatternCsvExporter::kName});
        QCOMPARE(exporterNamesFor(control<QCustomPlot>(app.windows.phasenoise, "plotWidget")), QStringList{});
        app.shutDown();
    }

    // "20" typed into History with Average at 5: Average stays 5 (the "2"
    // on the way is not taken as a value); a History below Average takes
    // Average down with it once the number is entered.
    void historyTakesATypedNumberWhenDone() {
        test::PopUpRecorder pops;
        Application app(withPorts({}));
        app.start();
        auto *history = control<QSpinBox>(app.windows.main, "memBox");
        auto *average = control<QSpinBox>(app.windows.main, "avgBox");
        history->setValue(50);
        average->setValue(5);
        auto type = [&](QSpinBox *box, const QString &text) {
            box->selectAll();
            QTest::keyClicks(box, text);
        };
        type(history, QStringLiteral("2"));
        QCOMPARE(average->value(), 5);
        QTest::keyClicks(history, QStringLiteral("0"));
        QTest::keyClick(history, Qt::Key_Return);
        QCOMPARE(history->value(), 20);
        QCOMPARE(average->value(), 5);

        type(history, QStringLiteral("3"));
        QCOMPARE(average->value(), 5);
        QTest::keyClick(history, Qt::Key_Enter);
        QCOMPARE(history->value(), 3);
        QCOMPARE(average->value(), 3);
        app.shutDown();
    }
};

QTEST_MAIN(TestDisplayApp)
#include "test_display_app.moc"
