#pragma once
#include <QMargins>
#include <QObject>
#include <QPointer>

class QCPAxis;
class QCPColorScale;
class QCustomPlot;

namespace orvanta {

// Keeps the spectrum graph and the waterfall under it on one frequency axis:
// both plot areas span the same screen columns (so that a waterfall column
// lies under the graph's frequency), wide enough for the level axis of the
// one and the sweep axis of the other, and ending before the colour scale,
// which sits beside the waterfall only. The colour scale's bar spans the
// waterfall's screen rows. Realigns after every replot of either plot, so
// resizes and changing tick labels are followed. GUI thread only.
class PlotAlignment : public QObject {
    Q_OBJECT
public:
    // Space kept right of the shared plot areas, pixels: the last frequency
    // label of the graph reaches half its width past the axis end.
    static constexpr int kRightPad = 24;

    PlotAlignment(QCustomPlot *graph, QCustomPlot *waterfall, QCustomPlot *histogram, QObject *parent = nullptr);

    // The colour scale in the histogram plot (replaced at every run start).
    void setColourScale(QCPColorScale *scale);
    void align();

    // Pixels an axis needs beside its plot area (ticks, labels, title).
    static int axisMargin(QCPAxis *axis);

private:
    void apply(QCustomPlot *plot, const QMargins &margins, int autoSides);

    QPointer<QCustomPlot> graph_, waterfall_, histogram_;
    QPointer<QCPColorScale> scale_;
    bool aligning_ = false;
};

}  // namespace orvanta
