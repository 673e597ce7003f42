// The display's fast paths paint exactly what the plain ones paint.
#include <QtTest>
#include <QHBoxLayout>
#include <qcustomplot.h>

#include "display/Plot.h"

using orvanta::Plot;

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
QImage grabbed(QWidget *w) {
    return w->window()->grab(w->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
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
};

void TestDisplayPaint::plotPaintsAsQCustomPlot_data() {
    QTest::addColumn<QBrush>("background");
    QTest::addColumn<bool>("opaque");
    QTest::newRow("black") << QBrush(Qt::black) << true;
    QTest::newRow("white") << QBrush(Qt::white) << false;
    QTest::newRow("colour") << QBrush(QColor(20, 40, 90)) << false;
    QTest::newRow("translucent") << QBrush(QColor(0, 0, 255, 100)) << false;
    QTest::newRow("pattern") << QBrush(Qt::red, Qt::Dense4Pattern) << false;
    QTest::newRow("none") << QBrush(Qt::NoBrush) << false;
}

// At first, after a resize and with a second buffered layer on top.
void TestDisplayPaint::plotPaintsAsQCustomPlot() {
    QFETCH(QBrush, background);
    QFETCH(bool, opaque);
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
    auto compare = [&](const char *when) {
        plain->replot();
        fast->replot();
        const QImage a = grabbed(plain), b = grabbed(fast);
        if (a != b) {
            a.save(QDir::temp().filePath(QStringLiteral("plot-plain.png")));
            b.save(QDir::temp().filePath(QStringLiteral("plot-fast.png")));
        }
        QVERIFY2(a == b, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(when), firstDifference(a, b))));
    };
    compare("first paint");
    // QCustomPlot paints a translucent background over whatever its window
    // held before (it claims opaque painting): after the first paint that
    // is no longer the same in two windows.
    if (background.color().alpha() != 255 || background.style() != Qt::SolidPattern) return;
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

QTEST_MAIN(TestDisplayPaint)
#include "test_display_paint.moc"
