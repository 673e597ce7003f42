#pragma once
#include <QString>
#include <QVector>
#include <QtGlobal>
#include <utility>

#include "display/HistoryView.h"

namespace orvanta {

// The trace types of the type lists.
namespace TraceType {
inline const QString Normal = QStringLiteral("Normal");
inline const QString Average = QStringLiteral("Average");
inline const QString Max = QStringLiteral("Max");
inline const QString Min = QStringLiteral("Min");
inline const QString Freeze = QStringLiteral("Freeze");
}  // namespace TraceType

// The x values of the spectrum graph for one display update.
struct DisplayAxis {
    QVector<double> x;
    bool mirrored = false;  // an external mixer's LO above the scan: x falls
    bool zeroSpan = false;  // x holds the point numbers 1..N
};

// The display update's x axis: reverses the frequencies when the mixer
// LO (Hz, 0 for none) lies above the first frequency; turns an axis whose
// first and last values are equal into point numbers 1..N.
DisplayAxis displayAxis(const QVector<double> &frequencies, double mixerLO);

// Per-column mean of history rows 0 .. rows-1, NaN ignored; NaN where all of
// them are NaN. rows is limited to 1 .. history.rows().
QVector<double> averageRows(const HistoryView &history, int rows);

// Whole display updates per second for the time since the previous update:
// 0 for more than a second, and 0 for an elapsed time of zero or less (the
// very first update, or a clock that did not move), where a rate would mean
// a division by zero.
int updatesPerSecond(qint64 elapsedNs);

// The levels a trace of `type` shows, or an empty vector for "Freeze" (which
// keeps what it has). Unknown types show the sweep in progress.
QVector<double> levelsForType(const QString &type, const HistoryView &history, const QVector<double> &average,
                              const QVector<double> &maxima, const QVector<double> &minima);

// Positions of the lowF and highF limit lines (Hz) for a frequency range in
// MHz: one twentieth of the span inside either edge.
std::pair<double, double> frequencyLimitPositions(double startMHz, double stopMHz, double spanMHz);

QVector<double> toDoubles(const QVector<qint64> &v);

// The readout of the point under the mouse pointer: "{frequency} {unit}  {level} dBm",
// the frequency in Hz, kHz, MHz or GHz by its size, with the decimals that
// tell one pixel column from the next (keysPerPixel: hertz per pixel), the
// level to one decimal; in zero span "point {n}  {level} dBm", n the nearest
// whole point number.
QString pointerReadout(double key, double level, double keysPerPixel, bool zeroSpan);

}  // namespace orvanta
