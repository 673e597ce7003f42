// The antenna pattern with real markers, fed through the level monitor's
// per-sweep step: the polar grid with its labels, manual headings, timed
// rotation in both directions, closed curves, peak-up rotation, the two ways
// of measuring kept apart, Measure / Stop, Clear, and the points as bearings.
#include <QtTest>
#include <QMap>
#include <cmath>

#include "AnalysisFixture.h"
#include "TestSupport.h"
#include "analysis/PatternMath.h"

using namespace orvanta;
using namespace orvanta::test;

namespace {

QVector<QPointF> points(const QCPCurve *c) {
    QVector<QPointF> p;
    for (auto it = c->data()->constBegin(); it != c->data()->constEnd(); ++it) p.append({it->key, it->value});
    return p;
}

bool near(const QPointF &a, const QPointF &b) { return std::hypot(a.x() - b.x(), a.y() - b.y()) < 1e-6; }

QString show(const QPointF &p) { return QStringLiteral("(%1, %2)").arg(p.x()).arg(p.y()); }

// Only M1 measures; the others are Off.
void onlyMarker1(AnalysisFixture &a) {
    for (int i = 1; i < 4; ++i) a.fx.setType(i, "Off");
}

void openMonitor(AnalysisFixture &a) {
    a.fading.show();
    QVERIFY(QTest::qWaitForWindowExposed(&a.fading));
}

}  // namespace

class TestAntennaPattern : public QObject {
    Q_OBJECT
private slots:
    void polarGrid();
    void curvesMadeWithTheMarkers();
    void manualHeadingAverage();
    void manualHeadingsAccumulate();
    void manualHeadingsDrawnRoundAndClosed();
    void timedPointsAreNotHeadings();
    void aRunKeepsTheWayItWasStarted();
    void timedRotation_data();
    void timedRotation();
    void timedTurnEnds();
    void beamUp_data();
    void beamUp();
    void measureOpensTheLevelMonitor();
    void measureTurnsIntoStop();
    void clearForgetsEveryPoint();
    void pointsAsBearings_data();
    void pointsAsBearings();
    void offMarkersNotStartedAndStopped();

private:
    TempHome home_;
};

void TestAntennaPattern::polarGrid() {
    AnalysisFixture a;
    QCustomPlot *p = a.plotwidget;
    QVERIFY(!p->xAxis->visible() && !p->yAxis->visible());
    QVector<double> rings, red;
    int spokes = 0;
    for (int i = 0; i < p->itemCount(); ++i) {
        if (auto *e = qobject_cast<QCPItemEllipse *>(p->item(i))) {
            (e->pen().color() == QColor(Qt::red) ? red : rings).append(e->bottomRight->coords().x());
            QCOMPARE(e->topLeft->coords().y(), e->bottomRight->coords().x());  // circles round the origin
        } else if (auto *l = qobject_cast<QCPItemLine *>(p->item(i))) {
            QCOMPARE(l->start->coords(), QPointF(0, 0));
            QVERIFY(std::fabs(std::hypot(l->end->coords().x(), l->end->coords().y()) - 40) < 1e-9);
            ++spokes;
        }
    }
    QCOMPARE(rings, (QVector<double>{10, 20, 30, 40}));
    QCOMPARE(red.size(), 1);
    QVERIFY(std::fabs(red.first() - 36.6667) < 1e-3);
    QCOMPARE(spokes, 24);
    // Bearings outside the outer ring, every 30 degrees clockwise from the
    // top; each ring's level below the outer one.
    QMap<QString, QPointF> labels;
    for (int i = 0; i < p->itemCount(); ++i)
        if (auto *t = qobject_cast<QCPItemText *>(p->item(i))) labels.insert(t->text(), t->position->coords());
    QVERIFY2(near(labels.value(QStringLiteral("0°")), {0, 44}), qPrintable(show(labels.value("0°"))));
    QVERIFY2(near(labels.value(QStringLiteral("90°")), {44, 0}), qPrintable(show(labels.value("90°"))));
    QVERIFY2(near(labels.value(QStringLiteral("270°")), {-44, 0}), qPrintable(show(labels.value("270°"))));
    for (int deg = 0; deg < 360; deg += 30) QVERIFY(labels.contains(QStringLiteral("%1°").arg(deg)));
    const QStringList ringLabels{"-30 dB", "-20 dB", "-10 dB", "0 dB"};
    for (int i = 0; i < 4; ++i) {
        QVERIFY(labels.contains(ringLabels[i]));
        QVERIFY(std::fabs(std::hypot(labels[ringLabels[i]].x(), labels[ringLabels[i]].y()) - 10.0 * (i + 1)) < 1e-9);
    }
    // The plot shows the labels: the range reaches past them.
    QVERIFY(p->yAxis->range().upper > 46);
    // 1:1 aspect: a circle is as wide as it is high on the screen.
    a.pattern.resize(700, 400);
    p->setGeometry(0, 0, 700, 400);
    a.pattern.show();
    QVERIFY(QTest::qWaitForWindowExposed(&a.pattern));
    p->replot();
    const double xPerPixel = p->xAxis->range().size() / p->axisRect()->width();
    const double yPerPixel = p->yAxis->range().size() / p->axisRect()->height();
    QVERIFY2(std::fabs(xPerPixel - yPerPixel) < 1e-3 * yPerPixel,
             qPrintable(QString("%1 %2").arg(xPerPixel).arg(yPerPixel)));
    // A new shape (the window opened or resized before any sample) is round
    // at its first paint, with no replot of ours to correct it.
    for (const QSize size : {QSize(400, 600), QSize(900, 300)}) {
        p->setGeometry(QRect(QPoint(0, 0), size));
        QCoreApplication::processEvents();
        const double x = p->xAxis->range().size() / p->axisRect()->width();
        const double y = p->yAxis->range().size() / p->axisRect()->height();
        QVERIFY2(std::fabs(x - y) < 1e-3 * y,
                 qPrintable(QString("%1x%2: %3 %4").arg(size.width()).arg(size.height()).arg(x).arg(y)));
    }
}

void TestAntennaPattern::curvesMadeWithTheMarkers() {
    AnalysisFixture a;
    for (int n = 1; n <= 4; ++n) {
        QVERIFY(a.antenna.track(a.m(n)).polar);
        QCOMPARE(a.antenna.track(a.m(n)).polar->parentPlot(), a.plotwidget);
        QCOMPARE(a.antenna.track(a.m(n)).polar->name(), QString::number(n));
        QVERIFY(!a.antenna.running(a.m(n)));
    }
}

void TestAntennaPattern::manualHeadingAverage() {
    AnalysisFixture a;
    onlyMarker1(a);
    openMonitor(a);
    a.manual->setChecked(true);
    a.avg->setChecked(true);
    a.scanCount->setValue(3);
    a.heading->setValue(90);
    a.refdBm->setValue(-50);
    a.measure->click();
    QVERIFY(a.antenna.running(a.m(1)));

    const int expected[] = {33, 66, 100};
    const double levels[] = {-40, -42, -44};
    for (int s = 0; s < 3; ++s) {
        a.sweep(1000 + s, {levels[s], -50, -50, -50});
        QCOMPARE(a.progress->value(), expected[s]);
        QVERIFY(a.antenna.track(a.m(1)).amplitude.isEmpty());
    }
    a.sweep(1003, {-99, -50, -50, -50});  // this sweep's level is not used
    QCOMPARE(a.antenna.track(a.m(1)).amplitude, QVector<double>{-42});
    QCOMPARE(a.antenna.track(a.m(1)).sweeptime, QVector<double>{90});
    QVERIFY(!a.antenna.running(a.m(1)));
    // -42 dBm against the reference -50: radius 40 (the outer ring), to the right.
    const QVector<QPointF> p = points(a.antenna.track(a.m(1)).polar);
    QCOMPARE(p.size(), 1);
    QVERIFY2(near(p.first(), {40, 0}), qPrintable(show(p.first())));
    // The measurement has ended: further sweeps change nothing.
    a.sweep(1004, {-30, -50, -50, -50});
    QCOMPARE(a.antenna.track(a.m(1)).amplitude.size(), 1);
}

void TestAntennaPattern::manualHeadingsAccumulate() {
    AnalysisFixture a;
    onlyMarker1(a);
    openMonitor(a);
    a.manual->setChecked(true);
    a.max->setChecked(true);
    a.scanCount->setValue(2);
    a.refdBm->setValue(-100);
    const int headings[] = {0, 180};
    for (int h = 0; h < 2; ++h) {
        a.heading->setValue(headings[h]);
        a.measure->click();
        a.sweep(10 * h + 1, {-40.0 - h * 10, 0, 0, 0});
        a.sweep(10 * h + 2, {-45.0 - h * 10, 0, 0, 0});
        a.sweep(10 * h + 3, {0, 0, 0, 0});
    }
    QCOMPARE(a.antenna.track(a.m(1)).amplitude, (QVector<double>{-40, -50}));
    QCOMPARE(a.antenna.track(a.m(1)).sweeptime, (QVector<double>{0, 180}));
    // Peak -40: radii 40 (up) and 30 (down).
    const QVector<QPointF> p = points(a.antenna.track(a.m(1)).polar);
    QCOMPARE(p.size(), 2);
    QVERIFY2(near(p[0], {0, 40}), qPrintable(show(p[0])));
    QVERIFY2(near(p[1], {0, -30}), qPrintable(show(p[1])));
}

// Headings entered in any order are drawn round the compass; from three on
// the curve is closed. A heading measured again replaces its point.
void TestAntennaPattern::manualHeadingsDrawnRoundAndClosed() {
    AnalysisFixture a;
    onlyMarker1(a);
    openMonitor(a);
    a.manual->setChecked(true);
    a.scanCount->setValue(1);
    a.refdBm->setValue(-40);
    auto measureAt = [&](int heading, double level) {
        a.heading->setValue(heading);
        a.measure->click();
        a.sweep(heading, {level, 0, 0, 0});
        a.sweep(heading + 0.5, {0, 0, 0, 0});
    };
    measureAt(180, -50);  // radius 30, down
    measureAt(0, -40);    // radius 40, up
    measureAt(90, -60);   // radius 20, right
    QVector<QPointF> p = points(a.antenna.track(a.m(1)).polar);
    QCOMPARE(p.size(), 4);
    QVERIFY2(near(p[0], {0, 40}), qPrintable(show(p[0])));
    QVERIFY2(near(p[1], {20, 0}), qPrintable(show(p[1])));
    QVERIFY2(near(p[2], {0, -30}), qPrintable(show(p[2])));
    QVERIFY2(near(p[3], p[0]), qPrintable(show(p[3])));
    measureAt(90, -45);  // measured again: radius 35
    QCOMPARE(a.antenna.track(a.m(1)).sweeptime, (QVector<double>{180, 0, 90}));
    QCOMPARE(a.antenna.track(a.m(1)).amplitude, (QVector<double>{-50, -40, -45}));
    p = points(a.antenna.track(a.m(1)).polar);
    QCOMPARE(p.size(), 4);
    QVERIFY2(near(p[1], {35, 0}), qPrintable(show(p[1])));
}

// Manual headings after a timed turn start a new pattern: the turn's seconds
// are not read as degrees. The same the other way round.
void TestAntennaPattern::timedPointsAreNotHeadings() {
    AnalysisFixture a;
    onlyMarker1(a);
    openMonitor(a);
    a.rotateTime->setValue(20);
    a.measure->click();
    const double times[] = {0, 10, 21};
    for (int s = 0; s < 3; ++s) {
        a.elapsed = times[s];
        a.sweep(s, {-30, 0, 0, 0});
    }
    QCOMPARE(a.antenna.track(a.m(1)).sweeptime, (QVector<double>{0, 10, 21}));

    a.manual->setChecked(true);
    a.scanCount->setValue(1);
    a.heading->setValue(45);
    a.measure->click();
    a.sweep(10, {-35, 0, 0, 0});
    a.sweep(11, {0, 0, 0, 0});
    QCOMPARE(a.antenna.track(a.m(1)).sweeptime, QVector<double>{45});
    QCOMPARE(a.antenna.track(a.m(1)).amplitude, QVector<double>{-35});
    QCOMPARE(points(a.antenna.track(a.m(1)).polar).size(), 1);

    a.manual->setChecked(false);
    a.measure->click();
    QVERIFY(a.antenna.track(a.m(1)).sweeptime.isEmpty());
    QVERIFY(points(a.antenna.track(a.m(1)).polar).isEmpty());
}

// Changing the controls during a measurement does not change how it measures.
void TestAntennaPattern::aRunKeepsTheWayItWasStarted() {
    AnalysisFixture a;
    onlyMarker1(a);
    openMonitor(a);
    a.rotateTime->setValue(60);
    a.measure->click();  // timed, clockwise, 60 s
    a.elapsed = 0;
    a.sweep(1, {-30, 0, 0, 0});
    a.manual->setChecked(true);
    a.clockwise->setChecked(false);
    a.rotateTime->setValue(30);
    a.elapsed = 15;
    a.sweep(2, {-30, 0, 0, 0});
    QCOMPARE(a.antenna.track(a.m(1)).sweeptime, (QVector<double>{0, 15}));
    QCOMPARE(a.heading->value(), 90);  // a quarter of the 60 s turn, clockwise
    QVERIFY(a.antenna.track(a.m(1)).samples.isEmpty());
}

void TestAntennaPattern::timedRotation_data() {
    QTest::addColumn<bool>("clockwise");
    QTest::addColumn<int>("startHeading");
    QTest::addColumn<int>("heading");  // at 15 s of 60
    QTest::addColumn<double>("x");     // of the 15 s point, radius 40
    QTest::newRow("clockwise") << true << 0 << 90 << 40.0;
    QTest::newRow("anticlockwise") << false << 360 << 270 << -40.0;
}

void TestAntennaPattern::timedRotation() {
    QFETCH(bool, clockwise);
    QFETCH(int, startHeading);
    QFETCH(int, heading);
    QFETCH(double, x);
    AnalysisFixture a;
    onlyMarker1(a);
    openMonitor(a);
    a.clockwise->setChecked(clockwise);
    a.antenna.track(a.m(1)).sweeptime = {1, 2, 3};  // an earlier pattern: replaced
    a.antenna.track(a.m(1)).amplitude = {-1, -2, -3};
    a.measure->click();
    QVERIFY(a.antenna.track(a.m(1)).sweeptime.isEmpty() && a.antenna.track(a.m(1)).amplitude.isEmpty());

    a.elapsed = 4.0;  // the first sweep comes late: still the start of the turn
    a.sweep(1, {-60, 0, 0, 0});
    QCOMPARE(a.antenna.track(a.m(1)).sweeptime, QVector<double>{0});
    QCOMPARE(a.heading->value(), startHeading);
    QCOMPARE(a.progress->value(), 0);

    // The turn is timed from that first point: 15 s into it, 19 s after the click.
    a.elapsed = 19.0;
    a.sweep(2, {-20, 0, 0, 0});
    QCOMPARE(a.heading->value(), heading);
    QCOMPARE(a.progress->value(), 25);
    const QVector<QPointF> p = points(a.antenna.track(a.m(1)).polar);
    QCOMPARE(p.size(), 2);
    QCOMPARE(a.antenna.track(a.m(1)).sweeptime, (QVector<double>{0, 15}));
    QVERIFY2(near(p[0], {0, 0}), qPrintable(show(p[0])));  // -60 dBm: 40 dB below, at the centre
    QVERIFY2(near(p[1], {x, 0}), qPrintable(show(p[1])));
    QVERIFY(a.antenna.running(a.m(1)));
    QCOMPARE(a.antenna.track(a.m(1)).polar->pen().color(), QColor("yellow"));  // linked trace T1
}

void TestAntennaPattern::timedTurnEnds() {
    AnalysisFixture a;
    onlyMarker1(a);
    openMonitor(a);
    a.rotateTime->setValue(20);
    a.measure->click();
    const double times[] = {0, 10, 21};
    for (int s = 0; s < 3; ++s) {
        a.elapsed = times[s];
        a.sweep(s, {-30, 0, 0, 0});
    }
    QVERIFY(!a.antenna.running(a.m(1)));
    QCOMPARE(a.progress->value(), 100);
    // The finished turn is a closed curve.
    const QVector<QPointF> p = points(a.antenna.track(a.m(1)).polar);
    QCOMPARE(p.size(), 4);
    QVERIFY(near(p.last(), p.first()));
    a.elapsed = 25;
    a.sweep(4, {-30, 0, 0, 0});
    QCOMPARE(a.antenna.track(a.m(1)).sweeptime.size(), 3);
}

void TestAntennaPattern::beamUp_data() {
    QTest::addColumn<bool>("clockwise");
    QTest::newRow("clockwise") << true;
    QTest::newRow("anticlockwise") << false;
}

void TestAntennaPattern::beamUp() {
    QFETCH(bool, clockwise);
    AnalysisFixture a;
    onlyMarker1(a);
    openMonitor(a);
    a.clockwise->setChecked(clockwise);
    a.beamUp->setChecked(true);
    a.refdBm->setValue(-50);
    a.measure->click();
    const double levels[] = {-50, -40, -40, -45, -40, -60};
    for (int s = 0; s < 6; ++s) {
        a.elapsed = s * 12.0;  // the sixth point at 60 s closes the turn
        a.sweep(s, {levels[s], 0, 0, 0});
    }
    QVERIFY(!a.antenna.running(a.m(1)));
    // k = 1, three points at -40 (1, 2, 4): k = 2, bearing 120 degrees. Point 2
    // was measured at 2 * 72 = 144 degrees of the turn; turned back by 120.
    const QVector<QPointF> p = points(a.antenna.track(a.m(1)).polar);
    QCOMPARE(p.size(), 7);  // closed
    QVERIFY(near(p[6], p[0]));
    const double turned = (clockwise ? 1 : -1) * (144.0 - 120.0) * M_PI / 180.0;
    QVERIFY2(near(p[2], polarPoint(40, turned)), qPrintable(show(p[2])));
    // The first point (0 s, 30 dB) turned by the same bearing the other way.
    const double first = (clockwise ? -1 : 1) * 120.0 * M_PI / 180.0;
    QVERIFY2(near(p[0], polarPoint(30, first)), qPrintable(show(p[0])));
}

// Measure opens the level monitor, whose per-sweep step gives the samples.
void TestAntennaPattern::measureOpensTheLevelMonitor() {
    AnalysisFixture a;
    PopUpRecorder popups;
    onlyMarker1(a);
    a.antenna.refreshMeasureButton();
    QCOMPARE(a.measure->text(), QStringLiteral("Measure"));
    QVERIFY(!a.fading.isVisible());
    a.measure->click();
    QVERIFY(a.fading.isVisible());
    QVERIFY(a.antenna.running(a.m(1)));
    QVERIFY(popups.requests.isEmpty());
    a.elapsed = 0;
    a.sweep(1, {-40, 0, 0, 0});
    QCOMPARE(a.antenna.track(a.m(1)).amplitude, QVector<double>{-40});
}

// The button reads Stop while measuring; Stop ends the measurement and keeps
// the points; a measurement that ends by itself turns it back to Measure.
void TestAntennaPattern::measureTurnsIntoStop() {
    AnalysisFixture a;
    onlyMarker1(a);
    openMonitor(a);
    a.measure->click();
    QCOMPARE(a.measure->text(), QStringLiteral("Stop"));
    a.elapsed = 0;
    a.sweep(1, {-40, 0, 0, 0});
    a.elapsed = 5;
    a.sweep(2, {-41, 0, 0, 0});
    a.measure->click();
    QCOMPARE(a.measure->text(), QStringLiteral("Measure"));
    QVERIFY(!a.antenna.running(a.m(1)));
    a.elapsed = 10;
    a.sweep(3, {-42, 0, 0, 0});
    QCOMPARE(a.antenna.track(a.m(1)).amplitude, (QVector<double>{-40, -41}));
    QCOMPARE(points(a.antenna.track(a.m(1)).polar).size(), 2);

    // A manual heading ends after its samples.
    a.manual->setChecked(true);
    a.scanCount->setValue(1);
    a.measure->click();
    QCOMPARE(a.measure->text(), QStringLiteral("Stop"));
    a.sweep(4, {-40, 0, 0, 0});
    a.sweep(5, {-40, 0, 0, 0});
    QCOMPARE(a.measure->text(), QStringLiteral("Measure"));

    // A marker switched Off ends its measurement at the next step.
    a.measure->click();
    a.fx.setType(0, "Off");
    a.sweep(6, {-40, 0, 0, 0});
    QCOMPARE(a.measure->text(), QStringLiteral("Measure"));
}

void TestAntennaPattern::clearForgetsEveryPoint() {
    AnalysisFixture a;
    openMonitor(a);
    a.measure->click();
    a.elapsed = 0;
    a.sweep(1, {-40, -40, -40, -40});
    a.elapsed = 5;
    a.sweep(2, {-41, -41, -41, -41});
    a.progress->setValue(30);
    a.antenna.widgets.clear = new QPushButton(&a.pattern);
    a.antenna.connectPassive();
    a.antenna.widgets.clear->click();
    for (int n = 1; n <= 4; ++n) {
        QVERIFY(a.antenna.track(a.m(n)).amplitude.isEmpty() && a.antenna.track(a.m(n)).sweeptime.isEmpty());
        QVERIFY(points(a.antenna.track(a.m(n)).polar).isEmpty());
        QVERIFY(!a.antenna.running(a.m(n)));
    }
    QCOMPARE(a.progress->value(), 0);
    QCOMPARE(a.measure->text(), QStringLiteral("Measure"));
    QVERIFY(a.antenna.patternPoints().isEmpty());
}

void TestAntennaPattern::pointsAsBearings_data() {
    QTest::addColumn<bool>("manual");
    QTest::addColumn<bool>("clockwise");
    QTest::addColumn<QVector<double>>("bearings");
    QTest::newRow("timed clockwise") << false << true << QVector<double>{0, 90, 180};
    QTest::newRow("timed anticlockwise") << false << false << QVector<double>{0, 270, 180};
    QTest::newRow("manual headings") << true << true << QVector<double>{0, 90, 180};
}

// What the pattern's CSV export writes: per point the bearing in degrees
// (clockwise from the start) and the level.
void TestAntennaPattern::pointsAsBearings() {
    QFETCH(bool, manual);
    QFETCH(bool, clockwise);
    QFETCH(QVector<double>, bearings);
    AnalysisFixture a;
    onlyMarker1(a);
    openMonitor(a);
    a.manual->setChecked(manual);
    a.clockwise->setChecked(clockwise);
    a.scanCount->setValue(1);
    a.rotateTime->setValue(60);
    const double levels[] = {-40, -45, -50};
    if (manual) {
        for (int i = 0; i < 3; ++i) {
            a.heading->setValue(int(bearings[i]));
            a.measure->click();
            a.sweep(2 * i, {levels[i], 0, 0, 0});
            a.sweep(2 * i + 1, {0, 0, 0, 0});
        }
    } else {
        a.measure->click();
        for (int i = 0; i < 3; ++i) {
            a.elapsed = 15.0 * i;
            a.sweep(i, {levels[i], 0, 0, 0});
        }
    }
    const QList<PatternPoints> got = a.antenna.patternPoints();
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0].marker, QStringLiteral("1"));
    QCOMPARE(got[0].bearings, bearings);
    QCOMPARE(got[0].levels, (QVector<double>{-40, -45, -50}));
}

void TestAntennaPattern::offMarkersNotStartedAndStopped() {
    AnalysisFixture a;
    openMonitor(a);
    a.fx.setType(3, "Off");
    a.measure->click();
    QVERIFY(a.antenna.running(a.m(1)) && a.antenna.running(a.m(2)) && a.antenna.running(a.m(3)));
    QVERIFY(!a.antenna.running(a.m(4)));

    a.elapsed = 0;
    a.sweep(1, {-40, -40, -40, -40});
    a.elapsed = 10;
    a.sweep(2, {-41, -41, -41, -41});
    // M2 switched Off mid-turn: stops at the next step and keeps its points.
    a.fx.setType(1, "Off");
    a.elapsed = 20;
    a.sweep(3, {-42, -42, -42, -42});
    QVERIFY(!a.antenna.running(a.m(2)));
    QCOMPARE(points(a.antenna.track(a.m(2)).polar).size(), 2);
    QCOMPARE(points(a.antenna.track(a.m(1)).polar).size(), 3);
    QVERIFY(points(a.antenna.track(a.m(4)).polar).isEmpty());
}

QTEST_MAIN(TestAntennaPattern)
#include "test_antenna_pattern.moc"
