#pragma once
#include <QVector>
#include <QtGlobal>
#include <deque>

#include "sweep/SweepFrame.h"

namespace orvanta {

// The measurement job's buffers of one sweep configuration: N frequencies
// (Hz), the sweep in progress (row 0, written point by point by the stream
// parser) and the newest finished sweep. The history of M rows and the max
// and min holds are kept by the trace model on the GUI thread from the
// finished sweeps, which it receives every one of; M travels with the frames.
//
// End of a sweep, O(1): row 0 itself becomes the finished sweep (shared from
// then on, never written again) and a row that nobody holds any more becomes
// the next row 0. The job keeps a reference to the rows it finished last (the
// depth plus kSpareRows); the oldest of them is reused as soon as every
// receiver has dropped it, so in a steady run no sweep end allocates. A row
// someone still holds is never touched: a new one is made instead.
//
// Threads: owned by one thread at a time (the measurement worker during a
// run). What it hands out (frame(), the rows completeSweep() returns) are
// copies or rows it never writes again, so the owner may keep writing while
// the receiver reads.
class SweepBuffers {
public:
    // Upper bound of M*N whatever the stored settings hold (Qt arrays are
    // int-indexed; 2^25 doubles are 256 MiB): the depth is lowered to fit.
    static constexpr int kMaxCells = 1 << 25;
    // Finished rows kept for reuse beyond the depth.
    static constexpr int kSpareRows = 8;
    // The depth actually used for a requested depth: 1..kMaxCells/points.
    static int fittingRows(int points, int memory);

    SweepBuffers() : SweepBuffers(QVector<qint64>{0}, 1) {}
    // An empty frequency array counts as {0}; memory < 1 counts as 1, and the
    // depth is lowered so that rows() * points() <= kMaxCells. Every new
    // buffers object is a new configuration().
    SweepBuffers(QVector<qint64> frequencies, int memory);

    int points() const { return n_; }
    int rows() const { return m_; }
    const QVector<qint64> &frequencies() const { return freqs_; }
    quint64 configuration() const { return configuration_; }

    // Row 0 (the sweep in progress) for writing, N levels. A new row after
    // every completeSweep(): ask again after each sweep end.
    double *row0() { return row0_.data(); }

    // End of a sweep: row 0 (all N points written) becomes the newest
    // finished sweep. Returns it.
    SweepRow completeSweep();
    // Sweeps completed in this configuration.
    qint64 completed() const { return completed_; }
    // The newest finished sweep; empty before the first.
    const SweepRow &newest() const { return newest_; }

    // The frame of a display update: rows, completed and the sweep in
    // progress as `current`: its first `written` points (what the stream
    // has brought so far; 0 after a sweep that failed), the newest finished
    // sweep's levels beyond (NaN before the first). O(N).
    SweepFrame frame(int written);

private:
    QVector<qint64> freqs_;  // never written after construction: shared freely
    int n_ = 1;
    int m_ = 1;
    quint64 configuration_ = 0;
    SweepRow row0_;                // written by the parser, never shared while it is row 0
    SweepRow newest_;              // the newest finished sweep, empty before the first
    std::deque<SweepRow> recent_;  // finished rows, newest first, at most m_ + kSpareRows
    qint64 completed_ = 0;
    SweepRow frameCurrent_;  // the copy in the latest frame, written again when the receiver let go
};

}  // namespace orvanta
