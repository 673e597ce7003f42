// The markers and their views on a real graph: readouts, delta line,
// placement, type changes, trace links and the Max/Min tracking, with traces
// fed from arrays; and a marker reading the trace model and the limit lines.
#include <QCheckBox>
#include <QComboBox>
#include <QSignalSpy>
#include <QtTest>

#include "TestSupport.h"
#include "display/AnchoredText.h"
#include "display/InfiniteLine.h"
#include "display/Limit.h"
#include "display/MarkerKeys.h"
#include "display/TextBox.h"
#include "markers/MarkerFixture.h"
#include "sweep/SweepBuffers.h"
#include "sweep/SweepMath.h"
#include "sweep/TraceModel.h"

using namespace orvanta;
using namespace orvanta::test;

namespace {
const QString kDelta = QString(QChar(0x0394));
}  // namespace

class TestMarker : public QObject {
    Q_OBJECT
private slots:
    void readoutOfExample();
    void readoutBoxes();
    void setupRestoresSavedPosition();
    void noDataKeepsReadout();
    void deltaLineClicks();
    void dragMarkerMovesDelta();
    void dragDeltaChangesOffset();
    void hiddenDeltaFollowsMarker();
    void spread_data();
    void spread();
    void startSkipsOffMarkers();
    void centreToMarker();
    void offAndBack();
    void traceLink();
    void maxFollowsCarrier();
    void ranksFindDistinctCarriers();
    void minStaysAboveThreshold();
    void refreshSettles();
    void refreshReadsOnceWhenDataKeepsChanging();
    void presetLines();
    void storesFrequencies();
    void readoutOfASweepFromZeroHz();
    void zeroSpanKeepsFrequencies();
    void readsTheTraceModelAndTheLimits();
    void arrowKeysStepTheSelectedMarker_data();
    void arrowKeysStepTheSelectedMarker();

private:
    test::TempHome home_;
};

void TestMarker::readoutOfExample() {
    Fixture fx;
    // 88 .. 108 MHz in 450 points; point 227 lies at 98111358.6 Hz.
    for (int i = 0; i < 450; ++i) {
        fx.f[0].append(88e6 + 20e6 * i / 449);
        fx.l[0].append(-70);
    }
    fx.l[0][227] = -45.27;
    fx.l[0][238] = -48.31;  // 98.601 MHz, the point nearest 500 kHz above
    fx.setSweep(88, 108);
    fx.saved["m1f"] = 98.1e6;  // snaps to the nearest point, 227
    fx.makeMarkers();
    Marker &m1 = *fx.m[0];
    MarkerView &v1 = *fx.v[0];

    m1.refresh();
    QCOMPARE(m1.frequency(), fx.f[0][227]);
    QCOMPARE(m1.dBm, -45.27);
    QCOMPARE(v1.markerBox->text(), QStringLiteral("M1 98.111MHz -45.3dBm"));

    m1.toggleDelta();  // span 20 MHz: 500 kHz above
    QVERIFY(v1.deltaline->isVisible());
    QCOMPARE(m1.deltaF(), 500000.0);
    m1.refresh();
    QCOMPARE(v1.deltaline->labelText(), kDelta + "1 -3.0dB\n500.0kHz");

    m1.toggleDeltaReadout();
    QVERIFY(!m1.deltaRelative);
    m1.refresh();
    QCOMPARE(v1.deltaline->labelText(), kDelta + "1 -48.3dBm\n98.611MHz");
}

void TestMarker::readoutBoxes() {
    Fixture fx;
    flatSweep(fx.f[0], fx.l[0]);
    fx.makeMarkers();
    for (auto &m : fx.m) m->refresh();
    for (auto &m : fx.v) {
        QVERIFY(m->markerBox->isVisible());
        QCOMPARE(m->markerBox->item()->brush().color(), QColor(Qt::black));
        QCOMPARE(m->markerBox->item()->pen().style(), Qt::NoPen);
        QCOMPARE(m->markerBox->textColour(), TextBox::defaultTextColour());
        QCOMPARE(m->markerBox->anchorX(), -0.7);
    }
    QCOMPARE(fx.v[0]->markerBox->anchorY(), -0.1);
    QCOMPARE(fx.v[3]->markerBox->anchorY(), -2.5);
    fx.window.resize(900, 600);
    fx.graph->setGeometry(0, 0, 800, 500);
    fx.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fx.window));
    fx.graph->replot();
    // The four readouts stack downwards from the top-left of the plot area.
    const QRect area = fx.graph->axisRect()->rect();
    double lastTop = area.top();
    for (auto &m : fx.v) {
        const QRectF r = m->markerBox->rect();
        QVERIFY2(r.top() > lastTop, qPrintable(QString::number(r.top())));
        QVERIFY(r.left() > area.left());
        lastTop = r.top();
    }
}

void TestMarker::setupRestoresSavedPosition() {
    Fixture fx;
    fx.saved = {{"m1f", 101e6}, {"m2f", 102e6}, {"m3f", 103e6}};  // no m4f
    fx.trace[2]->setValue(3);
    fx.track[2]->setValue(4);
    fx.makeMarkers();
    QCOMPARE(fx.m[0]->frequency(), 101e6);
    QCOMPARE(fx.m[2]->frequency(), 103e6);
    QCOMPARE(fx.m[3]->frequency(), 88.0);  // nothing stored: the initial position
    QCOMPARE(fx.m[2]->linked, 3);
    QCOMPARE(fx.m[2]->level, 3);
    QCOMPARE(fx.v[0]->line->labelPlace(), 0.02);
    QCOMPARE(fx.v[0]->deltaline->labelPlace(), 0.05);
    QVERIFY(!fx.v[0]->deltaline->isVisible());
    QCOMPARE(fx.v[0]->deltaline->position(), 0.0);
    QCOMPARE(fx.m[0]->deltaF(), 0.0);
    QCOMPARE(fx.m[1]->savedColumn(), QStringLiteral("m2f"));
    QCOMPARE(fx.v[1]->typeBox(), fx.type[1]);
    QCOMPARE(fx.v[1]->rankBox(), fx.track[1]);
}

void TestMarker::noDataKeepsReadout() {
    Fixture fx;
    flatSweep(fx.f[0], fx.l[0]);
    fx.makeMarkers();
    Marker &m1 = *fx.m[0];
    MarkerView &v1 = *fx.v[0];
    v1.line->setPosition(105e6);
    const QString before = v1.markerBox->text();
    QCOMPARE(before, QStringLiteral("M1 105.0000MHz -100.0dBm"));
    fx.f[0].clear();
    v1.markerBox->setVisible(false);
    m1.refresh();
    QVERIFY(v1.markerBox->isVisible());
    QCOMPARE(v1.markerBox->text(), before);
}

void TestMarker::deltaLineClicks() {
    Fixture fx;
    flatSweep(fx.f[0], fx.l[0]);
    fx.makeMarkers();
    Marker &m1 = *fx.m[0];
    MarkerView &v1 = *fx.v[0];
    v1.line->setPosition(105e6);

    emit v1.line->clicked();  // span 20 MHz: 2.5 % above
    QVERIFY(v1.deltaline->isVisible());
    QCOMPARE(v1.deltaline->position(), 105.5e6);
    QCOMPARE(m1.deltaF(), 500000.0);
    QCOMPARE(v1.deltaline->labelText(), kDelta + "1 0.0dB\n500.00kHz");

    emit v1.deltaline->clicked();
    QVERIFY(!m1.deltaRelative);
    m1.refresh();
    QCOMPARE(v1.deltaline->labelText(), kDelta + "1 -100.0dBm\n105.5000MHz");
    emit v1.deltaline->clicked();
    QVERIFY(m1.deltaRelative);

    emit v1.line->clicked();
    QVERIFY(!v1.deltaline->isVisible());
    QCOMPARE(v1.deltaline->position(), 0.0);
    QCOMPARE(m1.frequency(), 105e6);
}

void TestMarker::dragMarkerMovesDelta() {
    Fixture fx;
    flatSweep(fx.f[0], fx.l[0]);
    fx.makeMarkers();
    Marker &m1 = *fx.m[0];
    MarkerView &v1 = *fx.v[0];
    v1.line->setPosition(105e6);
    m1.toggleDelta();
    // A drag ends between two points: the marker snaps, the delta keeps its offset.
    v1.line->setPosition(110.0041e6);
    QCOMPARE(m1.frequency(), 110e6);
    QCOMPARE(v1.deltaline->position(), 110.5e6);
    QCOMPARE(m1.deltaF(), 500000.0);
}

void TestMarker::dragDeltaChangesOffset() {
    Fixture fx;
    flatSweep(fx.f[0], fx.l[0]);
    fx.l[0][indexOf(103e6)] = -40;
    fx.l[0][indexOf(102.2e6)] = -75.5;
    fx.makeMarkers();
    Marker &m1 = *fx.m[0];
    MarkerView &v1 = *fx.v[0];
    v1.line->setPosition(103e6);
    m1.toggleDelta();
    v1.deltaline->setPosition(102.2e6);
    QCOMPARE(m1.deltaF(), -800000.0);
    QCOMPARE(m1.frequency(), 103e6);
    QCOMPARE(v1.deltaline->labelText(), kDelta + "1 -35.5dB\n-800.00kHz");
}

void TestMarker::hiddenDeltaFollowsMarker() {
    Fixture fx;
    flatSweep(fx.f[0], fx.l[0]);
    fx.makeMarkers();
    Marker &m1 = *fx.m[0];
    MarkerView &v1 = *fx.v[0];
    v1.line->setPosition(105e6);
    m1.toggleDelta();
    m1.toggleDelta();  // hidden at 0: deltaF becomes minus the marker position
    QCOMPARE(v1.deltaline->position(), 0.0);
    QCOMPARE(m1.deltaF(), -105e6);

    v1.line->setPosition(107e6);
    QVERIFY(!v1.deltaline->isVisible());
    QCOMPARE(v1.deltaline->position(), 2e6);  // followed the marker while hidden

    // The first click after that shows the delta line again, 2.5 % above.
    m1.toggleDelta();
    QVERIFY(v1.deltaline->isVisible());
    QCOMPARE(v1.deltaline->position(), 107.5e6);
    QCOMPARE(m1.deltaF(), 500000.0);
}

void TestMarker::spread_data() {
    QTest::addColumn<int>("marker");  // 0..3
    QTest::addColumn<double>("position");
    QTest::addColumn<double>("expected");

    // Sweep 100 .. 120 MHz: spread targets 104, 108, 112, 116 MHz.
    QTest::newRow("on the start frequency moves") << 0 << 100e6 << 104e6;
    QTest::newRow("below the start moves") << 1 << 50e6 << 108e6;
    QTest::newRow("inside stays") << 2 << 101e6 << 101e6;
    QTest::newRow("on the stop frequency stays") << 3 << 120e6 << 120e6;
    QTest::newRow("above the stop moves") << 3 << 120.01e6 << 116e6;
}

void TestMarker::spread() {
    QFETCH(int, marker);
    QFETCH(double, position);
    QFETCH(double, expected);
    Fixture fx;
    fx.makeMarkers();
    fx.v[size_t(marker)]->line->setPosition(position);
    markerToCentre(fx.set());
    QCOMPARE(fx.m[size_t(marker)]->frequency(), expected);
}

void TestMarker::startSkipsOffMarkers() {
    Fixture fx;
    fx.makeMarkers();
    for (auto &m : fx.v) m->line->setPosition(110e6);
    fx.setType(2, "Off");
    markerToStart(fx.set());
    QCOMPARE(fx.m[0]->frequency(), 100e6);
    QCOMPARE(fx.m[1]->frequency(), 100e6);
    QCOMPARE(fx.m[2]->frequency(), 110e6);
    QCOMPARE(fx.m[3]->frequency(), 100e6);
    fx.v[2]->line->setPosition(10e6);
    markerToCentre(fx.set());
    QCOMPARE(fx.m[2]->frequency(), 10e6);
}

void TestMarker::centreToMarker() {
    Fixture fx;
    fx.makeMarkers();
    fx.setType(0, "Off");  // the type of marker 1 is not consulted
    fx.v[0]->line->setPosition(433.92e6);
    orvanta::centreToMarker(fx.set());
    QCOMPARE(fx.centre->value(), 433.92);
    QCOMPARE(fx.centred, 1);
}

void TestMarker::offAndBack() {
    Fixture fx;
    flatSweep(fx.f[0], fx.l[0]);
    fx.makeMarkers();
    Marker &m1 = *fx.m[0];
    MarkerView &v1 = *fx.v[0];
    v1.line->setPosition(105e6);
    m1.toggleDelta();
    QVERIFY(v1.markerBox->isVisible());

    fx.setType(0, "Off");
    QVERIFY(!v1.line->isVisible());
    QVERIFY(!v1.deltaline->isVisible());
    QCOMPARE(v1.deltaline->position(), 0.0);
    QCOMPARE(m1.deltaF(), 0.0);
    m1.refresh();  // the box follows at the next refresh
    QVERIFY(!v1.markerBox->isVisible());

    fx.setType(0, "Normal");
    QVERIFY(v1.line->isVisible());
    QVERIFY(!v1.deltaline->isVisible());
    m1.refresh();
    QVERIFY(v1.markerBox->isVisible());
    QCOMPARE(m1.frequency(), 105e6);

    // An empty type list hides the marker like "Off".
    fx.type[0]->clear();
    m1.setType(fx.type[0]->currentText());
    QVERIFY(m1.isOff());
    QVERIFY(!v1.line->isVisible());
}

void TestMarker::traceLink() {
    Fixture fx;
    flatSweep(fx.f[0], fx.l[0]);
    flatSweep(fx.f[1], fx.l[1]);
    fx.l[1].fill(-60);
    fx.makeMarkers();
    Marker &m1 = *fx.m[0];
    MarkerView &v1 = *fx.v[0];
    v1.line->setPosition(105e6);
    QCOMPARE(m1.dBm, -100.0);
    const int submits = fx.submits;
    fx.trace[0]->setValue(2);  // wired through connectControls
    QCOMPARE(m1.linked, 2);
    QCOMPARE(fx.trace[0]->styleSheet(), QStringLiteral("background-color: 'cyan';"));
    QCOMPARE(fx.submits, submits + 1);
    m1.refresh();
    QCOMPARE(m1.dBm, -60.0);
}

void TestMarker::maxFollowsCarrier() {
    Fixture fx;
    flatSweep(fx.f[0], fx.l[0]);
    fx.l[0][indexOf(104e6)] = -30;
    fx.l[0][indexOf(119e6)] = -10;  // stronger, but outside the window
    fx.window_.lowF = 101e6;
    fx.window_.highF = 115e6;
    fx.window_.threshold = -90;
    fx.makeMarkers();
    Marker &m1 = *fx.m[0];
    MarkerView &v1 = *fx.v[0];
    v1.line->setPosition(110e6);
    m1.toggleDelta();  // delta 500 kHz above moves with the marker
    fx.type[0]->setCurrentText("Max");
    emit fx.type[0]->activated(1);

    m1.refresh();
    QCOMPARE(m1.frequency(), 104e6);
    QCOMPARE(m1.dBm, -30.0);
    QCOMPARE(v1.deltaline->position(), 104.5e6);
    QCOMPARE(v1.markerBox->text(), QStringLiteral("M1 104.0000MHz -30.0dBm"));

    // The carrier drifts; the next refresh follows it.
    fx.l[0][indexOf(104e6)] = -100;
    fx.l[0][indexOf(107.33e6)] = -28.04;
    m1.refresh();
    QCOMPARE(m1.frequency(), 107.33e6);
    QCOMPARE(v1.markerBox->text(), QStringLiteral("M1 107.3300MHz -28.0dBm"));
    QCOMPARE(v1.deltaline->position(), 107.83e6);
    QCOMPARE(m1.deltaF(), 500000.0);
}

void TestMarker::ranksFindDistinctCarriers() {
    Fixture fx;
    flatSweep(fx.f[0], fx.l[0]);
    // A carrier 3 points wide at 105 MHz, a second at 111 MHz, a third at 108 MHz.
    for (int d = -1; d <= 1; ++d) fx.l[0][indexOf(105e6) + d] = d == 0 ? -20 : -22;
    fx.l[0][indexOf(111e6)] = -35;
    fx.l[0][indexOf(108e6)] = -50;
    fx.rbwAuto->setChecked(false);
    fx.rbwBox->setCurrentText("30");
    fx.rbwX->setValue(3);  // mask 90 kHz: the shoulders of the first carrier are hidden
    fx.makeMarkers();
    for (int i = 0; i < 3; ++i) {
        fx.track[size_t(i)]->setValue(i + 1);
        fx.setType(i, "Max");
    }
    fx.setType(3, "Min");
    fx.window_.threshold = -101;
    refreshMarkers(fx.set());
    QCOMPARE(fx.m[0]->frequency(), 105e6);
    QCOMPARE(fx.m[1]->frequency(), 111e6);
    QCOMPARE(fx.m[2]->frequency(), 108e6);
    QCOMPARE(fx.m[0]->maskFreq, 90000.0);
    QCOMPARE(fx.m[3]->frequency(), 100e6);  // lowest level, lower index on the tie
    // Rank beyond the distinct signals: the first point of the data.
    fx.window_.threshold = -90;
    fx.track[1]->setValue(5);
    fx.m[1]->refresh();
    QCOMPARE(fx.m[1]->frequency(), 100e6);
}

void TestMarker::minStaysAboveThreshold() {
    Fixture fx;
    flatSweep(fx.f[0], fx.l[0]);
    fx.l[0][indexOf(103e6)] = -110;  // below the threshold
    fx.l[0][indexOf(106e6)] = -95;   // on it
    fx.l[0].fill(-80);
    fx.l[0][indexOf(103e6)] = -110;
    fx.l[0][indexOf(106e6)] = -95;
    fx.l[0][indexOf(109e6)] = -94;
    fx.window_.threshold = -95;
    fx.makeMarkers();
    fx.setType(0, "Min");
    fx.m[0]->refresh();
    QCOMPARE(fx.m[0]->frequency(), 109e6);
}

void TestMarker::refreshSettles() {
    Fixture fx;
    flatSweep(fx.f[0], fx.l[0]);
    fx.l[0][indexOf(112e6)] = -20;
    fx.makeMarkers();
    Marker &m1 = *fx.m[0];
    MarkerView &v1 = *fx.v[0];
    v1.line->setPosition(101e6);
    m1.toggleDelta();
    fx.setType(0, "Max");
    m1.refresh();
    QCOMPARE(m1.frequency(), 112e6);
    QCOMPARE(v1.deltaline->position(), 112.5e6);

    // Once settled, a refresh moves nothing.
    QSignalSpy markerMoves(v1.line, &InfiniteLine::positionChanged);
    QSignalSpy deltaMoves(v1.deltaline, &InfiniteLine::positionChanged);
    fx.fetches[0] = 0;
    m1.refresh();
    QCOMPARE(markerMoves.count(), 0);
    QCOMPARE(deltaMoves.count(), 0);
    QCOMPARE(fx.fetches[0], 1);
}

// A refresh reads the trace once: the view moving its lines to the marker's
// new place (the delta line too) does not start another refresh, even when
// the data would move the marker again at every read.
void TestMarker::refreshReadsOnceWhenDataKeepsChanging() {
    Fixture fx;
    flatSweep(fx.f[0], fx.l[0]);
    fx.makeMarkers();
    Marker &m1 = *fx.m[0];
    MarkerView &v1 = *fx.v[0];
    m1.toggleDelta();
    fx.setType(0, "Max");
    int reads = 0;
    fx.ctx.traceData = [&](int) {
        ++reads;
        TraceData d;
        flatSweep(d.keys, d.levels);
        d.levels[reads % 2 ? indexOf(103e6) : indexOf(117e6)] = -10;
        return d;
    };
    m1.refresh();
    QCOMPARE(reads, 1);
    QCOMPARE(m1.frequency(), 103e6);
    QCOMPARE(v1.line->position(), 103e6);
    QCOMPARE(v1.deltaline->position(), 103.5e6);
    m1.refresh();
    QCOMPARE(reads, 2);
    QCOMPARE(m1.frequency(), 117e6);
}

void TestMarker::presetLines() {
    Fixture fx;
    fx.makeMarkers();
    MarkerView &v1 = *fx.v[0];
    const int items = fx.graph->itemCount();
    v1.addFreqMarker(433.92e6, "orange", "ISM", false, true);
    v1.addFreqMarker(446e6, "green", "PMR", true, false);
    QCOMPARE(v1.fifo.size(), 2);
    QCOMPARE(v1.lastPreset->position(), 446e6);
    QVERIFY(!v1.lastPreset->isMovable());
    QCOMPARE(v1.fifo.head()->labelText(), QStringLiteral("ISM"));
    QCOMPARE(v1.fifo.head()->labelPlace(), 0.04);
    QCOMPARE(v1.fifo.head()->pen().style(), Qt::DashLine);
    // The name stays readable over the traces.
    QCOMPARE(v1.fifo.head()->labelItem()->brush().color(), QColor(Qt::black));
    QVERIFY(fx.graph->itemCount() > items);
    v1.delFreqMarkers();
    QVERIFY(v1.fifo.isEmpty());
    QCOMPARE(v1.lastPreset, nullptr);
    QCOMPARE(fx.graph->itemCount(), items);
}

void TestMarker::storesFrequencies() {
    Fixture fx;
    fx.makeMarkers();
    for (int i = 0; i < 4; ++i) fx.v[size_t(i)]->line->setPosition(100e6 + i * 1e6);
    QStringList columns;
    QList<double> values;
    storeMarkerFrequencies(fx.set(), [&](const QString &c, double hz) {
        columns << c;
        values << hz;
    });
    QCOMPARE(columns, (QStringList{"m1f", "m2f", "m3f", "m4f"}));
    QCOMPARE(values, (QList<double>{100e6, 101e6, 102e6, 103e6}));
}

// 0 to 350 MHz as the instrument lays it out (777777 Hz a reading): the
// readout reads in MHz, not in raw hertz.
void TestMarker::readoutOfASweepFromZeroHz() {
    Fixture fx;
    const qint64 step = 350'000'000 / 450;
    for (int i = 0; i < 450; ++i) {
        fx.f[0].append(double(step * i));
        fx.l[0].append(-70);
    }
    fx.setSweep(0, 350);
    fx.saved["m1f"] = 145.5e6;  // nearest reading: 187, at 145444299 Hz
    fx.makeMarkers();
    fx.m[0]->refresh();
    QCOMPARE(fx.m[0]->frequency(), double(step * 187));
    QCOMPARE(fx.v[0]->markerBox->text(), QStringLiteral("M1 145.44MHz -70.0dBm"));
}

// In zero span the graph's x axis holds the point numbers: the markers sit
// on points there, read the one frequency of the sweep, and keep their own
// frequencies (stored at shutdown, and back on the axis with a span again).
void TestMarker::zeroSpanKeepsFrequencies() {
    Fixture fx;
    double zeroSpanHz = qQNaN();
    fx.ctx.zeroSpanFrequency = [&zeroSpanHz] { return zeroSpanHz; };
    flatSweep(fx.f[0], fx.l[0]);
    fx.saved["m1f"] = 105e6;
    fx.saved["m2f"] = 108e6;
    fx.makeMarkers();
    fx.setType(1, "Max");
    Marker &m1 = *fx.m[0];
    MarkerView &v1 = *fx.v[0];
    MarkerView &v2 = *fx.v[1];
    m1.refresh();
    m1.toggleDelta();  // delta line 0.5 MHz above (span 20 MHz)
    m1.refresh();
    QCOMPARE(v1.deltaline->position(), 105.5e6);

    // A zero-span sweep of 450 points at 433.92 MHz, strongest at point 200.
    zeroSpanHz = 433.92e6;
    fx.f[0].clear();
    fx.l[0].clear();
    for (int i = 1; i <= 450; ++i) {
        fx.f[0].append(i);
        fx.l[0].append(i == 200 ? -40 : -60);
    }
    refreshMarkers(fx.set());
    QCOMPARE(m1.frequency(), 105e6);
    QVERIFY(m1.inZeroSpan());
    QVERIFY(v1.line->position() >= 1 && v1.line->position() <= 450);
    QVERIFY(!v1.deltaline->isVisible());
    QCOMPARE(v1.markerBox->text(), QStringLiteral("M1 433.920000MHz #%1 -60.0dBm").arg(v1.line->position()));
    QCOMPARE(v2.markerBox->text(), QStringLiteral("M2 433.920000MHz #200 -40.0dBm"));
    m1.toggleDelta();  // no delta line on a time axis
    QVERIFY(!v1.deltaline->isVisible());
    QList<double> stored;
    storeMarkerFrequencies(fx.set(), [&](const QString &, double hz) { stored << hz; });
    QCOMPARE(stored.mid(0, 2), (QList<double>{105e6, 108e6}));

    // A span again: the markers return to their frequencies, the delta line too.
    zeroSpanHz = qQNaN();
    flatSweep(fx.f[0], fx.l[0]);
    refreshMarkers(fx.set());
    QVERIFY(!m1.inZeroSpan());
    QCOMPARE(v1.line->position(), 105e6);
    QVERIFY(v1.deltaline->isVisible());
    QCOMPARE(v1.deltaline->position(), 105.5e6);
    QCOMPARE(v1.markerBox->text(), QStringLiteral("M1 105.0000MHz -100.0dBm"));
}

// The marker as the window wires it: it reads its trace from the trace
// model, fed with a sweep laid out as the firmware sends it, and its search
// window from the limit lines.
void TestMarker::readsTheTraceModelAndTheLimits() {
    Fixture fx;
    TraceModel model;
    fx.ctx.traceData = [&model](int n) { return model.trace(n - 1); };
    // Sweep 100 .. 120 MHz: lowF and highF sit one twentieth of the span inside.
    LimitLines limits(fx.graph, -90, 100, 120, 20);
    fx.ctx.searchWindow = [&limits] {
        return PeakWindow{limits.lowF.line->position(), limits.highF.line->position(),
                          limits.threshold.line->position()};
    };
    fx.makeMarkers();
    Marker &m1 = *fx.m[0];
    QCOMPARE(fx.trace[0]->styleSheet(), QStringLiteral("background-color: 'yellow';"));
    fx.setType(0, "Max");

    fx.v[0]->line->setPosition(105e6);
    m1.refresh();  // no data yet: the marker stays
    QCOMPARE(m1.frequency(), 105e6);

    // scanraw 100000000 120010000 2001: the firmware's points lie 10 kHz apart.
    QVector<qint64> hz;
    for (int i = 0; i <= 2000; ++i) hz.append(100'000'000 + qint64(i) * 10'000);
    SweepBuffers buffers(hz, 3);
    auto raw = [](double dBm) { return sweepmath::level(unsigned(std::lround((dBm + 174) * 32)), 174); };
    double *row = buffers.row0();
    for (int i = 0; i < hz.size(); ++i) row[i] = raw(-100);
    row[indexOf(100.5e6)] = raw(-10);  // below lowF
    row[indexOf(110e6)] = raw(-40);
    row[indexOf(112e6)] = raw(-95);  // under the threshold line
    SweepFrame frame = buffers.frame(0);
    frame.newSweeps.append(FinishedSweep{buffers.completeSweep(), 1, 0});
    frame.current = frame.newSweeps.first().levels;
    model.takeFrame(frame);
    m1.refresh();
    QCOMPARE(m1.frequency(), 110e6);
    QCOMPARE(m1.dBm, -40.0);

    limits.lowF.line->setPosition(100e6);
    m1.refresh();
    QCOMPARE(m1.frequency(), 100.5e6);
    fx.setType(0, "Min");
    m1.refresh();
    QVERIFY(m1.dBm > -90);
}

// The keyboard: a press on M2's line selects it; with the graph focused,
// Left and Right step it one reading of its trace (Shift: ten), stopping at
// the ends, and the readout follows with the level read there. The sweep is
// scanraw 100000000 120010000 2001 (points 10 kHz apart) with a carrier
// every 10th point, so a wrong step reads the wrong level. With an external
// mixer's LO above the range the keys fall: Right still moves right.
void TestMarker::arrowKeysStepTheSelectedMarker_data() {
    QTest::addColumn<bool>("falling");
    QTest::addColumn<double>("fromHz");
    QTest::addColumn<QList<int>>("keys");  // Qt key codes, negative with Shift
    QTest::addColumn<double>("toHz");
    const QList<int> right{Qt::Key_Right}, left{Qt::Key_Left};
    QTest::newRow("right one reading") << false << 105e6 << right << 105.01e6;
    QTest::newRow("left one reading") << false << 105e6 << left << 104.99e6;
    QTest::newRow("shift right: ten") << false << 105e6 << QList<int>{-Qt::Key_Right} << 105.1e6;
    QTest::newRow("shift left twice") << false << 105e6 << QList<int>{-Qt::Key_Left, -Qt::Key_Left} << 104.8e6;
    QTest::newRow("there and back") << false << 105e6 << QList<int>{Qt::Key_Right, -Qt::Key_Right, Qt::Key_Left}
                                    << 105.1e6;
    QTest::newRow("stops at the last reading") << false << 119.98e6 << QList<int>{-Qt::Key_Right} << 120e6;
    QTest::newRow("stops at the first reading") << false << 100.02e6 << QList<int>{-Qt::Key_Left} << 100e6;
    QTest::newRow("mixer, falling keys: right") << true << 105e6 << right << 105.01e6;
    QTest::newRow("mixer, falling keys: shift left") << true << 105e6 << QList<int>{-Qt::Key_Left} << 104.9e6;
}

void TestMarker::arrowKeysStepTheSelectedMarker() {
    QFETCH(bool, falling);
    QFETCH(double, fromHz);
    QFETCH(QList<int>, keys);
    QFETCH(double, toHz);
    Fixture fx;
    for (int t : {0, 1}) {
        flatSweep(fx.f[t], fx.l[t]);
        for (int i = 0; i < fx.l[t].size(); ++i) fx.l[t][i] = i % 10 == 0 ? -40 - i / 100.0 : -100;
        if (falling) {
            std::reverse(fx.f[t].begin(), fx.f[t].end());
            std::reverse(fx.l[t].begin(), fx.l[t].end());
        }
    }
    fx.makeMarkers();
    MarkerKeys keysOf(fx.graph, {fx.v[0].get(), fx.v[1].get(), fx.v[2].get(), fx.v[3].get()});
    fx.window.resize(900, 560);
    fx.graph->setGeometry(0, 0, 800, 500);
    fx.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fx.window));
    Marker &m2 = *fx.m[1];
    m2.moveTo(fromHz);
    fx.graph->replot();
    // A press on the line (no drag) selects M2 and gives the graph the keys.
    const QPoint on(int(fx.graph->xAxis->coordToPixel(m2.position())), fx.graph->axisRect()->center().y());
    QTest::mousePress(fx.graph, Qt::LeftButton, Qt::NoModifier, on);
    QTest::mouseRelease(fx.graph, Qt::LeftButton, Qt::NoModifier, on);
    QCOMPARE(keysOf.selected(), fx.v[1].get());
    // A click gives the graph the keyboard (where a window manager makes
    // the window active: not asserted here, where none runs).
    QVERIFY(fx.graph->focusPolicy() & Qt::ClickFocus);
    const double m1Before = fx.m[0]->position();
    for (int k : keys) QTest::keyClick(fx.graph, Qt::Key(std::abs(k)), k < 0 ? Qt::ShiftModifier : Qt::NoModifier);
    QCOMPARE(m2.frequency(), toHz);
    const int i = indexOf(toHz);
    const double level = i % 10 == 0 ? -40 - i / 100.0 : -100;
    QVERIFY2(m2.readout().endsWith(QString::number(level, 'f', 1) + "dBm"), qPrintable(m2.readout()));
    QVERIFY2(m2.readout().contains(QString::number(toHz / 1e6, 'f', 4)), qPrintable(m2.readout()));
    QCOMPARE(fx.v[1]->line->position(), toHz);
    QCOMPARE(fx.m[0]->position(), m1Before);  // only the selected marker moves

    // Escape ends the selection: the arrows move nothing then.
    QTest::keyClick(fx.graph, Qt::Key_Escape);
    QCOMPARE(keysOf.selected(), nullptr);
    QTest::keyClick(fx.graph, Qt::Key_Right);
    QCOMPARE(m2.frequency(), toHz);
}

QTEST_MAIN(TestMarker)
#include "test_marker.moc"
