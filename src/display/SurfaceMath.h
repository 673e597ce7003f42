#pragma once
#include <QColor>
#include <QString>
#include <QVector3D>
#include <QVector>

namespace orvanta {

// Where the 3D surface puts a data point, for N points per sweep: the point
// (x, y, z) = (minus the history row, point number, height) is translated by
// (16, -N/40, -8) and scaled by (N/1250, 0.05, 0.1) in its own coordinates:
// it is shown at (16 + x*N/1250, y*0.05 - N/40, z*0.1 - 8). World axes: x the
// history, y the frequency, z the height (up).
QVector3D surfacePlacement(double x, double y, double z, int n);
// The inverse along the height: the data height shown at world height zWorld.
double heightAtWorld(double zWorld);

// The nine-value colour map of the surface: each channel's intensity is
// (multiplier * (height + constant)) ^ exponent, limited to 0..1; a value that
// is not a number (a negative base to a fractional power, NaN heights) counts
// as 0.
struct SurfaceColourMap {
    double rMulti = 0.02, rConst = -30, rExponent = 1;
    double gMulti = 0.025, gConst = -60, gExponent = 1;
    double bMulti = -0.025, bConst = -70, bExponent = 1;
};
double channelIntensity(double multiplier, double constant, double exponent, double height);
QColor surfaceColour(const SurfaceColourMap &map, double height);

// The camera of the 3D view as the buttons move it: angles in degrees,
// azimuth kept in 0..360, elevation limited to -90..90; distance in world
// units; centre in world coordinates (x history, y frequency, z height).
struct Camera3D {
    double azimuth = 0;
    double elevation = 30;
    double distance = 30;
    QVector3D centre;
};
// sign * step degrees in azimuth (azimuth true) or elevation.
void orbit(Camera3D &camera, double degrees, bool azimuth);
// Moves the centre by `amount` along the world axis "X", "Y" or "Z"; any
// other name does nothing.
void pan(Camera3D &camera, double amount, const QString &axis);

// Columns the surface is drawn with for n points: all of them up to 800,
// otherwise 800 (each the maximum of its share). On Mesa's software renderer
// a frame of 800 columns costs what one of 450 does (the fill dominates),
// while 2000 columns cost three times as much.
constexpr int kMaxSurfaceColumns = 800;
int surfaceColumns(int n);

// The rows the surface is drawn with for a history of m rows: one per history
// row up to kMaxSurfaceRows, otherwise kMaxSurfaceRows rows, each the maximum
// of a run of consecutive history rows, so that a signal seen in one sweep of
// a deep history still stands out. The renderer's work (and the GUI thread's
// with it) grows with the rows drawn, while a view a few hundred pixels deep
// cannot show more rows than this anyway.
constexpr int kMaxSurfaceRows = 100;
struct SurfaceRowGroup {
    int first = 0, end = 0;  // history rows first .. end - 1
    double row = 0;          // the history row it is placed at (0 newest .. m-1 oldest)
};
// Newest group first; the first group is placed at row 0, the last at row m - 1.
QVector<SurfaceRowGroup> surfaceRowGroups(int m);

}  // namespace orvanta
