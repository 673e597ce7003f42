#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

// The scan file formats of the wireless-microphone planners, as plain
// functions: number texts, rows and whole files. No widgets, no I/O.
namespace orvanta::scanformat {

// v rounded to `decimals` fractional digits (exact value, halves to even),
// always with exactly that many digits: 98.5 -> "98.500".
QString fixed(double v, int decimals);
// The fewest digits that identify v, rounded to at most five fractional
// digits, trailing zeros dropped; a whole number keeps its point: -85 -> "-85.".
QString shortest5(double v);

// One column of collected data.
using Column = QVector<double>;

// A row of fields joined by the delimiter, each quoted when it holds the
// delimiter, a double quotation mark or a line break; ended by CR LF.
QByteArray row(const QStringList &fields, QChar delimiter);

// NaN means "not measured" (the trace model's no data); so does a level at or
// below this (dBm), which no instrument reading reaches (they end near -174).
constexpr double kNoMeasurement = -200.0;
bool isMeasured(double level);

// One point of a planner file: the frequency in units of 100 Hz and a level.
struct ScanPoint {
    qint64 hz100;
    double level;
};

// The points a planner gets from a trace's x (Hz) and y (dBm) columns: only
// measured points, each frequency's whole hertz rounded to 100 Hz, points
// that fall on the same 100 Hz merged into one (the highest level, which a
// planner must avoid), in increasing frequency. Columns of different lengths
// give points only where both have values.
QVector<ScanPoint> scanPoints(const Column &x, const Column &y);

// A frequency in units of 100 Hz as MHz with four decimals ("98.0001") and as
// kHz with the decimal only when it is not whole ("98000", "98000.1").
QString mhz4(qint64 hz100);
QString khz(qint64 hz100);

// The files from the points: WWB "MHz,level" rows (level with four decimals);
// WSM the 15 header rows (row 14 with the first and last frequency and the
// count) and "kHz;;level" rows.
QByteArray wwb(const QVector<ScanPoint> &points);
QByteArray wsm(const QVector<ScanPoint> &points);

}  // namespace orvanta::scanformat
