/*
 * Finds one left edge and one right edge, in window coordinates, for the plot areas of the graph
 * and the waterfall, and writes them as fixed side margins. It then sets the colour scale's
 * vertical margins so the bar covers the waterfall's plot rows. align runs after each replot of
 * either plot. apply queues a replot only when margins change, and aligning_ stops align from
 * re-entering while it runs.
 */
#include "display/PlotAlignment.h"

#include <algorithm>
#include <qcustomplot.h>

namespace orvanta {

namespace {
constexpr int kWaterfallPad = 4;   // right of the waterfall's plot area, before the colour scale
constexpr int kMinimumWidth = 20;  // of the shared plot area, however narrow the window

// QCPAxis::calculateMargin is protected; a member pointer named through a
// derived class reaches it without touching the axis' type.
struct AxisMargin : QCPAxis {
    static int of(QCPAxis *axis) { return (axis->*(&AxisMargin::calculateMargin))(); }
};

QPoint origin(QWidget *w) { return w->mapTo(w->window(), QPoint(0, 0)); }
}  // namespace

PlotAlignment::PlotAlignment(QCustomPlot *graph, QCustomPlot *waterfall, QCustomPlot *histogram, QObject *parent)
    : QObject(parent), graph_(graph), waterfall_(waterfall), histogram_(histogram) {
    connect(graph, &QCustomPlot::afterReplot, this, &PlotAlignment::align);
    if (waterfall) connect(waterfall, &QCustomPlot::afterReplot, this, &PlotAlignment::align);
}

void PlotAlignment::setColourScale(QCPColorScale *scale) {
    scale_ = scale;
    align();
}

int PlotAlignment::axisMargin(QCPAxis *axis) {
    if (!axis || !axis->visible()) return 0;
    return AxisMargin::of(axis) + axis->offset();
}

void PlotAlignment::apply(QCustomPlot *plot, const QMargins &margins, int autoSides) {
    QCPAxisRect *rect = plot->axisRect();
    const QMargins now = rect->margins();
    // Only the fixed sides and the set of automatic sides are compared. A replot is queued only on
    // a change, so the afterReplot-to-align cycle stops once the margins match.
    bool differs = int(rect->autoMargins()) != autoSides;
    if (!(autoSides & QCP::msLeft)) differs |= now.left() != margins.left();
    if (!(autoSides & QCP::msRight)) differs |= now.right() != margins.right();
    if (!(autoSides & QCP::msTop)) differs |= now.top() != margins.top();
    if (!(autoSides & QCP::msBottom)) differs |= now.bottom() != margins.bottom();
    if (!differs) return;
    rect->setAutoMargins(QCP::MarginSides(autoSides));
    rect->setMargins(margins);
    plot->replot(QCustomPlot::rpQueuedReplot);
}

void PlotAlignment::align() {
    if (aligning_ || !graph_) return;
    aligning_ = true;
    // A hidden or zero-height waterfall leaves the graph aligned by its own axis alone.
    const bool shown = waterfall_ && waterfall_->isVisible() && waterfall_->height() > 0;
    const QPoint g = origin(graph_);
    int left = g.x() + axisMargin(graph_->yAxis);
    int right = g.x() + graph_->width() - kRightPad;
    QPoint w;
    if (shown) {
        w = origin(waterfall_);
        left = std::max(left, w.x() + axisMargin(waterfall_->yAxis));
        right = std::min(right, w.x() + waterfall_->width() - kWaterfallPad);
    }
    // With left 300 and right 310, right becomes 320, so the plot area stays 20 pixels wide.
    right = std::max(right, left + kMinimumWidth);
    // The graph keeps automatic top and bottom margins, while the waterfall gets fixed 2-pixel
    // ones.
    apply(graph_, QMargins(left - g.x(), 0, g.x() + graph_->width() - right, 0), QCP::msTop | QCP::msBottom);
    if (shown) {
        apply(waterfall_, QMargins(left - w.x(), 2, w.x() + waterfall_->width() - right, 2), QCP::msNone);
        if (scale_ && histogram_) {
            // The bar over the same screen rows as the waterfall's plot area.
            const QRect area = waterfall_->axisRect()->rect();
            const QPoint h = origin(histogram_);
            // Top and bottom are clamped at zero where the waterfall's plot area reaches past the
            // histogram's edges.
            const int top = std::max(0, w.y() + area.top() - h.y());
            const int bottom = std::max(0, h.y() + histogram_->height() - (w.y() + area.top() + area.height()));
            const QMargins want(0, top, 0, bottom);
            const QMargins now = scale_->margins();
            if (scale_->autoMargins() != (QCP::msLeft | QCP::msRight) || now.top() != top || now.bottom() != bottom) {
                scale_->setAutoMargins(QCP::msLeft | QCP::msRight);
                scale_->setMargins(want);
                histogram_->replot(QCustomPlot::rpQueuedReplot);
            }
        }
    }
    aligning_ = false;
}

}  // namespace orvanta
