#pragma once
// Arithmetic of the antenna pattern's polar plot. Radii are in dB above the
// centre: the outer ring (kPolarRadius) is the reference level and one unit is
// 1 dB. Angles are compass bearings in radians: 0 points up and a growing
// angle turns clockwise (x = r sin theta, y = r cos theta).
#include <QPointF>
#include <QVector>

namespace orvanta {

constexpr double kPolarRadius = 40.0;

// The strongest level (NaN ignored) or refDbm, whichever is higher.
double patternPeak(const QVector<double> &levels, double refDbm);

// r = level + (radius - peak), rounded to 0.1 and clipped to 0..radius.
// A NaN level (no data) stays NaN and is not drawn.
double patternRadius(double level, double peak, double radius = kPolarRadius);
QVector<double> patternRadii(const QVector<double> &levels, double peak, double radius = kPolarRadius);

// x = r sin theta, y = r cos theta.
QPointF polarPoint(double r, double theta);

// Manual headings: degrees -> radians.
double headingAngle(double degrees);
// Timed rotation: bearing after `seconds` of a turn of `rotateTime` seconds,
// positive clockwise, negative anticlockwise.
double timedAngle(double seconds, double rotateTime, bool clockwise);

// The heading shown during a timed rotation for the last angle: the whole
// degrees turned clockwise, or 360 minus the whole degrees turned
// anticlockwise (so 360 at the start of an anticlockwise turn).
int timedHeading(double theta, bool clockwise);
// Percent of a full turn, whole percent, clipped to 0..100 (a late last
// sweep must not leave the bar behind).
int turnProgress(double theta);
// Percent of the samples of a manual heading gathered, whole percent.
int sampleProgress(int samples, int scanCount);

// The statistic of a manual heading's samples.
enum class PatternStatistic { Maximum, Average, Minimum };
double statistic(const QVector<double> &samples, PatternStatistic which);

// Peak-up bearing of a finished timed pattern: the points taken as evenly
// spread over one turn, the bearing of the strongest point, moved to the
// middle of the points that share its level (the last point excluded, as it
// closes the turn). Radians, 0..2pi. Empty levels give 0.
double peakUpBearing(const QVector<double> &levels);

// The pattern turned so that its peak points up: bearing subtracted from
// every angle of a clockwise pattern. An anticlockwise pattern (negative
// angles) counts its points the other way round, so the same bearing is
// added instead; both bring the strongest direction to the top.
QVector<QPointF> rotatedPattern(const QVector<double> &radii, const QVector<double> &theta, double bearing,
                                bool clockwise);

}  // namespace orvanta
