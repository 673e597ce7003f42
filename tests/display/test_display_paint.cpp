// The display's fast paths paint exactly what the plain ones paint.
#include <QtTest>
#include <QHBoxLayout>
#include <qcustomplot.h>

#include <random>

#include "display/AnchoredText.h"
#include "display/FullDataGraph.h"
#include "display/Plot.h"

using orvanta::AnchoredText;
using orvanta::FullDataGraph;
using orvanta::Plot;

Q_DECLARE_METATYPE(QCPRange)

namespace {

// A graph with what the main window's plots hold: grid, axes with labels,
// a curve with a gap, a text item.
void populate(QCustomPlot *plot, const QBrush &background) {
    plot->setBackground(background);
    plot->axisRect()->setBackground(Qt::NoBrush);
    plot->xAxis->setRange(0, 100);
    plot->yAxis->setRange(-110, -20);
    plot->yAxis->setLabel(QStringLiteral("Level (dBm)"));
    plot->xAxis->grid()->setPen(QPen(QColor(90, 90, 90), 1, Qt::DotLine));
    QCPGraph *g = plot->addGraph();
    g->setPen(QPen(Qt::yellow));
    QVector<double> x, y;
    for (int i = 0; i <= 100; ++i) {
        x << i;
        y << (i == 40 ? std::nan("") : -100 + 60 * std::exp(-0.02 * (i - 60) * (i - 60)));
    }
    g->setData(x, y);
    auto *text = new QCPItemText(plot);
    text->position->setCoords(20, -40);
    text->setText(QStringLiteral("M1 60.000MHz -40.0dBm"));
    text->setColor(Qt::white);
}

// The plot as it shows in its window, over whatever the window paints
// beneath it.
QImage grabbed(QWidget *w) { return w->window()->grab(w->geometry()).toImage().convertToFormat(QImage::Format_RGB32); }

// Per pixel column of the plot area: the highest and lowest row painted in
// `colour` (-1, -1 where none).
QVector<QPair<int, int>> columnExtents(const QImage &image, const QRect &area, QRgb colour) {
    QVector<QPair<int, int>> out;
    for (int x = area.left(); x <= area.right(); ++x) {
        int top = -1, bottom = -1;
        for (int y = area.top(); y <= area.bottom(); ++y)
            if ((image.pixel(x, y) & 0xffffff) == (colour & 0xffffff)) {
                if (top < 0) top = y;
                bottom = y;
            }
        out.append({top, bottom});
    }
    return out;
}

QString firstDifference(const QImage &a, const QImage &b) {
    if (a.size() != b.size()) return QStringLiteral("sizes differ");
    int count = 0;
    QPoint first(-1, -1);
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y) && count++ == 0) first = QPoint(x, y);
    return QStringLiteral("%1 pixels differ, the first at (%2, %3)").arg(count).arg(first.x()).arg(first.y());
}

}  // namespace

class TestDisplayPaint : public QObject {
    Q_OBJECT
private slots:
    void plotPaintsAsQCustomPlot_data();
    void plotPaintsAsQCustomPlot();
    void denseCurveAsLines_data();
    void denseCurveAsLines();
    void dataReplotPaintsAsFullReplot();
    void staticChangeMakesAFullReplot_data();
    void staticChangeMakesAFullReplot();
};

void TestDisplayPaint::plotPaintsAsQCustomPlot_data() {
    QTest::addColumn<QBrush>("background");
    QTest::addColumn<bool>("opaque");
    QTest::addColumn<bool>("updated");  // after a display update: the layers kept apart
    QTest::newRow("black") << QBrush(Qt::black) << true << false;
    QTest::newRow("black, updated") << QBrush(Qt::black) << true << true;
    QTest::newRow("white") << QBrush(Qt::white) << false << false;
    QTest::newRow("colour") << QBrush(QColor(20, 40, 90)) << false << true;
    // (Translucent backgrounds are left out: QCustomPlot paints them over
    // whatever its window held before, which no two windows share.)
}

// At first, after a resize and with a second buffered layer on top.
void TestDisplayPaint::plotPaintsAsQCustomPlot() {
    QFETCH(QBrush, background);
    QFETCH(bool, opaque);
    QFETCH(bool, updated);
    // Each in a window of its own at the same place, over a colour the
    // window paints (what a translucent plot shows through).
    QWidget windows[2];
    QCustomPlot *plain = new QCustomPlot(&windows[0]);
    Plot *fast = new Plot(&windows[1]);
    for (QWidget &window : windows) {
        window.setAutoFillBackground(true);
        QPalette pal = window.palette();
        pal.setColor(QPalette::Window, QColor(30, 160, 60));
        window.setPalette(pal);
        auto *layout = new QHBoxLayout(&window);
        layout->addWidget(window.findChild<QCustomPlot *>());
        window.resize(500, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    populate(plain, background);
    populate(fast, background);
    QCOMPARE(fast->size(), plain->size());
    QCOMPARE(fast->opaqueBuffer(), opaque);
    if (updated) {
        const int before = fast->fullReplots();
        Plot::replotUpdate(fast);
        QTRY_VERIFY(fast->fullReplots() > before);
    }
    auto compare = [&](const char *when) {
        plain->replot();
        fast->replot();
        if (updated && opaque) {
            // And a repaint of the data layers alone.
            const int before = fast->dataReplots();
            fast->replotData();
            QTRY_COMPARE(fast->dataReplots(), before + 1);
        }
        const QImage a = grabbed(plain), b = grabbed(fast);
        if (a != b) {
            a.save(QDir::temp().filePath(QStringLiteral("plot-plain.png")));
            b.save(QDir::temp().filePath(QStringLiteral("plot-fast.png")));
        }
        QVERIFY2(a == b, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(when), firstDifference(a, b))));
    };
    compare("first paint");
    for (QWidget &window : windows) window.resize(380, 330);
    QTRY_COMPARE(fast->size(), plain->size());
    QTRY_VERIFY(fast->width() < 400);
    compare("after a resize");
    for (QCustomPlot *p : {plain, static_cast<QCustomPlot *>(fast)}) {
        p->layer(QStringLiteral("overlay"))->setMode(QCPLayer::lmBuffered);
        auto *line = new QCPItemStraightLine(p);
        line->setLayer(QStringLiteral("overlay"));
        line->point1->setCoords(0, -100);
        line->point2->setCoords(100, -30);
        line->setPen(QPen(Qt::cyan));
    }
    compare("with a buffered overlay");
    // A partial repaint of a layer draws over what the base buffer keeps.
    for (QCustomPlot *p : {plain, static_cast<QCustomPlot *>(fast)}) {
        p->graph(0)->setPen(QPen(Qt::magenta));
        p->layer(QStringLiteral("overlay"))->replot();
    }
    QCOMPARE(grabbed(fast), grabbed(plain));
}

void TestDisplayPaint::denseCurveAsLines_data() {
    QTest::addColumn<QVector<double>>("keys");
    QTest::addColumn<QVector<double>>("levels");
    QTest::addColumn<QCPRange>("range");
    QTest::addColumn<bool>("runs");  // dense enough to be drawn as runs
    auto grid = [](int n, double first, double step) {
        QVector<double> k(n);
        for (int i = 0; i < n; ++i) k[i] = first + i * step;
        return k;
    };
    std::mt19937 rng(5);
    std::normal_distribution<double> noise(-95, 3);
    QVector<double> noisy(30000);
    for (double &v : noisy) v = noise(rng);
    QVector<double> flat(30000, -90.0);
    QVector<double> peak = flat, dip = flat;
    peak[12345] = -31.5;  // one point of 30 000: far less than a column
    dip[20000] = -104.2;
    QVector<double> steps(30000);
    for (int i = 0; i < steps.size(); ++i) steps[i] = (i / 700) % 2 ? -40 : -100;  // steep edges
    QVector<double> sparse(300);
    for (int i = 0; i < sparse.size(); ++i) sparse[i] = -90 + 30 * std::sin(i / 7.0);
    QVector<double> gap = noisy;
    gap[15000] = std::nan("");
    const QVector<double> hz = grid(30000, 88e6, 700);
    const QCPRange all(hz.first(), hz.last());
    QTest::newRow("noise") << hz << noisy << all << true;
    QTest::newRow("one-point peak") << hz << peak << all << true;
    QTest::newRow("one-point dip") << hz << dip << all << true;
    QTest::newRow("steep edges") << hz << steps << all << true;
    QTest::newRow("zoomed, running past both sides") << hz << noisy << QCPRange(95e6, 99e6) << true;
    QTest::newRow("mirrored keys") << grid(30000, hz.last(), -700) << noisy << all << true;
    QTest::newRow("sparse") << grid(300, 88e6, 70000) << sparse << QCPRange(88e6, 88e6 + 299 * 70000.0) << false;
    QTest::newRow("gap") << hz << gap << all << false;
}

// A dense curve drawn as column runs: every point shows (a one-point peak
// or dip at its true level however many points share its column), the line
// is unbroken from column to column, and nothing is painted beyond the
// points of a column and its neighbours. A sparse curve or one with a gap is
// drawn as lines.
void TestDisplayPaint::denseCurveAsLines() {
    QFETCH(QVector<double>, keys);
    QFETCH(QVector<double>, levels);
    QFETCH(QCPRange, range);
    QFETCH(bool, runs);
    const QColor yellow(Qt::yellow);
    QWidget window;
    auto *plot = new Plot(&window);
    auto *layout = new QHBoxLayout(&window);
    layout->addWidget(plot);
    window.resize(800, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    plot->setBackground(Qt::black);
    plot->setNotAntialiasedElements(QCP::aeAll);
    plot->xAxis->grid()->setVisible(false);
    plot->yAxis->grid()->setVisible(false);
    // The axes draw over the edges of the plot area: out of the way.
    plot->xAxis->setVisible(false);
    plot->yAxis->setVisible(false);
    plot->xAxis->setRange(range);
    plot->yAxis->setRange(-112, -20);
    auto *curve = new FullDataGraph(plot->xAxis, plot->yAxis);
    curve->setPen(QPen(yellow));
    curve->setFullData(keys, levels);
    plot->replot();
    QCOMPARE(curve->drewRuns(), runs);
    if (!runs) return;  // drawn as lines like any graph
    const QImage image = grabbed(plot);
    const QRect area = plot->axisRect()->rect();
    const auto drawn = columnExtents(image, area, yellow.rgb());

    // The rows of the points in each column of the area.
    const int columns = area.width();
    QVector<int> low(columns, INT_MAX), high(columns, INT_MIN);
    auto column = [&](double key) { return int(std::floor(plot->xAxis->coordToPixel(key))) - area.left(); };
    auto row = [&](double level) { return int(std::floor(plot->yAxis->coordToPixel(level) + 0.5)); };
    for (int i = 0; i < keys.size(); ++i) {
        const int c = column(keys[i]);
        if (c < 0 || c >= columns) continue;
        const int r = std::clamp(row(levels[i]), area.top(), area.bottom());
        low[c] = std::min(low[c], r);
        high[c] = std::max(high[c], r);
        QVERIFY2((image.pixel(c + area.left(), r) & 0xffffff) == (yellow.rgb() & 0xffffff),
                 qPrintable(QStringLiteral("point %1 not shown at (%2, %3)").arg(i).arg(c + area.left()).arg(r)));
    }
    for (int c = 0; c < columns; ++c) {
        QVERIFY2(drawn[c].first >= 0, qPrintable(QStringLiteral("column %1 empty").arg(c + area.left())));
        // Unbroken: each column's rows meet the next column's.
        if (c + 1 < columns)
            QVERIFY2(
                drawn[c].first <= drawn[c + 1].second + 1 && drawn[c + 1].first <= drawn[c].second + 1,
                qPrintable(
                    QStringLiteral("gap between columns %1 and %2").arg(c + area.left()).arg(c + area.left() + 1)));
        // Within the points of the column and its neighbours (to a pixel: a
        // level half way between two rows may round either way).
        int top = INT_MAX, bottom = INT_MIN;
        for (int d = std::max(0, c - 1); d <= std::min(columns - 1, c + 1); ++d) {
            top = std::min(top, low[d]);
            bottom = std::max(bottom, high[d]);
        }
        QVERIFY2(drawn[c].first >= top - 1 && drawn[c].second <= bottom + 1,
                 qPrintable(QStringLiteral("column %1: rows %2..%3 beyond the points' %4..%5")
                                .arg(c + area.left())
                                .arg(drawn[c].first)
                                .arg(drawn[c].second)
                                .arg(top)
                                .arg(bottom)));
    }
}

namespace {

// A black plot as the main window's graph: grid, axes, a curve on "main",
// a line and two overlapping labels (the second yields) on a layer above.
struct DataPlot {
    QWidget window;
    Plot *plot = new Plot(&window);
    QCPGraph *curve = nullptr;
    AnchoredText *first = nullptr, *second = nullptr;
    QCPItemStraightLine *line = nullptr;

    DataPlot() {
        auto *layout = new QHBoxLayout(&window);
        layout->addWidget(plot);
        window.resize(600, 350);
        populate(plot, QBrush(Qt::black));
        plot->addLayer(QStringLiteral("lines"), plot->layer(QStringLiteral("main")), QCustomPlot::limAbove);
        curve = plot->graph(0);
        line = new QCPItemStraightLine(plot);
        line->setLayer(QStringLiteral("lines"));
        line->setPen(QPen(Qt::cyan));
        line->point1->setCoords(30, -110);
        line->point2->setCoords(30, -20);
        first = new AnchoredText(plot);
        second = new AnchoredText(plot);
        for (AnchoredText *t : {first, second}) {
            t->setLayer(QStringLiteral("lines"));
            t->setColor(Qt::white);
            t->setText(QStringLiteral("label %1").arg(t == first ? 1 : 2));
            t->position->setCoords(50, -50);
        }
        second->position->setCoords(52, -51);
        second->setYields(true);
    }
    bool show() {
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }
    // Moves the curve, the line and the first label's text: data only.
    void changeData(int step) {
        QVector<double> x, y;
        for (int i = 0; i <= 100; ++i) {
            x << i;
            y << -100 + 50 * std::exp(-0.02 * (i - 20 - step) * (i - 20 - step));
        }
        curve->setData(x, y);
        line->point1->setCoords(30 + step, -110);
        line->point2->setCoords(30 + step, -20);
        first->setText(QStringLiteral("label %1 at step %2").arg(1).arg(step));
    }
};

}  // namespace

// A repaint of the data layers alone shows what a full replot shows: the
// curve, the line and the labels over the kept grid and axes, the yielding
// label still giving way.
void TestDisplayPaint::dataReplotPaintsAsFullReplot() {
    DataPlot d;
    QVERIFY(d.show());
    // A plot keeps its layers apart from its first display update on.
    const int before = d.plot->fullReplots();
    Plot::replotUpdate(d.plot);
    QTRY_VERIFY(d.plot->fullReplots() > before);
    QVERIFY(!d.first->gaveWay());
    QVERIFY(d.second->gaveWay());
    for (int step = 1; step <= 3; ++step) {
        d.changeData(step * 7);
        const int full = d.plot->fullReplots(), partial = d.plot->dataReplots();
        d.plot->replotData();
        d.plot->replotData();  // requests until it runs are one
        QTRY_COMPARE(d.plot->dataReplots(), partial + 1);
        QCOMPARE(d.plot->fullReplots(), full);
        QVERIFY(!d.first->gaveWay());
        QVERIFY(d.second->gaveWay());
        const QImage partialImage = grabbed(d.plot);
        d.plot->replot();
        const QImage fullImage = grabbed(d.plot);
        QVERIFY2(partialImage == fullImage, qPrintable(firstDifference(partialImage, fullImage)));
    }
    // The first label moves away: the yielding one shows again, whatever
    // the boxes of the drawings before.
    d.first->position->setCoords(10, -100);
    const int partial = d.plot->dataReplots();
    d.plot->replotData();
    QTRY_COMPARE(d.plot->dataReplots(), partial + 1);
    QVERIFY(!d.second->gaveWay());
}

void TestDisplayPaint::staticChangeMakesAFullReplot_data() {
    QTest::addColumn<int>("change");
    QTest::newRow("frequency range") << 0;
    QTest::newRow("level range") << 1;
    QTest::newRow("axis label") << 2;
    QTest::newRow("window size") << 3;
}

// Where the grid or axes show something else, replotData() draws them too.
void TestDisplayPaint::staticChangeMakesAFullReplot() {
    QFETCH(int, change);
    DataPlot d;
    QVERIFY(d.show());
    const int before = d.plot->fullReplots();
    Plot::replotUpdate(d.plot);
    QTRY_VERIFY(d.plot->fullReplots() > before);
    const int full = d.plot->fullReplots(), partial = d.plot->dataReplots();
    d.changeData(5);
    switch (change) {
    case 0:
        d.plot->xAxis->setRange(10, 80);
        break;
    case 1:
        d.plot->yAxis->setRange(-120, -30);
        break;
    case 2:
        d.plot->xAxis->setLabel(QStringLiteral("Time"));
        break;
    case 3:
        d.window.resize(500, 300);
        QTRY_VERIFY(d.plot->width() < 500);
        break;
    }
    d.plot->replotData();
    QTRY_VERIFY(d.plot->fullReplots() > full);
    QCOMPARE(d.plot->dataReplots(), partial);
    // As drawn from scratch by a plain QCustomPlot of the same content.
    const QImage drawn = grabbed(d.plot);
    d.plot->replot();
    QCOMPARE(grabbed(d.plot), drawn);
}

QTEST_MAIN(TestDisplayPaint)
#include "test_display_paint.moc"
