// The phase noise window on the traces' data: plot set-up, the two sideband
// curves from T1 and T2, the frequency box, traces without data.
#include <QApplication>
#include <QWheelEvent>
#include <QtTest>
#include <cmath>
#include <qcustomplot.h>

#include "TestSupport.h"
#include "analysis/PhaseNoise.h"
#include "display/TextBox.h"
#include "sweep/TraceModel.h"

using namespace orvanta;
using namespace orvanta::test;

namespace {

// 100.000 .. 101.000 MHz in 5 kHz steps (201 points), carrier at 100.5 MHz.
void carrier(QVector<double> &f, QVector<double> &l, double carrierDbm, double floorDbm) {
    f.clear();
    l.clear();
    for (int i = 0; i <= 200; ++i) {
        f.append(100e6 + i * 5e3);
        l.append(i == 100 ? carrierDbm : floorDbm);
    }
}

struct Window {
    QWidget phasenoise;
    QCustomPlot *plot = new QCustomPlot(&phasenoise);
    TraceData t1, t2;  // T1 and T2 as the trace model holds them
    PhaseNoise noise{PhaseNoiseWidgets{&phasenoise, plot}};
    QString rbw = QStringLiteral("10");
    int rbwX = 1;
    double marker1 = 100.5e6;

    Window() {
        noise.setupPlot();
        noise.setColours("yellow", "cyan");
        noise.hooks.rbwText = [this] { return rbw; };
        noise.hooks.rbwX = [this] { return rbwX; };
        noise.hooks.marker1Position = [this] { return marker1; };
    }
};

QVector<double> keys(const QCPGraph *g) {
    QVector<double> k;
    for (auto it = g->data()->constBegin(); it != g->data()->constEnd(); ++it) k.append(it->key);
    return k;
}

}  // namespace

class TestPhaseNoise : public QObject {
    Q_OBJECT
private slots:
    void plotSetUp();
    void sidebandsFromTheirOwnTraces();
    void boxShowsMarker1Frequency();
    void traceWithoutDataKeepsItsCurve();
    void carrierAtAnEnd_data();
    void carrierAtAnEnd();
    void unreadableRbwChangesNothing();
    void cleanCarrierFitsTheLevelAxis();
    void zoomKeepsTheAxesUntilDoubleClick();

private:
    TempHome home_;
};

void TestPhaseNoise::plotSetUp() {
    Window w;
    QCustomPlot *p = w.plot;
    QCOMPARE(p->yAxis->range(), QCPRange(-120, -40));
    QCOMPARE(p->xAxis->scaleType(), QCPAxis::stLogarithmic);
    QVERIFY(p->xAxis->ticker().dynamicCast<QCPAxisTickerLog>());
    QVERIFY(p->xAxis->label().contains("Offset Frequency") && p->xAxis->label().contains("Hz"));
    QVERIFY(p->yAxis->label().contains("Phase Noise") && p->yAxis->label().contains("dBc/Hz"));
    for (QCPAxis *axis : {p->xAxis, p->yAxis}) {
        QVERIFY(axis->grid()->visible());
        QVERIFY(std::fabs(axis->grid()->pen().color().alphaF() - 0.5) < 0.01);
    }
    QVERIFY(w.noise.box() && !w.noise.box()->isVisible());
}

void TestPhaseNoise::sidebandsFromTheirOwnTraces() {
    Window w;
    QVector<double> f, l;
    carrier(f, l, -10, -70);  // T1: floor 60 dB below its carrier
    w.t1 = TraceData{f, l};
    carrier(f, l, -20, -70);  // T2: floor 50 dB below its own carrier
    w.t2 = TraceData{f, l};
    w.noise.update(w.t1, w.t2);

    // Guard of 2 points (5 kHz steps, RBW 10 kHz): both start at 10 kHz.
    const QVector<double> lower = keys(w.noise.lower()), upper = keys(w.noise.upper());
    QCOMPARE(lower.size(), 99);
    QCOMPARE(upper.size(), 99);
    QCOMPARE(lower.first(), 10e3);
    QCOMPARE(upper.first(), 10e3);
    QCOMPARE(lower.last(), 500e3);
    QCOMPARE(w.noise.lower()->data()->constBegin()->value, -100.0);
    QCOMPARE(w.noise.upper()->data()->constBegin()->value, -90.0);
    // The log axis shows positive offsets only, and all of them.
    QCOMPARE(w.plot->xAxis->range(), QCPRange(10e3, 500e3));
    QCOMPARE(w.noise.upper()->pen().color(), QColor("cyan"));
}

void TestPhaseNoise::boxShowsMarker1Frequency() {
    Window w;
    QVector<double> f, l;
    carrier(f, l, -10, -70);
    w.t1 = TraceData{f, l};
    w.marker1 = 100.5012e6;  // the carrier is the nearest point
    w.noise.update(w.t1, w.t2);
    QVERIFY(w.noise.box()->isVisible());
    // 1 MHz over 201 points: 4975 Hz per point, so 8 - 3 = 5 decimals in MHz.
    QCOMPARE(w.noise.box()->text(), QStringLiteral("100.50120MHz"));
    QCOMPARE(keys(w.noise.lower()).first(), 10e3);
}

void TestPhaseNoise::traceWithoutDataKeepsItsCurve() {
    Window w;
    QVector<double> f, l;
    carrier(f, l, -10, -70);
    w.t1 = TraceData{f, l};
    w.noise.upper()->setData({1e3, 2e3}, {-80, -90});  // what the last sweep left
    w.noise.update(w.t1, w.t2);
    QCOMPARE(keys(w.noise.upper()), (QVector<double>{1e3, 2e3}));
    QCOMPARE(keys(w.noise.lower()).size(), 99);
}

void TestPhaseNoise::carrierAtAnEnd_data() {
    QTest::addColumn<double>("marker");
    QTest::addColumn<int>("lower");
    QTest::addColumn<int>("upper");
    QTest::newRow("first point") << 100e6 << 0 << 199;
    QTest::newRow("last point: no guard above it") << 101e6 << 200 << 0;
    QTest::newRow("beyond the last point") << 102e6 << 200 << 0;
}

void TestPhaseNoise::carrierAtAnEnd() {
    QFETCH(double, marker);
    QFETCH(int, lower);
    QFETCH(int, upper);
    Window w;
    QVector<double> f, l;
    carrier(f, l, -10, -70);
    w.t1 = TraceData{f, l};
    w.t2 = TraceData{f, l};
    w.noise.lower()->setData({1e3}, {-80});  // replaced, also by an empty curve
    w.noise.upper()->setData({1e3}, {-80});
    w.marker1 = marker;
    w.noise.update(w.t1, w.t2);
    QCOMPARE(w.noise.lower()->data()->size(), lower);
    QCOMPARE(w.noise.upper()->data()->size(), upper);
}

void TestPhaseNoise::unreadableRbwChangesNothing() {
    Window w;
    QVector<double> f, l;
    carrier(f, l, -10, -70);
    w.t1 = TraceData{f, l};
    w.rbw = QString();
    w.noise.update(w.t1, w.t2);
    QVERIFY(w.noise.lower()->data()->isEmpty());
    QVERIFY(!w.noise.box()->isVisible());
}

// A clean carrier as the instrument streams it: 401 points of scanraw 99.5 to
// 101.5 MHz (an integer step of 4987 Hz), levels in 1/32 dB, the floor 130 dB
// below the carrier in 1 Hz (RBW 10 kHz: 90 dB below it in the filter).
void TestPhaseNoise::cleanCarrierFitsTheLevelAxis() {
    Window w;
    const qint64 start = 99500000, stop = 101500000;
    const int points = 401;
    const qint64 step = (stop - start) / points;
    QVector<double> f, l;
    for (int i = 0; i < points; ++i) {
        f.append(double(start + step * i));
        const double dBm = i == 200 ? -20.0 : -110.0;
        l.append(std::round(dBm * 32) / 32);
    }
    w.marker1 = f[200];
    w.t1 = TraceData{f, l};
    w.t2 = TraceData{f, l};
    w.noise.update(w.t1, w.t2);

    QCOMPARE(w.noise.lower()->data()->constBegin()->value, -130.0);
    const QCPRange levels = w.plot->yAxis->range();
    QVERIFY2(levels.lower < -130 && levels.upper > -130 && levels.size() <= 40,
             qPrintable(QString("%1 .. %2").arg(levels.lower).arg(levels.upper)));
    // The values at the decade offsets in text: 100 kHz is the one decade
    // between the guard (3 points, 14.961 kHz) and 200 points (997.4 kHz).
    const QStringList lines = w.noise.valuesText().split('\n');
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0].simplified(), QStringLiteral("Offset Lower Upper"));
    QCOMPARE(lines[1].simplified(), QStringLiteral("100 kHz -130.0 -130.0"));
    QVERIFY(lines[2].contains(QStringLiteral("dBc/Hz")));
}

void TestPhaseNoise::zoomKeepsTheAxesUntilDoubleClick() {
    Window w;
    w.phasenoise.resize(600, 400);
    w.plot->setGeometry(0, 0, 600, 400);
    w.phasenoise.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.phasenoise));
    QVector<double> f, l;
    carrier(f, l, -10, -70);
    w.t1 = TraceData{f, l};
    w.t2 = TraceData{f, l};
    w.noise.update(w.t1, w.t2);
    QCOMPARE(w.plot->yAxis->range(), QCPRange(-110, -90));  // -100 dBc/Hz, fitted

    // The wheel zooms and the axes stay where the user put them.
    QWheelEvent wheel(QPointF(300, 200), w.plot->mapToGlobal(QPoint(300, 200)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w.plot, &wheel);
    QVERIFY(!w.noise.autoRange());
    const QCPRange zoomed = w.plot->yAxis->range();
    QVERIFY(zoomed.size() < 20);
    w.noise.update(w.t1, w.t2);
    QCOMPARE(w.plot->yAxis->range(), zoomed);
    // The values still follow the data.
    QVERIFY(w.noise.valuesText().contains(QStringLiteral("-100.0")));

    // A double click gives the axes back to the data.
    QTest::mouseDClick(w.plot, Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
    QVERIFY(w.noise.autoRange());
    w.noise.update(w.t1, w.t2);
    QCOMPARE(w.plot->yAxis->range(), QCPRange(-110, -90));
}

QTEST_MAIN(TestPhaseNoise)
#include "test_phase_noise.moc"
