/*
 * Keeps a run's sweeps as rows of per-cell maxima at kLevels doubling time resolutions. add()
 * reduces a sweep to cells through PointCells into scratch_, then addTo() puts those cells into
 * every level: it merges them into the row of their clock-aligned bin or opens a new row, first
 * forgetting the oldest row of a full finer level or compacting the full coarsest one. rows()
 * reads back from the finest level the resolution allows and fills older time from coarser levels,
 * with coveredFrom() keeping the levels from overlapping.
 */
#include "longterm/LongTermRows.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvanta {

namespace {
// coveredFrom's answers: kNever for a level without rows, kAlways for one that still holds the
// run's start.
constexpr qint64 kNever = std::numeric_limits<qint64>::max();
constexpr qint64 kAlways = std::numeric_limits<qint64>::min();

// Start of the interval of `interval` ms that holds t (t may be negative).
qint64 binStart(qint64 t, qint64 interval) {
    qint64 q = t / interval;
    // Floor division: t = -1500 with interval 1000 gives q = -1 and remainder -500, so q becomes
    // -2 and the start is -2000.
    if (t % interval < 0) --q;
    return q * interval;
}
// Rounds up to a bin boundary: 2500 with interval 2000 gives 4000; 4000 stays 4000.
qint64 alignUp(qint64 t, qint64 interval) {
    const qint64 b = binStart(t, interval);
    return b == t ? t : b + interval;
}
// NaN means no reading: a NaN in `into` takes any reading from `from`, and a NaN in `from` never
// overwrites.
inline void takeMax(float *into, const float *from, int n) {
    for (int c = 0; c < n; ++c) {
        const float v = from[c];
        if (std::isnan(into[c]) || v > into[c]) into[c] = std::isnan(v) ? into[c] : v;
    }
}
}  // namespace

void LongTermRows::reset(const QVector<qint64> &frequencies) {
    cells_ = PointCells(frequencies, kMaxColumns);
    levels_.assign(kLevels, Level{});
    for (int k = 0; k < kLevels; ++k) {
        Level &l = levels_[size_t(k)];
        // Level k's rows span kBaseIntervalMs shifted left by k, so 1 s for level 0 up to 128 s
        // for level 7.
        l.intervalMs = kBaseIntervalMs << k;
        l.starts.assign(kRowsPerLevel, 0);
        l.sweeps.assign(kRowsPerLevel, 0);
    }
    scratch_.assign(size_t(cells_.cells()), 0.0f);
    sweeps_ = 0;
    firstUtcMs_ = lastUtcMs_ = 0;
}

// Grows values only up to the slot written, so memory rises with the rows used until every slot of
// the ring has been written.
float *LongTermRows::rowValues(Level &level, int slot) {
    const size_t need = size_t(slot + 1) * size_t(columns());
    if (level.values.size() < need) level.values.resize(need);
    return level.values.data() + size_t(slot) * size_t(columns());
}

// Does not grow: only slots already written may be read.
const float *LongTermRows::rowValues(const Level &level, int slot) const {
    return level.values.data() + size_t(slot) * size_t(columns());
}

void LongTermRows::mergeInto(Level &level, int slot, const float *cells) {
    takeMax(rowValues(level, slot), cells, columns());
    ++level.sweeps[size_t(slot)];
}

void LongTermRows::compact(Level &level) {
    // In clock order from slot 0, then pairs of rows into one.
    if (level.head != 0) {
        const int n = columns();
        std::rotate(level.values.begin(), level.values.begin() + std::ptrdiff_t(level.head) * n, level.values.end());
        std::rotate(level.starts.begin(), level.starts.begin() + level.head, level.starts.end());
        std::rotate(level.sweeps.begin(), level.sweeps.begin() + level.head, level.sweeps.end());
        level.head = 0;
    }
    // Doubling makes neighbouring rows share a bin: rows starting at 0 s and 128 s both map to 0
    // at 256 s and merge.
    level.intervalMs *= 2;
    int w = 0;
    for (int i = 0; i < level.count; ++i) {
        const qint64 b = binStart(level.starts[size_t(i)], level.intervalMs);
        // starts are ascending, so rows of one bin are adjacent; w, the write position, never
        // passes i.
        if (w > 0 && level.starts[size_t(w - 1)] == b) {
            takeMax(rowValues(level, w - 1), rowValues(level, i), columns());
            level.sweeps[size_t(w - 1)] += level.sweeps[size_t(i)];
            continue;
        }
        if (w != i) {
            std::copy_n(rowValues(level, i), columns(), rowValues(level, w));
            level.sweeps[size_t(w)] = level.sweeps[size_t(i)];
        }
        level.starts[size_t(w)] = b;
        ++w;
    }
    level.count = w;
}

void LongTermRows::addTo(Level &level, bool top, const float *cells, qint64 utcMs) {
    qint64 bin = binStart(utcMs, level.intervalMs);
    if (level.count > 0) {
        const qint64 newest = level.start(level.count - 1);
        // The usual case: another sweep in the newest row's interval is merged into it.
        if (bin == newest) return mergeInto(level, level.slot(level.count - 1), cells);
        if (bin < newest) {
            // The clock went back: the row of its time, or the nearest earlier one.
            int lo = 0, hi = level.count - 1;  // last row with start <= bin
            if (bin < level.start(0)) return mergeInto(level, level.slot(0), cells);
            // Binary search for the last row starting at or before bin; mid rounds up so lo always
            // advances and the loop ends.
            while (lo < hi) {
                const int mid = (lo + hi + 1) / 2;
                if (level.start(mid) <= bin) lo = mid;
                else hi = mid - 1;
            }
            return mergeInto(level, level.slot(lo), cells);
        }
    }
    // A full level: the coarsest makes room by compacting, a finer one forgets its oldest row and
    // records that it no longer reaches the run's start.
    if (level.count == kRowsPerLevel) {
        if (top) {
            compact(level);
            // The bin is recomputed at the doubled interval; the sweep may now belong to the
            // newest merged row.
            bin = binStart(utcMs, level.intervalMs);
            if (level.count > 0 && level.start(level.count - 1) == bin)
                return mergeInto(level, level.slot(level.count - 1), cells);
        } else {
            level.head = (level.head + 1) % kRowsPerLevel;
            --level.count;
            level.dropped = true;
        }
    }
    const int slot = level.slot(level.count);
    std::copy_n(cells, columns(), rowValues(level, slot));
    level.starts[size_t(slot)] = bin;
    level.sweeps[size_t(slot)] = 1;
    ++level.count;
}

void LongTermRows::add(const SweepRow &levels, qint64 utcMs) {
    // A sweep of another point count, or any sweep before a reset with frequencies, is left out.
    if (levels.size() != cells_.points() || columns() == 0) return;
    cells_.reduce(levels.constData(), scratch_.data());
    for (int k = 0; k < kLevels; ++k) addTo(levels_[size_t(k)], k == kLevels - 1, scratch_.data(), utcMs);
    if (sweeps_ == 0) firstUtcMs_ = utcMs;
    // lastUtcMs_ keeps the latest time, so a clock set back does not lower it.
    lastUtcMs_ = std::max(lastUtcMs_, utcMs);
    ++sweeps_;
}

qint64 LongTermRows::coveredFrom(int k) const {
    const Level &l = levels_[size_t(k)];
    if (l.count == 0) return kNever;
    if (k == kLevels - 1 || !l.dropped) return kAlways;
    // A level that dropped rows answers only from its oldest row, rounded up to the next coarser
    // bin: an oldest 1 s row at 5000 ms with a 2 s next level gives 6000, so 4000 to 6000 comes
    // whole from level 1.
    return alignUp(l.start(0), levels_[size_t(k + 1)].intervalMs);
}

QVector<LongTermRows::Row> LongTermRows::rows(qint64 fromMs, qint64 toMs, qint64 resolutionMs) const {
    QVector<Row> out;
    if (levels_.empty() || toMs <= fromMs) return out;
    // finest becomes the coarsest level whose interval still fits resolutionMs: 3000 ms picks
    // level 1 (2 s), since level 2 is 4 s.
    int finest = 0;
    while (finest + 1 < kLevels && levels_[size_t(finest + 1)].intervalMs <= resolutionMs) ++finest;
    // From the finest level down in time: each coarser level fills what the
    // finer ones no longer hold.
    QVector<QVector<Row>> chunks;
    qint64 upper = toMs;
    // upper drops to each level's lower edge, so each coarser level only fills earlier time.
    for (int k = finest; k < kLevels && upper > fromMs; ++k) {
        const Level &l = levels_[size_t(k)];
        const qint64 lo = std::max(fromMs, coveredFrom(k));
        if (lo >= upper) continue;
        QVector<Row> chunk;
        for (int i = 0; i < l.count; ++i) {
            const qint64 s = l.start(i);
            // A row is taken when its interval overlaps [lo, upper).
            if (s + l.intervalMs <= lo || s >= upper) continue;
            const int slot = l.slot(i);
            chunk.append(Row{s, s + l.intervalMs, rowValues(l, slot), l.sweeps[size_t(slot)], k});
        }
        chunks.append(chunk);
        upper = lo;
    }
    // Chunks were gathered newest time first, so they are joined in reverse to run oldest first.
    for (int i = chunks.size() - 1; i >= 0; --i) out += chunks[i];
    return out;
}

// Out-of-range levels, or any level before a reset, give 0.
qint64 LongTermRows::intervalMs(int level) const {
    return level >= 0 && level < int(levels_.size()) ? levels_[size_t(level)].intervalMs : 0;
}

int LongTermRows::rowCount(int level) const {
    return level >= 0 && level < int(levels_.size()) ? levels_[size_t(level)].count : 0;
}

qint64 LongTermRows::bytes() const {
    // Counts capacity, so it reports memory reserved, not just rows filled.
    qint64 n = qint64(scratch_.capacity() * sizeof(float));
    for (const Level &l : levels_)
        n += qint64(l.values.capacity() * sizeof(float) + l.starts.capacity() * sizeof(qint64) +
                    l.sweeps.capacity() * sizeof(int));
    return n;
}

}  // namespace orvanta
