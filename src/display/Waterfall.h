#pragma once
#include <QObject>
#include <QPointer>
#include <QVector>
#include <array>
#include <qcustomplot.h>

#include "display/HistoryView.h"
#include "display/WaterfallImage.h"

class QCheckBox;
class QSpinBox;

namespace orvanta {


// Controls of the main window the waterfall uses.
struct WaterfallWidgets {
    QCustomPlot *waterfall = nullptr;    // the image
    QCustomPlot *histogram = nullptr;    // the colour-scale control
    QSpinBox *waterfall_size = nullptr;  // greatest height in pixels; 0 stops updates
    QCheckBox *waterfall_auto = nullptr; // levels follow the data
    QSpinBox *memBox = nullptr;          // y range of the waterfall: 0..memBox
};

// The waterfall under the spectrum graph: one image row per history row, the
// newest (row 0, the sweep in progress) at the top, coloured by level with
// the plasma map through a colour-scale control whose limits the user can
// drag. GUI thread only.
//
// Speed: the picture is built at display resolution, one value per pixel
// column (the maximum of the points under it), and an update recomputes only
// the rows that changed: row 0 always, the others only when their content
// differs from what was drawn (a sweep end moves every row down by one, which
// reuses the rows already computed). Colours are recomputed only for changed
// rows, or for all when the levels change.
class Waterfall : public QObject {
    Q_OBJECT
public:
    static constexpr double kDefaultLow = -100, kDefaultHigh = -25;

    // Sets up both plots (waterfall: y axis inverted, bottom axis hidden;
    // histogram: the colour-scale control alone).
    explicit Waterfall(const WaterfallWidgets &w, QObject *parent = nullptr);

    // Run start: a new image and a new colour-scale control (plasma, levels
    // -100..-25 dBm), y range 0..memBox.
    void createWaterfall(const QVector<double> &frequencies, const HistoryView &history);
    // Display update: new data (and levels from the data when waterfall_auto
    // is ticked). Does nothing at all while waterfall_size is 0.
    void updateWaterfall(const QVector<double> &frequencies, const HistoryView &history);
    // Restart: the image is emptied until the next update.
    void clear();
    // greatest height = waterfall_size pixels, width unlimited (hidden at 0).
    void setSize();
    // Frequency rising left to right also with a mirrored (external mixer) axis.
    void setMirrored(bool mirrored);
    // The share of the graph's width the waterfall's plot area covers (its
    // widget may end before the graph's does, beside the colour scale): the
    // x range then shows only that share of the columns, so that columns stay
    // under their frequencies. 1 by default.
    void setVisibleShare(double share);

    QCustomPlot *plot() const { return w_.waterfall; }
    WaterfallImage *item() const { return image_; }
    QCPColorScale *scale() const { return scale_; }
    QCPRange levels() const;
    void setLevels(const QCPRange &levels);

    // The data drawn: pixel columns, history rows, and the level of a cell
    // (NaN for no data). Empty after a restart until the next update.
    bool isEmpty() const { return values_.isEmpty(); }
    int imageColumns() const { return columns_; }
    int imageRows() const { return values_.size(); }
    double cell(int column, int row) const { return values_[row][column]; }
    // Rows recomputed by the last update (row 0 is always one of them).
    int rowsComputedLastUpdate() const { return computed_; }

private:
    using Signature = std::array<quint64, 24>;
    static Signature signature(const double *row, int n);
    void reduceRow(const double *row, QVector<double> &out) const;
    void colourRow(int r);
    // Writes the coloured rows into the image; `changed` limits it to those
    // rows (null: all, and the rows beyond the history black).
    void compose(const QVector<bool> *changed = nullptr);
    void recolourAll();
    void applyXRange();
    void replot();
    void onHistogramPress(QMouseEvent *e);
    void onHistogramMove(QMouseEvent *e);
    void onHistogramRelease(QMouseEvent *e);

    WaterfallWidgets w_;
    QPointer<WaterfallImage> image_;
    QPointer<QCPColorScale> scale_;
    QCPColorGradient gradient_;
    QCPRange colouredWith_;           // levels the scan lines were coloured with
    int points_ = 0;                  // N of the data drawn
    int columns_ = 0;                 // pixel columns of the data drawn
    double lo_ = 0, hi_ = 0;          // x range shown, in points
    bool reversed_ = false;           // pixel columns run from last_ down
    QVector<QVector<double>> values_; // per history row, per pixel column
    QVector<QVector<QRgb>> lines_;    // the same, coloured
    QVector<Signature> sigs_;
    int computed_ = 0;
    double share_ = 1;
    bool mirrored_ = false;

    // Dragging one level limit on the colour scale (a press in the upper or
    // lower fifth of the bar); a press in between lets QCP move both.
    enum class LimitDrag { None, Upper, Lower };
    LimitDrag limitDrag_ = LimitDrag::None;
    QCPRange pressRange_;
    int pressY_ = 0;
};

}  // namespace orvanta
