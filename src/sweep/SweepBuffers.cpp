#include "sweep/SweepBuffers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvanta {

SweepBuffers::SweepBuffers(QVector<qint64> frequencies, int memory)
    : freqs_(frequencies.isEmpty() ? QVector<qint64>{0} : std::move(frequencies)),
      n_(freqs_.size()),
      m_(fittingRows(n_, memory)),
      data_(size_t(m_) * size_t(n_), std::numeric_limits<double>::quiet_NaN()),
      maxima_(size_t(n_), kMaximaInitial),
      minima_(size_t(n_), kMinimaInitial) {
    std::fill_n(data_.begin(), n_, kRow0Initial);
}

int SweepBuffers::fittingRows(int points, int memory) {
    return std::clamp(memory, 1, std::max(kMaxCells / std::max(points, 1), 1));
}

void SweepBuffers::completeSweep() {
    // Every row but row 0 is a finished sweep that was merged into the holds
    // when it finished (or NaN), and the holds only ever grow outward, so the
    // merge over all rows equals the merge of row 0 alone.
    const double *r0 = row0();
    for (int p = 0; p < n_; ++p) {
        const double v = r0[p];
        if (std::isnan(v)) continue;
        double &mx = maxima_[size_t(p)];
        double &mn = minima_[size_t(p)];
        if (std::isnan(mx) || v > mx) mx = v;
        if (std::isnan(mn) || v < mn) mn = v;
    }
    if (m_ == 1) return;  // row 0 is also the last row: it already holds the sweep
    const int last = (head_ + m_ - 1) % m_;
    std::copy_n(r0, n_, data_.begin() + ptrdiff_t(last) * n_);
    head_ = last;  // the last row becomes row 0; the others move one place down
}

SweepHistory SweepBuffers::history() const {
    SweepHistory h;
    h.rows = m_;
    h.points = n_;
    h.values.resize(m_ * n_);
    double *dst = h.values.data();
    for (int r = 0; r < m_; ++r) dst = std::copy_n(row(r), n_, dst);
    return h;
}

}  // namespace orvanta
