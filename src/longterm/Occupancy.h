#pragma once
#include <QVector>
#include <QtGlobal>

#include "longterm/PointCells.h"
#include "sweep/SweepFrame.h"

namespace orvanta {

// How busy each frequency was over a whole run: for every cell of points
// (PointCells: each point on its own up to kMaxCells points) the number of
// sweeps that measured it, how its levels were spread (in whole-dB bins), its
// highest level and when that was first reached. From that:
// - share(cell, threshold): the share of those sweeps in which the cell was
//   above the threshold (a level equal to it is not above), exact for any
//   whole-dB threshold from kLowestDbm to kHighestDbm - 1, whenever it is set
//   and however long the run was;
// - noiseFloor(): the median of every reading of the run, the level most
//   points sit at when nothing transmits; defaultThreshold() lies
//   kDefaultMarginDb above it.
//
// Fixed size per configuration (about 0.7 kB per cell, at most kMaxCells
// cells: under 6 MB), whatever the number of sweeps. Plain data; one thread
// (the GUI thread in the program).
class Occupancy {
public:
    static constexpr int kMaxCells = 8192;
    // Readings at or below kLowestDbm count in the lowest bin, above
    // kHighestDbm in the highest; the instrument's readings lie within.
    static constexpr int kLowestDbm = -150;
    static constexpr int kHighestDbm = 30;
    static constexpr int kBins = kHighestDbm - kLowestDbm + 1;
    static constexpr double kDefaultMarginDb = 6;

    Occupancy() = default;
    // A new sweep configuration (frequencies in Hz, ascending): nothing counted.
    explicit Occupancy(const QVector<qint64> &frequencies) { reset(frequencies); }
    void reset(const QVector<qint64> &frequencies);

    // One finished sweep: N levels in scan order (dBm, NaN = no data, which
    // does not count for that point) and its completion time (ms since
    // 1970-01-01T00:00Z). A sweep of another length is left out.
    void add(const SweepRow &levels, qint64 utcMs);

    const PointCells &cells() const { return cells_; }
    const QVector<qint64> &frequencies() const { return cells_.frequencies(); }
    // Sweeps taken in since the reset, and the times of the first and last (0 before any).
    qint64 sweeps() const { return sweeps_; }
    qint64 firstUtcMs() const { return firstUtcMs_; }
    qint64 lastUtcMs() const { return lastUtcMs_; }

    // Sweeps that had a reading in the cell.
    qint64 measured(int cell) const;
    // Of them, those whose reading was above thresholdDbm (rounded to whole dB).
    qint64 above(int cell, double thresholdDbm) const;
    // above / measured, 0..1; NaN where no sweep had a reading.
    double share(int cell, double thresholdDbm) const;
    // share() of every cell.
    QVector<double> shares(double thresholdDbm) const;
    // Highest reading of the cell (dBm, NaN: none) and when it was first reached (ms UTC, 0: none).
    double maxLevel(int cell) const;
    qint64 maxUtcMs(int cell) const;

    // Median of every reading taken in, rounded up to the whole dB (dBm);
    // NaN before the first.
    double noiseFloor() const;
    // noiseFloor() + kDefaultMarginDb, whole dB; NaN before the first reading.
    double defaultThreshold() const;
    // A threshold as it is applied: rounded to whole dB within the bins' range.
    static int wholeDb(double thresholdDbm);

private:
    static int binOf(double dBm);

    PointCells cells_;
    qint64 sweeps_ = 0;
    qint64 firstUtcMs_ = 0, lastUtcMs_ = 0;
    QVector<quint32> bins_;  // cells x kBins: readings of the cell in (kLowestDbm + b - 1, kLowestDbm + b] dBm
    QVector<quint32> measured_;
    QVector<float> max_;
    QVector<qint64> maxUtc_;
    QVector<quint64> pooled_;  // kBins: every reading of the run
    QVector<double> scratch_;  // one sweep as cells
};

}  // namespace orvanta
