#pragma once
#include <QVector>
#include <QtGlobal>
#include <cmath>

namespace orvanta {

// Groups the N points of a sweep configuration into at most `maxCells` cells
// of adjacent points, so that what the whole run keeps per frequency has a
// fixed size however many points a sweep has: up to maxCells points every
// point is a cell of its own; beyond, each cell holds ceil(N / maxCells)
// points (the last one fewer) and keeps, per sweep, the highest level of its
// points, so a one-point carrier is never lost. Plain data.
class PointCells {
public:
    PointCells() = default;
    PointCells(const QVector<qint64> &frequencies, int maxCells);

    int cells() const { return cells_; }
    int points() const { return int(frequencies_.size()); }
    // Points per cell (the last cell may hold fewer).
    int width() const { return width_; }
    int firstPoint(int cell) const { return cell * width_; }
    int endPoint(int cell) const { return qMin((cell + 1) * width_, points()); }
    // Lowest and highest frequency of a cell's points (Hz).
    qint64 lowHz(int cell) const { return frequencies_.at(firstPoint(cell)); }
    qint64 highHz(int cell) const { return frequencies_.at(endPoint(cell) - 1); }
    // The cell whose points lie nearest to hz; -1 when there are none.
    int cellAt(double hz) const;
    const QVector<qint64> &frequencies() const { return frequencies_; }

    // One sweep's levels (N, dBm, NaN = no data) as cell values: the highest
    // reading of each cell's points, NaN where none of them has one. `out`
    // gets cells() values.
    template <typename T>
    void reduce(const double *levels, T *out) const;

private:
    QVector<qint64> frequencies_;  // Hz, ascending, shared
    int width_ = 1;
    int cells_ = 0;
};

template <typename T>
void PointCells::reduce(const double *levels, T *out) const {
    const int n = points();
    if (width_ == 1) {
        for (int p = 0; p < n; ++p) out[p] = T(levels[p]);
        return;
    }
    for (int c = 0; c < cells_; ++c) {
        const int end = endPoint(c);
        double best = levels[firstPoint(c)];
        for (int p = firstPoint(c) + 1; p < end; ++p)
            if (levels[p] > best || (std::isnan(best) && !std::isnan(levels[p]))) best = levels[p];
        out[c] = T(best);
    }
}

}  // namespace orvanta
