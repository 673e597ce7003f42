// The signal level monitor with real markers: one plot per marker, samples
// into the time series, its rotation, "Off" markers, the shared time axis,
// and a sample of every finished sweep the trace model announces.
#include <QtTest>

#include "AnalysisFixture.h"
#include "TestSupport.h"
#include "display/InfiniteLine.h"
#include "sweep/SweepMath.h"
#include "sweep/TraceModel.h"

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
    void markerTimeSeries();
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

// The series: a row per sample, rotating once full; ordered() walks the
// samples oldest first whatever the rotation.
void TestLevelMonitor::markerTimeSeries() {
    MarkerTimeSeries t(3);
    QCOMPARE(t.timeIndex(), 0);
    QVERIFY(std::isnan(t.at(2, 4)));
    for (int i = 0; i < 3; ++i) {
        t.set(t.timeIndex(), 0, i);
        t.advance();
    }
    // Three samples in three rows: the rows rotated once and the last is written next.
    QCOMPARE(t.timeIndex(), 2);
    QCOMPARE(t.at(0, 0), 1.0);
    QCOMPARE(t.at(1, 0), 2.0);
    QCOMPARE(t.at(2, 0), 0.0);  // the oldest, overwritten by the next sample
    QCOMPARE((QList<double>{t.at(t.ordered(0), 0), t.at(t.ordered(1), 0), t.at(t.ordered(2), 0)}),
             (QList<double>{0, 1, 2}));
    t.set(t.timeIndex(), 0, 3);
    t.advance();
    QCOMPARE((QList<double>{t.at(t.ordered(0), 0), t.at(t.ordered(1), 0), t.at(t.ordered(2), 0)}),
             (QList<double>{1, 2, 3}));
    t.reset(0);
    QCOMPARE(t.rows(), 1);
    QCOMPARE(t.ordered(0), 0);
    t.advance();
    QCOMPARE(t.timeIndex(), 0);
}

void TestLevelMonitor::onePlotPerMarker() {
    AnalysisFixture a;
    QCPLayoutGrid *layout = a.grView->plotLayout();
    QCOMPARE(layout->rowCount(), 4);
    QCOMPARE(a.grView->axisRectCount(), 4);
    for (int n = 1; n <= 4; ++n) {
        Marker &m = a.m(n);
        QVERIFY(a.monitor.plotOf(m));
        QCOMPARE(a.monitor.title(m), QStringLiteral("Marker %1").arg(n));
        // Each marker's plot sits in its own row, M1 at the top.
        auto *cell = qobject_cast<QCPLayoutGrid *>(layout->element(n - 1, 0));
        QVERIFY(cell);
        QVERIFY(cell->elements(true).contains(a.monitor.plotOf(m)));
        auto ticker = a.monitor.plotOf(m)->axis(QCPAxis::atBottom)->ticker().dynamicCast<QCPAxisTickerDateTime>();
        QVERIFY(ticker);
        QCOMPARE(ticker->dateTimeSpec(), Qt::LocalTime);
        QVERIFY(a.monitor.plotOf(m)->axis(QCPAxis::atBottom)->grid()->visible());
        QVERIFY(a.monitor.plotOf(m)->axis(QCPAxis::atLeft)->grid()->visible());
        QCOMPARE(a.monitor.plotOf(m)->graphs().size(), 1);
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
    const QCPRange shown = a.plot(1)->axis(QCPAxis::atBottom)->range();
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
    a.v(2).line->setPosition(position);
    a.sweep(kT0, {-40, -50, -60, -70});
    QCOMPARE(a.monitor.title(a.m(2)), title);
}

void TestLevelMonitor::titleFromLinkedTraceWithoutSweepFrequencies() {
    AnalysisFixture a;
    for (int n = 1; n <= 3; ++n) a.v(n).line->setPosition(105e6);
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
    a.monitor.recordSample(a.fx.set(), kT0, {});
    a.monitor.redraw(a.fx.set(), [&a](const Marker &m) { return a.fx.f[size_t(m.linked - 1)]; });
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
    const int fullHeight = a.plot(1)->outerRect().height();
    a.antenna.track(a.m(3)).runTimer.start();  // a pattern measurement of M3 in progress
    a.fx.setType(2, "Off");
    a.sweep(kT0 + 2, {-42, -52, -62, -72});

    QVERIFY(!a.plot(3)->visible());
    QVERIFY(!a.antenna.running(a.m(3)));
    // The three remaining plots share the window.
    a.grView->replot();
    QVERIFY2(a.plot(1)->outerRect().height() > fullHeight * 1.2,
             qPrintable(QString("%1 -> %2").arg(fullHeight).arg(a.plot(1)->outerRect().height())));
    QVERIFY(a.plot(3)->axis(QCPAxis::atBottom)->range() == a.plot(1)->axis(QCPAxis::atBottom)->range());
    QVERIFY(a.monitor.curve(a.m(3))->data()->isEmpty());
    QVERIFY(std::isnan(a.series.at(1, 3)));  // nothing written for M3
    for (int n : {1, 2, 4}) {
        QVERIFY(a.plot(n)->visible());
        QCOMPARE(a.monitor.curve(a.m(n))->data()->size(), 2);
    }
    // Back to Normal: the plot returns with the samples taken before.
    a.fx.setType(2, "Normal");
    a.sweep(kT0 + 3, {-43, -53, -63, -73});
    QVERIFY(a.plot(3)->visible());
    a.grView->replot();
    QCOMPARE(a.plot(1)->outerRect().height(), fullHeight);
    QVERIFY(qobject_cast<QCPLayoutGrid *>(a.grView->plotLayout()->element(2, 0))->elements(true).contains(a.plot(3)));
    QCOMPARE(values(a.monitor.curve(a.m(3))), (QVector<double>{-61, -63}));
}

void TestLevelMonitor::timeAxisZoomMovesAllPlots() {
    AnalysisFixture a;
    a.sweep(kT0 + 1, {-41, -51, -61, -71});
    a.sweep(kT0 + 9, {-42, -52, -62, -72});
    const QCPRange zoom(kT0 + 2, kT0 + 4);
    a.plot(1)->axis(QCPAxis::atBottom)->setRange(zoom);
    for (int n = 2; n <= 4; ++n) QCOMPARE(a.plot(n)->axis(QCPAxis::atBottom)->range(), zoom);
    // And from any plot back to the first.
    const QCPRange pan(kT0 + 5, kT0 + 7);
    a.plot(3)->axis(QCPAxis::atBottom)->setRange(pan);
    QCOMPARE(a.plot(1)->axis(QCPAxis::atBottom)->range(), pan);
}

// Every finished sweep the trace model announces gives one sample of each
// marker, stamped with the sweep's completion time and read on the sweep
// itself, however many sweeps one display update brings; nothing while the
// window is hidden or in zero span.
void TestLevelMonitor::recordSweepOnlyWhenShownAndNotZeroSpan() {
    AnalysisFixture a;
    TraceModel model;
    a.fx.ctx.traceData = [&model](int n) { return model.trace(n - 1); };
    a.fx.ctx.zeroSpanFrequency = [&model] { return model.zeroSpan() ? model.zeroSpanFrequency() : std::nan(""); };
    QObject::connect(&model, &TraceModel::sweepFinished, &a.monitor,
                     [&](const FinishedSweep &s) { a.monitor.recordSweep(a.fx.set(), model, s); });
    for (int n = 1; n <= 4; ++n) a.v(n).line->setPosition(101e6);
    // Three sweeps of 100..104 MHz in one display update, point 1 (101 MHz)
    // at -90, -80 and -70 dBm (raw / 32 - 174).
    auto frame = [](qint64 startHz, qint64 stopHz, quint64 configuration) {
        SweepFrame f;
        f.configuration = configuration;
        f.rows = 5;
        for (int i = 0; i < 5; ++i) f.frequencies.append(startHz + (stopHz - startHz) * i / 4);
        for (int s = 0; s < 3; ++s) {
            SweepRow levels(5, sweepmath::level(2400, 174));
            levels[1] = sweepmath::level(unsigned((84 + 10 * s) * 32), 174);
            f.newSweeps.append(FinishedSweep{levels, s + 1, qint64(kT0 * 1000) + 250 * s});
        }
        f.current = f.newSweeps.last().levels;
        return f;
    };
    model.takeFrame(frame(100'000'000, 104'000'000, 1));  // window hidden
    QCOMPARE(a.series.timeIndex(), 0);
    QVERIFY(std::isnan(a.series.at(0, 0)));

    a.fading.show();
    QVERIFY(QTest::qWaitForWindowExposed(&a.fading));
    model.takeFrame(frame(433'920'000, 433'920'000, 2));  // zero span
    QCOMPARE(a.series.timeIndex(), 0);

    model.takeFrame(frame(100'000'000, 104'000'000, 3));
    QCOMPARE(a.series.timeIndex(), 3);
    for (int s = 0; s < 3; ++s) {
        QCOMPARE(a.series.at(s, 0), kT0 + 0.25 * s);
        for (int n = 1; n <= 4; ++n) QCOMPARE(a.series.at(s, n), -90.0 + 10 * s);
    }
    a.monitor.redraw(a.fx.set(), {});
    QCOMPARE(a.monitor.curve(a.m(4))->data()->size(), 3);
    QCOMPARE(a.monitor.curve(a.m(4))->data()->constBegin()->key, kT0);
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
    a.plot(1)->axis(QCPAxis::atBottom)->setRange(zoom);
    a.sweep(kT0 + 3, {-43, -53, -63, -73});
    QCOMPARE(a.plot(1)->axis(QCPAxis::atBottom)->range(), zoom);
    QCOMPARE(a.plot(4)->axis(QCPAxis::atBottom)->range(), zoom);
    // A double click hands the axis back to the samples.
    QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(100, 100), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    emit a.grView->mouseDoubleClick(&click);
    a.sweep(kT0 + 4, {-44, -54, -64, -74});
    QCOMPARE(a.plot(4)->axis(QCPAxis::atBottom)->range(), QCPRange(kT0 + 1, kT0 + 4));
}

QTEST_MAIN(TestLevelMonitor)
#include "test_level_monitor.moc"
