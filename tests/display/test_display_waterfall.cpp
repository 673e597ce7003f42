// The waterfall: levels (fixed, automatic, dragged), restart clearing and
// what a stop keeps, the size control, row reuse, display resolution, the
// shared frequency axis with the graph (screenshots that find a carrier under
// its trace peak, zoomed or not), the layout beside the colour scale, the
// sweep axis, and screenshots that find the newest row at the top and a
// mirrored axis flipped.
#include <QSignalSpy>
#include <QtTest>

#include "DisplayFixture.h"
#include "TestSupport.h"
#include "display/Decimate.h"

using namespace orvanta;
using orvanta::test::DisplayFixture;
using orvanta::test::SweepData;

Q_DECLARE_METATYPE(QCPRange)

namespace {
void sendMouse(QWidget *w, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, at, w->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
void drag(QWidget *w, QPoint from, QPoint to) {
    sendMouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int i = 1; i <= 4; ++i) sendMouse(w, QEvent::MouseMove, from + (to - from) * i / 4, Qt::LeftButton);
    sendMouse(w, QEvent::MouseButtonRelease, to, Qt::NoButton);
}
}  // namespace

class TestDisplayWaterfall : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TempHome> home_;
    std::unique_ptr<DisplayFixture> f_;

    Waterfall &wf() { return *f_->waterfallView; }
    void settle() {
        for (int i = 0; i < 3; ++i) {
            f_->graphWidget->replot();
            f_->waterfall->replot();
            f_->histogram->replot();
            QTest::qWait(30);
        }
    }
    void showOnlyTrace1() {
        for (int i = 1; i < 4; ++i) {
            f_->checks[i]->setChecked(false);
            f_->traces[i]->enable();
        }
    }
    // A plot's plot area in window coordinates.
    QRect areaInWindow(QCustomPlot *plot) {
        const QRect r = plot->axisRect()->rect();
        return QRect(plot->mapTo(&f_->main, r.topLeft()), r.size());
    }
    int windowX(QWidget *w, double x) { return w->mapTo(&f_->main, QPoint(int(std::lround(x)), 0)).x(); }
    // The screen column (window x) of the highest yellow (T1) pixel of the graph.
    int tracePeakX(const QImage &img) {
        const QRect area = areaInWindow(f_->graphWidget);
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c(img.pixel(x, y));
                if (c.red() > 200 && c.green() > 235 && c.blue() < 80) return x;  // yellow, not the gold -25 line
            }
        return -1;
    }
    // The waterfall's colour at window column x, in the middle of history row `row`.
    QColor waterfallPixel(const QImage &img, int x, int row) {
        const int y = int(f_->waterfall->yAxis->coordToPixel(row + 0.5));
        return QColor(img.pixel(x, f_->waterfall->mapTo(&f_->main, QPoint(0, y)).y()));
    }

private slots:
    void initTestCase() { home_ = std::make_unique<test::TempHome>(); }
    void init() {
        f_ = std::make_unique<DisplayFixture>(false);
        QVERIFY(f_->show());
    }
    void cleanup() { f_.reset(); }

    void levelsFixedByDefault() {
        SweepData d(1'000'000, 2'000'000, 100, 10, -60);
        f_->runStart(d);
        d.fillRow(0, -10);
        f_->update(d);
        QCOMPARE(wf().levels(), QCPRange(-100, -25));
        QCOMPARE(wf().scale()->dataRange(), QCPRange(-100, -25));
    }

    void levelsFollowTheDataWhenAutomatic() {
        f_->waterfall_auto->setChecked(true);
        SweepData d(1'000'000, 2'000'000, 100, 10);  // rows 2.. without data
        f_->runStart(d);
        d.fillRow(0, -80);
        d.fillRow(1, -70);
        d.row(1)[50] = -40;
        settle();  // nothing left queued from the run start
        QSignalSpy repainted(f_->histogram, &QCustomPlot::afterReplot);
        f_->update(d);
        QCOMPARE(wf().levels(), QCPRange(-80, -40));
        QCOMPARE(wf().scale()->dataRange(), QCPRange(-80, -40));
        // The colour scale is redrawn with its new limits.
        QTRY_VERIFY(repainted.count() >= 1);
        QCOMPARE(wf().scale()->axis()->range(), QCPRange(-80, -40));
    }

    void draggedLevelsStayUntilTheNextRun_data() {
        QTest::addColumn<bool>("upper");
        QTest::newRow("upper limit") << true;
        QTest::newRow("lower limit") << false;
    }
    void draggedLevelsStayUntilTheNextRun() {
        QFETCH(bool, upper);
        SweepData d(1'000'000, 2'000'000, 100, 10, -60);
        f_->runStart(d);
        f_->update(d);
        settle();
        const QRect bar = wf().scale()->axis()->axisRect()->rect();
        QVERIFY(bar.height() > 50);
        const QPoint from(bar.center().x(), upper ? bar.top() + bar.height() / 20 : bar.bottom() - bar.height() / 20);
        drag(f_->histogram, from, from - QPoint(0, bar.height() / 5));
        const QCPRange after = wf().levels();
        // A fifth of the bar up: a fifth of the 75 dB range higher.
        if (upper) {
            QVERIFY2(std::abs(after.upper - (-25 + 15)) < 1.5, qPrintable(QString::number(after.upper)));
            QCOMPARE(after.lower, -100.0);
        } else {
            QVERIFY2(std::abs(after.lower - (-100 + 15)) < 1.5, qPrintable(QString::number(after.lower)));
            QCOMPARE(after.upper, -25.0);
        }
        f_->update(d);
        QCOMPARE(wf().levels(), after);
        f_->runStart(d);
        QCOMPARE(wf().levels(), QCPRange(-100, -25));
    }

    void restartEmptiesTheImageUntilTheNextUpdate() {
        SweepData d(1'000'000, 2'000'000, 100, 10, -60);
        f_->runStart(d);
        f_->update(d);
        QVERIFY(!wf().isEmpty());
        f_->restart(d);  // a setting changed during the run
        QVERIFY(wf().isEmpty());
        f_->update(d);
        QVERIFY(!wf().isEmpty());
        QCOMPARE(wf().cell(0, 0), -60.0);
    }

    void sizeZeroComputesNothing() {
        SweepData d(1'000'000, 2'000'000, 100, 10, -60);
        f_->runStart(d);
        f_->update(d);
        f_->waterfall_size->setValue(0);
        wf().setSize();
        QCOMPARE(f_->waterfall->maximumHeight(), 0);
        QCOMPARE(f_->waterfall->maximumWidth(), 16777215);
        d.fillRow(0, -20);
        f_->update(d);
        QCOMPARE(wf().rowsComputedLastUpdate(), 0);
        QCOMPARE(wf().cell(0, 0), -60.0);                    // keeps its last image
        QCOMPARE(f_->model.trace(0).levels.first(), -20.0);  // traces go on
        f_->waterfall_size->setValue(150);
        wf().setSize();
        QCOMPARE(f_->waterfall->maximumHeight(), 150);
        f_->update(d);
        QCOMPARE(wf().cell(0, 0), -20.0);
    }

    void onlyChangedRowsAreRecomputed() {
        const int n = 1000, m = 20;
        SweepData d(1'000'000, 2'000'000, n, m);
        f_->runStart(d);
        for (int r = 0; r < m; ++r) d.fillRow(r, -100 + r);
        f_->update(d);
        QCOMPARE(wf().rowsComputedLastUpdate(), m);
        d.row(0)[10] = -5;  // the sweep in progress moves on
        f_->update(d);
        QCOMPARE(wf().rowsComputedLastUpdate(), 1);
        d.rotate();  // sweep end: every row moves down
        d.row(0)[20] = -7;
        f_->update(d);
        // Row 0 and the sweep just finished (it was still in progress at the
        // last update); the others are moved, not reduced.
        QCOMPARE(wf().rowsComputedLastUpdate(), 2);
        // The reused rows are where a full rebuild would put them.
        const int cols = wf().imageColumns();
        QVector<QVector<double>> reused(m, QVector<double>(cols));
        for (int r = 0; r < m; ++r)
            for (int c = 0; c < cols; ++c) reused[r][c] = wf().cell(c, r);
        wf().clear();
        f_->update(d);
        QCOMPARE(wf().rowsComputedLastUpdate(), m);
        for (int r = 0; r < m; ++r)
            for (int c = 0; c < cols; ++c) QCOMPARE(wf().cell(c, r), reused[r][c]);
        // A finished sweep that changed after its last update is redrawn.
        d.row(1)[999] = -3;
        f_->update(d);
        QCOMPARE(wf().rowsComputedLastUpdate(), 2);
        // Three sweep ends between two updates (short sweeps): rows 0..3 are
        // new, the rest moved down by three.
        for (int k = 0; k < 3; ++k) {
            d.row(0)[100 + k] = -9 - k;
            d.rotate();
        }
        f_->update(d);
        QCOMPARE(wf().rowsComputedLastUpdate(), 4);
        for (int r = 0; r < m; ++r)
            for (int c = 0; c < cols; ++c) reused[r][c] = wf().cell(c, r);
        wf().clear();
        f_->update(d);
        for (int r = 0; r < m; ++r)
            for (int c = 0; c < cols; ++c) QCOMPARE(wf().cell(c, r), reused[r][c]);
    }

    void imageAtDisplayResolution() {
        SweepData d(100'000'000, 400'000'000, 30000, 5, -90);
        d.row(0)[17777] = -20;
        f_->runStart(d);
        f_->update(d);
        settle();
        f_->update(d);
        QCOMPARE(wf().imageColumns(), f_->waterfall->axisRect()->width());
        // The one-point carrier survives the reduction.
        double top = -1000;
        for (int c = 0; c < wf().imageColumns(); ++c) top = std::max(top, wf().cell(c, 0));
        QCOMPARE(top, -20.0);
    }

    // The y range is the depth of the history the run keeps.
    void yRangeFollowsTheHistoryDepth() {
        f_->memBox->setValue(80);
        SweepData d(1'000'000, 2'000'000, 10, 80, -60);
        f_->runStart(d);
        f_->update(d);
        QCOMPARE(f_->waterfall->yAxis->range(), QCPRange(0, 80));
        QVERIFY(f_->waterfall->yAxis->rangeReversed());
    }

    // History changed during a run: the restart that follows gives the
    // "sweeps ago" axis the new depth at once, before the next update (as the
    // 3D surface gets it).
    void historyChangeDuringARunSetsTheAxisAtOnce_data() {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::newRow("deeper") << 80 << 200;
        QTest::newRow("shallower") << 80 << 20;
    }
    void historyChangeDuringARunSetsTheAxisAtOnce() {
        QFETCH(int, before);
        QFETCH(int, after);
        f_->memBox->setValue(before);
        SweepData d(1'000'000, 2'000'000, 10, before, -60);
        f_->runStart(d);
        f_->update(d);
        f_->memBox->setValue(after);
        f_->restart(SweepData(1'000'000, 2'000'000, 10, after));
        QCOMPARE(f_->waterfall->yAxis->range(), QCPRange(0, after));
    }

    // A carrier one reading wide, laid out as the instrument sends it, shows
    // in the waterfall in the screen column of its trace peak: at either end
    // of the span, mirrored by a mixer, and zoomed.
    void carrierUnderItsTracePeak_data() {
        QTest::addColumn<double>("mixerLO");
        QTest::addColumn<int>("reading");
        QTest::addColumn<double>("zoomFrom");  // fraction of the span where the view starts
        QTest::newRow("top of the span") << 0.0 << 449 << 0.0;
        QTest::newRow("bottom of the span") << 0.0 << 0 << 0.0;
        QTest::newRow("middle") << 0.0 << 225 << 0.0;
        QTest::newRow("mirrored: first reading at the top") << 500e6 << 0 << 0.0;
        QTest::newRow("zoomed to the top tenth") << 0.0 << 449 << 0.9;
        QTest::newRow("zoomed, middle") << 0.0 << 230 << 0.45;
    }
    void carrierUnderItsTracePeak() {
        QFETCH(double, mixerLO);
        QFETCH(int, reading);
        QFETCH(double, zoomFrom);
        showOnlyTrace1();
        f_->mixerLO = mixerLO;
        const int n = 450, m = 10;
        f_->memBox->setValue(m);
        const qint64 start = 88'000'000, stop = 108'000'000;
        SweepData d = SweepData::instrument(start, stop, n, m, -100);
        for (int r = 0; r < m; ++r) d.row(r)[reading] = -30;
        f_->runStart(d);
        // The graph as the sweep settings set it: start to stop.
        f_->graphWidget->xAxis->setRange(start + zoomFrom * (stop - start), stop);
        f_->update(d);
        settle();
        f_->update(d);
        settle();
        const QImage img = f_->main.grab().toImage();
        const int x = tracePeakX(img);
        QVERIFY2(x >= 0, "no trace peak found");
        // Within a pixel: the graph's level axis is drawn over the first
        // column of its plot area and may hide the trace's first pixel.
        QColor cell;
        for (int dx : {0, -1, 1}) {
            cell = waterfallPixel(img, x + dx, 3);
            if (cell.red() > 200 && cell.green() > 150) break;
        }
        QVERIFY2(cell.red() > 200 && cell.green() > 150, qPrintable(QString("%1 at x %2").arg(cell.name()).arg(x)));
        for (int dx : {-12, 12}) {
            const QRect area = areaInWindow(f_->waterfall);
            if (x + dx < area.left() || x + dx > area.right()) continue;
            // Noise (dark blue), or black past the last reading.
            const QColor beside = waterfallPixel(img, x + dx, 3);
            QVERIFY2(beside.red() < 100, qPrintable(beside.name()));
        }
    }

    // Stop ends the job through the restart path; the rows stay (on screen,
    // and through a zoom afterwards) until the next run.
    void stopKeepsTheLastRows() {
        showOnlyTrace1();
        const int n = 450, m = 10, reading = 300;
        f_->memBox->setValue(m);
        SweepData d = SweepData::instrument(88'000'000, 108'000'000, n, m, -100);
        for (int r = 1; r < m; ++r) d.row(r)[reading] = -30;
        d.row(0)[reading] = -30;
        f_->runStart(d);
        f_->update(d);
        settle();
        QVector<double> before;
        for (int c = 0; c < wf().imageColumns(); ++c) before << wf().cell(c, 5);

        f_->stopRun(d);
        settle();
        QVERIFY(!wf().isEmpty());
        for (int c = 0; c < wf().imageColumns(); ++c) QCOMPARE(wf().cell(c, 5), before[c]);
        QImage img = f_->main.grab().toImage();
        int x = windowX(f_->graphWidget, f_->graphWidget->xAxis->coordToPixel(d.frequencies[reading]));
        QColor cell = waterfallPixel(img, x, 5);
        QVERIFY2(cell.red() > 200 && cell.green() > 150, qPrintable(cell.name()));

        // Zoomed in after the run: the kept rows are drawn at the new scale.
        const double f0 = d.frequencies[reading];
        f_->graphWidget->xAxis->setRange(f0 - 1e6, f0 + 3e6);
        f_->graphWidget->replot();
        settle();
        QCOMPARE(f_->waterfall->xAxis->range(), f_->graphWidget->xAxis->range());
        QCOMPARE(wf().imageColumns(), f_->waterfall->axisRect()->width());
        img = f_->main.grab().toImage();
        x = windowX(f_->graphWidget, f_->graphWidget->xAxis->coordToPixel(f0));
        cell = waterfallPixel(img, x, 5);
        QVERIFY2(cell.red() > 200 && cell.green() > 150, qPrintable(cell.name()));
        const QColor aside =
            waterfallPixel(img, windowX(f_->graphWidget, f_->graphWidget->xAxis->coordToPixel(f0 + 2e6)), 5);
        QVERIFY2(aside.blue() > aside.red(), qPrintable(aside.name()));

        f_->sweeping = true;
        f_->runStart(d);  // the next run starts afresh
        QVERIFY(wf().isEmpty());
    }

    // Plot areas of graph and waterfall on the same screen columns, the
    // colour bar beside the waterfall over its rows, the shared row no taller
    // than the waterfall.
    void sharesTheGraphsColumns_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("waterfallSize");
        QTest::newRow("default") << QSize(1300, 900) << 200;
        QTest::newRow("small window") << QSize(1000, 650) << 200;
        QTest::newRow("large window, tall waterfall") << QSize(1600, 1000) << 400;
    }
    void sharesTheGraphsColumns() {
        QFETCH(QSize, window);
        QFETCH(int, waterfallSize);
        SweepData d(88'000'000, 108'000'000, 450, 10, -80);
        f_->runStart(d);
        f_->update(d);
        f_->waterfall_size->setValue(waterfallSize);
        wf().setSize();
        f_->main.resize(window);
        QRect graph, fall, bar;
        auto aligned = [&] {
            settle();
            graph = areaInWindow(f_->graphWidget);
            fall = areaInWindow(f_->waterfall);
            const QRect b = wf().scale()->axis()->axisRect()->rect();
            bar = QRect(f_->histogram->mapTo(&f_->main, b.topLeft()), b.size());
            return graph.left() == fall.left() && graph.right() == fall.right() &&
                   std::abs(bar.top() - fall.top()) <= 1 && std::abs(bar.bottom() - fall.bottom()) <= 1;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(aligned(),
                                  qPrintable(QString("graph %1..%2, waterfall %3..%4, bar %5..%6 over %7..%8")
                                                 .arg(graph.left())
                                                 .arg(graph.right())
                                                 .arg(fall.left())
                                                 .arg(fall.right())
                                                 .arg(bar.top())
                                                 .arg(bar.bottom())
                                                 .arg(fall.top())
                                                 .arg(fall.bottom())),
                                  5000);
        // The colour scale lies right of the shared columns.
        QVERIFY(f_->histogram->mapTo(&f_->main, QPoint()).x() > fall.right());
        QCOMPARE(f_->histogram->height(), f_->waterfall->height());
    }

    void sweepAxisAtTheSide() {
        f_->memBox->setValue(40);
        SweepData d(88'000'000, 108'000'000, 100, 40, -80);
        f_->runStart(d);
        f_->update(d);
        settle();
        QCPAxis *y = f_->waterfall->yAxis;
        QVERIFY(y->visible());
        QVERIFY(y->tickLabels());
        QCOMPARE(y->label(), Waterfall::sweepAxisTitle());
        QCOMPARE(y->range(), QCPRange(0, 40));
        QVERIFY(y->rangeReversed());
    }

    // Automatic levels: the lowest and highest level of the data shown,
    // without the no-data fill of the sweep in progress.
    void automaticLevelsSpanTheDataShown_data() {
        QTest::addColumn<bool>("zoomed");
        QTest::addColumn<QCPRange>("want");
        QTest::newRow("whole span") << false << QCPRange(-104, -30);
        QTest::newRow("zoomed away from the carrier") << true << QCPRange(-104, -96);
    }
    void automaticLevelsSpanTheDataShown() {
        QFETCH(bool, zoomed);
        QFETCH(QCPRange, want);
        f_->waterfall_auto->setChecked(true);
        const int n = 400, m = 6;
        SweepData d = SweepData::instrument(88'000'000, 108'000'000, n, m);
        for (int r = 1; r < m; ++r)
            for (int i = 0; i < n; ++i) d.row(r)[i] = -100 + 4 * std::sin(i * 0.7 + r);
        d.row(2)[10] = -104;
        d.row(3)[20] = -96;
        d.row(4)[350] = -30;         // a carrier near the top
        d.fillRow(0, std::nan(""));  // the sweep in progress has not started
        f_->runStart(d);
        if (zoomed) f_->graphWidget->xAxis->setRange(88e6, 100e6);
        f_->update(d);
        settle();
        QVERIFY2(std::abs(wf().levels().lower - want.lower) < 1e-9 && std::abs(wf().levels().upper - want.upper) < 1e-9,
                 qPrintable(QString("%1..%2").arg(wf().levels().lower).arg(wf().levels().upper)));
    }

    void screenshotNewestRowOnTop_data() {
        QTest::addColumn<double>("mixerLO");
        QTest::newRow("plain") << 0.0;
        QTest::newRow("mirrored") << 500e6;
    }
    void screenshotNewestRowOnTop() {
        QFETCH(double, mixerLO);
        f_->mixerLO = mixerLO;
        const int n = 200, m = 10;
        f_->memBox->setValue(m);
        SweepData d(88'000'000, 108'000'000, n, m, -100);
        f_->graphWidget->xAxis->setRange(88e6, 108e6);
        f_->runStart(d);
        d.fillRow(0, -25);   // newest: top colour of the map
        d.row(1)[50] = -25;  // reading 50 of the last sweep: one bright cell
        f_->update(d);
        settle();
        f_->update(d);
        settle();
        const QImage img = f_->waterfall->grab().toImage();
        const QRect rect = f_->waterfall->axisRect()->rect();
        const int rowHeight = rect.height() / m;
        auto at = [&](double fx, int row) {
            return QColor(
                img.pixel(rect.left() + int(fx * (rect.width() - 1)), rect.top() + row * rowHeight + rowHeight / 2));
        };
        const QColor top = at(0.5, 0), below = at(0.5, 3);
        QVERIFY2(top.red() > 200 && top.green() > 200 && top.blue() < 100, qPrintable(top.name()));  // yellow
        QVERIFY2(below.blue() > below.red() && below.red() < 80, qPrintable(below.name()));          // dark blue
        // The bright cell of row 1 lies under the frequency of reading 50 on
        // the graph: counted from the low end, or from the high end when a
        // mixer mirrors the axis.
        const double freq = d.frequencies[mixerLO > 0 ? n - 1 - 50 : 50];
        const double graphX = f_->graphWidget->xAxis->coordToPixel(freq);
        const int x = int(std::lround(graphX)) + f_->graphWidget->mapTo(&f_->main, QPoint()).x() -
                      f_->waterfall->mapTo(&f_->main, QPoint()).x();
        const QColor cell(img.pixel(x, rect.top() + rowHeight + rowHeight / 2));
        QVERIFY2(cell.red() > 200 && cell.green() > 200, qPrintable(cell.name()));
        const QColor beside(img.pixel(x + 12, rect.top() + rowHeight + rowHeight / 2));
        QVERIFY2(beside.blue() > beside.red(), qPrintable(beside.name()));
        const QColor middle = at(0.5, 1);
        QVERIFY2(middle.blue() > middle.red(), qPrintable(middle.name()));
    }
};

QTEST_MAIN(TestDisplayWaterfall)
#include "test_display_waterfall.moc"
