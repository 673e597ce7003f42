/*
 * Keeps one stacked plot per marker in grView and fills it from a rotating time series of marker
 * levels. recordSweep turns each finished sweep into a recordSample call. recordSample writes one
 * row (time in column 0, each marker's level in its own column), hands every level to polarStep
 * and marks the series dirty. redraw later rebuilds every plot's curve from the series, oldest
 * first. multiplot empties the layout so the first createMarkerTimePlot lands in row 0, and
 * linkTimeAxes links only plots that already exist. autoRange_ is cleared by wheel or drag, set
 * again by a double click, and decides whether redraw moves the time axes.
 */
#include "analysis/LevelMonitor.h"

#include <QDateTime>
#include <QWidget>
#include <cmath>
#include <memory>
#include <qcustomplot.h>

#include "analysis/PlotStyle.h"
#include "base/Windows.h"
#include "markers/Marker.h"
#include "markers/MarkerMath.h"
#include "sweep/TraceModel.h"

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
    // One margin group shared by every plot lines up their left and right margins, so the time
    // axes stack exactly above each other.
    margins_ = new QCPMarginGroup(view);
    connectMouse();
}

bool LevelMonitor::shown() const { return widgets.fading && widgets.fading->isVisible(); }

void LevelMonitor::connectMouse() {
    // The flag keeps the handlers from being connected twice, which would run each lambda twice
    // per event.
    if (mouseConnected_ || !widgets.grView) return;
    mouseConnected_ = true;
    // The time axes follow the samples until the user takes them over.
    connect(widgets.grView, &QCustomPlot::mouseWheel, this, [this] { autoRange_ = false; });
    connect(widgets.grView, &QCustomPlot::mouseMove, this, [this](QMouseEvent *e) {
        // Only a move with a button held (a drag) takes the axes over; hovering leaves auto
        // ranging on.
        if (e->buttons() != Qt::NoButton) autoRange_ = false;
    });
    connect(widgets.grView, &QCustomPlot::mouseDoubleClick, this, [this] { autoRange_ = true; });
}

void LevelMonitor::createMarkerTimePlot(Marker &marker) {
    QCustomPlot *view = widgets.grView;
    if (!view) return;
    if (!margins_) margins_ = new QCPMarginGroup(view);
    QCPLayoutGrid *layout = view->plotLayout();
    // An emptied layout gives row 0; otherwise the plot goes below the last row, e.g. after M1 and
    // M2 rowCount is 2, so M3 takes row 2.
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
    // Before any sample the time axis shows the last 60 s up to the moment the plot is made.
    const double now = QDateTime::currentMSecsSinceEpoch() / 1000.0;
    time->setRange(now - 60, now);
    rect->axis(QCPAxis::atLeft)->setLabel(QStringLiteral("dBm"));
    rect->axis(QCPAxis::atLeft)->setRange(-120, 0);
    plot.rect = rect;

    plot.curve = view->addGraph(time, rect->axis(QCPAxis::atLeft));
    plot.curve->setName(marker.name);
    plot.curve->setPen(QPen(Qt::yellow, 1));

    plots_.insert(&marker, plot);
    // The entry is dropped when the marker dies, so redraw, title and curve never look up a
    // dangling key; the plot items stay with the QCustomPlot.
    QObject::connect(&marker, &QObject::destroyed, this, [this, m = &marker] { plots_.remove(m); });
}

void LevelMonitor::linkTimeAxes() {
    QList<QCPAxis *> axes;
    // Only plots present now are linked; a plot created after this call moves on its own.
    for (const Plot &p : plots_) axes << p.rect->axis(QCPAxis::atBottom);
    // One guard for the group: a range set from a neighbour's change must not
    // echo back around the group.
    auto busy = std::make_shared<bool>(false);
    for (QCPAxis *from : axes) {
        for (QCPAxis *to : axes) {
            if (from == to) continue;
            // Every axis is wired to every other, so 4 plots make 12 connections.
            QObject::connect(from, QOverload<const QCPRange &>::of(&QCPAxis::rangeChanged), to,
                             [busy, to](const QCPRange &range) {
                                 // With the guard set, the rangeChanged signals that the setRange
                                 // below causes on the other axes return here, so one drag moves
                                 // each axis once.
                                 if (*busy) return;
                                 *busy = true;
                                 to->setRange(range);
                                 to->parentPlot()->replot(QCustomPlot::rpQueuedReplot);
                                 *busy = false;
                             });
        }
    }
}

void LevelMonitor::reset(int rows) {
    series_.reset(rows);
    dirty_ = true;
}

void LevelMonitor::recordSample(const MarkerSet &markers, double timeNow, const LevelOf &levelOf) {
    const int row = series_.timeIndex();
    for (Marker *m : markers) {
        if (!m) continue;
        if (m->isOff()) {
            if (markerOff) markerOff(*m);
            continue;
        }
        // Without levelOf the marker's own dBm value is the sample.
        const double level = levelOf ? levelOf(*m) : m->dBm;
        const int n = m->number();
        // Only M1..M4 have a column; a marker numbered outside 1..4 still reaches polarStep but is
        // not stored.
        if (n >= 1 && n < MarkerTimeSeries::kColumns) {
            // Column 0 is written only when at least one marker in range is written in this row.
            series_.set(row, 0, timeNow);
            series_.set(row, n, level);
        }
        if (polarStep) polarStep(*m, level);
    }
    // The row advances once after all markers, so every marker of one sample shares the same row
    // and time stamp.
    series_.advance();
    dirty_ = true;
    if (afterStep) afterStep();
}

void LevelMonitor::recordSweep(const MarkerSet &markers, const TraceModel &model, const FinishedSweep &sweep) {
    // Returning here also skips polarStep and afterStep, so a pattern measurement gets no points
    // while the window is hidden.
    if (model.zeroSpan() || !shown()) return;
    // completedUtcMs is milliseconds; the series keeps seconds since the epoch.
    recordSample(markers, double(sweep.completedUtcMs) / 1000.0, [&model](const Marker &m) {
        // linked is a 1-based trace number; a marker linked to none reads NaN, which redraw and
        // samples skip.
        return m.linked >= 1 ? m.levelOn(model.traceAtSweep(m.linked - 1)) : std::nan("");
    });
}

void LevelMonitor::setPlotShown(Plot &plot, bool shown) {
    plot.cell->setVisible(shown);
    plot.title->setVisible(shown);
    plot.rect->setVisible(shown);
    // A hidden element keeps its space in a layout grid: a hidden plot leaves
    // the grid (its row kept, nearly without weight) so that the others
    // share the window, and returns to its own row.
    QCPLayoutGrid *layout = widgets.grView ? widgets.grView->plotLayout() : nullptr;
    if (!layout) return;
    // A cell with no layout was taken out by an earlier hide; the checks make repeated hides or
    // shows do nothing.
    const bool inLayout = plot.cell->layout() != nullptr;
    if (!shown && inLayout) {
        layout->take(plot.cell);
        // The row stays with a tiny stretch instead of being removed, so plot.row still names this
        // plot's row and the other markers' rows do not shift.
        layout->setRowStretchFactor(plot.row, 1e-6);
    } else if (shown && !inLayout) {
        layout->addElement(plot.row, 0, plot.cell);
        layout->setRowStretchFactor(plot.row, 1);
    }
}

void LevelMonitor::redrawPlot(Marker &marker, Plot &plot, const QVector<double> &frequencies) {
    // The curve is emptied first so an Off marker's hidden plot keeps no stale data.
    plot.curve->data()->clear();
    if (marker.isOff()) {
        setPlotShown(plot, false);
        return;
    }
    setPlotShown(plot, true);
    const double position = marker.frequency();
    // Without frequencies the title uses 6 digits of precision.
    const ReadoutFormat format{frequencies.isEmpty() ? 6 : setPrecision(frequencies, frequencies.first()),
                               setUnit(position)};
    plot.title->setText(QStringLiteral("Marker %1 = %2").arg(marker.number()).arg(formatFrequency(position, format)));

    const int n = marker.number();
    if (n < 1 || n >= MarkerTimeSeries::kColumns) return;
    QVector<double> t, level;
    for (int i = 0; i < series_.rows(); ++i) {
        const int r = series_.ordered(i);
        const double x = series_.at(r, 0), y = series_.at(r, n);
        if (std::isnan(x) || std::isnan(y)) continue;  // not written yet (or the marker was Off then)
        t.append(x);
        level.append(y);
    }
    // In time order already, so no sort is needed.
    plot.curve->setData(t, level, true);
    const QString colour = marker.traceColour();
    plot.curve->setPen(QPen(colour.isEmpty() ? QColor(Qt::yellow) : QColor(colour), 1));
    if (t.isEmpty()) return;
    if (autoRange_) {
        QCPAxis *time = plot.rect->axis(QCPAxis::atBottom);
        // One sample, or samples all at one time, give a 60 s window around it: a single sample at
        // 1000 s shows 970..1030.
        time->setRange(t.size() > 1 && t.last() > t.first() ? QCPRange(t.first(), t.last())
                                                            : QCPRange(t.first() - 30, t.first() + 30));
    }
    bool found = false;
    const QCPRange levels = plot.curve->getValueRange(found, QCP::sdBoth);
    // The level axis spans the drawn levels with 2 dB spare at each end, e.g. -80..-60 dBm shows
    // -82..-58.
    if (found) plot.rect->axis(QCPAxis::atLeft)->setRange(levels.lower - 2, levels.upper + 2);
}

void LevelMonitor::redraw(const MarkerSet &markers, const FrequenciesOf &frequenciesOf, bool always) {
    if (!dirty_ && !always) return;
    // The flag is cleared before drawing, so samples arriving later mark it again for the next
    // redraw.
    dirty_ = false;
    for (Marker *m : markers) {
        if (!m) continue;
        const auto it = plots_.find(m);
        if (it == plots_.end()) continue;
        redrawPlot(*m, *it, frequenciesOf ? frequenciesOf(*m) : QVector<double>());
    }
    // All plots share one queued replot instead of one per marker.
    if (widgets.grView) widgets.grView->replot(QCustomPlot::rpQueuedReplot);
}

QList<LevelSeries> LevelMonitor::samples(const MarkerSet &markers) const {
    QList<LevelSeries> out;
    for (const Marker *m : markers) {
        if (!m || m->isOff()) continue;
        const int n = m->number();
        if (n < 1 || n >= MarkerTimeSeries::kColumns) continue;
        LevelSeries s;
        s.marker = m->name;
        for (int i = 0; i < series_.rows(); ++i) {
            const int r = series_.ordered(i);
            const double x = series_.at(r, 0), y = series_.at(r, n);
            if (std::isnan(x) || std::isnan(y)) continue;
            s.times.append(x);
            s.levels.append(y);
        }
        // A marker with no stored sample is left out of the export rather than given an empty
        // series.
        if (!s.times.isEmpty()) out.append(s);
    }
    return out;
}

QString LevelMonitor::title(const Marker &marker) const {
    const auto it = plots_.constFind(&marker);
    return it == plots_.constEnd() ? QString() : it->title->text();
}

QCPAxisRect *LevelMonitor::plotOf(const Marker &marker) const {
    const auto it = plots_.constFind(&marker);
    return it == plots_.constEnd() ? nullptr : it->rect;
}

QCPGraph *LevelMonitor::curve(const Marker &marker) const {
    const auto it = plots_.constFind(&marker);
    return it == plots_.constEnd() ? nullptr : it->curve;
}

}  // namespace orvanta
