#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

// The scan file formats of the wireless-microphone planners, as plain
// functions: number texts, rows and whole files. No widgets, no I/O.
namespace orvanta::scanformat {

// v rounded to `decimals` fractional digits (exact value, halves to even),
// always with exactly that many digits: 98.5 -> "98.500".
QString fixed(double v, int decimals);
// The fewest digits that identify v, rounded to at most five fractional
// digits, trailing zeros dropped; a whole number keeps its point: -85 -> "-85.".
QString shortest5(double v);

// One column of collected data; values past its end are absent.
using Column = QVector<double>;

// A row of fields joined by the delimiter, each quoted when it holds the
// delimiter, a double quotation mark or a line break; ended by CR LF.
QByteArray row(const QStringList &fields, QChar delimiter);

// The rows of a file from the x and y columns of the chosen trace, `rows` long
// (the longest collected column); an index where x or y has no value gives
// empty fields.
QByteArray wwb(const Column &x, const Column &y, int rows);
QByteArray wsm(const Column &x, const Column &y, int rows);

}  // namespace orvanta::scanformat
