// The waterfall: levels (fixed, automatic, dragged), restart clearing, the
// size control, row reuse, display resolution, and screenshots that find the
// newest row at the top and a mirrored axis flipped.
#include <QSignalSpy>
#include <QtTest>

#include "DisplayFixture.h"
#include "TestSupport.h"
#include "display/Decimate.h"

using namespace orvanta;
using orvanta::test::DisplayFixture;
using orvanta::test::SweepData;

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
        f_->graphWidget->replot();
        f_->waterfall->replot();
        f_->histogram->replot();
        QTest::qWait(30);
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
        f_->view->resetGUI(d.frequencies, d.view());
        QVERIFY(wf().isEmpty());
        QVERIFY(wf().item()->image.isNull());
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
        QCOMPARE(wf().cell(0, 0), -60.0);  // keeps its last image
        QCOMPARE(f_->traces[0]->fetchData()->levels.first(), -20.0);  // traces go on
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
        QCOMPARE(wf().rowsComputedLastUpdate(), 1);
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
    }

    void imageAtDisplayResolution() {
        SweepData d(100'000'000, 400'000'000, 30000, 5, -90);
        d.row(0)[17777] = -20;
        f_->runStart(d);
        f_->update(d);
        settle();
        f_->update(d);
        const int width = f_->waterfall->axisRect()->width();
        QCOMPARE(wf().imageColumns(), width);
        QCOMPARE(wf().item()->image.width(), width);
        QCOMPARE(wf().item()->image.height(), f_->waterfall->axisRect()->height());
        // The one-point carrier survives the reduction (if it lies under the
        // part of the graph the waterfall reaches).
        double top = -1000;
        for (int c = 0; c < wf().imageColumns(); ++c) top = std::max(top, wf().cell(c, 0));
        const double share = f_->waterfall->xAxis->range().upper / 30000;
        QCOMPARE(top, 17777 < share * 30000 ? -20.0 : -90.0);
    }

    void yRangeFollowsMemBox() {
        f_->memBox->setValue(80);
        SweepData d(1'000'000, 2'000'000, 10, 50, -60);
        f_->runStart(d);
        f_->update(d);
        QCOMPARE(f_->waterfall->yAxis->range(), QCPRange(0, 80));
        QVERIFY(f_->waterfall->yAxis->rangeReversed());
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
        d.fillRow(0, -25);      // newest: top colour of the map
        d.row(1)[50] = -25;     // reading 50 of the last sweep: one bright cell
        f_->update(d);
        settle();
        f_->update(d);
        settle();
        const QImage img = f_->waterfall->grab().toImage();
        const QRect rect = f_->waterfall->axisRect()->rect();
        const int rowHeight = rect.height() / m;
        auto at = [&](double fx, int row) {
            return QColor(img.pixel(rect.left() + int(fx * (rect.width() - 1)), rect.top() + row * rowHeight + rowHeight / 2));
        };
        const QColor top = at(0.5, 0), below = at(0.5, 3);
        QVERIFY2(top.red() > 200 && top.green() > 200 && top.blue() < 100, qPrintable(top.name()));   // yellow
        QVERIFY2(below.blue() > below.red() && below.red() < 80, qPrintable(below.name()));        // dark blue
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
