#pragma once
#include <QVector>
#include <qcustomplot.h>

namespace orvanta {

// The application's plot widget: a QCustomPlot that repaints cheaply.
//
// QCustomPlot draws its layers into a transparent buffer, then at every
// repaint fills the widget with the background and blends the buffer over
// it. With an opaque black background (every plot of the main window has
// one) the lowest buffer here starts filled with black instead, so a
// repaint is a plain copy of it: no fill, no per-pixel blend. The pixels are
// the same: anything blended over transparent and then over black comes out
// as it does blended over black directly (over another colour the rounding
// of antialiased edges would differ, so other backgrounds, and background
// pixmaps, paint as QCustomPlot paints them).
//
// From its first display update on (replotUpdate), such a plot also keeps
// its background, grid and axes apart from the layers in between ("main" up to, not including, "axes": the curves and
// items), so that replotData() redraws only those: a display update that
// moved a curve or a marker does not draw the grid and the axes again.
// What they show is checked at every replotData(): a change of an axis range
// or label, of the plot area or of the widget's size makes it a full
// replot. Anything else static (pens, colours, ticker settings, the
// background) must be followed by replot(), as with any QCustomPlot.
//
// Exports (toPixmap, savePng, ...) draw afresh and do not use the buffers.
// GUI thread only.
class Plot : public QCustomPlot {
    Q_OBJECT
public:
    explicit Plot(QWidget *parent = nullptr);

    // Whether repaints copy an opaque buffer (the background is solid
    // opaque black and no background pixmap is set).
    bool opaqueBuffer() const;
    const QBrush &backgroundBrush() const { return mBackgroundBrush; }

    // Queues a repaint for a change of the curves and items only; like
    // replot(rpQueuedReplot), requests until it runs are one. It becomes a
    // full replot where the background, grid or axes must be drawn again.
    void replotData();
    // Replots of each kind so far (for tests).
    int fullReplots() const { return fullReplots_; }
    int dataReplots() const { return dataReplots_; }

    // replotData() on a Plot, replot(rpQueuedReplot) on any other plot.
    static void replotDataOf(QCustomPlot *plot);
    // The same for a run's display update: from the first on, a Plot keeps
    // its layers apart (until then replotData() is a full replot, and the
    // plot holds one paint buffer instead of three).
    static void replotUpdate(QCustomPlot *plot);

protected:
    void paintEvent(QPaintEvent *event) override;
    // Called first by every replot (and export): where the layers and the
    // buffers are arranged for it.
    void updateLayout() override;

private:
    // What the background, grid and axes are drawn from.
    struct StaticState {
        QRect viewport;
        QVector<QRect> areas;
        QVector<double> ranges;
        QStringList labels;
        QVector<quintptr> other;  // visibility, scale, tickers
        bool operator==(const StaticState &o) const {
            return viewport == o.viewport && areas == o.areas && ranges == o.ranges && labels == o.labels &&
                   other == o.other;
        }
    };
    StaticState staticState() const;
    void arrangeLayers();
    void runDataReplot();

    bool dataLayers_ = false;   // a display update has come (replotUpdate)
    bool layered_ = false;      // the layers are arranged as described above
    QVector<QCPLayer *> data_;  // the layers replotData() redraws, lowest first
    StaticState drawnFor_;      // at the last full replot
    bool dataReplotQueued_ = false;
    int fullReplots_ = 0, dataReplots_ = 0;
};

}  // namespace orvanta
