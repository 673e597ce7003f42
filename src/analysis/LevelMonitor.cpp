#include "analysis/LevelMonitor.h"

#include <QDateTime>
#include <QWidget>
#include <cmath>
#include <qcustomplot.h>

#include "analysis/PlotStyle.h"
#include "base/Windows.h"
#include "markers/Marker.h"
#include "markers/MarkerMath.h"
#include "sweep/MarkerTimeSeries.h"

namespace orvanta {

LevelMonitorWidgets LevelMonitorWidgets::find(QWidget *fadingWindow) {
    LevelMonitorWidgets w;
    w.fading = fadingWindow;
    w.grView = control<QCustomPlot>(fadingWindow, "grView");
    return w;
}

LevelMonitor::LevelMonitor(const LevelMonitorWidgets &w, QObject *parent) : QObject(parent), widgets(w) {}

void LevelMonitor::multiplot() {
    QCustomPlot *view = widgets.grView;
    if (!view) return;
    darkPlot(view);
    // The default axis rect goes: every row of the layout is a marker's plot.
    view->plotLayout()->clear();
    view->plotLayout()->setRowSpacing(2);
    view->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    margins_ = new QCPMarginGroup(view);
    connectMouse();
}

bool LevelMonitor::shown() const { return widgets.fading && widgets.fading->isVisible(); }

void LevelMonitor::connectMouse() {
    if (mouseConnected_ || !widgets.grView) return;
    mouseConnected_ = true;
    // The time axes follow the samples until the user takes them over.
    connect(widgets.grView, &QCustomPlot::mouseWheel, this, [this] { autoRange_ = false; });
    connect(widgets.grView, &QCustomPlot::mouseMove, this, [this](QMouseEvent *e) {
        if (e->buttons() != Qt::NoButton) autoRange_ = false;
    });
    connect(widgets.grView, &QCustomPlot::mouseDoubleClick, this, [this] { autoRange_ = true; });
}

void LevelMonitor::createMarkerTimePlot(Marker &marker) {
    QCustomPlot *view = widgets.grView;
    if (!view) return;
    if (!margins_) margins_ = new QCPMarginGroup(view);
    QCPLayoutGrid *layout = view->plotLayout();
    const int row = layout->elementCount() == 0 ? 0 : layout->rowCount();

    Plot plot;
    plot.row = row;
    plot.cell = new QCPLayoutGrid;
    layout->addElement(row, 0, plot.cell);
    plot.cell->setRowSpacing(0);
    plot.title = new QCPTextElement(view, QStringLiteral("Marker %1").arg(marker.number()));
    plot.title->setTextColor(analysisTextColour());
    plot.cell->addElement(0, 0, plot.title);

    auto *rect = new QCPAxisRect(view);
    plot.cell->addElement(1, 0, rect);
    darkAxes(rect, 0.5);
    rect->setRangeDrag(Qt::Horizontal);
    rect->setRangeZoom(Qt::Horizontal);
    rect->setMarginGroup(QCP::msLeft | QCP::msRight, margins_);
    QCPAxis *time = rect->axis(QCPAxis::atBottom);
    QSharedPointer<QCPAxisTickerDateTime> ticker(new QCPAxisTickerDateTime);
    ticker->setDateTimeSpec(Qt::LocalTime);
    ticker->setDateTimeFormat(QStringLiteral("hh:mm:ss\nyyyy-MM-dd"));
    time->setTicker(ticker);
    const double now = QDateTime::currentMSecsSinceEpoch() / 1000.0;
    time->setRange(now - 60, now);
    rect->axis(QCPAxis::atLeft)->setLabel(QStringLiteral("dBm"));
    rect->axis(QCPAxis::atLeft)->setRange(-120, 0);

    plot.curve = view->addGraph(time, rect->axis(QCPAxis::atLeft));
    plot.curve->setName(marker.name);
    plot.curve->setPen(QPen(Qt::yellow, 1));

    marker.tplot = rect;
    plots_.insert(&marker, plot);
    QObject::connect(&marker, &QObject::destroyed, this, [this, m = &marker] { plots_.remove(m); });
}

void LevelMonitor::updateMarkerTimePlot(Marker &marker, const QVector<double> &frequencies, double timeNow,
                                        MarkerTimeSeries &timeMarkVals) {
    const auto it = plots_.constFind(&marker);
    Plot *plot = it == plots_.constEnd() ? nullptr : &plots_[&marker];
    if (plot) plot->curve->data()->clear();

    if (marker.isOff()) {
        if (plot) setPlotShown(marker, *plot, false);
        marker.runTimer.invalidate();
        return;
    }
    if (plot) {
        setPlotShown(marker, *plot, true);
        const double position = marker.frequency();
        const ReadoutFormat format{frequencies.isEmpty() ? 6 : setPrecision(frequencies, frequencies.first()),
                                   setUnit(position)};
        plot->title->setText(
            QStringLiteral("Marker %1 = %2").arg(marker.number()).arg(formatFrequency(position, format)));
    }

    const int n = marker.number();
    const int row = timeMarkVals.timeIndex();
    if (n >= 1 && n < MarkerTimeSeries::kColumns) {
        timeMarkVals.set(row, 0, timeNow);
        timeMarkVals.set(row, n, marker.dBm);
    }

    if (plot && n >= 1 && n < MarkerTimeSeries::kColumns) {
        QVector<double> t, level;
        for (int r = 0; r < timeMarkVals.rows(); ++r) {
            const double x = timeMarkVals.at(r, 0), y = timeMarkVals.at(r, n);
            if (std::isnan(x) || std::isnan(y)) continue;  // not written yet (or the marker was Off then)
            t.append(x);
            level.append(y);
        }
        // Rows are in time order (the series rotates), so no sort is needed.
        plot->curve->setData(t, level, true);
        const MarkerTrace *trace = marker.linkedTrace();
        const QString colour = trace && trace->colour ? trace->colour() : QString();
        plot->curve->setPen(QPen(colour.isEmpty() ? QColor(Qt::yellow) : QColor(colour), 1));
        if (!t.isEmpty()) {
            if (autoRange_) {
                QCPAxis *time = marker.tplot->axis(QCPAxis::atBottom);
                time->setRange(t.size() > 1 && t.last() > t.first() ? QCPRange(t.first(), t.last())
                                                                    : QCPRange(t.first() - 30, t.first() + 30));
            }
            bool found = false;
            const QCPRange levels = plot->curve->getValueRange(found, QCP::sdBoth);
            if (found) marker.tplot->axis(QCPAxis::atLeft)->setRange(levels.lower - 2, levels.upper + 2);
        }
    }

    if (marker.runTimer.isValid() && polarStep) polarStep(marker);
}

void LevelMonitor::setPlotShown(Marker &marker, Plot &plot, bool shown) {
    plot.cell->setVisible(shown);
    plot.title->setVisible(shown);
    marker.tplot->setVisible(shown);
    // A hidden element keeps its space in a layout grid: a hidden plot leaves
    // the grid (its row kept, nearly without weight) so that the others
    // share the window, and returns to its own row.
    QCPLayoutGrid *layout = widgets.grView ? widgets.grView->plotLayout() : nullptr;
    if (!layout) return;
    const bool inLayout = plot.cell->layout() != nullptr;
    if (!shown && inLayout) {
        layout->take(plot.cell);
        layout->setRowStretchFactor(plot.row, 1e-6);
    } else if (shown && !inLayout) {
        layout->addElement(plot.row, 0, plot.cell);
        layout->setRowStretchFactor(plot.row, 1);
    }
}

void LevelMonitor::updateMarkerTimePlots(const MarkerSet &markers, const QVector<double> &frequencies, double timeNow,
                                         MarkerTimeSeries &timeMarkVals) {
    for (Marker *m : markers)
        if (m) updateMarkerTimePlot(*m, frequencies, timeNow, timeMarkVals);
    if (widgets.grView) widgets.grView->replot(QCustomPlot::rpQueuedReplot);
    if (afterStep) afterStep();
}

void LevelMonitor::updateMarkerTimePlots(const MarkerSet &markers, double timeNow, MarkerTimeSeries &timeMarkVals) {
    for (Marker *m : markers) {
        if (!m) continue;
        QVector<double> frequencies, levels;
        const MarkerTrace *trace = m->linkedTrace();
        if (trace && trace->fetch && !trace->fetch(frequencies, levels)) frequencies.clear();
        updateMarkerTimePlot(*m, frequencies, timeNow, timeMarkVals);
    }
    if (widgets.grView) widgets.grView->replot(QCustomPlot::rpQueuedReplot);
    if (afterStep) afterStep();
}

void LevelMonitor::recordSweep(const MarkerSet &markers, const QVector<double> &frequencies,
                               MarkerTimeSeries &timeMarkVals) {
    if (frequencies.isEmpty() || frequencies.first() == frequencies.last() || !shown()) return;
    const double now = QDateTime::currentMSecsSinceEpoch() / 1000.0;
    updateMarkerTimePlots(markers, frequencies, now, timeMarkVals);
    timeMarkVals.advance();
}

QString LevelMonitor::title(const Marker &marker) const {
    const auto it = plots_.constFind(&marker);
    return it == plots_.constEnd() ? QString() : it->title->text();
}

QCPGraph *LevelMonitor::curve(const Marker &marker) const {
    const auto it = plots_.constFind(&marker);
    return it == plots_.constEnd() ? nullptr : it->curve;
}

}  // namespace orvanta
