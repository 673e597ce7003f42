#pragma once
#include <QVector>

namespace orvanta {

// The marker-level time series `timeMarkVals`: rows x 5 doubles (column 0 a
// time stamp in seconds since the epoch, columns 1..4 the levels of M1..M4 in
// dBm; NaN = no data) with its write row `timeIndex`. GUI thread only: reset
// with the sweep buffers (run start, and the worker's resetGUI), advanced per
// sweep by sweepComplete, written and plotted by the level monitor.
class MarkerTimeSeries {
public:
    static constexpr int kColumns = 5;

    explicit MarkerTimeSeries(int rows = 1) { reset(rows); }
    // rows < 1 counts as 1.
    void reset(int rows);
    int rows() const { return rows_; }
    int timeIndex() const { return timeIndex_; }
    double at(int row, int column) const { return values_.at(row * kColumns + column); }
    void set(int row, int column, double v) { values_[row * kColumns + column] = v; }
    // Row of the next sample: the next row while there is one, else the rows
    // rotate up by one (row 0 moves to the last place) and the last row is
    // written again.
    void advance();
    // The row of the i-th oldest sample (0 <= i < rows()): once the rows have
    // rotated, the last row holds the oldest until it is written again.
    int ordered(int i) const { return wrapped_ ? (i + rows_ - 1) % rows_ : i; }
    const QVector<double> &values() const { return values_; }

private:
    int rows_ = 1;
    int timeIndex_ = 0;
    bool wrapped_ = false;
    QVector<double> values_;
};

}  // namespace orvanta
