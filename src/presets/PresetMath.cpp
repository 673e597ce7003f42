/*
 * Validates, classifies and matches stored presets whose frequencies are hertz values that may be
 * empty. tuningFor turns a preset into a band or a centre with span in MHz, and presetOfSweep
 * compares those against the sweep within its tolerance.
 */
#include "presets/PresetMath.h"

#include <QList>
#include <cmath>

namespace orvanta::presets {

namespace {
bool isEmpty(const QVariant &v) { return v.isNull() || v.toString().trimmed().isEmpty(); }
}  // namespace

// Non-numeric text also converts to 0, so it counts as fixed.
bool isFixed(const QVariant &stopF) { return isEmpty(stopF) || stopF.toDouble() == 0; }

bool isBand(const QVariant &startF, const QVariant &stopF) {
    return !isFixed(stopF) && stopF.toDouble() != startF.toDouble();
}

QString rowProblem(const QVariant &name, const QVariant &startF, const QVariant &stopF) {
    const auto hertz = [](const QVariant &v, bool *ok) {
        // ok turns false for text that is not a number, and for infinite or NaN values.
        const double f = v.toString().trimmed().toDouble(ok);
        *ok = *ok && std::isfinite(f);
        return f;
    };
    if (isEmpty(name)) return QStringLiteral("it has no name");
    if (isEmpty(startF)) return QStringLiteral("it has no start frequency");
    bool ok = false;
    if (hertz(startF, &ok) <= 0 || !ok) return QStringLiteral("its start frequency is not above 0 Hz");
    if (isEmpty(stopF)) return QString();
    if (hertz(stopF, &ok) < 0 || !ok)
        return QStringLiteral("its stop frequency is not 0 (a fixed marker) or above 0 Hz");
    return QString();
}

Tuning tuningFor(const QVariant &startF, const QVariant &stopF) {
    Tuning t;
    if (isBand(startF, stopF)) {
        t.band = true;
        t.startMHz = startF.toDouble() / 1e6;
        t.stopMHz = stopF.toDouble() / 1e6;
    } else {
        t.centreMHz = startF.toDouble() / 1e6;
        // Example: start 433920000 Hz gives centre 433.92 MHz and span trunc(43.392) = 43.
        t.spanMHz = std::trunc(t.centreMHz / 10);
    }
    return t;
}

int presetOfSweep(const QList<Stored> &presets, const Sweep &sweep) {
    const auto near = [&sweep](double a, double b) { return std::fabs(a - b) <= sweep.toleranceMHz; };
    for (int i = 0; i < presets.size(); ++i) {
        const Tuning t = tuningFor(presets.at(i).startF, presets.at(i).stopF);
        if (t.band && near(t.startMHz, sweep.startMHz) && near(t.stopMHz, sweep.stopMHz)) return i;
    }
    // Bands are checked first, so a matching band wins over an earlier fixed marker.
    for (int i = 0; i < presets.size(); ++i) {
        const Stored &p = presets.at(i);
        // An empty start would give a centre of 0 MHz.
        if (p.startF.isNull() || p.startF.toString().trimmed().isEmpty()) continue;
        const Tuning t = tuningFor(p.startF, p.stopF);
        if (!t.band && near(t.centreMHz, sweep.centreMHz)) return i;
    }
    return -1;
}

}  // namespace orvanta::presets
