// The signal level monitor with real markers: one plot per marker, samples
// into the time series, its rotation, "Off" markers, the shared time axis.
#include <QtTest>

#include "AnalysisFixture.h"
#include "TestSupport.h"
#include "display/InfiniteLine.h"

using namespace orvanta;
using namespace orvanta::test;

namespace {

QVector<double> keys(const QCPGraph *g) {
    QVector<double> k;
    for (auto it = g->data()->constBegin(); it != g->data()->constEnd(); ++it) k.append(it->key);
    return k;
}

QVector<double> values(const QCPGraph *g) {
    QVector<double> v;
    for (auto it = g->data()->constBegin(); it != g->data()->constEnd(); ++it) v.append(it->value);
    return v;
}

constexpr double kT0 = 1.7e9;  // seconds since the epoch

}  // namespace

class TestLevelMonitor : public QObject {
    Q_OBJECT
private slots:
    void onePlotPerMarker();
    void seriesRotatesAndPlotKeepsTimeOrder();
    void titleUnitFollowsMarker_data();
    void titleUnitFollowsMarker();
    void titleFromLinkedTraceWithoutSweepFrequencies();
    void curveInLinkedTraceColour();
    void offMarkerHidesItsPlotOthersContinue();
    void timeAxisZoomMovesAllPlots();
    void recordSweepOnlyWhenShownAndNotZeroSpan();
    void userZoomKeepsTimeAxis();

private:
    TempHome home_;
};

void TestLevelMonitor::onePlotPerMarker() {
    AnalysisFixture a;
    QCPLayoutGrid *layout = a.grView->plotLayout();
    QCOMPARE(layout->rowCount(), 4);
    QCOMPARE(a.grView->axisRectCount(), 4);
    for (int n = 1; n <= 4; ++n) {
        Marker &m = a.m(n);
        QVERIFY(m.tplot);
        QCOMPARE(a.monitor.title(m), QStringLiteral("Marker %1").arg(n));
        // Each marker's plot sits in its own row, M1 at the top.
        auto *cell = qobject_cast<QCPLayoutGrid *>(layout->element(n - 1, 0));
        QVERIFY(cell);
        QVERIFY(cell->elements(true).contains(m.tplot));
        auto ticker = m.tplot->axis(QCPAxis::atBottom)->ticker().dynamicCast<QCPAxisTickerDateTime>();
        QVERIFY(ticker);
        QCOMPARE(ticker->dateTimeSpec(), Qt::LocalTime);
        QVERIFY(m.tplot->axis(QCPAxis::atBottom)->grid()->visible());
        QVERIFY(m.tplot->axis(QCPAxis::atLeft)->grid()->visible());
        QCOMPARE(m.tplot->graphs().size(), 1);
        QVERIFY(a.monitor.curve(m)->data()->isEmpty());
    }
}

void TestLevelMonitor::seriesRotatesAndPlotKeepsTimeOrder() {
    AnalysisFixture a;  // timePoints 5
    for (int s = 1; s <= 5; ++s) {
        a.sweep(kT0 + s, {-40.0 - s, -50.0 - s, -60.0 - s, -70.0 - s});
        QCOMPARE(a.series.timeIndex(), std::min(s, 4));
    }
    // Full: the rows have rotated, the oldest sample waits in the last row.
    QCOMPARE(a.series.at(0, 0), kT0 + 2);
    QCOMPARE(a.series.at(4, 0), kT0 + 1);
    a.sweep(kT0 + 6, {-46, -56, -66, -76});
    QCOMPARE(a.series.timeIndex(), 4);
    for (int n = 1; n <= 4; ++n) {
        const QCPGraph *g = a.monitor.curve(a.m(n));
        QCOMPARE(keys(g), (QVector<double>{kT0 + 2, kT0 + 3, kT0 + 4, kT0 + 5, kT0 + 6}));
        const double base = -30.0 - 10 * n;
        QCOMPARE(values(g), (QVector<double>{base - 2, base - 3, base - 4, base - 5, base - 6}));
    }
    // The time axis shows the samples on it.
    const QCPRange shown = a.m(1).tplot->axis(QCPAxis::atBottom)->range();
    QVERIFY(shown.contains(kT0 + 2) && shown.contains(kT0 + 6));
}

void TestLevelMonitor::titleUnitFollowsMarker_data() {
    QTest::addColumn<double>("position");
    QTest::addColumn<QString>("title");
    // Sweep 100..120 MHz in 2001 points: 5 decimals whatever the marker's unit.
    QTest::newRow("MHz") << 105e6 << "Marker 2 = 105.00000MHz";
    QTest::newRow("GHz") << 2.4e9 << "Marker 2 = 2.40000GHz";
    QTest::newRow("kHz") << 500e3 << "Marker 2 = 500.00000kHz";
}

void TestLevelMonitor::titleUnitFollowsMarker() {
    QFETCH(double, position);
    QFETCH(QString, title);
    AnalysisFixture a;  // traces without data: the marker stays where it is put
    a.m(2).line->setPosition(position);
    a.sweep(kT0, {-40, -50, -60, -70});
    QCOMPARE(a.monitor.title(a.m(2)), title);
}

void TestLevelMonitor::titleFromLinkedTraceWithoutSweepFrequencies() {
    AnalysisFixture a;
    for (int n = 1; n <= 3; ++n) a.m(n).line->setPosition(105e6);
    // T1 holds 100..120 MHz in 10 kHz steps (5 decimals); M2 reads T2, which
    // holds 100..101 MHz in 100 Hz steps: 10001 points, 99.99 Hz each, 6 decimals.
    a.fx.trace[1]->setValue(2);
    a.fx.trace[2]->setValue(3);
    QVector<double> f, l;
    flatSweep(f, l);
    a.fx.f[0] = f;
    a.fx.l[0] = l;
    for (int i = 0; i <= 10000; ++i) {
        a.fx.f[1].append(100e6 + i * 100.0);
        a.fx.l[1].append(-90);
    }
    a.monitor.updateMarkerTimePlots(a.fx.set(), kT0, a.series);
    QCOMPARE(a.monitor.title(a.m(1)), QStringLiteral("Marker 1 = 105.00000MHz"));
    QCOMPARE(a.monitor.title(a.m(2)), QStringLiteral("Marker 2 = 105.000000MHz"));
    // M3 reads T3, which has no data: 6 decimals, and the sample is still taken.
    QCOMPARE(a.monitor.title(a.m(3)), QStringLiteral("Marker 3 = 105.000000MHz"));
    QCOMPARE(a.series.at(0, 0), kT0);
}

void TestLevelMonitor::curveInLinkedTraceColour() {
    AnalysisFixture a;
    a.fx.trace[1]->setValue(3);  // M2 reads T3 (magenta in the fixture)
    a.sweep(kT0, {-40, -50, -60, -70});
    QCOMPARE(a.monitor.curve(a.m(2))->pen().color(), QColor("magenta"));
    QCOMPARE(a.monitor.curve(a.m(1))->pen().color(), QColor("yellow"));
}

void TestLevelMonitor::offMarkerHidesItsPlotOthersContinue() {
    AnalysisFixture a;
    a.fading.show();
    QVERIFY(QTest::qWaitForWindowExposed(&a.fading));
    a.sweep(kT0 + 1, {-41, -51, -61, -71});
    a.grView->replot();
    const int fullHeight = a.m(1).tplot->outerRect().height();
    a.m(3).runTimer.start();  // a pattern measurement of M3 in progress
    a.fx.setType(2, "Off");
    a.sweep(kT0 + 2, {-42, -52, -62, -72});

    QVERIFY(!a.m(3).tplot->visible());
    QVERIFY(!a.m(3).runTimer.isValid());
    // The three remaining plots share the window.
    a.grView->replot();
    QVERIFY2(a.m(1).tplot->outerRect().height() > fullHeight * 1.2,
             qPrintable(QString("%1 -> %2").arg(fullHeight).arg(a.m(1).tplot->outerRect().height())));
    QVERIFY(a.m(3).tplot->axis(QCPAxis::atBottom)->range() == a.m(1).tplot->axis(QCPAxis::atBottom)->range());
    QVERIFY(a.monitor.curve(a.m(3))->data()->isEmpty());
    QVERIFY(std::isnan(a.series.at(1, 3)));  // nothing written for M3
    for (int n : {1, 2, 4}) {
        QVERIFY(a.m(n).tplot->visible());
        QCOMPARE(a.monitor.curve(a.m(n))->data()->size(), 2);
    }
    // Back to Normal: the plot returns with the samples taken before.
    a.fx.setType(2, "Normal");
    a.sweep(kT0 + 3, {-43, -53, -63, -73});
    QVERIFY(a.m(3).tplot->visible());
    a.grView->replot();
    QCOMPARE(a.m(1).tplot->outerRect().height(), fullHeight);
    QVERIFY(
        qobject_cast<QCPLayoutGrid *>(a.grView->plotLayout()->element(2, 0))->elements(true).contains(a.m(3).tplot));
    QCOMPARE(values(a.monitor.curve(a.m(3))), (QVector<double>{-61, -63}));
}

void TestLevelMonitor::timeAxisZoomMovesAllPlots() {
    AnalysisFixture a;
    a.sweep(kT0 + 1, {-41, -51, -61, -71});
    a.sweep(kT0 + 9, {-42, -52, -62, -72});
    const QCPRange zoom(kT0 + 2, kT0 + 4);
    a.m(1).tplot->axis(QCPAxis::atBottom)->setRange(zoom);
    for (int n = 2; n <= 4; ++n) QCOMPARE(a.m(n).tplot->axis(QCPAxis::atBottom)->range(), zoom);
    // And from any plot back to the first.
    const QCPRange pan(kT0 + 5, kT0 + 7);
    a.m(3).tplot->axis(QCPAxis::atBottom)->setRange(pan);
    QCOMPARE(a.m(1).tplot->axis(QCPAxis::atBottom)->range(), pan);
}

void TestLevelMonitor::recordSweepOnlyWhenShownAndNotZeroSpan() {
    AnalysisFixture a;
    const QVector<double> f = AnalysisFixture::frequencies();
    a.monitor.recordSweep(a.fx.set(), f, a.series);  // window hidden
    QCOMPARE(a.series.timeIndex(), 0);
    QVERIFY(std::isnan(a.series.at(0, 0)));

    a.fading.show();
    QVERIFY(QTest::qWaitForWindowExposed(&a.fading));
    a.monitor.recordSweep(a.fx.set(), QVector<double>(10, 100e6), a.series);  // zero span
    QCOMPARE(a.series.timeIndex(), 0);

    const double before = QDateTime::currentMSecsSinceEpoch() / 1000.0;
    a.m(1).dBm = -33;
    a.monitor.recordSweep(a.fx.set(), f, a.series);
    QCOMPARE(a.series.timeIndex(), 1);
    QVERIFY(a.series.at(0, 0) >= before - 0.001);
    QCOMPARE(a.series.at(0, 1), -33.0);
    // All four share the one time stamp.
    QCOMPARE(a.monitor.curve(a.m(4))->data()->constBegin()->key, a.series.at(0, 0));
}

void TestLevelMonitor::userZoomKeepsTimeAxis() {
    AnalysisFixture a;
    a.sweep(kT0 + 1, {-41, -51, -61, -71});
    a.sweep(kT0 + 2, {-42, -52, -62, -72});
    QVERIFY(a.monitor.autoRange());
    // The user zooms with the wheel: later samples leave the time axis alone.
    QWheelEvent wheel(QPointF(100, 100), QPointF(100, 100), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    emit a.grView->mouseWheel(&wheel);
    const QCPRange zoom(kT0 + 1.2, kT0 + 1.8);
    a.m(1).tplot->axis(QCPAxis::atBottom)->setRange(zoom);
    a.sweep(kT0 + 3, {-43, -53, -63, -73});
    QCOMPARE(a.m(1).tplot->axis(QCPAxis::atBottom)->range(), zoom);
    QCOMPARE(a.m(4).tplot->axis(QCPAxis::atBottom)->range(), zoom);
    // A double click hands the axis back to the samples.
    QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(100, 100), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    emit a.grView->mouseDoubleClick(&click);
    a.sweep(kT0 + 4, {-44, -54, -64, -74});
    QCOMPARE(a.m(4).tplot->axis(QCPAxis::atBottom)->range(), QCPRange(kT0 + 1, kT0 + 4));
}

QTEST_MAIN(TestLevelMonitor)
#include "test_level_monitor.moc"
