#include "sweep/SweepBuffers.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "sweep/ThreadHandOff.h"

namespace orvanta {

namespace {

// True when `row` may be written: nobody else holds it. The reference count
// drop of the last other holder (on any thread) is an ordered atomic
// operation; the fence after reading the count orders its reads of the levels
// before our writes. Never under ThreadSanitizer, which cannot see Qt's
// reference counts and would take every reuse for a race.
bool solelyHeld(const SweepRow &row) {
#ifdef ORVANTA_TSAN_ANNOTATE
    Q_UNUSED(row);
    return false;
#else
    if (!row.isDetached()) return false;
    std::atomic_thread_fence(std::memory_order_acquire);
    return true;
#endif
}

// n levels from `from`, written into `spare` when it may be written and has
// the size, otherwise into a new row. `same`, when given, is a row holding
// those levels: a new row is then made as its copy (one pass over the
// memory) instead of zeroed and then written. (QVector's iterator
// constructor appends element by element; these are plain copies.)
SweepRow filledRow(SweepRow spare, const double *from, int n, const SweepRow *same = nullptr) {
    SweepRow row = std::move(spare);
    if (row.size() == n && solelyHeld(row)) {
        std::copy_n(from, n, row.data());
        return row;
    }
    if (same && same->size() == n) {
        row = *same;
        row.detach();
        return row;
    }
    row = SweepRow();
    row.resize(n);
    std::copy_n(from, n, row.data());
    return row;
}

}  // namespace

SweepBuffers::SweepBuffers(QVector<qint64> frequencies, int memory)
    : freqs_(frequencies.isEmpty() ? QVector<qint64>{0} : std::move(frequencies)),
      n_(freqs_.size()),
      m_(fittingRows(n_, memory)),
      row0_(n_, kRow0Initial),
      noData_(n_, std::numeric_limits<double>::quiet_NaN()),
      maxima_(size_t(n_), kMaximaInitial),
      minima_(size_t(n_), kMinimaInitial) {}

int SweepBuffers::fittingRows(int points, int memory) {
    return std::clamp(memory, 1, std::max(kMaxCells / std::max(points, 1), 1));
}

const double *SweepBuffers::row(int r) const {
    if (r <= 0) return row0_.constData();
    return r - 1 < finished_.size() ? finished_[r - 1].constData() : noData_.constData();
}

SweepRow SweepBuffers::sharedRow(int r) const {
    return r >= 1 && r - 1 < finished_.size() ? finished_[r - 1] : noData_;
}

SweepRow SweepBuffers::completeSweep() {
    // Every finished row was merged into the holds when it finished, and the
    // holds only ever grow outward, so merging row 0 alone equals the merge
    // over all rows.
    const double *r0 = row0_.constData();
    for (int p = 0; p < n_; ++p) {
        const double v = r0[p];
        if (std::isnan(v)) continue;
        double &mx = maxima_[size_t(p)];
        double &mn = minima_[size_t(p)];
        if (std::isnan(mx) || v > mx) mx = v;
        if (std::isnan(mn) || v < mn) mn = v;
    }
    // The row that leaves the history (with M == 1 the previous newest)
    // joins the spares; the new row is written into a spare nobody holds any
    // more, if there is one.
    SweepRow leaving;
    if (m_ == 1) {
        leaving = std::move(newest_);
    } else {
        newest_ = SweepRow();  // with M == 2 it is also the oldest kept
        if (finished_.size() == m_ - 1) leaving = finished_.takeLast();
    }
    if (!leaving.isEmpty()) {
        spares_.push_back(std::move(leaving));
        if (int(spares_.size()) > kSpareRows) spares_.pop_front();
    }
    SweepRow spare;
    for (auto it = spares_.begin(); it != spares_.end(); ++it)
        if (solelyHeld(*it)) {
            spare = std::move(*it);
            spares_.erase(it);
            break;
        }
    newest_ = filledRow(std::move(spare), row0_.constData(), n_, &row0_);
    if (m_ > 1) finished_.prepend(newest_);
    ++completed_;
    return newest_;
}

void SweepBuffers::discardSweep() {
    if (newest_.isEmpty()) std::fill(row0_.begin(), row0_.end(), kRow0Initial);
    else std::copy(newest_.constBegin(), newest_.constEnd(), row0_.begin());
}

QVector<double> SweepBuffers::maxima() const { return filledRow(SweepRow(), maxima_.data(), n_); }
QVector<double> SweepBuffers::minima() const { return filledRow(SweepRow(), minima_.data(), n_); }

SweepFrame SweepBuffers::frame() {
    frameCurrent_ = filledRow(std::move(frameCurrent_), row0_.constData(), n_, &row0_);
    frameMaxima_ = filledRow(std::move(frameMaxima_), maxima_.data(), n_);
    frameMinima_ = filledRow(std::move(frameMinima_), minima_.data(), n_);
    SweepFrame f;
    f.frequencies = freqs_;
    f.current = frameCurrent_;
    f.finished = finished_;
    f.noData = noData_;
    f.rows = m_;
    f.maxima = frameMaxima_;
    f.minima = frameMinima_;
    f.completed = completed_;
    return f;
}

}  // namespace orvanta
