#pragma once
#include <QString>
#include <QVector>
#include <QtGlobal>
#include <utility>

#include "sweep/TraceMath.h"

namespace orvanta {

// Whole display updates per second for the time since the previous update:
// 0 for more than a second, and 0 for an elapsed time of zero or less (the
// very first update, or a clock that did not move), where a rate would mean
// a division by zero.
int updatesPerSecond(qint64 elapsedNs);

// Positions of the lowF and highF limit lines (Hz) for a frequency range in
// MHz: one twentieth of the span inside either edge.
std::pair<double, double> frequencyLimitPositions(double startMHz, double stopMHz, double spanMHz);

// The readout of the point under the mouse pointer: "{frequency} {unit}  {level} dBm",
// the frequency in Hz, kHz, MHz or GHz by its size, with the decimals that
// tell one pixel column from the next (keysPerPixel: hertz per pixel), the
// level to one decimal; in zero span "point {n}  {level} dBm", n the nearest
// whole point number.
QString pointerReadout(double key, double level, double keysPerPixel, bool zeroSpan);

}  // namespace orvanta
