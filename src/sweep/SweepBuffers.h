#pragma once
#include <QVector>
#include <QtGlobal>
#include <deque>
#include <vector>

#include "sweep/SweepFrame.h"

namespace orvanta {

// The sweep buffers of one sweep configuration: N frequencies (Hz), the
// readings history of M rows by N points (dBm, NaN = no data; row 0 is the
// sweep in progress, row 1 the newest finished sweep, ...), max hold and min
// hold.
//
// Storage: row 0 is the job's own array, written point by point; every finished
// sweep is an immutable SweepRow, and rows 1..M-1 are the newest M-1 of them
// (rows without data all share one row of NaN). The end of a sweep copies row 0
// once into a SweepRow (O(N)); nothing is ever copied per row of history.
//
// Allocation: a row that has left the history, or a frame's copy, is written
// again only when this object holds the last reference to it (every receiver
// has dropped it); then the end of a sweep and a frame allocate nothing. A row
// that someone still holds is never touched: a new one is made instead. The
// rows that left the history last (up to kSpareRows) are kept as spares, so
// that a receiver holding the latest few (the display keeps its last frame, a
// recording its batch) does not make every sweep end allocate, zero and fault
// in a fresh row.
//
// Threads: owned by one thread at a time (the measurement worker during a
// run). What it hands out (frame(), the rows completeSweep() returns) are
// copies or shared immutable rows, never views of row 0, so the owner may
// keep writing while the receiver reads.
class SweepBuffers {
public:
    // Initial values of a fresh configuration.
    static constexpr double kRow0Initial = -200.0;
    static constexpr double kMaximaInitial = -200.0;
    static constexpr double kMinimaInitial = 0.0;
    // Upper bound of M*N whatever the stored settings hold (Qt arrays are
    // int-indexed; 2^25 doubles are 256 MiB): the depth is lowered to fit.
    static constexpr int kMaxCells = 1 << 25;
    // Rows that left the history kept for reuse.
    static constexpr int kSpareRows = 8;
    // The depth actually used for a requested depth: 1..kMaxCells/points.
    static int fittingRows(int points, int memory);

    SweepBuffers() : SweepBuffers(QVector<qint64>{0}, 1) {}
    // An empty frequency array counts as {0}; memory < 1 counts as 1, and the
    // depth is lowered so that rows() * points() <= kMaxCells.
    SweepBuffers(QVector<qint64> frequencies, int memory);

    int points() const { return n_; }
    int rows() const { return m_; }
    const QVector<qint64> &frequencies() const { return freqs_; }

    // Row 0 (the sweep in progress) for writing; stays valid for the life of the buffers.
    double *row0() { return row0_.data(); }
    // Logical row r (0 = newest), r in 0..rows()-1.
    const double *row(int r) const;
    double at(int r, int p) const { return row(r)[p]; }
    // Finished row r (1..rows()-1) as the shared immutable row.
    SweepRow sharedRow(int r) const;

    // End of a sweep: merge max and min hold with row 0 (NaN ignored), keep
    // row 0 as the newest finished row and drop the oldest. Afterwards rows 0
    // and 1 both hold the finished sweep; row 0 is overwritten point by point
    // by the next one. Returns the finished sweep.
    SweepRow completeSweep();
    // A sweep that ended in an error: row 0 goes back to the newest finished
    // sweep (or its initial value), so nothing of it is shown or kept.
    void discardSweep();
    // Sweeps completed in this configuration.
    qint64 completed() const { return completed_; }

    // The history for the window: row 0 and the holds copied, the finished
    // rows shared. O(N) whatever the depth.
    SweepFrame frame();
    QVector<double> maxima() const;
    QVector<double> minima() const;

private:
    QVector<qint64> freqs_;  // never written after construction: shared freely
    int n_ = 1;
    int m_ = 1;
    SweepRow row0_;                // never shared but for a moment while a copy is made: data() never moves
    QVector<SweepRow> finished_;   // newest first, at most m_ - 1 (shared with frames)
    SweepRow newest_;              // the newest finished sweep (also with m_ == 1); empty before the first
    SweepRow noData_;              // N NaN, the row of every history row without data
    std::deque<SweepRow> spares_;  // rows that left the history, oldest first
    std::vector<double> maxima_;
    std::vector<double> minima_;
    qint64 completed_ = 0;
    // The copies in the latest frame, written again for the next frame when
    // the receiver has let go of them.
    SweepRow frameCurrent_, frameMaxima_, frameMinima_;
};

}  // namespace orvanta
