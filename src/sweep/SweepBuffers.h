#pragma once
#include <QVector>
#include <QtGlobal>
#include <vector>

#include "sweep/SweepHistory.h"

namespace orvanta {

// The sweep buffers of one sweep configuration: N frequencies (Hz), the
// readings history of M rows by N points (dBm, NaN = no data; row 0 is the
// sweep in progress, row 1 the newest finished sweep, ...), max hold and min
// hold.
//
// Storage: one contiguous block of M*N doubles used as a ring of rows, so the
// end-of-sweep rotation moves one row (O(N)) instead of the whole history.
// history() gives the rows in logical order as a fresh row-major array.
//
// Threads: owned by one thread at a time (the measurement worker during a
// run). The arrays it hands out are copies, never views of its storage, so the
// owner may keep writing while the receiver reads.
class SweepBuffers {
public:
    // Initial values of a fresh configuration.
    static constexpr double kRow0Initial = -200.0;
    static constexpr double kMaximaInitial = -200.0;
    static constexpr double kMinimaInitial = 0.0;
    // Upper bound of M*N whatever the stored settings hold (Qt arrays are
    // int-indexed; 2^25 doubles are 256 MiB): the depth is lowered to fit.
    static constexpr int kMaxCells = 1 << 25;
    // The depth actually used for a requested depth: 1..kMaxCells/points.
    static int fittingRows(int points, int memory);

    SweepBuffers() : SweepBuffers(QVector<qint64>{0}, 1) {}
    // An empty frequency array counts as {0}; memory < 1 counts as 1, and the
    // depth is lowered so that rows() * points() <= kMaxCells.
    SweepBuffers(QVector<qint64> frequencies, int memory);

    int points() const { return n_; }
    int rows() const { return m_; }
    const QVector<qint64> &frequencies() const { return freqs_; }

    // Row 0 (the sweep in progress) for writing; valid until the next completeSweep().
    double *row0() { return data_.data() + size_t(head_) * size_t(n_); }
    // Logical row r (0 = newest), r in 0..rows()-1.
    const double *row(int r) const { return data_.data() + size_t((head_ + r) % m_) * size_t(n_); }
    double at(int r, int p) const { return row(r)[p]; }

    // End of a sweep: merge max and min hold over all rows (NaN ignored), then
    // copy row 0 into the last row and rotate so that the last row becomes
    // row 0. Afterwards rows 0 and 1 both hold the finished sweep.
    void completeSweep();

    // Copies for notifications.
    SweepHistory history() const;
    QVector<double> maxima() const { return QVector<double>(maxima_.begin(), maxima_.end()); }
    QVector<double> minima() const { return QVector<double>(minima_.begin(), minima_.end()); }

private:
    QVector<qint64> freqs_;  // never written after construction: shared freely
    int n_ = 1;
    int m_ = 1;
    int head_ = 0;  // physical row of logical row 0
    std::vector<double> data_;
    std::vector<double> maxima_;
    std::vector<double> minima_;
};

}  // namespace orvanta
