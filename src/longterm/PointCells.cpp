/*
 * Derives the points per cell and the cell count from maxCells, and maps a frequency to the cell
 * of its nearest point.
 */
#include "longterm/PointCells.h"

#include <algorithm>

namespace orvanta {

PointCells::PointCells(const QVector<qint64> &frequencies, int maxCells) : frequencies_(frequencies) {
    const int n = points();
    maxCells = std::max(maxCells, 1);
    // 10000 points with 8192 cells allowed give width 2 and 5000 cells.
    width_ = n <= maxCells ? 1 : (n + maxCells - 1) / maxCells;
    cells_ = n == 0 ? 0 : (n + width_ - 1) / width_;
}

int PointCells::cellAt(double hz) const {
    if (cells_ == 0) return -1;
    const auto it = std::lower_bound(frequencies_.begin(), frequencies_.end(), hz,
                                     [](qint64 f, double v) { return double(f) < v; });
    int p = int(it - frequencies_.begin());
    if (p >= points()) p = points() - 1;
    // On a tie, the lower point wins.
    if (p > 0 && hz - double(frequencies_.at(p - 1)) <= double(frequencies_.at(p)) - hz) --p;
    return p / width_;
}

}  // namespace orvanta
