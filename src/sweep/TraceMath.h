#pragma once
#include <QString>
#include <QVector>

#include "sweep/SweepFrame.h"

// The arithmetic of the four traces: their types, the average of history
// rows, the max and min holds, and where the graph plots each reading. Plain
// functions over arrays; NaN is "no data" throughout.
namespace orvanta {

// What a trace shows: the sweep in progress (row 0 of the history), the mean
// of the newest history rows, the max or min hold since the sweep
// configuration began, or what it showed when it was frozen.
enum class TraceType { Normal, Average, Max, Min, Freeze };

// The type named by a type list entry ("Normal", "Average", "Max", "Min",
// "Freeze"); any other text shows the sweep in progress (Normal).
TraceType traceTypeOf(const QString &text);
// The entry text of a type.
QString traceTypeName(TraceType type);

// Per-point mean of rows[0 .. count-1] (count limited to 1 .. rows.size()),
// NaN ignored; NaN where all of them are NaN. Rows shorter than the first
// are not expected. Empty for no rows.
QVector<double> averageRows(const QVector<SweepRow> &rows, int count);

// Merges one finished sweep into the holds: each point of maxima (minima)
// becomes the larger (smaller) of itself and the level; a NaN level changes
// nothing and a NaN hold takes the level. All three of equal length.
void mergeHolds(const SweepRow &levels, QVector<double> &maxima, QVector<double> &minima);

// Where the spectrum graph plots each reading of a sweep over `frequencies`
// (Hz, ascending as the sweep settings make them): reversed when the mixer LO
// (Hz, 0 for none) lies above the first frequency (the sides are inverted:
// reading j is the radio frequency of the point N-1-j), and the point numbers
// 1..N when the first and last frequency are equal (zero span).
struct DisplayAxis {
    QVector<double> x;
    bool mirrored = false;
    bool zeroSpan = false;
};
DisplayAxis displayAxis(const QVector<double> &frequencies, double mixerLO);

QVector<double> toDoubles(const QVector<qint64> &v);

}  // namespace orvanta
