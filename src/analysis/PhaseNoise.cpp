/*
 * Builds and refreshes the phase noise plot. setupPlot creates the value table, the two sideband
 * graphs and the frequency box, and it must run before update, because each later step skips a
 * graph, table or box that is still null. Each update turns trace 1 into the lower sideband and
 * trace 2 into the upper one through sidebandAt. While autoRange_ holds, it then fits the offset
 * axis to the graphs' end keys and the level axis through noiseAxisRange. The table is rebuilt
 * from the graphs' own data, so a sideband whose input was rejected keeps showing its previous
 * curve and values.
 */
#include "analysis/PhaseNoise.h"

#include <QFontDatabase>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <qcustomplot.h>

#include "analysis/PhaseNoiseMath.h"
#include "analysis/PlotStyle.h"
#include "base/Windows.h"
#include "display/TextBox.h"
#include "markers/MarkerMath.h"

namespace orvanta {

PhaseNoiseWidgets PhaseNoiseWidgets::find(QWidget *phasenoiseWindow) {
    PhaseNoiseWidgets w;
    w.phasenoise = phasenoiseWindow;
    w.plotWidget = control<QCustomPlot>(phasenoiseWindow, "plotWidget");
    return w;
}

PhaseNoise::PhaseNoise(const PhaseNoiseWidgets &w) : widgets(w) {}

PhaseNoise::~PhaseNoise() = default;

namespace {
// One pixel wide and cosmetic, like the traces on the spectrum graph.
QPen curvePen(const QColor &c) {
    QPen p(c, 1);
    p.setCosmetic(true);
    return p;
}
}  // namespace

void PhaseNoise::setColours(const QString &lower, const QString &upper) {
    // Either graph is still null before setupPlot; the colour is then dropped, not kept for later.
    if (lower_) lower_->setPen(curvePen(QColor(lower)));
    if (upper_) upper_->setPen(curvePen(QColor(upper)));
}

void PhaseNoise::setupPlot() {
    QCustomPlot *p = widgets.plotWidget;
    if (!p) return;
    darkPlot(p);
    darkAxes(p->axisRect(), 0.5);
    p->yAxis->setRange(-120, -40);
    p->yAxis->setLabel(QStringLiteral("Phase Noise (dBc/Hz)"));
    p->xAxis->setLabel(QStringLiteral("Offset Frequency (Hz)"));
    p->xAxis->setScaleType(QCPAxis::stLogarithmic);
    QSharedPointer<QCPAxisTickerLog> ticker(new QCPAxisTickerLog);
    p->xAxis->setTicker(ticker);
    // With precision 0, the 'e' format with 'b' draws each logarithmic tick as a plain power of
    // ten.
    p->xAxis->setNumberFormat(QStringLiteral("eb"));
    p->xAxis->setNumberPrecision(0);
    p->xAxis->grid()->setSubGridVisible(true);
    // A log axis needs a positive range before the first curve arrives.
    p->xAxis->setRange(1e3, 1e7);

    p->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    p->axisRect()->setRangeDrag(Qt::Horizontal | Qt::Vertical);
    p->axisRect()->setRangeZoom(Qt::Horizontal | Qt::Vertical);
    // The axes follow the curves until the user takes them over.
    QObject::connect(p, &QCustomPlot::mouseWheel, p, [this] { autoRange_ = false; });
    QObject::connect(p, &QCustomPlot::mouseMove, p, [this](QMouseEvent *e) {
        // Only a drag, a move with a button held, hands the axes to the user; plain hovering does
        // not.
        if (e->buttons() != Qt::NoButton) autoRange_ = false;
    });
    // The axes refit on the next update, not at the moment of the double click.
    QObject::connect(p, &QCustomPlot::mouseDoubleClick, p, [this] { autoRange_ = true; });

    // The table sits at 99% across and 2% down the axis rect, anchored by its top-right corner, so
    // it stays in the corner whatever the axis ranges.
    values_ = new QCPItemText(p);
    values_->position->setType(QCPItemPosition::ptAxisRectRatio);
    values_->position->setCoords(0.99, 0.02);
    values_->setPositionAlignment(Qt::AlignRight | Qt::AlignTop);
    values_->setTextAlignment(Qt::AlignRight);
    values_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    values_->setColor(analysisTextColour());
    values_->setBrush(QBrush(QColor(0, 0, 0, 200)));
    values_->setPadding(QMargins(4, 2, 4, 2));
    values_->setText(QString());

    // Both graphs start white until setColours gives them the traces' colours.
    for (QCPGraph **curve : {&lower_, &upper_}) {
        *curve = p->addGraph();
        (*curve)->setName(curve == &lower_ ? QStringLiteral("1") : QStringLiteral("2"));
        (*curve)->setPen(curvePen(Qt::white));
    }
    // The box stays hidden until the first phaseNoise call that gets past the RBW and marker
    // checks.
    box_ = std::make_unique<TextBox>(p, -1.0, -0.4);
    box_->setTextColour(Qt::black);
    box_->setFill(QColor(Qt::yellow));
    box_->setBorder(QPen(Qt::yellow));
    box_->setVisible(false);
}

bool PhaseNoise::shown() const { return widgets.phasenoise && widgets.phasenoise->isVisible(); }

void PhaseNoise::phaseNoise(const TraceData &data, bool lsb, const TraceData &trace1) {
    // An empty trace returns before the box is touched, so its curve keeps its previous data.
    if (data.keys.isEmpty() || data.levels.isEmpty()) return;
    bool ok = false;
    // The RBW text is read as kHz; a missing hook, unparsable text, or a zero, negative or NaN
    // value all return here and leave the curve unchanged.
    const double rbw = hooks.rbwText ? hooks.rbwText().trimmed().toDouble(&ok) : 0.0;
    if (!ok || !(rbw > 0) || !hooks.marker1Position) return;
    const double markerHz = hooks.marker1Position();
    // Without the hook the guard is one RBW wide.
    const int rbwX = hooks.rbwX ? hooks.rbwX() : 1;

    const NoiseCurve curve = sidebandAt(data.keys, data.levels, markerHz, rbw, rbwX, lsb);
    QCPGraph *target = lsb ? lower_ : upper_;
    if (target) target->setData(curve.offsets, curve.dbcHz);

    if (!box_) return;
    box_->setVisible(true);
    // Same format as marker 1's readout on trace 1's data.
    if (lsb && !trace1.keys.isEmpty())
        box_->setText(formatFrequency(markerHz, readoutFormat(trace1.keys, trace1.keys.first())));
}

void PhaseNoise::update(const TraceData &t1, const TraceData &t2) {
    // Trace 1 is passed as the format source to both calls, but only the lower call writes the box
    // text.
    phaseNoise(t1, true, t1);
    phaseNoise(t2, false, t1);
    if (autoRange_) {
        fitOffsets();
        fitLevels();
    }
    // The table is rewritten even when the user owns the axes, because it reads the graphs and not
    // the view.
    writeValues();
    if (widgets.plotWidget) widgets.plotWidget->replot(QCustomPlot::rpQueuedReplot);
}

void PhaseNoise::fitOffsets() {
    if (!widgets.plotWidget) return;
    // lo and hi start at plus and minus infinity, so two empty graphs fail the check below and
    // leave the axis alone. Graph data are sorted by key, so the first and last entries bound each
    // graph. A single point at 5 kHz gives about 1.67 kHz to 15 kHz.
    double lo = INFINITY, hi = -INFINITY;
    for (const QCPGraph *g : {lower_, upper_}) {
        if (!g || g->data()->isEmpty()) continue;
        lo = std::min(lo, g->data()->constBegin()->key);
        hi = std::max(hi, (g->data()->constEnd() - 1)->key);
    }
    // Offsets are positive by construction; a single point gets a decade.
    if (lo > 0 && hi >= lo && std::isfinite(hi))
        widgets.plotWidget->xAxis->setRange(hi > lo ? QCPRange(lo, hi) : QCPRange(lo / 3, hi * 3));
}

namespace {

// Copies a graph's points back into a NoiseCurve in key order, so the math functions see what is
// drawn; a null graph gives an empty curve.
NoiseCurve curveOf(const QCPGraph *g) {
    NoiseCurve c;
    if (!g) return c;
    for (auto it = g->data()->constBegin(); it != g->data()->constEnd(); ++it) {
        c.offsets.append(it->key);
        c.dbcHz.append(it->value);
    }
    return c;
}

// Example: 25000 gives "25 kHz" and 1e6 gives "1 MHz".
QString offsetText(double hz) {
    if (hz >= 1e6) return QStringLiteral("%1 MHz").arg(hz / 1e6);
    if (hz >= 1e3) return QStringLiteral("%1 kHz").arg(hz / 1e3);
    return QStringLiteral("%1 Hz").arg(hz);
}

// NaN from noiseAt, for a decade outside a curve, shows as "-"; -103.27 shows as "-103.3".
QString levelText(double v) { return std::isfinite(v) ? QString::number(v, 'f', 1) : QStringLiteral("-"); }

}  // namespace

void PhaseNoise::fitLevels() {
    double lower = 0, upper = 0;
    // The y axis keeps its range when neither curve has a finite level.
    if (widgets.plotWidget && noiseAxisRange(curveOf(lower_), curveOf(upper_), &lower, &upper))
        widgets.plotWidget->yAxis->setRange(lower, upper);
}

void PhaseNoise::writeValues() {
    if (!values_) return;
    const NoiseCurve lower = curveOf(lower_), upper = curveOf(upper_);
    // The rows cover the union of both curves' offsets; with no points, lo stays at infinity and
    // decadeOffsets gives no rows.
    double lo = INFINITY, hi = -INFINITY;
    for (const NoiseCurve *c : {&lower, &upper})
        for (double o : c->offsets) {
            lo = std::min(lo, o);
            hi = std::max(hi, o);
        }
    QStringList rows;
    // The offset is right-aligned in 8 characters and each level in 7, matching the header written
    // below.
    for (double offset : decadeOffsets(lo, hi))
        rows << QStringLiteral("%1 %2 %3")
                    .arg(offsetText(offset), 8)
                    .arg(levelText(noiseAt(lower, offset)), 7)
                    .arg(levelText(noiseAt(upper, offset)), 7);
    // With no decade in range the table is left empty rather than showing a bare header.
    values_->setText(rows.isEmpty() ? QString()
                                    : QStringLiteral("%1 %2 %3\n")
                                              .arg(QStringLiteral("Offset"), 8)
                                              .arg(QStringLiteral("Lower"), 7)
                                              .arg(QStringLiteral("Upper"), 7) +
                                          rows.join(QLatin1Char('\n')) + QStringLiteral("\n      dBc/Hz"));
}

// Empty before setupPlot has run.
QString PhaseNoise::valuesText() const { return values_ ? values_->text() : QString(); }

}  // namespace orvanta
