// The spectrum side of the display update on a main window built in code,
// drawing what the trace model holds: trace types, Freeze, the mirrored and
// zero-span axes, averages, the points read-back, the update rate, the stop
// indication, the limit lines, and a screenshot that puts a carrier where
// its frequency says.
#include <QMenu>
#include <QSignalSpy>
#include <QtTest>

#include "DisplayFixture.h"
#include "TestSupport.h"
#include "display/AnchoredText.h"
#include "display/FullDataGraph.h"
#include "display/InfiniteLine.h"
#include "display/Limit.h"
#include "display/PlotMenu.h"
#include "display/PointerReadout.h"
#include "display/SpectrumMath.h"
#include "display/SiTicker.h"
#include "display/TextBox.h"

using namespace orvanta;
using orvanta::test::DisplayFixture;
using orvanta::test::SweepData;

Q_DECLARE_METATYPE(QVector<double>)

namespace {
const double NaN = std::nan("");

// 5 points, 4 rows: row 0 the sweep in progress, rows 1 and 2 the finished
// sweeps (the holds are theirs), row 3 without data.
SweepData smallSweep() {
    // Start and stop in Hz, then 5 points and 4 rows. The keys come out 1 MHz apart, 100e6 to
    // 104e6, as the type test checks. Row 3 is never written, so it keeps the sweep's empty
    // levels.
    SweepData d(100'000'000, 104'000'000, 5, 4);
    // Each row falls 1 dB per point and the rows sit 10 dB apart, so every type gives levels of
    // its own. The mean of rows 0 and 1 is -55, the mean of all three is -60, the highest finished
    // row is -60 and the lowest is -70.
    const double rows[3][5] = {{-50, -51, -52, -53, -54}, {-60, -61, -62, -63, -64}, {-70, -71, -72, -73, -74}};
    // Only rows 0 to 2 are filled; row 3 stays without data.
    for (int r = 0; r < 3; ++r) std::copy(rows[r], rows[r] + 5, d.row(r));
    return d;
}
// What the graph's curve of a trace holds.
TraceData drawn(const Trace &t) {
    // A trace whose graph has no full data yields an empty TraceData, so a comparison fails on
    // size instead of reading a missing curve.
    return t.trace->hasFullData() ? TraceData{t.trace->fullKeys(), t.trace->fullValues()} : TraceData();
}
}  // namespace

// Every test gets a freshly built and shown DisplayFixture, so no trace type, range or limit
// carries over from one test to the next. The one test::TempHome is made before the first test and
// is kept for the whole run.
class TestDisplaySpectrum : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TempHome> home_;
    std::unique_ptr<DisplayFixture> f_;

    // Picks the type in the combo box as a user would, then calls typeChosen() so the trace reads
    // the new choice before the next update.
    void setType(int trace, const QString &type) {
        f_->types[trace]->setCurrentText(type);
        f_->traces[trace]->typeChosen();
    }

private slots:
    // Made once, before the first fixture exists, and kept until the test object goes.
    void initTestCase() { home_ = std::make_unique<test::TempHome>(); }
    // A show() that fails ends the test here, before any test body runs on an unexposed window.
    void init() {
        f_ = std::make_unique<DisplayFixture>(false);
        QVERIFY(f_->show());
    }
    // Destroys the window and all its children, so the next init() starts from nothing.
    void cleanup() { f_.reset(); }

    // Before any frame arrives, the model holds no trace and no graph has full data to draw.
    void curvesEmptyBeforeTheFirstUpdate() {
        for (int i = 0; i < 4; ++i) {
            QVERIFY(f_->model.trace(i).isEmpty());
            QVERIFY(!f_->traces[i]->trace->hasFullData());
        }
    }

    void traceShowsTheLevelsOfItsType_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("avgRows");
        QTest::addColumn<QVector<double>>("want");
        // Normal draws row 0, the sweep in progress, whatever the average count is.
        QTest::newRow("Normal: row 0") << "Normal" << 2 << QVector<double>{-50, -51, -52, -53, -54};
        // (-50 + -60) / 2 = -55 at the first point, and so on down the row.
        QTest::newRow("Average of 2 rows") << "Average" << 2 << QVector<double>{-55, -56, -57, -58, -59};
        QTest::newRow("Average of 3 rows") << "Average" << 3 << QVector<double>{-60, -61, -62, -63, -64};
        // Row 3 has no data, so asking for 4 rows gives the same mean as 3 rows.
        QTest::newRow("Average over rows without data") << "Average" << 4 << QVector<double>{-60, -61, -62, -63, -64};
        // The holds take only the finished rows 1 and 2: -60 beats -70, and row 0's -50 does not
        // count.
        QTest::newRow("Max") << "Max" << 2 << QVector<double>{-60, -61, -62, -63, -64};
        QTest::newRow("Min") << "Min" << 2 << QVector<double>{-70, -71, -72, -73, -74};
        // A name the model does not know falls back to the sweep in progress.
        QTest::newRow("unknown type shows the sweep") << "Other" << 2 << QVector<double>{-50, -51, -52, -53, -54};
    }
    void traceShowsTheLevelsOfItsType() {
        QFETCH(QString, type);
        QFETCH(int, avgRows);
        QFETCH(QVector<double>, want);
        // Only this test's combo box gets the extra entry, so "Other" can be chosen for trace 2.
        f_->types[2]->addItem("Other");
        setType(2, type);
        // Sets how many rows Average takes. The value is read at the update that follows.
        f_->avgBox->setValue(avgRows);
        const SweepData d = smallSweep();
        f_->update(d);
        // The model holds it, and the curve draws exactly that.
        const TraceData &data = f_->model.trace(2);
        QCOMPARE(data.levels, want);
        // Keys run from start to stop in equal steps of (104e6 - 100e6) / (5 - 1) = 1 MHz.
        QCOMPARE(data.keys, (QVector<double>{100e6, 101e6, 102e6, 103e6, 104e6}));
        QCOMPARE(drawn(*f_->traces[2]).levels, want);
        QCOMPARE(drawn(*f_->traces[2]).keys, data.keys);
    }

    // Freeze keeps the levels and keys it held when chosen, through new data, a restart and a run
    // with another point count.
    void freezeKeepsItsCurveAcrossRestartsAndRuns() {
        SweepData d = smallSweep();
        f_->runStart(d);
        f_->update(d);
        // Taken while the trace is still Normal: row 0's -50 to -54.
        const QVector<double> frozen = f_->model.trace(0).levels;
        setType(0, "Freeze");
        // Row 0 changes to -33 everywhere; a frozen curve must not follow it.
        d.fillRow(0, -33);
        f_->update(d);
        QCOMPARE(drawn(*f_->traces[0]).levels, frozen);
        // A restart, then a new run with other buffers.
        f_->restart(d);
        // 11 points from 50 to 60 MHz, 3 rows, every level -77: nothing in it matches the frozen
        // curve.
        SweepData other(50'000'000, 60'000'000, 11, 3, -77);
        f_->runStart(other);
        f_->update(other);
        QCOMPARE(drawn(*f_->traces[0]).levels, frozen);
        // Still the 5 frozen points, not the 11 of the new run.
        QCOMPARE(drawn(*f_->traces[0]).keys.size(), 5);
        // Another type shows live data from the next update on.
        setType(0, "Normal");
        f_->update(other);
        // From the first update after the type change, the curve shows the new run's 11 levels.
        QCOMPARE(drawn(*f_->traces[0]).levels, QVector<double>(11, -77));
    }

    // Frozen data live only as long as the program: a trace stored as
    // "Freeze" starts live; other types start as stored.
    void storedTypeAtStartUp_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("startsAs");
        QTest::newRow("Freeze starts live") << "Freeze"
                                            << "Normal";
        QTest::newRow("Max") << "Max"
                             << "Max";
        QTest::newRow("Average") << "Average"
                                 << "Average";
    }
    void storedTypeAtStartUp() {
        QFETCH(QString, stored);
        QFETCH(QString, startsAs);
        // A check box, combo box and model of its own, apart from the fixture's. Only the
        // fixture's graph widget is shared.
        QCheckBox check;
        check.setChecked(true);
        QComboBox types;
        types.addItems({"Normal", "Average", "Max", "Min", "Freeze"});
        types.setCurrentText(stored);
        TraceModel model;
        Trace t("1", f_->graphWidget, &model, &check, &types);
        // The start type is settled during setup(), from what the combo box holds at that moment.
        t.setup("yellow");
        // Both the model and the combo box must agree on the start type, or the user would see one
        // type while another is drawn.
        QCOMPARE(traceTypeName(model.type(0)), startsAs);
        QCOMPARE(types.currentText(), startsAs);
        // Feeds one frame straight to the model, with no fixture update in between.
        model.takeFrame(smallSweep().frame(1, 33e6));
        QVERIFY(!model.trace(0).isEmpty());  // a marker on it has data to read
    }

    void mixerAboveTheScanMirrorsTheAxis_data() {
        QTest::addColumn<double>("mixerLO");
        QTest::addColumn<bool>("mirrored");
        // A zero LO means no mixer at all.
        QTest::newRow("no mixer") << 0.0 << false;
        QTest::newRow("LO below") << 50e6 << false;
        // An LO above the scan inverts the frequency order, so the axis is mirrored.
        QTest::newRow("LO above") << 500e6 << true;
    }
    void mixerAboveTheScanMirrorsTheAxis() {
        QFETCH(double, mixerLO);
        QFETCH(bool, mirrored);
        f_->mixerLO = mixerLO;
        const SweepData d = smallSweep();
        f_->runStart(d);
        f_->update(d);
        // A copy, taken before the curve is replotted.
        const TraceData t = f_->model.trace(0);
        // Readings stay in scan order: with a mirrored axis the first reading
        // is drawn at the highest frequency.
        QCOMPARE(t.levels.first(), -50.0);
        QCOMPARE(t.keys.first(), mirrored ? 104e6 : 100e6);
        QCOMPARE(f_->view->mirrored(), mirrored);
        // The waterfall shares the axis: its rightmost column (104 MHz) holds
        // the first reading when mirrored, the last one otherwise.
        Waterfall &wf = *f_->waterfallView;
        // Column 0 is the lowest frequency, 100 MHz, and the last column is 104 MHz.
        QCOMPARE(wf.cell(wf.imageColumns() - 1, 0), mirrored ? -50.0 : -54.0);
        QCOMPARE(wf.cell(0, 0), mirrored ? -54.0 : -50.0);
        // The curve drawn: the point at the highest frequency is the first reading.
        f_->graphWidget->replot();
        // QCPGraph keeps its data sorted by key, so the last element is the point at the highest
        // frequency, whatever order the readings came in.
        QCPGraphDataContainer::const_iterator last = f_->traces[0]->trace->data()->constEnd() - 1;
        QCOMPARE(last->key, 104e6);
        QCOMPARE(last->value, mirrored ? -50.0 : -54.0);
    }

    // Dropping the mixer between two updates, with no new runStart(), puts the waterfall and the
    // keys back in scan order.
    void mirroringIsUndoneWhenTheMixerGoes() {
        f_->mixerLO = 500e6;
        const SweepData d = smallSweep();
        f_->runStart(d);
        f_->update(d);
        Waterfall &wf = *f_->waterfallView;
        // Mirrored: column 0, at 100 MHz, holds the last reading, -54.
        QCOMPARE(wf.cell(0, 0), -54.0);
        f_->mixerLO = 0;
        f_->update(d);
        QCOMPARE(wf.cell(0, 0), -50.0);
        QCOMPARE(drawn(*f_->traces[0]).keys.first(), 100e6);
    }

    void zeroSpanShowsTimeAndBack() {
        // Start equals stop, with 7 points, 2 rows and every level -60. The x axis then counts
        // points, 1 to 7.
        SweepData zero(433'920'000, 433'920'000, 7, 2, -60);
        f_->update(zero);
        QCOMPARE(f_->graphWidget->xAxis->label(), QStringLiteral("Time"));
        QCOMPARE(f_->graphWidget->xAxis->range(), QCPRange(1, 7));
        QCOMPARE(drawn(*f_->traces[0]).keys, (QVector<double>{1, 2, 3, 4, 5, 6, 7}));
        // No frequency unit on the ticks while the axis counts points.
        QCOMPARE(f_->view->ticker()->unit(), QString());
        QVERIFY(f_->view->zeroSpan());
        const SweepData d = smallSweep();
        f_->update(d);
        // The label is cleared again once a sweep has a span, and the Hz unit returns.
        QCOMPARE(f_->graphWidget->xAxis->label(), QString());
        QCOMPARE(f_->view->ticker()->unit(), QStringLiteral("Hz"));
        QVERIFY(!f_->view->zeroSpan());
        QCOMPARE(drawn(*f_->traces[0]).keys.first(), 100e6);
    }

    // A 0.5 MHz Ku-band LNB sweep whose noise (-120 dBm) lies below the
    // default range: after a few finished sweeps with no level inside, the
    // graph says so; the user's range is kept until F fits it.
    void tracesBelowTheRangeAreToldOf() {
        // 450 points across 0.5 MHz, with 10 rows.
        SweepData d = SweepData::instrument(10'700'000'000, 10'700'500'000, 450, 10);
        QVERIFY(f_->show());
        // Focus on the graph, so the F key press further down reaches it.
        f_->graphWidget->setFocus();
        const QCPRange before = f_->graphWidget->yAxis->range();
        for (int k = 1; k <= 6; ++k) {
            // Row k gets -120, -119.5, -119, -118.5 and -118, repeating: every level lies between
            // -120 and -118, below the default range.
            for (int i = 0; i < d.n(); ++i) d.row(k)[i] = -120.0 + (i % 5) * 0.5;
            f_->update(d);
            // The first finished sweep with no level inside starts the count.
            QCOMPARE(f_->view->outOfRangeHintShown(), k - 1 >= SpectrumView::kHintAfterSweeps);
            // The hint only tells; the user's level range stays as it was.
            QCOMPARE(f_->graphWidget->yAxis->range(), before);
        }
        QVERIFY2(f_->view->outOfRangeHintText().contains("below"), qPrintable(f_->view->outOfRangeHintText()));
        QTest::keyClick(f_->graphWidget, Qt::Key_F);
        const QCPRange fitted = f_->graphWidget->yAxis->range();
        // A fitted range must hold both the lowest and the highest level written, -120 and -118.
        QVERIFY2(fitted.contains(-120) && fitted.contains(-118),
                 qPrintable(QString("%1..%2").arg(fitted.lower).arg(fitted.upper)));
        QVERIFY(!f_->view->outOfRangeHintShown());
        // With the levels now inside the range, a further sweep brings no hint back.
        f_->update(d);
        QVERIFY(!f_->view->outOfRangeHintShown());
    }

    // The frequency tick labels never run together ("MHz100.0 MHz102.5"),
    // from the narrowest window (900 px, the graph beside the controls) to a
    // wide one, and for the long labels of a narrow span.
    void tickLabelsKeepApart_data() {
        QTest::addColumn<int>("graphWidth");
        QTest::addColumn<double>("startHz");
        QTest::addColumn<double>("stopHz");
        // 420 to 1600 px wide, each width with a wide FM span and with a narrow span whose labels
        // are long.
        for (int w : {420, 600, 900, 1600}) {
            QTest::addRow("%d px, 87.5-108 MHz", w) << w << 87.5e6 << 108e6;
            QTest::addRow("%d px, 0.5 MHz span at 10.7 GHz", w) << w << 10.70e9 << 10.7005e9;
        }
    }
    void tickLabelsKeepApart() {
        QFETCH(int, graphWidth);
        QFETCH(double, startHz);
        QFETCH(double, stopHz);
        QCustomPlot *g = f_->graphWidget;
        // A minimum and a maximum of the same width fix the graph's width, whatever the layout
        // would give it.
        g->setMinimumSize(graphWidth, 300);
        g->setMaximumWidth(graphWidth);
        QVERIFY(f_->show());
        g->xAxis->setRange(startHz, stopHz);
        g->replot();
        g->replot();  // the second sees the labels of the first
        // Waits for the layout to reach the fixed width before the labels are measured.
        QTRY_COMPARE(g->width(), graphWidth);
        // Lays the ticks out again at the final width.
        g->replot();
        const QVector<double> ticks = g->xAxis->tickVector();
        const QVector<QString> labels = g->xAxis->tickVectorLabels();
        QVERIFY(ticks.size() >= 2);
        const QFontMetrics fm(g->xAxis->tickLabelFont());
        // Far to the left, so the first drawn label always passes the check.
        double lastRight = -1e9;
        QString last;
        for (int i = 0; i < ticks.size(); ++i) {
            const double x = g->xAxis->coordToPixel(ticks[i]);
            if (x < g->axisRect()->left() - 1 || x > g->axisRect()->right() + 1) continue;  // not drawn
            const double half = fm.horizontalAdvance(labels[i]) / 2.0;
            // Labels are centred on their tick and need at least 4 px between them. Say a 60 px
            // label is centred at 200: it ends at 230, so the next one must start at 234 or
            // beyond.
            QVERIFY2(x - half >= lastRight + 4, qPrintable(QString("\"%1\" runs into \"%2\"").arg(last, labels[i])));
            lastRight = x + half;
            last = labels[i];
        }
    }

    // During the first sweep Average is row 0: its points so far, no data
    // beyond them (drawn as a gap, not as a level).
    void averageDuringTheFirstSweepAndAfterASweepEnd() {
        // Trace 1 (index 1) averages 5 rows.
        setType(1, "Average");
        f_->avgBox->setValue(5);
        SweepData d(1'000'000, 2'000'000, 3, 6);  // all rows NaN
        d.row(0)[0] = -40;                        // the sweep has reached point 0
        f_->update(d);
        const QVector<double> first = drawn(*f_->traces[1]).levels;
        // One level per point of the sweep, even for points the sweep has not reached yet.
        QCOMPARE(first.size(), 3);
        QCOMPARE(first[0], -40.0);
        // NaN where the sweep has not been yet. The curve breaks there rather than dropping to a
        // level.
        QVERIFY(std::isnan(first[1]) && std::isnan(first[2]));
        // Sweep end: rows 0 and 1 hold the finished sweep; Average of 2 is it.
        d.fillRow(0, -45);
        d.rotate();
        // Average is cut to 2 rows: the two rows holding the finished sweep, so every point reads
        // -45.
        f_->avgBox->setValue(2);
        f_->update(d);
        QCOMPARE(drawn(*f_->traces[1]).levels, QVector<double>(3, -45));
    }

    void pointsAutoReadsBackTheCount_data() {
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<int>("want");
        // Ticked: the box reads back the sweep's own count of 5 points.
        QTest::newRow("ticked") << true << 5;
        // Unticked: the box keeps its own value, 450 here, whatever the sweep holds.
        QTest::newRow("unticked") << false << 450;
    }
    void pointsAutoReadsBackTheCount() {
        QFETCH(bool, ticked);
        QFETCH(int, want);
        f_->points_auto->setChecked(ticked);
        f_->update(smallSweep());
        QCOMPARE(f_->points_box->value(), want);
    }

    void updatesShowsWholeUpdatesPerSecond_data() {
        QTest::addColumn<double>("elapsedNs");
        QTest::addColumn<QString>("want");
        // 1e9 / 30e6 = 33.3 updates per second, shown as the whole number 33.
        QTest::newRow("30 ms") << 30e6 << "33";
        // 1e9 / 1.5e9 = 0.67, which rounds down to 0.
        QTest::newRow("more than a second") << 1.5e9 << "0";
        // An update with no time elapsed shows 0 rather than a division by zero.
        QTest::newRow("zero elapsed") << 0.0 << "0";
    }
    void updatesShowsWholeUpdatesPerSecond() {
        QFETCH(double, elapsedNs);
        QFETCH(QString, want);
        f_->update(smallSweep(), elapsedNs);
        QCOMPARE(f_->updates->text(), want);
    }

    void pendingStopShowsStopping_data() {
        QTest::addColumn<bool>("sweeping");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("style");
        QTest::newRow("sweeping") << true << "Run"
                                  << "";
        // Not sweeping while updates still arrive reads as a stop being awaited. Both run buttons
        // then turn orange.
        QTest::newRow("stop pending") << false << "Stopping ..."
                                      << "background-color: orange";
    }
    void pendingStopShowsStopping() {
        QFETCH(bool, sweeping);
        QFETCH(QString, text);
        QFETCH(QString, style);
        f_->sweeping = sweeping;
        f_->update(smallSweep());
        // The spectrum run button and the 3D run button must show the same state.
        for (QPushButton *b : {f_->scan_button, f_->run3D}) {
            QCOMPARE(b->text(), text);
            QCOMPARE(b->styleSheet(), style);
        }
    }

    // Unticking hides the curve, clears the colour from the type box and submits once. Ticking
    // restores the colour and the curve.
    void enableShowsOrHidesAndSubmits() {
        const int before = f_->submits;
        f_->checks[1]->setChecked(false);
        f_->traces[1]->enable();
        QVERIFY(!f_->traces[1]->trace->visible());
        // The colour is empty, so the type box loses its tint.
        QCOMPARE(f_->types[1]->styleSheet(), QStringLiteral("background-color: ;"));
        QCOMPARE(f_->submits, before + 1);
        // Hidden but still fed: ticking it shows the latest data at once.
        f_->update(smallSweep());
        QVERIFY(drawn(*f_->traces[1]).levels.size() == 5);
        f_->checks[1]->setChecked(true);
        f_->traces[1]->enable();
        QVERIFY(f_->traces[1]->trace->visible());
        // Cyan is trace 1's pen colour, put back into the type box.
        QCOMPARE(f_->types[1]->styleSheet(), QStringLiteral("background-color: 'cyan';"));
    }

    void setupColoursBothCurves() {
        // The colour name is stored as given, and the graph's pen is drawn from it at 1 px width.
        QCOMPARE(f_->traces[2]->pen, QStringLiteral("red"));
        QCOMPARE(f_->traces[2]->trace->pen().color(), QColor("red"));
        QCOMPARE(f_->traces[2]->trace->pen().widthF(), 1.0);
        // Trace 2 (index 2) starts as Max.
        QCOMPARE(f_->model.type(2), TraceType::Max);
    }

    void modelHoldsTheFullDataNotTheDrawnOne() {
        const int n = 30000;
        // 30 000 points from 100 to 400 MHz, 2 rows, every level -90.
        SweepData big(100'000'000, 400'000'000, n, 2, -90);
        // A single -20 dBm point, which the model must keep however much the drawing thins the
        // data.
        big.row(0)[777] = -20;
        f_->graphWidget->xAxis->setRange(100e6, 400e6);
        f_->update(big);
        f_->graphWidget->replot();
        const TraceData t = f_->model.trace(0);
        QCOMPARE(t.levels.size(), n);
        QCOMPARE(t.levels[777], -20.0);
        const int drawn = f_->traces[0]->trace->drawnPointCount();
        // Thinned to at most two points per pixel column, plus two. At an axis rect 500 px wide,
        // that is at most 1002 points.
        QVERIFY2(drawn <= 2 * f_->graphWidget->axisRect()->width() + 2, qPrintable(QString::number(drawn)));
        QVector<double> x, y;
        // The graph still hands out all 30 000 points, not only the thinned ones it draws.
        QVERIFY(plottableData(f_->traces[0]->trace, &x, &y));
        QCOMPARE(x.size(), n);
    }

    // One row for each of the seven lines. A glyph's place and the label place are fractions along
    // the line.
    void limitLinesAsCreated_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<double>("position");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<bool>("movable");
        QTest::addColumn<bool>("dashed");
        QTest::addColumn<QString>("glyph");
        QTest::addColumn<double>("place");
        QTest::newRow("best") << "best" << false << -25.0 << "-25.0"
                              << "gold" << false << true << "|>" << 0.99;
        QTest::newRow("maximum") << "maximum" << false << 0.0 << "0.0"
                                 << "red" << false << true << "|>" << 0.99;
        QTest::newRow("damage") << "damage" << false << 6.0 << "6.0"
                                << "red" << false << false << "|>" << 0.99;
        QTest::newRow("threshold") << "threshold" << false << -90.0 << "-90.0"
                                   << "cyan" << true << true << "<|" << 0.99;
        QTest::newRow("lowF") << "lowF" << true << 89e6 << ""
                              << "cyan" << true << true << "|>" << 0.01;
        QTest::newRow("highF") << "highF" << true << 107e6 << ""
                               << "cyan" << true << true << "<|" << 0.01;
        QTest::newRow("reference") << "reference" << false << -110.0 << "-110.0"
                                   << "yellow" << true << true << "<|>" << 0.99;
    }
    void limitLinesAsCreated() {
        QFETCH(QString, name);
        QFETCH(bool, vertical);
        QFETCH(double, position);
        QFETCH(QString, label);
        QFETCH(QString, colour);
        QFETCH(bool, movable);
        QFETCH(bool, dashed);
        QFETCH(QString, glyph);
        QFETCH(double, place);
        LimitLines &l = *f_->limits;
        // Maps each row's name onto the limit it tests, so one test body serves all seven.
        const QMap<QString, Limit *> byName{{"best", &l.best},           {"maximum", &l.maximum}, {"damage", &l.damage},
                                            {"threshold", &l.threshold}, {"lowF", &l.lowF},       {"highF", &l.highF},
                                            {"reference", &l.reference}};
        const Limit *limit = byName.value(name);
        QVERIFY(limit && limit->line);
        InfiniteLine *line = limit->line;
        QCOMPARE(line->orientation() == InfiniteLine::Orientation::Vertical, vertical);
        QCOMPARE(line->position(), position);
        QCOMPARE(line->labelText(), label);
        // Every line puts its label at the same place, 0.98 along it.
        QCOMPARE(line->labelPlace(), 0.98);
        QCOMPARE(line->isMovable(), movable);
        QCOMPARE(line->pen().color(), QColor(colour));
        QCOMPARE(line->pen().style() == Qt::DashLine, dashed);
        // Dashed lines are drawn 0.5 wide, solid ones 1.0.
        QCOMPARE(line->pen().widthF(), dashed ? 0.5 : 1.0);
        QCOMPARE(line->glyphCode(), glyph);
        QCOMPARE(line->glyphPlace(), place);
        // The limit also keeps the colour name its pen was made from.
        QCOMPARE(limit->pen, colour);
    }

    void limitVisibleAndFrequencyRange() {
        LimitLines &l = *f_->limits;
        l.best.visible(false);
        QVERIFY(!l.best.line->isVisible());
        // Without an argument, visible() shows the line.
        l.best.visible();
        QVERIFY(l.best.line->isVisible());
        QSignalSpy moved(l.lowF.line, &InfiniteLine::positionChanged);
        // A range of 2400 to 2500 with 100 puts lowF at 2405 MHz and highF at 2495 MHz: 5 in from
        // each end.
        l.setFrequencyRange(2400, 2500, 100);
        QCOMPARE(l.lowF.line->position(), 2405e6);
        QCOMPARE(l.highF.line->position(), 2495e6);
        // lowF moved once, so exactly one positionChanged was sent.
        QCOMPARE(moved.count(), 1);
        l.setFrequencyRange(433.92, 433.92, 0);  // zero span: unmoved
        QCOMPARE(l.lowF.line->position(), 2405e6);
    }

    void levelAxisTitled() {
        // The axis title comes from the same function the check on the next line reads.
        QCOMPARE(f_->graphWidget->yAxis->label(), SpectrumView::levelAxisTitle());
        QVERIFY(SpectrumView::levelAxisTitle().contains(QStringLiteral("dBm")));
    }

    // The level lines' labels read their level wherever the line goes.
    void limitLabelFollowsItsLevel_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<double>("level");
        QTest::addColumn<QString>("label");
        QTest::newRow("threshold set from the preferences") << "threshold" << -70.0 << "-70.0";
        // The label is rounded to one decimal: -95.26 reads -95.3.
        QTest::newRow("reference") << "reference" << -95.26 << "-95.3";
        QTest::newRow("threshold to 0") << "threshold" << 0.0 << "0.0";
    }
    void limitLabelFollowsItsLevel() {
        QFETCH(QString, line);
        QFETCH(double, level);
        QFETCH(QString, label);
        Limit &limit = line == "threshold" ? f_->limits->threshold : f_->limits->reference;
        limit.line->setPosition(level);
        QCOMPARE(limit.line->labelText(), label);
        // The level the limit points to follows the line, not only its label.
        QCOMPARE(*limit.y, level);
    }

    // Drags the threshold line with the mouse from where it lies down to -70 dBm, in five steps,
    // and checks its level and label.
    void draggedThresholdReadsItsLevel() {
        f_->graphWidget->replot();
        QCPAxis *y = f_->graphWidget->yAxis;
        InfiniteLine *line = f_->limits->threshold.line;
        const int x = int(f_->graphWidget->axisRect()->rect().center().x());
        // Presses on the line itself, at its pixel row and in the middle of the plot area.
        const QPoint from(x, int(std::lround(y->coordToPixel(line->position()))));
        const QPoint to(x, int(std::lround(y->coordToPixel(-70))));
        QTest::mousePress(f_->graphWidget, Qt::LeftButton, Qt::NoModifier, from);
        for (int i = 1; i <= 5; ++i) {
            QMouseEvent move(QEvent::MouseMove, from + (to - from) * i / 5, Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(f_->graphWidget, &move);
        }
        QTest::mouseRelease(f_->graphWidget, Qt::LeftButton, Qt::NoModifier, to);
        // Within 0.5 dB of -70, since the pointer moves in whole pixels.
        QVERIFY2(std::abs(line->position() + 70) < 0.5, qPrintable(QString::number(line->position())));
        QCOMPARE(line->labelText(), QString::number(line->position(), 'f', 1));
    }

    // A trace running right through a level label does not show through it:
    // the label keeps its box in the graph's background.
    void levelLabelReadableOverATrace() {
        // Hides traces 1 to 3, so only index 0 paints yellow.
        for (int i = 1; i < 4; ++i) {
            f_->checks[i]->setChecked(false);
            f_->traces[i]->enable();
        }
        f_->graphWidget->xAxis->setRange(88e6, 108e6);
        // A yellow sweep zigzagging 3 dB about the reference line at -110.
        SweepData d(88'000'000, 108'000'000, 2000, 2);
        // Alternates -107 and -113 from point to point: 3 dB either side of the reference line at
        // -110.
        for (int i = 0; i < d.n(); ++i) d.row(0)[i] = i % 2 ? -107 : -113;
        f_->update(d);
        f_->graphWidget->replot();
        const QImage img = f_->graphWidget->toPixmap(f_->graphWidget->width(), f_->graphWidget->height()).toImage();
        const QRect box =
            f_->limits->reference.line->labelItem()->boxPolygon().boundingRect().toRect().adjusted(2, 2, -2, -2);
        QVERIFY(!box.isEmpty());
        int traceYellow = 0, labelYellow = 0;
        for (int x = box.left(); x <= box.right(); ++x)
            for (int y = box.top(); y <= box.bottom(); ++y) {
                const QColor c(img.pixel(x, y));
                // Yellow counts as red and green above 200 with blue below 80.
                if (c.red() > 200 && c.green() > 200 && c.blue() < 80) ++labelYellow;
            }
        // The label's own text is yellow too: the box must hold some of it
        // (the text) but far less than a zigzag filling it would.
        const QRect below = box.translated(-2 * box.width(), 0);
        for (int x = below.left(); x <= below.right(); ++x)
            for (int y = below.top(); y <= below.bottom(); ++y) {
                const QColor c(img.pixel(x, y));
                if (c.red() > 200 && c.green() > 200 && c.blue() < 80) ++traceYellow;
            }
        // The zigzag must cover more than a quarter of that area. Otherwise the comparison below
        // would prove nothing.
        QVERIFY2(traceYellow > box.width() * box.height() / 4,
                 qPrintable(QString("the zigzag should fill the area left of the label: %1").arg(traceYellow)));
        QVERIFY(labelYellow > 0);
        // Inside the box, less than a third of the yellow found beside it: only the label's text,
        // not the trace.
        QVERIFY2(
            labelYellow < traceYellow / 3,
            qPrintable(QString("%1 yellow pixels in the label box, %2 left of it").arg(labelYellow).arg(traceYellow)));
    }

    // The wheel zooms the frequency axis; with Ctrl or Shift the level axis.
    void wheelZooms_data() {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("frequency");
        QTest::newRow("plain wheel: frequency") << int(Qt::NoModifier) << true;
        QTest::newRow("Ctrl: level") << int(Qt::ControlModifier) << false;
        QTest::newRow("Shift: level") << int(Qt::ShiftModifier) << false;
    }
    void wheelZooms() {
        QFETCH(int, modifiers);
        QFETCH(bool, frequency);
        f_->graphWidget->xAxis->setRange(88e6, 108e6);
        f_->graphWidget->replot();
        const QCPRange x0 = f_->graphWidget->xAxis->range(), y0 = f_->graphWidget->yAxis->range();
        const QPoint at = f_->graphWidget->axisRect()->rect().center();
        // An angle delta of 120 is one wheel notch away from the user, which zooms in.
        QWheelEvent wheel(at, f_->graphWidget->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::KeyboardModifiers(modifiers), Qt::NoScrollPhase, false);
        QApplication::sendEvent(f_->graphWidget, &wheel);
        const QCPRange x1 = f_->graphWidget->xAxis->range(), y1 = f_->graphWidget->yAxis->range();
        // Exactly one axis zooms; the other keeps its range unchanged.
        QCOMPARE(x1.size() < x0.size(), frequency);
        QCOMPARE(y1.size() < y0.size(), !frequency);
        QCOMPARE(x1 == x0, !frequency);
        QCOMPARE(y1 == y0, frequency);
    }

    // A double click or "View all" returns to the sweep range (the point
    // numbers in zero span) and the default levels.
    void viewAll_data() {
        QTest::addColumn<bool>("fromMenu");
        QTest::addColumn<bool>("zeroSpan");
        QTest::newRow("double click") << false << false;
        QTest::newRow("View all") << true << false;
        QTest::newRow("double click in zero span") << false << true;
    }
    void viewAll() {
        QFETCH(bool, fromMenu);
        QFETCH(bool, zeroSpan);
        // The sweep range View all returns to.
        f_->sweepRange = {88e6, 108e6};
        SweepData d = zeroSpan ? SweepData(433'920'000, 433'920'000, 300, 2, -80)
                               : SweepData(88'000'000, 108'000'000, 300, 2, -80);
        f_->update(d);
        // Zooms both axes away from where View all will put them.
        f_->graphWidget->xAxis->setRange(zeroSpan ? 40 : 95e6, zeroSpan ? 60 : 96e6);
        f_->graphWidget->yAxis->setRange(-60, -50);
        f_->graphWidget->replot();
        if (fromMenu) {
            // The menu is built on its own and deleted when the test ends. Only its action is
            // triggered, so the menu is never shown.
            std::unique_ptr<QMenu> menu(PlotMenu::of(f_->graphWidget)->buildMenu());
            QAction *all = nullptr;
            for (QAction *a : menu->actions())
                if (a->text() == QLatin1String("View all")) all = a;
            QVERIFY(all);
            all->trigger();
        } else {
            // Away from the lines, which take clicks of their own.
            QPoint at = f_->graphWidget->axisRect()->rect().center() + QPoint(37, 23);
            QVERIFY(!InfiniteLine::grabsAt(f_->graphWidget, at));
            QTest::mouseDClick(f_->graphWidget, Qt::LeftButton, Qt::NoModifier, at);
        }
        // In zero span the x axis goes back to the point numbers, 1 to 300, and not to the sweep
        // range.
        QCOMPARE(f_->graphWidget->xAxis->range(), zeroSpan ? QCPRange(1, 300) : QCPRange(88e6, 108e6));
        QCOMPARE(f_->graphWidget->yAxis->range(), QCPRange(SpectrumView::kLevelLow, SpectrumView::kLevelHigh));
    }

    // The frequency and level under the pointer, at the top in the middle:
    // clear of the marker readouts (top left) and of the labels the limit
    // lines carry at the right edge (the -25 dBm line just under the top).
    void pointerReadout() {
        f_->graphWidget->xAxis->setRange(88e6, 108e6);
        f_->graphWidget->replot();
        const QRect area = f_->graphWidget->axisRect()->rect();
        // A quarter of the way down from the top of the plot area, centred across it.
        const QPoint at(area.left() + area.width() / 2, area.top() + area.height() / 4);
        QMouseEvent move(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(f_->graphWidget, &move);
        PointerReadout *readout = f_->view->pointerReadout();
        QVERIFY(readout->isShown());
        const double key = f_->graphWidget->xAxis->pixelToCoord(at.x());
        const double level = f_->graphWidget->yAxis->pixelToCoord(at.y());
        // The third argument is the frequency step of one pixel: a 20 MHz range over the area's
        // width.
        QCOMPARE(readout->text(), orvanta::pointerReadout(key, level, 20e6 / area.width(), false));
        QVERIFY(readout->text().endsWith(QStringLiteral(" dBm")));
        QVERIFY(readout->text().contains(QStringLiteral("MHz")));
        f_->graphWidget->replot();
        const QRectF box = readout->box()->rect();
        // The readout box is centred across the plot area to within 1 px.
        QVERIFY(std::abs(box.center().x() - area.center().x()) <= 1);
        // Its top lies in the upper half of the plot area.
        QVERIFY(box.top() >= area.top() && box.top() < area.center().y());
        for (const Limit *l : {&f_->limits->best, &f_->limits->maximum, &f_->limits->damage, &f_->limits->threshold,
                               &f_->limits->reference}) {
            // Hidden lines and lines without a label cannot cover the readout.
            if (!l->line->isVisible() || l->line->labelText().isEmpty()) continue;
            const QRectF label = l->line->labelItem()->boxPolygon().boundingRect();
            if (!QRectF(area).intersects(label)) continue;
            QVERIFY2(!box.intersects(label), qPrintable(l->line->labelText()));
        }
        // Leaving the widget hides the readout.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(f_->graphWidget, &leave);
        QVERIFY(!readout->isShown());
    }

    void screenshotCarrierAtItsFrequency_data() {
        QTest::addColumn<double>("mixerLO");
        QTest::newRow("plain") << 0.0;
        QTest::newRow("mirrored by a mixer") << 500e6;
    }
    void screenshotCarrierAtItsFrequency() {
        QFETCH(double, mixerLO);
        // Only trace 1 (yellow) shown; a carrier one point wide at index 300
        // of a 3000-point sweep of 88..108 MHz.
        for (int i = 1; i < 4; ++i) {
            f_->checks[i]->setChecked(false);
            f_->traces[i]->enable();
        }
        f_->mixerLO = mixerLO;
        // 3000 points across 20 MHz, every level -100 except one.
        const int n = 3000, index = 300;
        SweepData d(88'000'000, 108'000'000, n, 2, -100);
        d.row(0)[index] = -30;
        // With a mirrored axis, reading 300 is drawn at the frequency of point 3000 - 1 - 300 =
        // 2699.
        const double carrier = mixerLO > 0 ? d.frequencies[n - 1 - index] : d.frequencies[index];
        f_->graphWidget->xAxis->setRange(88e6, 108e6);
        f_->update(d);
        f_->graphWidget->replot();
        // Lets pending paint events run before the grab.
        QTest::qWait(50);
        const QImage img = f_->graphWidget->grab().toImage();
        // On a scaled screen, a grabbed image has more pixels than the widget has coordinates. The
        // rows are scaled to match.
        const double dpr = img.devicePixelRatio();
        // Only rows between -20 and -90 dBm are searched, well above the -100 floor of the curve.
        const int top = int(f_->graphWidget->yAxis->coordToPixel(-20) * dpr);
        const int floor = int(f_->graphWidget->yAxis->coordToPixel(-90) * dpr);
        // The highest yellow pixel of the plot area marks the carrier.
        int bestX = -1, bestY = img.height();
        const QRect area = f_->graphWidget->axisRect()->rect();
        // Leaves out the first and last column of the area, where the axes draw.
        for (int x = area.left() + 1; x < area.right(); ++x)
            for (int y = top; y < floor && y < bestY; ++y) {
                const QColor c(img.pixel(x, y));
                // Green above 235 singles out the trace's pure yellow.
                if (c.red() > 200 && c.green() > 235 && c.blue() < 80) {
                    bestX = x;
                    bestY = y;
                    break;
                }
            }
        QVERIFY2(bestX >= 0, "no yellow trace found above -90 dBm");
        const double want = f_->graphWidget->xAxis->coordToPixel(carrier);
        // The carrier's column must lie within 2 px of its frequency on the axis.
        QVERIFY2(std::abs(bestX - want) <= 2, qPrintable(QString("carrier at %1, expected %2").arg(bestX).arg(want)));
        // And its top within 2 px of its level, -30 dBm.
        QVERIFY(std::abs(bestY - f_->graphWidget->yAxis->coordToPixel(-30)) <= 2);
    }
};

// Creates the application and runs every private slot in turn, with init() and cleanup() around
// each test.
QTEST_MAIN(TestDisplaySpectrum)
#include "test_display_spectrum.moc"
