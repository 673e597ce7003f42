#pragma once
#include <QObject>
#include <QPointer>
#include <QVector>
#include <qcustomplot.h>

#include "display/HistoryView.h"
#include "display/WaterfallImage.h"
#include "display/WaterfallRows.h"

class QCheckBox;
class QSpinBox;

namespace orvanta {

class PlotAlignment;

// Controls of the main window the waterfall uses.
struct WaterfallWidgets {
    QCustomPlot *waterfall = nullptr;     // the image
    QCustomPlot *histogram = nullptr;     // the colour-scale control
    QSpinBox *waterfall_size = nullptr;   // greatest height in pixels; 0 stops updates
    QCheckBox *waterfall_auto = nullptr;  // levels follow the data
};

// The waterfall under the spectrum graph: one row per history row, the
// newest (row 0, the sweep in progress) at the top, the sweeps ago counted
// on its left axis; coloured by level with the plasma map through a
// colour-scale control whose limits the user can drag. Once linked to the
// graph it shares the graph's frequency axis: the same screen columns, the
// same range through zoom and pan. GUI thread only.
//
// Speed: the picture is kept at display resolution, one value per pixel
// column (the highest level of the points under it); an update reduces only
// row 0 and the rows that sweep ends brought in, and colours only those
// (all of them when the levels change). Zoom, pan and resize reduce the kept
// history again when the picture is next drawn, so they work after a run too.
class Waterfall : public QObject {
    Q_OBJECT
public:
    static constexpr double kDefaultLow = -100, kDefaultHigh = -25;
    static const QString &sweepAxisTitle();  // "sweeps ago"

    // Sets up both plots (waterfall: y axis inverted with the sweep count,
    // bottom axis hidden; histogram: the colour-scale control alone).
    explicit Waterfall(const WaterfallWidgets &w, QObject *parent = nullptr);
    ~Waterfall() override;

    // Shares the graph's frequency axis (range both ways: zooming or panning
    // either plot moves the other) and lines up the plot areas.
    void linkTo(QCustomPlot *graph);

    // Run start: a new image and a new colour-scale control (plasma, levels
    // -100..-25 dBm), y range 0..the history's depth.
    void createWaterfall(const QVector<double> &frequencies, const HistoryView &history);
    // Display update. keys: where the graph plots each point (Hz; falling
    // with a mirrored mixer axis; point numbers in zero span). Levels follow
    // the data when waterfall_auto is ticked. Does nothing at all while
    // waterfall_size is 0.
    void updateWaterfall(const QVector<double> &keys, const HistoryView &history);
    // Restart: the image is emptied until the next update.
    void clear();
    // The y range: 0..rows sweeps ago (the history depth; before the first
    // run the depth set).
    void setDepth(int rows);
    // greatest height = waterfall_size pixels, width unlimited (hidden at 0);
    // the colour scale keeps the same height, so no row is taller than the
    // waterfall.
    void setSize();

    QCustomPlot *plot() const { return w_.waterfall; }
    WaterfallImage *item() const { return image_; }
    QCPColorScale *scale() const { return scale_; }
    PlotAlignment *alignment() const { return alignment_; }
    QCPRange levels() const;
    void setLevels(const QCPRange &levels);

    // The data drawn: pixel columns, history rows, and the level of a cell
    // (NaN for no data). Empty after a restart until the next update.
    bool isEmpty() const { return rows_.isEmpty(); }
    int imageColumns() const { return rows_.columns(); }
    int imageRows() const { return rows_.rows(); }
    double cell(int column, int row) const { return rows_.value(column, row); }
    // Rows reduced by the last update (row 0 is always one of them).
    int rowsComputedLastUpdate() const { return computed_; }

private:
    // Brings the rows to the plot area's current columns and x range
    // (reducing the kept history again if they changed) and colours them.
    void prepare(int columns);
    void paint(QCPPainter *painter, const QRect &area);
    void applyAutoLevels();
    // update: for a display update (see Plot::replotUpdate).
    void replot(bool update = false);
    void onHistogramPress(QMouseEvent *e);
    void onHistogramMove(QMouseEvent *e);
    void onHistogramRelease(QMouseEvent *e);

    WaterfallWidgets w_;
    QPointer<WaterfallImage> image_;
    QPointer<QCPColorScale> scale_;
    PlotAlignment *alignment_ = nullptr;
    QCPColorGradient gradient_;
    QCPRange colouredWith_;  // levels the rows were coloured with
    WaterfallRows rows_;
    QVector<double> keys_;  // of the kept history
    HistoryView history_;   // the last update's, kept for zoom and resize
    int computed_ = 0;

    // Dragging one level limit on the colour scale (a press in the upper or
    // lower fifth of the bar); a press in between lets QCP move both.
    enum class LimitDrag { None, Upper, Lower };
    LimitDrag limitDrag_ = LimitDrag::None;
    QCPRange pressRange_;
    int pressY_ = 0;
};

}  // namespace orvanta
