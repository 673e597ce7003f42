#pragma once
#include <QColor>
#include <qcustomplot.h>

namespace orvanta {

// The published "plasma" colour map (dark blue through magenta and orange to
// yellow) as eleven evenly spaced control points, interpolated in RGB. NaN
// cells are transparent.
QCPColorGradient plasmaGradient();
// Colour of the plasma map at t in 0..1 (clamped).
QColor plasmaColour(double t);

}  // namespace orvanta
