/*
 * Stateless helpers that turn marker levels into polar plot coordinates: levels become radii
 * measured from the peak, turn times or typed headings become bearings, and a finished timed
 * pattern can be turned so its peak points up. AntennaPattern feeds them a marker's stored times
 * or headings and levels and draws what they return.
 */
#include "analysis/PatternMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvanta {

namespace {
constexpr double kTwoPi = 2.0 * M_PI;

// Whole units of a value that comes out of the angle arithmetic: 90 degrees
// computed as 360 * (15 s * 2pi / 60 s) / 2pi may land a hair below 90, which
// must still read 90.
double wholeUnits(double value) {
    constexpr double kSlack = 1e-9;
    // The slack is added away from zero, so 89.9999999 truncates to 90 and -89.9999999 to -90.
    return std::trunc(value + (value < 0 ? -kSlack : kSlack));
}
}  // namespace

double patternPeak(const QVector<double> &levels, double refDbm) {
    // Starting at refDbm means the peak is never below the reference level, so weaker patterns sit
    // inside the outer ring.
    double peak = refDbm;
    for (double l : levels)
        if (l > peak)  // NaN never compares greater
            peak = l;
    return peak;
}

double patternRadius(double level, double peak, double radius) {
    // Example: level -50, peak -20, radius 40 gives -50 + 60 = 10, a point 30 dB below the peak;
    // levels more than 40 dB below the peak clip to 0.
    const double r = std::round((level + (radius - peak)) * 10.0) / 10.0;
    // NaN is returned before clamping so the point stays undrawn.
    if (std::isnan(r)) return r;
    return std::clamp(r, 0.0, radius);
}

QVector<double> patternRadii(const QVector<double> &levels, double peak, double radius) {
    QVector<double> r;
    r.reserve(levels.size());
    for (double l : levels) r.append(patternRadius(l, peak, radius));
    return r;
}

QPointF polarPoint(double r, double theta) { return {r * std::sin(theta), r * std::cos(theta)}; }

double headingAngle(double degrees) { return degrees * M_PI / 180.0; }

double timedAngle(double seconds, double rotateTime, bool clockwise) {
    return seconds * (clockwise ? kTwoPi : -kTwoPi) / rotateTime;
}

int timedHeading(double theta, bool clockwise) {
    const double degrees = wholeUnits(360.0 * theta / kTwoPi);
    if (std::isnan(degrees)) return 0;
    // Anticlockwise degrees are negative: -90 reads 270, and -0 at the start reads 360.
    return int(clockwise ? degrees : 360.0 + degrees);
}

int turnProgress(double theta) {
    const double p = wholeUnits(100.0 * std::fabs(theta) / kTwoPi);
    if (std::isnan(p)) return 0;
    return int(std::clamp(p, 0.0, 100.0));
}

int sampleProgress(int samples, int scanCount) {
    // A scan count below 1 counts as complete.
    if (scanCount < 1) return 100;
    // Integer division rounds down: 2 of 3 samples give 66.
    return std::clamp(100 * samples / scanCount, 0, 100);
}

double statistic(const QVector<double> &samples, PatternStatistic which) {
    if (samples.isEmpty()) return std::numeric_limits<double>::quiet_NaN();
    switch (which) {
    case PatternStatistic::Maximum:
        return *std::max_element(samples.begin(), samples.end());
    case PatternStatistic::Minimum:
        return *std::min_element(samples.begin(), samples.end());
    case PatternStatistic::Average:
        // Average leaves the switch and is computed as the mean below.
        break;
    }
    double sum = 0;
    for (double s : samples) sum += s;
    return sum / samples.size();
}

double peakUpBearing(const QVector<double> &levels) {
    const int n = levels.size();
    if (n == 0) return 0;
    int k = 0;
    for (int i = 1; i < n; ++i)
        if (levels[i] > levels[k] || (std::isnan(levels[k]) && !std::isnan(levels[i]))) k = i;
    int w = 0;
    // w counts every level equal to the peak from k up to the second-to-last point, the peak
    // itself included: for 1,5,5,5,2, k = 1 and w = 3, so k becomes 2 and the bearing is 2pi*2/5.
    for (int i = k; i <= n - 2; ++i)
        if (levels[i] == levels[k]) ++w;
    k += w / 2;
    return kTwoPi * k / n;
}

QVector<QPointF> rotatedPattern(const QVector<double> &radii, const QVector<double> &theta, double bearing,
                                bool clockwise) {
    QVector<QPointF> points;
    const int n = std::min(radii.size(), theta.size());
    points.reserve(n);
    // Clockwise angles are positive, so the bearing is subtracted; anticlockwise angles are
    // negative, so it is added.
    const double turn = clockwise ? -bearing : bearing;
    for (int i = 0; i < n; ++i) points.append(polarPoint(radii[i], theta[i] + turn));
    return points;
}

}  // namespace orvanta
