/*
 * Feeds each finished sweep to both the waterfall rows and the occupancy, resets both when the
 * frequency list changes, and bumps the revision on every change.
 */
#include "longterm/LongTerm.h"

namespace orvanta {

void LongTerm::take(const QVector<qint64> &frequencies, const FinishedSweep &sweep) {
    // Comparing data pointers first skips the element-wise compare when the same shared array
    // comes back.
    const bool same = frequencies.constData() == frequencies_.constData() || frequencies == frequencies_;
    // columns() is 0 before any reset, so the first sweep always sets up both.
    if (!same || rows_.columns() == 0) {
        frequencies_ = frequencies;
        rows_.reset(frequencies);
        occupancy_.reset(frequencies);
    } else if (frequencies.constData() != frequencies_.constData()) {
        frequencies_ = frequencies;  // the same values: share the new array, compare by pointer next time
    }
    rows_.add(sweep.levels, sweep.completedUtcMs);
    occupancy_.add(sweep.levels, sweep.completedUtcMs);
    ++revision_;
}

void LongTerm::clear() {
    frequencies_.clear();
    rows_.reset({});
    occupancy_.reset({});
    ++revision_;
}

}  // namespace orvanta
