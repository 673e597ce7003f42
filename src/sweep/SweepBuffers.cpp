#include "sweep/SweepBuffers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvanta {

SweepBuffers::SweepBuffers(QVector<qint64> frequencies, int memory)
    : freqs_(frequencies.isEmpty() ? QVector<qint64>{0} : std::move(frequencies)),
      n_(freqs_.size()),
      m_(fittingRows(n_, memory)),
      row0_(size_t(n_), kRow0Initial),
      noData_(n_, std::numeric_limits<double>::quiet_NaN()),
      maxima_(size_t(n_), kMaximaInitial),
      minima_(size_t(n_), kMinimaInitial) {}

int SweepBuffers::fittingRows(int points, int memory) {
    return std::clamp(memory, 1, std::max(kMaxCells / std::max(points, 1), 1));
}

const double *SweepBuffers::row(int r) const {
    if (r <= 0) return row0_.data();
    return r - 1 < finished_.size() ? finished_[r - 1].constData() : noData_.constData();
}

SweepRow SweepBuffers::sharedRow(int r) const {
    return r >= 1 && r - 1 < finished_.size() ? finished_[r - 1] : noData_;
}

SweepRow SweepBuffers::completeSweep() {
    // Every finished row was merged into the holds when it finished, and the
    // holds only ever grow outward, so merging row 0 alone equals the merge
    // over all rows.
    const double *r0 = row0_.data();
    for (int p = 0; p < n_; ++p) {
        const double v = r0[p];
        if (std::isnan(v)) continue;
        double &mx = maxima_[size_t(p)];
        double &mn = minima_[size_t(p)];
        if (std::isnan(mx) || v > mx) mx = v;
        if (std::isnan(mn) || v < mn) mn = v;
    }
    newest_ = SweepRow(row0_.begin(), row0_.end());
    if (m_ > 1) {
        if (finished_.size() == m_ - 1) finished_.removeLast();
        finished_.prepend(newest_);
    }
    ++completed_;
    return newest_;
}

void SweepBuffers::discardSweep() {
    if (newest_.isEmpty()) std::fill(row0_.begin(), row0_.end(), kRow0Initial);
    else std::copy(newest_.constBegin(), newest_.constEnd(), row0_.begin());
}

SweepFrame SweepBuffers::frame() const {
    SweepFrame f;
    f.frequencies = freqs_;
    f.current = SweepRow(row0_.begin(), row0_.end());
    f.finished = finished_;
    f.noData = noData_;
    f.rows = m_;
    f.maxima = maxima();
    f.minima = minima();
    f.completed = completed_;
    return f;
}

}  // namespace orvanta
