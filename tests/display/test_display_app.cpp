// The display inside the whole application, against the simulated
// instrument behind a pseudo-terminal: what a Stop in the middle of a run
// leaves on screen, and a number typed into History.
#include <QAbstractButton>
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
#include "display/TimeSpectrum.h"
#include "display/Waterfall.h"
#include "link/Analyser.h"
#include "sim/lib/PtyHost.h"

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
        QTRY_VERIFY_WITH_TIMEOUT(app.tinySA->tinySA4 == ModelFlag::Ultra, 10000);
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
        QTest::qWait(300);  // anything still queued from the run is handled
        QVERIFY(!app.waterfall->isEmpty());
        QVERIFY(rowsWithData(*app.waterfall) >= 3);
        QVERIFY(brightPixels(app.windows.main, waterfall) > 50);
        if (with3D) {
            // Not the flat floor of a new, empty surface: some heights stand up.
            const QtDataVisualization::QSurfaceDataProxy *p = app.timeSpectrum->series()->dataProxy();
            float top = -1000, floor = 1000;
            for (int r = 0; r < p->rowCount(); ++r)
                for (int c = 0; c < p->columnCount(); ++c) {
                    top = std::max(top, p->itemAt(r, c)->y());
                    floor = std::min(floor, p->itemAt(r, c)->y());
                }
            QVERIFY2(top - floor > 2, qPrintable(QString("%1..%2").arg(floor).arg(top)));
        }
        app.exit_handler();
        sim.stop();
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
        app.exit_handler();
    }
};

QTEST_MAIN(TestDisplayApp)
#include "test_display_app.moc"
