#pragma once
#include <QPointF>
#include <QRectF>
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

// Whether the marker readouts (the pixel rectangle they cover, in one top
// corner of `plotArea`) should move to the other top corner: the strongest
// point of the traces (`peak`, pixels) lies under them, or within
// `marginPixels` of them, and not under their mirror image in the other corner.
bool readoutsGiveWay(const QRectF &readouts, const QRectF &plotArea, const QPointF &peak, double marginPixels = 6);

// Where the shown traces' levels (dBm, NaN = no data) lie against the
// graph's level range: how many lie inside it, and the lowest and highest
// (NaN when there is no level at all).
struct LevelsAgainstRange {
    qint64 inside = 0, below = 0, above = 0;
    double lowest = qQNaN(), highest = qQNaN();
    // Levels there are, and none is inside the range: the graph looks empty.
    bool noneInside() const { return inside == 0 && below + above > 0; }
};
LevelsAgainstRange levelsAgainstRange(const QVector<QVector<double>> &traces, double low, double high);

// The level range that shows every level of `l` with a margin of 5 dB (at
// least 10 dB tall); the range given back when there is no level.
std::pair<double, double> fittedLevelRange(const LevelsAgainstRange &l, double low, double high);

// The text that says so on the graph: where the levels are and how to see them.
QString outOfRangeHint(const LevelsAgainstRange &l);

}  // namespace orvanta
