/*
 * Carries out a marker's behaviour through the callbacks of its MarkerContext. Each callback is
 * checked before use; an unset one falls back to a default range, window, RBW or NaN. Placement
 * goes through place() and placeDelta(), which keep position_, deltaPosition_ and deltaF_ in step
 * outside zero span. After placement, refresh() snaps the line to a reading of the linked trace
 * and rebuilds the readout texts. refresh() also moves between frequency and point-number
 * positions as zero span begins or ends: enterZeroSpan() saves the frequency and delta state, and
 * leaveZeroSpan() restores it.
 */
#include "markers/Marker.h"

#include <QDebug>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <limits>

#include "markers/MarkerMath.h"

namespace orvanta {

namespace {

const QString kOff = QStringLiteral("Off");
const QString kMax = QStringLiteral("Max");
const QString kMin = QStringLiteral("Min");

// Formats the peak picks as whole numbers in brackets for the debug log.
QString pickList(const std::array<double, kPeakPicks> &picks) {
    QStringList parts;
    for (double f : picks) parts << QString::number(f, 'f', 0);
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

}  // namespace

Marker::Marker(const QString &markerName, MarkerContext *context, QObject *parent)
    : QObject(parent), name(markerName), ctx_(context) {
    Q_ASSERT(ctx_);
    // The created hook runs inside the constructor, before setup() has applied a stored position.
    if (ctx_->created) ctx_->created(*this);
}

void Marker::setup() {
    if (ctx_->savedFrequency) {
        const double saved = ctx_->savedFrequency(savedColumn());
        // Only a finite stored value replaces the current position.
        if (std::isfinite(saved)) position_ = saved;
    }
    deltaShown_ = false;
    deltaPosition_ = 0;
    deltaF_ = 0;
    emit changed();
}

bool Marker::isOff() const { return markerType.isEmpty() || markerType == kOff; }

void Marker::setType(const QString &text) {
    markerType = text;
    if (isOff()) {
        deltaShown_ = false;
        deltaPosition_ = 0;
        deltaF_ = 0;
        readoutShown_ = false;
    }
    emit changed();
}

void Marker::linkTrace(int setting) {
    // Clamped, so linkedData() and traceColour() get a trace number from 1 to 4 once the marker is
    // linked.
    linked = std::clamp(setting, 1, 4);
    if (ctx_->submitCheckboxes) ctx_->submitCheckboxes();
    emit changed();
}

// The control's 1-based rank becomes the zero-based index; pointOn() clamps it again to the pick
// count.
void Marker::setRank(int setting) { level = setting - 1; }

QString Marker::traceColour() const { return ctx_->traceColour && linked ? ctx_->traceColour(linked) : QString(); }

TraceData Marker::linkedData() const {
    return ctx_->traceData && linked >= 1 && linked <= 4 ? ctx_->traceData(linked) : TraceData();
}

void Marker::place(double position) {
    // An unchanged position returns early and leaves the delta line untouched.
    if (position == position_) return;
    position_ = position;
    // The delta line follows at its offset: a marker moved to 101 MHz with deltaF_ of 2.5 MHz puts
    // the delta line at 103.5 MHz.
    if (!inZeroSpan_) deltaPosition_ = position_ + deltaF_;
}

void Marker::placeDelta(double position) {
    deltaPosition_ = position;
    // In zero span, deltaF_ stays as it was so that leaveZeroSpan() can restore it.
    if (!inZeroSpan_) deltaF_ = deltaPosition_ - position_;
}

void Marker::start() {
    if (isOff()) return;
    place((ctx_->sweepRange ? ctx_->sweepRange().startMHz : 0.0) * 1e6);
    refresh();
}

void Marker::spread() {
    if (isOff()) return;
    const SweepRange r = ctx_->sweepRange ? ctx_->sweepRange() : SweepRange();
    const double startF = r.startMHz * 1e6, stopF = r.stopMHz * 1e6;
    // Only a marker outside (start, stop] moves: in a 100 to 200 MHz sweep, M2 goes to 100 + 0.2 x
    // 2 x 100 = 140 MHz.
    if (position_ <= startF || position_ > stopF) place(startF + 0.2 * number() * r.spanMHz * 1e6);
    refresh();
}

void Marker::moveTo(double position) {
    place(position);
    // Repeated because place() returns early on an unchanged position.
    if (!inZeroSpan_) deltaPosition_ = position_ + deltaF_;
    refresh();
}

void Marker::step(int points) {
    if (isOff()) return;
    const TraceData data = linkedData();
    const int n = int(std::min(data.keys.size(), data.levels.size()));
    if (n == 0) return;
    // Keys are cut to the level count, so an index is valid in both vectors.
    const QVector<double> keys = data.keys.size() == n ? data.keys : data.keys.mid(0, n);
    const int i = nearestIndex(keys, position_);
    if (i < 0) return;
    // Keys fall with an external mixer's LO above the range: the graph's
    // right is then the lower index.
    const bool falling = keys.last() < keys.first();
    // With falling keys, one step to the right from index 5 lands on index 4.
    const int j = std::clamp(i + (falling ? -points : points), 0, n - 1);
    moveTo(keys[j]);
}

void Marker::moveDeltaTo(double position) {
    placeDelta(position);
    refresh();
}

void Marker::toggleDelta() {
    if (inZeroSpan_) return;  // no delta line on a time axis
    // Whether the delta line is shown is the record of its use: a hidden line
    // that followed the marker away from 0 still comes up at the first click.
    if (deltaShown_) {
        deltaShown_ = false;
        placeDelta(0);
    } else {
        deltaShown_ = true;
        // span_freq is in MHz: 25000 Hz per MHz puts it 2.5 % of the span above.
        const double spanMHz = ctx_->sweepRange ? ctx_->sweepRange().spanMHz : 0.0;
        placeDelta(position_ + spanMHz * 25000);
    }
    refresh();
}

void Marker::toggleDeltaReadout() { deltaRelative = !deltaRelative; }

void Marker::enterZeroSpan(int points) {
    heldFrequency_ = position_;
    inZeroSpan_ = true;
    deltaWasShown_ = deltaShown_;
    deltaShown_ = false;
    // Spread over the time axis like the markers over a span: 20 % of it
    // for M1, 40 % for M2 ...
    position_ = 1 + std::round(0.2 * std::clamp(number(), 1, 4) * (points - 1));
}

void Marker::leaveZeroSpan() {
    inZeroSpan_ = false;
    position_ = heldFrequency_;
    // The delta line comes back at its kept offset from the restored frequency. It is shown only
    // if it was shown before and the marker is not Off.
    deltaPosition_ = heldFrequency_ + deltaF_;
    deltaShown_ = deltaWasShown_ && !isOff();
}

int Marker::pointOn(const TraceData &data, bool zeroSpan, double *mask) const {
    const int n = int(std::min(data.keys.size(), data.levels.size()));
    if (n == 0) return -1;
    const QVector<double> keys = data.keys.size() == n ? data.keys : data.keys.mid(0, n);
    double target = position_;
    // Only Max and Min markers search; any other type keeps its own position as the target.
    if (markerType == kMax || markerType == kMin) {
        // On a time axis the frequency window and the RBW mask mean nothing:
        // every point above the threshold takes part, picks one point apart.
        PeakWindow window = ctx_->searchWindow ? ctx_->searchWindow() : PeakWindow();
        if (zeroSpan) {
            window.lowF = -std::numeric_limits<double>::infinity();
            window.highF = std::numeric_limits<double>::infinity();
        }
        const double maskHz =
            zeroSpan ? 1 : calcMaskFreq(ctx_->rbw ? ctx_->rbw() : RbwSetting(), keys.first(), keys.last());
        // Only a caller that passes a mask pointer also gets the picks logged; levelOn() passes
        // none.
        if (mask) *mask = maskHz;
        const PeakPicks picks = maxMin(keys, data.levels, window, maskHz);
        if (mask)
            qDebug().noquote()
                << QStringLiteral("updateMarker(): maxmin = %1 %2").arg(pickList(picks.maxima), pickList(picks.minima));
        const size_t rank = size_t(std::clamp(level, 0, kPeakPicks - 1));
        const double pick = markerType == kMax ? picks.maxima[rank] : picks.minima[rank];
        // A non-finite pick, meaning no peak at that rank, leaves the marker's own position as the
        // target.
        if (std::isfinite(pick)) target = pick;
    }
    return nearestIndex(keys, target);
}

double Marker::levelOn(const TraceData &data) const {
    if (isOff()) return std::numeric_limits<double>::quiet_NaN();
    // A finite zero-span frequency from the context is what marks zero span.
    const double zeroSpanHz = ctx_->zeroSpanFrequency ? ctx_->zeroSpanFrequency() : std::nan("");
    const int i = pointOn(data, std::isfinite(zeroSpanHz), nullptr);
    return i < 0 ? std::numeric_limits<double>::quiet_NaN() : data.levels[i];
}

void Marker::refresh() {
    if (isOff()) {
        // An Off marker emits changed only when its readout goes from shown to hidden.
        if (readoutShown_) {
            readoutShown_ = false;
            emit changed();
        }
        return;
    }
    readoutShown_ = true;
    const double zeroSpanHz = ctx_->zeroSpanFrequency ? ctx_->zeroSpanFrequency() : std::nan("");
    const bool zeroSpan = std::isfinite(zeroSpanHz);
    // A span again (the settings left zero span, even before any data of
    // theirs): back on the frequency axis at once.
    const bool left = !zeroSpan && inZeroSpan_;
    if (left) leaveZeroSpan();
    const TraceData data = linkedData();
    const int n = int(std::min(data.keys.size(), data.levels.size()));
    if (n == 0) {
        // No data (yet) for the axis shown: the readout stays as it was,
        // unless it was the zero-span one; then the frequency, no level.
        if (left) {
            const SweepRange r = ctx_->sweepRange ? ctx_->sweepRange() : SweepRange();
            readout_ = markerReadout(name, position_, std::numeric_limits<double>::quiet_NaN(),
                                     sweepReadoutFormat({r.startMHz * 1e6, r.stopMHz * 1e6}));
        }
        emit changed();
        return;
    }
    // Zero span is entered only once data exist, because the time-axis position needs the point
    // count.
    if (zeroSpan && !inZeroSpan_) enterZeroSpan(n);

    if ((markerType == kMax || markerType == kMin) && ctx_->traceType)
        qDebug().noquote() << QStringLiteral("maxmin: linked tracetype = %1").arg(ctx_->traceType(linked));
    const int i = pointOn(data, zeroSpan, &maskFreq);
    if (i < 0) {
        emit changed();
        return;
    }
    qDebug().noquote() << QStringLiteral("updateMarker(): index=%1 frequency=%2").arg(i).arg(data.keys[i], 0, 'f', 0);
    // Snapping the line to the chosen reading moves the delta line with it.
    place(data.keys[i]);
    dBm = data.levels[i];

    if (zeroSpan) {
        // The readout gives the point number 1-based.
        readout_ = zeroSpanReadout(name, zeroSpanHz, i + 1, dBm);
        emit changed();
        return;
    }
    const QVector<double> keys = data.keys.size() == n ? data.keys : data.keys.mid(0, n);
    const ReadoutFormat mainFormat = sweepReadoutFormat(keys);
    readout_ = markerReadout(name, position_, dBm, mainFormat);
    // The delta label is rebuilt only when the offset is nonzero; otherwise it keeps its last
    // text.
    if (deltaF_ != 0) {
        const int j = nearestIndex(keys, deltaPosition_);
        if (j >= 0) {
            // Relative: the level difference to the marker, with the offset. Absolute: the delta
            // point's own level and frequency.
            deltaLabel_ = deltaRelative
                              ? deltaRelativeLabel(name, data.levels[j] - dBm, deltaF_, readoutFormat(keys, deltaF_))
                              : deltaAbsoluteLabel(name, data.levels[j], deltaPosition_, mainFormat);
        }
    }
    emit changed();
}

}  // namespace orvanta
