#include "analysis/PhaseNoise.h"

#include <QWidget>
#include <algorithm>
#include <cmath>
#include <qcustomplot.h>

#include "analysis/PhaseNoiseMath.h"
#include "analysis/PlotStyle.h"
#include "app/Windows.h"
#include "display/TextBox.h"
#include "display/Trace.h"
#include "markers/MarkerMath.h"

namespace orvanta {

PhaseNoiseWidgets PhaseNoiseWidgets::find(QWidget *phasenoiseWindow)
{
    PhaseNoiseWidgets w;
    w.phasenoise = phasenoiseWindow;
    w.plotWidget = control<QCustomPlot>(phasenoiseWindow, "plotWidget");
    return w;
}

PhaseNoise::PhaseNoise(const PhaseNoiseWidgets &w) : widgets(w) {}

void PhaseNoise::setupPlot()
{
    QCustomPlot *p = widgets.plotWidget;
    if (!p)
        return;
    darkPlot(p);
    darkAxes(p->axisRect(), 0.5);
    p->yAxis->setRange(-120, -40);
    p->yAxis->setLabel(QStringLiteral("Phase Noise (dBc/Hz)"));
    p->xAxis->setLabel(QStringLiteral("Offset Frequency (Hz)"));
    p->xAxis->setScaleType(QCPAxis::stLogarithmic);
    QSharedPointer<QCPAxisTickerLog> ticker(new QCPAxisTickerLog);
    p->xAxis->setTicker(ticker);
    p->xAxis->setNumberFormat(QStringLiteral("eb"));
    p->xAxis->setNumberPrecision(0);
    p->xAxis->grid()->setSubGridVisible(true);
    // A log axis needs a positive range before the first curve arrives.
    p->xAxis->setRange(1e3, 1e7);
}

bool PhaseNoise::shown() const
{
    return widgets.phasenoise && widgets.phasenoise->isVisible();
}

void PhaseNoise::phaseNoise(Trace &trace, bool lsb, Trace &trace1)
{
    const std::optional<TraceData> data = trace.fetchData();
    if (!data || data->frequencies.isEmpty())
        return;
    bool ok = false;
    const double rbw = hooks.rbwText ? hooks.rbwText().trimmed().toDouble(&ok) : 0.0;
    if (!ok || !(rbw > 0) || !hooks.marker1Position)
        return;
    const double markerHz = hooks.marker1Position();
    const int rbwX = hooks.rbwX ? hooks.rbwX() : 1;

    const NoiseCurve curve = sidebandAt(data->frequencies, data->levels, markerHz, rbw, rbwX, lsb);
    if (trace.noise)
        trace.noise->setData(curve.offsets, curve.dbcHz);

    if (!trace1.box)
        return;
    trace1.box->setVisible(true);
    if (lsb) {
        // Same format as marker 1's readout on trace 1's data.
        const std::optional<TraceData> t1 = &trace == &trace1 ? data : trace1.fetchData();
        if (t1 && !t1->frequencies.isEmpty())
            trace1.box->setText(formatFrequency(markerHz, readoutFormat(t1->frequencies, t1->frequencies.first())));
    }
}

void PhaseNoise::update(Trace &t1, Trace &t2)
{
    phaseNoise(t1, true, t1);
    phaseNoise(t2, false, t1);
    fitOffsets(t1, t2);
    if (widgets.plotWidget)
        widgets.plotWidget->replot(QCustomPlot::rpQueuedReplot);
}

void PhaseNoise::fitOffsets(Trace &t1, Trace &t2)
{
    if (!widgets.plotWidget)
        return;
    double lo = INFINITY, hi = -INFINITY;
    for (const Trace *t : {&t1, &t2}) {
        if (!t->noise || t->noise->data()->isEmpty())
            continue;
        lo = std::min(lo, t->noise->data()->constBegin()->key);
        hi = std::max(hi, (t->noise->data()->constEnd() - 1)->key);
    }
    // Offsets are positive by construction; a single point gets a decade.
    if (lo > 0 && hi >= lo && std::isfinite(hi))
        widgets.plotWidget->xAxis->setRange(hi > lo ? QCPRange(lo, hi) : QCPRange(lo / 3, hi * 3));
}

}  // namespace orvanta
