/*
 * Keeps one configuration's finished sweeps in a deque, newest first, beside the max and min
 * holds. reset sizes and empties everything; add feeds both the deque and the holds; finished and
 * rowList read rows back, giving the shared NaN row wherever no sweep is kept.
 */
#include "sweep/SweepHistory.h"

#include <algorithm>
#include <limits>

#include "sweep/TraceMath.h"

namespace orvanta {

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
}

void SweepHistory::reset(int rows, int points) {
    m_ = std::max(rows, 1);
    n_ = std::max(points, 0);
    completed_ = 0;
    finished_.clear();
    noData_ = SweepRow(n_, kNaN);
    maxima_ = QVector<double>(n_, kNaN);
    minima_ = QVector<double>(n_, kNaN);
}

void SweepHistory::add(const SweepRow &levels) {
    if (levels.size() != n_) return;
    mergeHolds(levels, maxima_, minima_);
    finished_.push_front(levels);
    // With one row the history is row 0 alone; the newest is still kept.
    while (int(finished_.size()) > std::max(m_ - 1, 1)) finished_.pop_back();
    ++completed_;
}

const SweepRow &SweepHistory::finished(int r) const {
    // Row 0 is the caller's sweep in progress, so row r maps to deque index r - 1. With m_ equal
    // to 1, the newest sweep is still kept but never returned here.
    if (r < 1 || r >= m_ || r - 1 >= int(finished_.size())) return noData_;
    return finished_[size_t(r - 1)];
}

QVector<SweepRow> SweepHistory::rowList(const SweepRow &current) const {
    QVector<SweepRow> all;
    all.reserve(m_);
    all.append(current.size() == n_ ? current : noData_);
    for (int r = 1; r < m_; ++r) all.append(finished(r));
    return all;
}

SweepRow SweepHistory::newest() const { return finished_.empty() ? SweepRow() : finished_.front(); }

}  // namespace orvanta
