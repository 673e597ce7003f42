/*
 * Turns a trace's frequency and level arrays into one sideband of phase noise, and provides the
 * helpers the window uses to fit its axes and fill its table. sidebandAt picks the carrier with
 * nearestIndex. sideband then skips the guard points next to the carrier and refers each remaining
 * level to the carrier's level, adding the shape correction from kShapes and subtracting the
 * bandwidth term. noiseAt and decadeOffsets work only on finished curves and share no state.
 */
#include "analysis/PhaseNoiseMath.h"

#include <algorithm>
#include <cmath>

#include "markers/MarkerMath.h"

namespace orvanta {

namespace {

struct Shape {
    double rbwKHz;
    double correctionDb;
};

constexpr Shape kShapes[] = {
    {0.2, 3.4}, {1, -0.6}, {3, -5.3}, {10, 0}, {30, 0}, {100, 0}, {300, 0}, {600, 0}, {850, 0},
};

}  // namespace

double shapeCorrection(double rbwKHz) {
    for (const Shape &s : kShapes)
        // The RBW comes from the text of the RBW list ("0.2", "3", ...), so a
        // relative tolerance only absorbs the decimal conversion.
        if (std::fabs(rbwKHz - s.rbwKHz) <= 1e-9 * s.rbwKHz) return s.correctionDb;
    return 0.0;
}

// Example: 1 kHz gives 10 log10(1000) = 30 dB.
double bandwidthTerm(double rbwKHz) { return 10.0 * std::log10(rbwKHz * 1000.0); }

int guardCount(const QVector<double> &frequencies, int carrier, double guardHz) {
    if (carrier < 0 || carrier >= frequencies.size()) return 0;
    const double limit = frequencies[carrier] + guardHz;
    int g = 0;
    // Counting runs upward from the carrier. With 10 kHz steps and a 30 kHz guard, the carrier and
    // the next two points lie below the limit, so g is 3.
    for (int i = carrier; i < frequencies.size(); ++i)
        if (frequencies[i] < limit) ++g;
    // guardHz of 0 or NaN would leave out even the carrier itself.
    return std::max(g, 1);
}

NoiseCurve sideband(const QVector<double> &frequencies, const QVector<double> &levels, int carrier, double rbwKHz,
                    double rbwX, bool lsb) {
    NoiseCurve curve;
    const int n = frequencies.size();
    if (carrier < 0 || carrier >= n || levels.size() != n || !(rbwKHz > 0)) return curve;
    const double fc = frequencies[carrier];
    const double lc = levels[carrier];
    const int g = guardCount(frequencies, carrier, rbwKHz * 1000.0 * rbwX);
    curve.guard = g;
    // Example: at 1 kHz RBW the term is -0.6 - 30 = -30.6 dB, so a point 50 dB below the carrier
    // plots at -80.6 dBc/Hz.
    const double term = shapeCorrection(rbwKHz) - bandwidthTerm(rbwKHz);
    auto add = [&](int i, double offset) {
        if (!(offset > 0)) return;
        curve.offsets.append(offset);
        curve.dbcHz.append(levels[i] - lc + term);
    };
    if (lsb) {
        // The guard is measured only above the carrier, but the same count of points is skipped on
        // each side: with g = 3, the lower side stops at carrier-3 and the upper side starts at
        // carrier+3.
        for (int i = 0; i <= carrier - g; ++i) add(i, fc - frequencies[i]);
    } else {
        for (int i = carrier + g; i < n; ++i) add(i, frequencies[i] - fc);
    }
    return curve;
}

NoiseCurve sidebandAt(const QVector<double> &frequencies, const QVector<double> &levels, double carrierHz,
                      double rbwKHz, double rbwX, bool lsb) {
    return sideband(frequencies, levels, nearestIndex(frequencies, carrierHz), rbwKHz, rbwX, lsb);
}

bool noiseAxisRange(const NoiseCurve &a, const NoiseCurve &b, double *lower, double *upper) {
    double lo = INFINITY, hi = -INFINITY;
    for (const NoiseCurve *c : {&a, &b})
        for (double v : c->dbcHz)
            if (std::isfinite(v)) {
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
    // Empty curves, or curves with only non-finite values, leave lo at infinity.
    if (!std::isfinite(lo)) return false;
    *lower = std::floor((lo - 2.0) / 10.0) * 10.0;
    *upper = std::ceil((hi + 2.0) / 10.0) * 10.0;
    return true;
}

double noiseAt(const NoiseCurve &curve, double offset) {
    const int n = std::min(curve.offsets.size(), curve.dbcHz.size());
    if (!(offset > 0)) return NAN;
    // The nearest offsets below and above (the lower sideband's offsets fall).
    int below = -1, above = -1;
    for (int i = 0; i < n; ++i) {
        const double o = curve.offsets[i];
        if (o <= offset && (below < 0 || o > curve.offsets[below])) below = i;
        if (o >= offset && (above < 0 || o < curve.offsets[above])) above = i;
    }
    if (below < 0 || above < 0) return NAN;
    const double ob = curve.offsets[below], oa = curve.offsets[above];
    // An exact match sets both below and above to the same point, and its level is returned
    // without interpolating.
    if (oa == ob) return curve.dbcHz[below];
    // Example: points at 1 kHz (-80) and 100 kHz (-120) give t = 0.5 at 10 kHz, so the result is
    // -100.
    const double t = (std::log10(offset) - std::log10(ob)) / (std::log10(oa) - std::log10(ob));
    return curve.dbcHz[below] + t * (curve.dbcHz[above] - curve.dbcHz[below]);
}

QVector<double> decadeOffsets(double lo, double hi) {
    QVector<double> out;
    if (!(lo > 0) || !(hi >= lo) || !std::isfinite(hi)) return out;
    // The 1e-9 slack keeps exact powers such as 1000 from being lost to log10 rounding; k < 12
    // caps the list at 10^11 Hz.
    for (int k = int(std::ceil(std::log10(lo) - 1e-9)); k <= int(std::floor(std::log10(hi) + 1e-9)) && k < 12; ++k)
        out.append(std::pow(10.0, k));
    return out;
}

}  // namespace orvanta
