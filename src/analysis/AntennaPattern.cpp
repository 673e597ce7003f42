#include "analysis/AntennaPattern.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QProgressBar>
#include <QSpinBox>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <qcustomplot.h>

#include "analysis/PatternMath.h"
#include "analysis/PlotStyle.h"
#include "app/PopUp.h"
#include "app/Windows.h"
#include "markers/Marker.h"

namespace orvanta {

const QString AntennaPattern::kNeedsLevelMonitor =
    QStringLiteral("Measurement requires Signal Level Monitor window to be open");

PatternWidgets PatternWidgets::find(QWidget *patternWindow, QWidget *mainWindow, QWidget *fadingWindow)
{
    PatternWidgets w;
    w.mainWindow = mainWindow;
    w.fading = fadingWindow;
    w.plotwidget = control<QCustomPlot>(patternWindow, "plotwidget");
    w.progress = control<QProgressBar>(patternWindow, "progress");
    w.manual = control<QCheckBox>(patternWindow, "manual");
    w.clockwise = control<QCheckBox>(patternWindow, "clockwise");
    w.beamUp = control<QCheckBox>(patternWindow, "beamUp");
    w.scanCount = control<QSpinBox>(patternWindow, "scanCount");
    w.max = control<QAbstractButton>(patternWindow, "max");
    w.avg = control<QAbstractButton>(patternWindow, "avg");
    w.min = control<QAbstractButton>(patternWindow, "min");
    w.heading = control<QSpinBox>(patternWindow, "heading");
    w.rotateTime = control<QSpinBox>(patternWindow, "rotateTime");
    w.refdBm = control<QSpinBox>(patternWindow, "refdBm");
    w.measure = control<QAbstractButton>(patternWindow, "measure");
    return w;
}

AntennaPattern::AntennaPattern(const PatternWidgets &w, QObject *parent) : QObject(parent), widgets(w) {}

void AntennaPattern::createPolarGrid(int rings, double radius)
{
    QCustomPlot *p = widgets.plotwidget;
    if (!p || rings < 1 || !(radius > 0))
        return;
    for (QCPAbstractItem *item : grid_)
        p->removeItem(item);
    grid_.clear();

    darkPlot(p);
    p->axisRect()->setBackground(Qt::black);
    p->xAxis->setVisible(false);
    p->yAxis->setVisible(false);
    const double edge = radius * 1.05;
    p->xAxis->setRange(-edge, edge);
    p->yAxis->setRange(-edge, edge);
    // 1:1 aspect at every size: the x range follows the widget's shape.
    connect(p, &QCustomPlot::beforeReplot, this, [p] { p->xAxis->setScaleRatio(p->yAxis, 1.0); },
            Qt::UniqueConnection);

    auto circle = [&](double r, const QPen &pen) {
        auto *ring = new QCPItemEllipse(p);
        ring->setLayer(QStringLiteral("grid"));  // under the pattern curves
        ring->topLeft->setCoords(-r, r);
        ring->bottomRight->setCoords(r, -r);
        ring->setPen(pen);
        ring->setSelectable(false);
        grid_.append(ring);
    };
    const QPen grey(QColor(Qt::gray), 0.3);
    for (int i = 1; i <= rings; ++i)
        circle(i * radius / rings, grey);
    // 3 1/3 dB below the reference for 4 rings of 10 dB.
    circle(radius - radius / (rings * 3.0), QPen(QColor(Qt::red), 0.3));

    const QPen spokePen(QColor(Qt::gray), 0.5);
    for (int deg = 0; deg < 360; deg += 15) {
        auto *spoke = new QCPItemLine(p);
        spoke->setLayer(QStringLiteral("grid"));
        spoke->start->setCoords(0, 0);
        const QPointF end = polarPoint(radius, headingAngle(deg));
        spoke->end->setCoords(end.x(), end.y());
        spoke->setPen(spokePen);
        spoke->setSelectable(false);
        grid_.append(spoke);
    }
    p->replot(QCustomPlot::rpQueuedReplot);
}

void AntennaPattern::createPolarCurve(Marker &marker)
{
    QCustomPlot *p = widgets.plotwidget;
    if (!p)
        return;
    auto *curve = new QCPCurve(p->xAxis, p->yAxis);
    curve->setName(marker.name);
    curve->setPen(QPen(Qt::yellow, 1));
    marker.polar = curve;
}

void AntennaPattern::connectPassive()
{
    if (widgets.measure)
        connect(widgets.measure, &QAbstractButton::clicked, this, &AntennaPattern::startPolarPlot);
}

bool AntennaPattern::levelMonitorShown() const
{
    return widgets.fading && widgets.fading->isVisible();
}

bool AntennaPattern::checked(QCheckBox *box) const
{
    return box && box->isChecked();
}

void AntennaPattern::setProgress(int percent)
{
    if (widgets.progress)
        widgets.progress->setValue(std::clamp(percent, 0, 100));
}

void AntennaPattern::startPolarPlot()
{
    if (!levelMonitorShown()) {
        popUp(widgets.mainWindow, kNeedsLevelMonitor, QStringLiteral("Ok"), QStringLiteral("Critical"));
        return;
    }
    for (Marker *m : markers)
        if (m)
            setPolarPlot(*m);
}

void AntennaPattern::setPolarPlot(Marker &marker)
{
    if (marker.isOff())
        return;
    setProgress(0);
    if (checked(widgets.manual)) {
        marker.samples.clear();  // the points of earlier headings stay
    } else {
        marker.sweeptime.clear();
        marker.amplitude.clear();
    }
    marker.runTimer.start();
}

void AntennaPattern::updatePolarPlot(Marker &marker)
{
    // Only a running measurement has a start time to measure from.
    if (!marker.runTimer.isValid())
        return;
    QVector<double> theta;
    if (checked(widgets.manual)) {
        const int scanCount = widgets.scanCount ? std::max(widgets.scanCount->value(), 1) : 1;
        if (marker.samples.size() < scanCount) {
            marker.samples.append(marker.dBm);
            setProgress(sampleProgress(marker.samples.size(), scanCount));
            return;
        }
        const PatternStatistic which = widgets.max && widgets.max->isChecked()   ? PatternStatistic::Maximum
                                       : widgets.min && widgets.min->isChecked() ? PatternStatistic::Minimum
                                                                                 : PatternStatistic::Average;
        marker.amplitude.append(statistic(marker.samples, which));
        marker.sweeptime.append(widgets.heading ? widgets.heading->value() : 0);
        marker.runTimer.invalidate();  // this heading is done
        for (double degrees : marker.sweeptime)
            theta.append(headingAngle(degrees));
    } else {
        const double elapsed = elapsedSeconds ? elapsedSeconds(marker) : marker.runTimer.elapsed() / 1000.0;
        // The first point is the start of the turn, whenever it arrives.
        marker.sweeptime.append(marker.sweeptime.isEmpty() ? 0.0 : elapsed);
        marker.amplitude.append(marker.dBm);
        const bool clockwise = checked(widgets.clockwise);
        const double rotateTime = widgets.rotateTime ? std::max(widgets.rotateTime->value(), 1) : 60;
        for (double t : marker.sweeptime)
            theta.append(timedAngle(t, rotateTime, clockwise));
        if (widgets.heading)
            widgets.heading->setValue(timedHeading(theta.last(), clockwise));
        setProgress(turnProgress(theta.last()));
    }

    const double peak = patternPeak(marker.amplitude, widgets.refdBm ? widgets.refdBm->value() : -20);
    const QVector<double> r = patternRadii(marker.amplitude, peak);
    QVector<QPointF> points;
    for (int i = 0; i < r.size() && i < theta.size(); ++i)
        points.append(polarPoint(r[i], theta[i]));
    draw(marker, points);

    if (!checked(widgets.manual)) {
        const double rotateTime = widgets.rotateTime ? std::max(widgets.rotateTime->value(), 1) : 60;
        if (marker.sweeptime.last() >= rotateTime) {
            marker.runTimer.invalidate();  // the turn is complete
            if (checked(widgets.beamUp))
                rotatePolarPlot(marker, r, theta);
        }
    }
}

void AntennaPattern::rotatePolarPlot(Marker &marker, const QVector<double> &r, const QVector<double> &theta)
{
    const bool anticlockwise = std::any_of(theta.begin(), theta.end(), [](double t) { return t < 0; });
    draw(marker, rotatedPattern(r, theta, peakUpBearing(marker.amplitude), !anticlockwise));
}

void AntennaPattern::draw(Marker &marker, const QVector<QPointF> &points)
{
    if (!marker.polar)
        return;
    QVector<double> x, y;
    x.reserve(points.size());
    y.reserve(points.size());
    for (const QPointF &pt : points) {
        x.append(pt.x());
        y.append(pt.y());
    }
    marker.polar->setData(x, y);
    const MarkerTrace *trace = marker.linkedTrace();
    const QString colour = trace && trace->colour ? trace->colour() : QString();
    marker.polar->setPen(QPen(colour.isEmpty() ? QColor(Qt::yellow) : QColor(colour), 1));
    if (widgets.plotwidget)
        widgets.plotwidget->replot(QCustomPlot::rpQueuedReplot);
}

}  // namespace orvanta
