#include "display/SpectrumView.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QKeyEvent>
#include <algorithm>
#include <QCheckBox>
#include <QLabel>
#include <QSpinBox>
#include <qcustomplot.h>

#include "base/UserTexts.h"
#include "display/InfiniteLine.h"
#include "display/Plot.h"
#include "display/PlotMenu.h"
#include "display/PointerReadout.h"
#include "display/SiTicker.h"
#include "display/SpectrumMath.h"
#include "display/TimeSpectrum.h"
#include "display/TextBox.h"
#include "display/Trace.h"
#include "display/Waterfall.h"
#include "sweep/TraceModel.h"

namespace orvanta {

namespace {
const QColor kAxisColour(200, 200, 200);
const QColor kGridColour(90, 90, 90);
}  // namespace

const QString &SpectrumView::levelAxisTitle() {
    static const QString title = text::levelAxisTitle();
    return title;
}

SpectrumView::SpectrumView(const SpectrumWidgets &w, const SpectrumInputs &in, const TraceModel &model,
                           std::array<Trace *, 4> traces, Waterfall *waterfall, TimeSpectrum *timeSpectrum,
                           QObject *parent)
    : QObject(parent),
      w_(w),
      in_(in),
      model_(model),
      traces_(traces),
      waterfall_(waterfall),
      timeSpectrum_(timeSpectrum) {
    QCustomPlot *graph = w_.graphWidget;
    ticker_ = new SiTicker(QStringLiteral("Hz"));
    setupGraph(graph, ticker_);
    PlotMenu::attach(graph)->addEntry(QStringLiteral("View all"), [this] { viewAll(); });
    PlotMenu::attach(graph)->addEntry(QStringLiteral("Fit levels"), [this] { fitLevels(); });
    graph->installEventFilter(this);  // F: fit levels
    // The wheel zooms the frequency axis; with Ctrl or Shift the level axis.
    connect(graph, &QCustomPlot::mouseWheel, this, [graph](QWheelEvent *e) {
        const bool levels = e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier);
        graph->axisRect()->setRangeZoom(levels ? Qt::Vertical : Qt::Horizontal);
    });
    connect(graph, &QCustomPlot::mouseDoubleClick, this, [this, graph](QMouseEvent *e) {
        if (e->button() == Qt::LeftButton && !InfiniteLine::grabsAt(graph, e->localPos())) viewAll();
    });
    // As many frequency ticks as their labels leave room for: a narrow
    // window (900 px) would otherwise run "100.0 MHz" into "102.5 MHz".
    connect(graph, &QCustomPlot::beforeReplot, this, [this] { fitTickCount(); });
    pointer_ = new PointerReadout(
        graph, [this] { return zeroSpan_; }, this);
    hint_ = std::make_unique<TextBox>(graph, 0.5, 0.5);
    hint_->setCorner(0.5, 0.5);
    hint_->setFill(QBrush(Qt::black));
    hint_->setBorder(QPen(QColor(Qt::yellow)));
    hint_->setTextColour(QColor(Qt::yellow));
    hint_->setVisible(false);
    if (waterfall_) waterfall_->linkTo(graph);
    if (timeSpectrum_)
        timeSpectrum_->wantsHistory = [this] {
            timeSpectrum_->drawHistory(frequencyDoubles(), model_.keys(), HistoryView(model_.historyRows()));
        };
}

void SpectrumView::fitTickCount() {
    QCustomPlot *graph = w_.graphWidget;
    const QMargins m = graph->axisRect()->margins();
    const int width = graph->viewport().width() - m.left() - m.right();  // the plot area about to be laid out
    const QFontMetrics fm(graph->xAxis->tickLabelFont());
    int label = fm.horizontalAdvance(QStringLiteral("888.888 MHz"));
    for (const QString &text : graph->xAxis->tickVectorLabels()) label = std::max(label, fm.horizontalAdvance(text));
    const int count = std::clamp(tickCountFor(width, label), 2, kMostTicks);
    if (ticker_->tickCount() != count) ticker_->setTickCount(count);
}

int SpectrumView::tickCountFor(int widthPixels, int labelPixels) {
    // The ticker rounds its step to 1, 2, 2.5 or 5 times a power of ten,
    // which may give up to 1.5 times the ticks asked for; a gap of an "M"
    // between labels.
    const double room = 1.5 * (labelPixels + 16);
    return room > 0 ? int(widthPixels / room) : kMostTicks;
}

void SpectrumView::setupGraph(QCustomPlot *graph, SiTicker *ticker) {
    graph->setBackground(Qt::black);
    graph->axisRect()->setBackground(Qt::black);
    // No phFastPolylines: it draws a curve as one drawLine call per segment,
    // which for 1-pixel cosmetic pens is several times slower than the one
    // drawPolyline call per unbroken stretch that QCP makes otherwise. (It is
    // needed for pens wider than 1, which this graph does not use.)
    graph->setPlottingHints(QCP::phCacheLabels);
    graph->setNoAntialiasingOnDrag(true);
    // Traces and lines are drawn crisp: antialiasing a 30 000-point update
    // thirty times a second costs more than it shows.
    graph->setNotAntialiasedElements(QCP::aePlottables | QCP::aeItems | QCP::aeGrid | QCP::aeAxes);
    // One paint buffer instead of two: QCP keeps the (unused) overlay layer
    // in a buffer of its own, which costs a clear and a blend per repaint.
    graph->layer(QStringLiteral("overlay"))->setMode(QCPLayer::lmLogical);
    graph->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    for (QCPAxis *axis : {graph->xAxis, graph->yAxis}) {
        axis->setBasePen(QPen(kAxisColour));
        axis->setTickPen(QPen(kAxisColour));
        axis->setSubTickPen(QPen(kAxisColour));
        axis->setTickLabelColor(kAxisColour);
        axis->setLabelColor(kAxisColour);
        axis->grid()->setVisible(true);
        axis->grid()->setPen(QPen(kGridColour, 1, Qt::DotLine));
    }
    graph->yAxis->setRange(kLevelLow, kLevelHigh);
    graph->yAxis->setLabel(levelAxisTitle());
    graph->axisRect()->setRangeZoom(Qt::Horizontal);
    graph->xAxis->setLabel(QString());
    graph->xAxis->setTicker(QSharedPointer<QCPAxisTicker>(ticker));
}

const QVector<double> &SpectrumView::frequencyDoubles() {
    // The sweep buffers never change their frequency array, so the same
    // shared array comes with every update of a run: convert it once.
    const QVector<qint64> &frequencies = model_.frequencies();
    if (frequencies.constData() != lastFreqs_.constData() || frequencies.size() != lastFreqs_.size()) {
        lastFreqs_ = frequencies;
        lastFreqDoubles_ = toDoubles(frequencies);
    }
    return lastFreqDoubles_;
}

void SpectrumView::updateGUI() {
    QCustomPlot *graph = w_.graphWidget;
    const QVector<double> &keys = model_.keys();
    mirrored_ = model_.mirrored();
    const int n = keys.size();
    points_ = n;
    zeroSpanHz_ = model_.zeroSpanFrequency();
    if (model_.zeroSpan()) {
        graph->xAxis->setLabel(QStringLiteral("Time"));
        ticker_->setUnit(QString());
        graph->xAxis->setRange(1, n);
    } else {
        graph->xAxis->setLabel(QString());
        ticker_->setUnit(QStringLiteral("Hz"));
    }
    zeroSpan_ = model_.zeroSpan();

    for (Trace *t : traces_)
        if (t) t->draw();
    checkLevelsInRange();

    // The waterfall and 3D draw the history: the finished rows shared, not copied.
    if (waterfall_ || timeSpectrum_) {
        const HistoryView history(model_.historyRows());
        if (waterfall_) waterfall_->updateWaterfall(keys, history);
        if (timeSpectrum_) timeSpectrum_->updateTimeSpectrum(keys, history);
    }

    // A spin box repaints at every setValue, even to the value it has.
    if (w_.points_auto && w_.points_box && w_.points_auto->isChecked() && w_.points_box->value() != n)
        w_.points_box->setValue(n);
    if (w_.updates) w_.updates->setText(QString::number(updatesPerSecond(qint64(model_.frame().elapsedNs))));
    if (in_.sweeping && !in_.sweeping()) {
        for (QAbstractButton *b : {w_.scan_button, w_.run3D}) {
            if (!b) continue;
            b->setText(QStringLiteral("Stopping ..."));
            b->setStyleSheet(QStringLiteral("background-color: orange"));
        }
    }
    if (beforeRepaint) beforeRepaint();
    // The curves and markers changed; the grid and axes only where the
    // ranges or labels did (then it is a full replot).
    Plot::replotUpdate(graph);
}

void SpectrumView::runStarts() {
    hideOutOfRangeHint();
    const HistoryView history(model_.historyRows());
    if (waterfall_) waterfall_->createWaterfall(frequencyDoubles(), history);
    if (timeSpectrum_) {
        timeSpectrum_->createTimeSpectrum(frequencyDoubles(), history);
        timeSpectrum_->reset3D();
    }
}

void SpectrumView::resetGUI() {
    hideOutOfRangeHint();
    const HistoryView history(model_.historyRows());
    if (waterfall_) {
        waterfall_->clear();
        // A new History during a run: the "sweeps ago" axis at once, as the 3D depth.
        waterfall_->setDepth(history.rows());
    }
    if (timeSpectrum_) timeSpectrum_->createTimeSpectrum(frequencyDoubles(), history);
}

SpectrumView::~SpectrumView() = default;

void SpectrumView::checkLevelsInRange() {
    QVector<QVector<double>> shown;
    for (Trace *t : traces_)
        if (t && t->shown()) shown.append(model_.trace(t->index()).levels);
    const QCPRange r = w_.graphWidget->yAxis->range();
    const LevelsAgainstRange l = levelsAgainstRange(shown, r.lower, r.upper);
    if (!l.noneInside()) {
        hideOutOfRangeHint();
        return;
    }
    const qint64 done = model_.history().completed();
    if (outsideSince_ < 0 || done < outsideSince_) outsideSince_ = done;
    if (done - outsideSince_ < kHintAfterSweeps) return;
    hint_->setText(outOfRangeHint(l));
    hint_->setVisible(true);
}

void SpectrumView::hideOutOfRangeHint() {
    outsideSince_ = -1;
    if (!hint_->isVisible()) return;
    hint_->setVisible(false);
    Plot::replotDataOf(w_.graphWidget);
}

bool SpectrumView::outOfRangeHintShown() const { return hint_->isVisible(); }
QString SpectrumView::outOfRangeHintText() const { return hint_->text(); }

void SpectrumView::fitLevels() {
    QVector<QVector<double>> shown;
    for (Trace *t : traces_)
        if (t && t->shown()) shown.append(model_.trace(t->index()).levels);
    QCustomPlot *graph = w_.graphWidget;
    const QCPRange r = graph->yAxis->range();
    const auto [low, high] = fittedLevelRange(levelsAgainstRange(shown, r.lower, r.upper), r.lower, r.upper);
    graph->yAxis->setRange(low, high);
    hideOutOfRangeHint();
    graph->replot(QCustomPlot::rpQueuedReplot);
}

bool SpectrumView::eventFilter(QObject *watched, QEvent *event) {
    if (watched == w_.graphWidget && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_F &&
        !(static_cast<QKeyEvent *>(event)->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        fitLevels();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void SpectrumView::leaveZeroSpan() {
    if (!zeroSpan_) return;
    zeroSpan_ = false;
    zeroSpanHz_ = 0;
    w_.graphWidget->xAxis->setLabel(QString());
    ticker_->setUnit(QStringLiteral("Hz"));
    w_.graphWidget->replot(QCustomPlot::rpQueuedReplot);
}

void SpectrumView::viewAll() {
    QCustomPlot *graph = w_.graphWidget;
    if (zeroSpan_ && points_ > 0) {
        graph->xAxis->setRange(1, points_);
    } else if (in_.sweepRange) {
        const auto [start, stop] = in_.sweepRange();
        if (stop > start) graph->xAxis->setRange(start, stop);
    }
    graph->yAxis->setRange(kLevelLow, kLevelHigh);
    graph->replot(QCustomPlot::rpQueuedReplot);
}

}  // namespace orvanta
