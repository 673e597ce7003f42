/*
 * Holds the state behind the four traces: the last frame, the sweep history with its holds, and
 * the plotting keys. restart() begins a configuration with an empty history. takeFrame() restarts
 * when the configuration or the point count changes, adds each finished sweep to the history, and
 * announces it while announcing_ points at it. It then recomputes every trace that is not frozen
 * from the sweep in progress and bumps that trace's revision.
 */
#include "sweep/TraceModel.h"

#include <algorithm>

namespace orvanta {

TraceModel::TraceModel(QObject *parent) : QObject(parent) {
    qRegisterMetaType<orvanta::FinishedSweep>("orvanta::FinishedSweep");
}

void TraceModel::setType(int trace, TraceType type) {
    if (trace >= 0 && trace < kTraces) traces_[size_t(trace)].type = type;
}

TraceType TraceModel::type(int trace) const {
    return trace >= 0 && trace < kTraces ? traces_[size_t(trace)].type : TraceType::Normal;
}

// Values below 1 become 1; the upper limit is applied later, when averageRows clamps to the rows
// it is given.
void TraceModel::setAverageRows(int rows) { averageRows_ = std::max(rows, 1); }

void TraceModel::setMixerLO(double hz) { mixerLO_ = hz; }

const TraceData &TraceModel::trace(int trace) const {
    static const TraceData none;
    // An index out of range gets a static empty trace, so the returned reference stays valid.
    return trace >= 0 && trace < kTraces ? traces_[size_t(trace)].data : none;
}

quint64 TraceModel::revision(int trace) const {
    return trace >= 0 && trace < kTraces ? traces_[size_t(trace)].revision : 0;
}

double TraceModel::zeroSpanFrequency() const {
    return zeroSpan_ && !frame_.frequencies.isEmpty() ? double(frame_.frequencies.first()) : 0.0;
}

// The test compares buffers, not values: a copy sharing the same buffer counts as unchanged, while
// an equal array in another buffer rebuilds the keys.
void TraceModel::refreshKeys() {
    // The frequency array of a configuration never changes: the keys are
    // made once per configuration and mixer LO.
    if (keysOf_.constData() == frame_.frequencies.constData() && keysOf_.size() == frame_.frequencies.size() &&
        keysLO_ == mixerLO_)
        return;
    keysOf_ = frame_.frequencies;
    keysLO_ = mixerLO_;
    const DisplayAxis axis = displayAxis(toDoubles(frame_.frequencies), mixerLO_);
    keys_ = axis.x;
    mirrored_ = axis.mirrored;
    zeroSpan_ = axis.zeroSpan;
}

void TraceModel::restart(const SweepFrame &frame) {
    if (frame.runEnding) return;
    frame_ = frame;
    // Dropping newSweeps means frame() never carries sweeps that were not added to the history.
    frame_.newSweeps.clear();
    history_.reset(frame.rows, frame.points());
    refreshKeys();
    emit restarted();
}

QVector<double> TraceModel::levelsOf(TraceType type, const SweepRow &current) const {
    switch (type) {
    case TraceType::Normal:
    case TraceType::Freeze:
        break;
    case TraceType::Average:
        return orvanta::averageRows(history_.rowList(current), averageRows_);
    case TraceType::Max:
        return history_.maxima();
    case TraceType::Min:
        return history_.minima();
    }
    return current;
}

TraceData TraceModel::traceAtSweep(int trace) const {
    if (!announcing_ || trace < 0 || trace >= kTraces) return this->trace(trace);
    const Slot &slot = traces_[size_t(trace)];
    // A frozen trace does not change, so its stored data is already its state after any sweep.
    if (slot.type == TraceType::Freeze) return slot.data;
    return TraceData{keys_, levelsOf(slot.type, announcing_->levels)};
}

void TraceModel::takeFrame(const SweepFrame &frame) {
    // After the restart, frame_ is overwritten with this frame anyway, and history_ now matches
    // its point count.
    if (frame.configuration != frame_.configuration || history_.points() != frame.points()) restart(frame);
    frame_ = frame;
    refreshKeys();
    // Every finished sweep, in order, with the history as it stood then.
    const QVector<FinishedSweep> sweeps = frame.newSweeps;
    frame_.newSweeps.clear();
    for (const FinishedSweep &s : sweeps) {
        history_.add(s.levels);
        // announcing_ points into the local copy, which outlives the emit. It is cleared after
        // each emit so that traceAtSweep falls back to trace() outside the signal.
        announcing_ = &s;
        emit sweepFinished(s);
        announcing_ = nullptr;
    }
    for (Slot &slot : traces_) {
        // Frozen slots keep both their data and their revision.
        if (slot.type == TraceType::Freeze) continue;
        slot.data = TraceData{keys_, levelsOf(slot.type, frame_.current)};
        ++slot.revision;
    }
    emit updated();
}

}  // namespace orvanta
