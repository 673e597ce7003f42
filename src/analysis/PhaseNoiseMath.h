#pragma once
// Phase noise of one sideband of a carrier, from a trace's displayed data.
// Plain functions over arrays; the window (PhaseNoise) only draws the result.
#include <QVector>

namespace orvanta {

// Shape correction of the instrument's RBW filters in dB, for an RBW in kHz
// (0.2 -> 3.4, 1 -> -0.6, 3 -> -5.3, 10 and wider -> 0). An RBW that is not
// one of the instrument's filters (0.2, 1, 3, 10, 30, 100, 300, 600, 850 kHz)
// has no known correction and gets 0 dB: the curve is then uncorrected rather
// than corrected with a neighbouring filter's shape.
double shapeCorrection(double rbwKHz);

// 10 log10 of the RBW in hertz: the bandwidth term that refers a level
// measured in the RBW to 1 Hz. rbwKHz must be positive.
double bandwidthTerm(double rbwKHz);

// Points from the carrier index c to the end whose frequency lies below
// f[c] + guardHz: the carrier and its neighbours inside the filter skirt.
// The carrier counts, so the result is at least 1 for a valid c.
int guardCount(const QVector<double> &frequencies, int carrier, double guardHz);

// One sideband as drawn: offsets from the carrier (Hz, positive) and phase
// noise (dBc/Hz).
struct NoiseCurve {
    QVector<double> offsets;
    QVector<double> dbcHz;
    int guard = 0;  // guard count used (0 when nothing was computed)
};

// Lower (lsb) or upper sideband around frequencies[carrier]. Each point i
// outside the guard gives offset |f[c] - f[i]| on its side and
// (L[i] - L[c]) + shapeCorrection - bandwidthTerm. rbwX is the RBW multiple
// that widens the guard. Points whose offset is not positive (descending
// frequency data, repeated frequencies) are left out: a logarithmic offset
// axis cannot show them. An invalid carrier, an RBW that is not positive or
// arrays of different lengths give an empty curve.
NoiseCurve sideband(const QVector<double> &frequencies, const QVector<double> &levels, int carrier, double rbwKHz,
                    double rbwX, bool lsb);

// The same with the carrier at the point nearest carrierHz (lower index on a tie).
NoiseCurve sidebandAt(const QVector<double> &frequencies, const QVector<double> &levels, double carrierHz,
                      double rbwKHz, double rbwX, bool lsb);

// The level axis (dBc/Hz) that shows every finite value of both curves with
// at least 2 dB to spare, in whole tens: values -135..-128 give -140..-120.
// False when neither curve holds a finite value.
bool noiseAxisRange(const NoiseCurve &a, const NoiseCurve &b, double *lower, double *upper);

// The phase noise of a curve at `offset` (Hz), interpolated linearly against
// the logarithm of the offset between the two nearest points around it; NaN
// outside the curve's offsets or next to a point without a value.
double noiseAt(const NoiseCurve &curve, double offset);

// The decade offsets 10^k Hz from lo to hi, increasing.
QVector<double> decadeOffsets(double lo, double hi);

}  // namespace orvanta
