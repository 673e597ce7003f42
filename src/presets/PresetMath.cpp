#include "presets/PresetMath.h"

#include <cmath>

namespace orvanta::presets {

namespace {
bool isEmpty(const QVariant &v) { return v.isNull() || v.toString().trimmed().isEmpty(); }
}  // namespace

bool isFixed(const QVariant &stopF) { return isEmpty(stopF) || stopF.toDouble() == 0; }

bool isBand(const QVariant &startF, const QVariant &stopF) {
    return !isFixed(stopF) && stopF.toDouble() != startF.toDouble();
}

Tuning tuningFor(const QVariant &startF, const QVariant &stopF) {
    Tuning t;
    if (isBand(startF, stopF)) {
        t.band = true;
        t.startMHz = startF.toDouble() / 1e6;
        t.stopMHz = stopF.toDouble() / 1e6;
    } else {
        t.centreMHz = startF.toDouble() / 1e6;
        t.spanMHz = std::trunc(t.centreMHz / 10);
    }
    return t;
}

}  // namespace orvanta::presets
