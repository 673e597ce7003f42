/*
 * Guards one SweepSnapshot with a mutex: get and set copy it whole, and update edits it in place
 * under the lock. Each worker-side helper takes a single copy through get and computes from that
 * copy, so one call never mixes two snapshots. The static forms do the same arithmetic on a
 * snapshot the caller already holds.
 */
#include "sweep/SweepSettings.h"

namespace orvanta {

SweepSnapshot SweepSettings::get() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return s_;
}

void SweepSettings::set(const SweepSnapshot &s) {
    std::lock_guard<std::mutex> lock(mutex_);
    s_ = s;
}

void SweepSettings::update(const std::function<void(SweepSnapshot &)> &change) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The callback runs with the mutex held, so it must not call get, set or update on this
    // object.
    change(s_);
}

QString SweepSettings::rbwCommand() const {
    const SweepSnapshot s = get();
    return sweepmath::rbwCommand(s.rbwAuto, s.rbwText);
}

int SweepSettings::setPoints(const SweepSnapshot &s) {
    if (s.pointsAuto) return sweepmath::autoPoints(s.spanMHz, s.rbwText, s.rbwX, s.minPoints, s.maxPoints);
    return sweepmath::clampPoints(s.pointsBox);
}

int SweepSettings::setPoints() const { return setPoints(get()); }

SweepBuffers SweepSettings::set_arrays(const SweepSnapshot &s) {
    const int n = setPoints(s);
    return SweepBuffers(sweepmath::frequencies(s.startMHz * 1e6, s.stopMHz * 1e6, n), s.scanMemory);
}

SweepBuffers SweepSettings::set_arrays() const { return set_arrays(get()); }

double SweepSettings::sweepTimeout(const SweepSnapshot &s, const QVector<qint64> &f) {
    // An empty array times out as one point over a zero span.
    if (f.isEmpty()) return sweepmath::sweepTimeout(0, 0, 1, s.rbwAuto, s.rbwText, s.spurMode);
    return sweepmath::sweepTimeout(f.first(), f.last(), f.size(), s.rbwAuto, s.rbwText, s.spurMode);
}

double SweepSettings::sweepTimeout(const QVector<qint64> &f) const { return sweepTimeout(get(), f); }

sweepmath::ScanRange SweepSettings::freqOffset(const QVector<qint64> &f) const {
    const double lo = get().loHz;
    if (f.isEmpty()) return sweepmath::freqOffset(0, 0, lo);
    return sweepmath::freqOffset(f.first(), f.last(), lo);
}

}  // namespace orvanta
