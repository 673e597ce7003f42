#include "sweep/SweepBuffers.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "sweep/ThreadHandOff.h"

namespace orvanta {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::atomic<quint64> lastConfiguration{0};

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

}  // namespace

SweepBuffers::SweepBuffers(QVector<qint64> frequencies, int memory)
    : freqs_(frequencies.isEmpty() ? QVector<qint64>{0} : std::move(frequencies)),
      n_(freqs_.size()),
      m_(fittingRows(n_, memory)),
      configuration_(++lastConfiguration),
      row0_(n_, kNaN) {}

int SweepBuffers::fittingRows(int points, int memory) {
    return std::clamp(memory, 1, std::max(kMaxCells / std::max(points, 1), 1));
}

SweepRow SweepBuffers::completeSweep() {
    newest_ = std::move(row0_);
    // The next row 0: the oldest kept row when nobody else holds it any more
    // (its levels are stale, but frame() shows only what the new sweep wrote).
    const size_t keep = size_t(m_) + kSpareRows;
    if (recent_.size() >= keep) {
        SweepRow oldest = std::move(recent_.back());
        recent_.pop_back();
        if (oldest.size() == n_ && solelyHeld(oldest)) row0_ = std::move(oldest);
    }
    if (row0_.size() != n_) row0_ = SweepRow(n_, kNaN);
    recent_.push_front(newest_);
    ++completed_;
    return newest_;
}

SweepFrame SweepBuffers::frame(int written) {
    written = std::clamp(written, 0, n_);
    SweepRow current = std::move(frameCurrent_);
    if (current.size() != n_ || !solelyHeld(current)) current = SweepRow(n_);
    double *to = current.data();
    std::copy_n(row0_.constData(), written, to);
    if (newest_.size() == n_) std::copy(newest_.constBegin() + written, newest_.constEnd(), to + written);
    else std::fill(to + written, to + n_, kNaN);
    frameCurrent_ = current;
    SweepFrame f;
    f.frequencies = freqs_;
    f.current = std::move(current);
    f.rows = m_;
    f.completed = completed_;
    f.configuration = configuration_;
    return f;
}

}  // namespace orvanta
