#pragma once
#include <QVector>
#include <QtGlobal>
#include <deque>

#include "sweep/SweepFrame.h"

namespace orvanta {

// The readings history and the max and min holds of one sweep configuration,
// built from its finished sweeps (every one of them, in order, as the frames
// bring them). Row 0 is the sweep in progress, given by the caller; rows
// 1..M-1 are the newest finished sweeps, newest first, and every row without
// data is one shared row of NaN. The holds start as NaN ("no sweep reached
// this point") and take in each finished sweep, NaN readings ignored.
//
// Adding a sweep costs one reference and the merge of its N levels into the
// holds; nothing is copied per row of history. Plain data, one thread.
class SweepHistory {
public:
    SweepHistory() { reset(1, 0); }
    // A new configuration of `rows` rows (at least 1) of `points` levels:
    // no finished sweep, holds NaN.
    void reset(int rows, int points);

    int rows() const { return m_; }
    int points() const { return n_; }
    // Finished sweeps added since the reset.
    qint64 completed() const { return completed_; }

    // A finished sweep: history row 1 from now on, the oldest row leaves,
    // the holds take it in. A row of another length than points() is left
    // out (it cannot belong to this configuration).
    void add(const SweepRow &levels);

    // History row r, 1 <= r < rows(): the r-th newest finished sweep, or the
    // row of NaN where there is none yet.
    const SweepRow &finished(int r) const;
    // The M rows with `current` as row 0, as shared rows (O(M) references).
    QVector<SweepRow> rowList(const SweepRow &current) const;
    // The newest finished sweep; empty before the first.
    SweepRow newest() const;

    // Max and min hold, dBm, NaN where no finished sweep had a reading.
    const QVector<double> &maxima() const { return maxima_; }
    const QVector<double> &minima() const { return minima_; }

private:
    int m_ = 1;
    int n_ = 0;
    qint64 completed_ = 0;
    std::deque<SweepRow> finished_;  // newest first, at most m_ - 1 (the newest kept also when m_ == 1)
    SweepRow noData_;
    QVector<double> maxima_, minima_;
};

}  // namespace orvanta
