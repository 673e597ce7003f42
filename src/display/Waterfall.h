#pragma once
#include <QObject>
#include <QPointer>
#include <QVector>
#include <array>
#include <qcustomplot.h>

#include "display/HistoryView.h"

class QCheckBox;
class QSpinBox;

namespace orvanta {

// Controls of the main window the waterfall uses.
struct WaterfallWidgets {
    QCustomPlot *waterfall = nullptr;   // the image
    QCustomPlot *histogram = nullptr;   // the colour-scale control
    QSpinBox *waterfall_size = nullptr; // greatest height in pixels; 0 stops updates
    QCheckBox *waterfall_auto = nullptr;// levels follow the data
    QSpinBox *memBox = nullptr;         // y range of the waterfall: 0..memBox
};

// The waterfall under the spectrum graph: one image row per history row, the
// newest (row 0, the sweep in progress) at the top, coloured by level with
// the plasma map through a colour-scale control whose limits the user can
// drag. GUI thread only.
//
// Speed: the image is built at display resolution (columns reduced to the
// plot's pixel width by maximum) and an update recomputes only the rows that
// changed: row 0 always, the others only when their content differs from
// what was drawn (a sweep end moves every row down by one, which is a copy).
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
    // greatest height = waterfall_size pixels, width unlimited.
    void setSize();
    // Frequency rising left to right also with a mirrored (external mixer) axis.
    void setMirrored(bool mirrored);

    // The share of the graph's width the waterfall's plot area covers (its
    // widget may end before the graph's does, beside the colour scale): the
    // x range then shows only that share of the columns, so that columns stay
    // under their frequencies. 1 by default.
    void setVisibleShare(double share);
    QCustomPlot *plot() const { return w_.waterfall; }
    QCPColorMap *image() const { return image_; }
    QCPColorScale *scale() const { return scale_; }
    QCPRange levels() const;
    void setLevels(const QCPRange &levels);
    int imageColumns() const { return columns_; }
    // Rows recomputed by the last update (row 0 is always one of them).
    int rowsComputedLastUpdate() const { return computed_; }

private:
    using Signature = std::array<quint64, 24>;
    static Signature signature(const double *row, int n);
    int columnsFor(int n) const;
    void writeRow(int r);
    void onHistogramPress(QMouseEvent *e);
    void onHistogramMove(QMouseEvent *e);
    void onHistogramRelease(QMouseEvent *e);

    WaterfallWidgets w_;
    QPointer<QCPColorMap> image_;
    QPointer<QCPColorScale> scale_;
    int columns_ = 0, rows_ = 0, points_ = 0;
    double share_ = 1;
    bool mirrored_ = false;
    void applyXRange();
    void replot();
    QVector<QVector<double>> cache_;  // rows × columns_, reduced by maximum
    QVector<Signature> sigs_;
    QVector<bool> dirty_;
    int computed_ = 0;

    // Dragging one level limit on the colour scale (a press in the upper or
    // lower fifth of the bar); a press in between lets QCP move both.
    enum class LimitDrag { None, Upper, Lower };
    LimitDrag limitDrag_ = LimitDrag::None;
    QCPRange pressRange_;
    int pressY_ = 0;
};

}  // namespace orvanta
