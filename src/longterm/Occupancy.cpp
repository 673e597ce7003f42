/*
 * Keeps whole-run level statistics per cell. reset() sizes every array from the PointCells
 * grouping. add() reduces each sweep into scratch_, then raises the cell's bin, the pooled bin,
 * the cell's measured count and its running maximum. Queries only read these counts: above() sums
 * the bins strictly above a whole-dB threshold, share() divides that by measured, and noiseFloor()
 * walks the pooled histogram to its median. A default-constructed object has no cells, so add()
 * ignores sweeps until reset() has run.
 */
#include "longterm/Occupancy.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvanta {

namespace {
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
}

void Occupancy::reset(const QVector<qint64> &frequencies) {
    cells_ = PointCells(frequencies, kMaxCells);
    const int n = cells_.cells();
    sweeps_ = 0;
    firstUtcMs_ = lastUtcMs_ = 0;
    bins_.fill(0, n * kBins);
    measured_.fill(0, n);
    max_.fill(float(NaN), n);
    maxUtc_.fill(0, n);
    pooled_.fill(0, kBins);
    scratch_.resize(n);
}

int Occupancy::binOf(double dBm) {
    // ceil puts a reading into the bin whose upper edge it reaches: -45.3 dBm gives ceil -45,
    // which is bin 105, covering (-46, -45].
    const double up = std::ceil(dBm) - kLowestDbm;
    return int(std::clamp(up, 0.0, double(kBins - 1)));
}

int Occupancy::wholeDb(double thresholdDbm) {
    if (std::isnan(thresholdDbm)) return kLowestDbm;
    return int(std::clamp(std::round(thresholdDbm), double(kLowestDbm), double(kHighestDbm - 1)));
}

void Occupancy::add(const SweepRow &levels, qint64 utcMs) {
    if (levels.size() != cells_.points() || cells_.cells() == 0) return;
    cells_.reduce(levels.constData(), scratch_.data());
    const int n = cells_.cells();
    quint32 *bins = bins_.data();
    for (int c = 0; c < n; ++c) {
        const double v = scratch_[c];
        if (std::isnan(v)) continue;
        const int b = binOf(v);
        ++bins[c * kBins + b];
        ++pooled_[b];
        ++measured_[c];
        // Strict > keeps the time the maximum was first reached, so a later equal reading leaves
        // maxUtc_ unchanged.
        if (std::isnan(max_[c]) || float(v) > max_[c]) {
            max_[c] = float(v);
            maxUtc_[c] = utcMs;
        }
    }
    if (sweeps_ == 0) firstUtcMs_ = utcMs;
    lastUtcMs_ = utcMs;
    ++sweeps_;
}

qint64 Occupancy::measured(int cell) const {
    return cell >= 0 && cell < measured_.size() ? qint64(measured_[cell]) : 0;
}

qint64 Occupancy::above(int cell, double thresholdDbm) const {
    if (cell < 0 || cell >= cells_.cells()) return 0;
    const quint32 *b = bins_.constData() + cell * kBins;
    qint64 n = 0;
    // The sum starts one bin above the rounded threshold, so a reading equal to it is not counted:
    // -90.4 rounds to -90, and the start bin 61 covers (-90, -89].
    for (int i = wholeDb(thresholdDbm) + 1 - kLowestDbm; i < kBins; ++i) n += b[i];
    return n;
}

double Occupancy::share(int cell, double thresholdDbm) const {
    const qint64 m = measured(cell);
    return m == 0 ? NaN : double(above(cell, thresholdDbm)) / double(m);
}

QVector<double> Occupancy::shares(double thresholdDbm) const {
    QVector<double> out(cells_.cells());
    for (int c = 0; c < out.size(); ++c) out[c] = share(c, thresholdDbm);
    return out;
}

double Occupancy::maxLevel(int cell) const { return cell >= 0 && cell < max_.size() ? double(max_[cell]) : NaN; }

qint64 Occupancy::maxUtcMs(int cell) const { return cell >= 0 && cell < maxUtc_.size() ? maxUtc_[cell] : 0; }

double Occupancy::noiseFloor() const {
    quint64 total = 0;
    for (quint64 n : pooled_) total += n;
    if (total == 0) return NaN;
    quint64 seen = 0;
    for (int b = 0; b < kBins; ++b) {
        seen += pooled_[b];
        // Returns the upper edge of the first bin where the running count reaches half of the
        // total: 10 readings with 5 in bin 0 give kLowestDbm.
        if (2 * seen >= total) return double(kLowestDbm + b);
    }
    return double(kHighestDbm);
}

double Occupancy::defaultThreshold() const {
    const double floor = noiseFloor();
    return std::isnan(floor) ? NaN : double(wholeDb(floor + kDefaultMarginDb));
}

}  // namespace orvanta
