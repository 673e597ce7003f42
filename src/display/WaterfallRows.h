#pragma once
#include <QImage>
#include <QVector>
#include <array>
#include <qcustomplot.h>

#include "display/HistoryView.h"

namespace orvanta {

// Which sweep points each pixel column of a plot area shows. The columns
// split the key range [lower, upper] (left to right on screen) into equal
// parts; point i, plotted at keys[i], owns the cell of half a point spacing
// either side of its key, and a column shows every point whose cell it
// touches. So a one-point carrier always reaches a column, and a point wider
// than a pixel fills all of its pixels. Keys are evenly spaced and may fall
// (the mirrored axis of an external mixer).
struct ColumnMap {
    QVector<int> first, end;  // per column: points first .. end - 1; first == end: none

    int columns() const { return first.size(); }
    static ColumnMap make(const QVector<double> &keys, const QCPRange &range, int columns);
};

// The waterfall's data at display resolution: for every history row one
// value per pixel column (the highest level of the points under it), and the
// same rows coloured, kept as the lines of one image used as a ring, so that
// a sweep end costs one new line instead of a redrawn picture. History row r
// is image line (head() + r) % rows(). Plain data; no widgets.
class WaterfallRows {
public:
    // Levels at or below this are no data: the fill of a sweep the
    // instrument has not yet reached (its own readings end near -174 dBm).
    static constexpr double kNoData = -200;

    // New column layout; true when it differs from the one the rows were
    // reduced with (they must then all be reduced again).
    bool setColumns(const QVector<double> &keys, const QCPRange &range, int columns);
    int columns() const { return map_.columns(); }

    // Takes a display update's history in. Rows that sweep ends moved down
    // keep their values; the others (row 0, newly finished rows, and any row
    // whose data changed) are reduced anew. `all` reduces every row.
    void take(const HistoryView &history, bool all = false);
    // Colours the rows reduced since the last call (every row when `all`).
    void colour(QCPColorGradient &gradient, const QCPRange &levels, bool all = false);
    void clear();

    bool isEmpty() const { return m_ == 0 || map_.columns() == 0; }
    int rows() const { return m_; }
    int head() const { return head_; }
    const QImage &image() const { return image_; }
    double value(int column, int row) const;
    // Rows reduced by the last take().
    int reducedLastTime() const { return reduced_; }
    // Lowest and highest level among the points shown (every row, the
    // no-data fill left out). False when there is none.
    bool levelSpan(double *low, double *high) const;

private:
    using Signature = std::array<quint64, 24>;
    static Signature signature(const double *row, int n);
    void reduce(const double *row, int line);
    int line(int row) const { return (head_ + row) % m_; }

    ColumnMap map_;
    double keyFirst_ = 0, keyLast_ = 0;
    int keyCount_ = 0;
    QCPRange range_;
    int n_ = 0, m_ = 0, head_ = 0, reduced_ = 0;
    QVector<double> values_;              // m_ lines of columns() values, ring order
    QVector<double> lineLow_, lineHigh_;  // per ring line: extremes of the points shown
    QVector<bool> toColour_;              // per ring line
    // Per ring line: the line of the row above it when both rows were the
    // same shared data at the last take() (the rows without data at the
    // start of a run are all one row), so its values were copied from there
    // and its colours may be too; -1 otherwise.
    QVector<int> twin_;
    QVector<Signature> sigs_;  // per history row, as taken last
    QImage image_;             // columns() x m_, Format_RGB32, ring order
};

}  // namespace orvanta
