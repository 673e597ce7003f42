#pragma once
#include <QVector>
#include <QtGlobal>
#include <vector>

#include "longterm/PointCells.h"
#include "sweep/SweepFrame.h"

namespace orvanta {

// The long-term waterfall's data: every finished sweep of a run, kept as rows
// of maxima over time intervals, so that a carrier on for a single sweep at
// 03:12 is still in the 03:12 row in the morning, however long the run.
//
// Rows are kept at kLevels resolutions: level k holds rows of
// kBaseIntervalMs * 2^k (1 s, 2 s, 4 s, ... 128 s), each the highest reading
// per cell (PointCells, at most kMaxColumns) of the sweeps that finished in
// it. Intervals are aligned to the clock (a 4 s row starts at a multiple of
// 4 s since 1970), so every coarse row holds whole finer rows. Each level
// keeps at most kRowsPerLevel rows that had a sweep: the finer levels keep
// the latest part of the run (level 0 about the last 8 minutes at realistic
// speed), the coarsest keeps the whole run and, when it is full, merges its
// rows in pairs (its interval doubles). So the memory held is fixed per
// configuration: at most kLevels x kRowsPerLevel rows of kMaxColumns floats
// (16 MB; 7.4 MB for 450 points), reached after a few hours and never passed.
//
// Times are ms since 1970-01-01T00:00Z (FinishedSweep::completedUtcMs). A
// sweep older than the newest row of a level (the clock was set back) goes
// into the row that holds its time, else the nearest earlier row kept (the
// oldest when it is older than all).
// Plain data; one thread (the GUI thread in the program).
class LongTermRows {
public:
    static constexpr int kMaxColumns = 1024;
    static constexpr int kLevels = 8;
    static constexpr int kRowsPerLevel = 512;
    static constexpr qint64 kBaseIntervalMs = 1000;

    // One row: the highest reading per column of the sweeps that finished in
    // [startMs, endMs); NaN where none had a reading.
    struct Row {
        qint64 startMs = 0;
        qint64 endMs = 0;
        const float *values = nullptr;  // columns() values, valid until the next add() or reset()
        int sweeps = 0;
        int level = 0;
    };

    LongTermRows() = default;
    explicit LongTermRows(const QVector<qint64> &frequencies) { reset(frequencies); }
    // A new sweep configuration (Hz, ascending): no rows.
    void reset(const QVector<qint64> &frequencies);
    // A finished sweep (N levels in scan order, dBm, NaN = no data) and its
    // completion time. A sweep of another length is left out.
    void add(const SweepRow &levels, qint64 utcMs);

    const PointCells &cells() const { return cells_; }
    int columns() const { return cells_.cells(); }
    qint64 sweeps() const { return sweeps_; }
    // First and last sweep's time (0 before any).
    qint64 firstUtcMs() const { return firstUtcMs_; }
    qint64 lastUtcMs() const { return lastUtcMs_; }
    bool isEmpty() const { return sweeps_ == 0; }

    // The rows that cover [fromMs, toMs), oldest first, each time at the
    // finest level that still holds it and is not finer than resolutionMs
    // (the time one pixel row shows): never two rows for the same moment.
    QVector<Row> rows(qint64 fromMs, qint64 toMs, qint64 resolutionMs) const;

    // Interval of a level's rows (ms) and the rows it holds now.
    qint64 intervalMs(int level) const;
    int rowCount(int level) const;
    // Bytes held by the rows (what grows with the run, up to its bound).
    qint64 bytes() const;

private:
    // One resolution: a ring of rows, oldest at head.
    struct Level {
        qint64 intervalMs = kBaseIntervalMs;
        std::vector<float> values;  // capacity rows of columns, ring order
        std::vector<qint64> starts;
        std::vector<int> sweeps;
        int head = 0;
        int count = 0;
        bool dropped = false;  // rows have left: it no longer holds the start of the run
        int slot(int i) const { return (head + i) % kRowsPerLevel; }
        qint64 start(int i) const { return starts[size_t(slot(i))]; }
    };
    void addTo(Level &level, bool top, const float *cells, qint64 utcMs);
    void mergeInto(Level &level, int slot, const float *cells);
    float *rowValues(Level &level, int slot);
    const float *rowValues(const Level &level, int slot) const;
    // The coarsest level: merges its rows in pairs and doubles its interval.
    void compact(Level &level);
    // Start of the oldest moment level k answers for, aligned to the next
    // coarser level so that no coarse row straddles it.
    qint64 coveredFrom(int level) const;

    PointCells cells_;
    std::vector<Level> levels_;
    std::vector<float> scratch_;
    qint64 sweeps_ = 0;
    qint64 firstUtcMs_ = 0, lastUtcMs_ = 0;
};

}  // namespace orvanta
