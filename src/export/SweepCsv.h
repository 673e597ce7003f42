#pragma once
#include <QByteArray>
#include <QString>
#include <QVector>

#include "sweep/SweepFrame.h"

// Text of the sweep recording files. Plain functions, no I/O.
namespace orvanta::sweepcsv {

// A value rounded to two decimals (halves to the even hundredth) and written
// as the shortest text that reads back as the same double, with at least one
// digit after the point: 100000000.0, -85.34, -120.0; NaN as "nan".
QByteArray value(double v);

// One line per point: the frequency, then the level of every sweep in the
// order given (each sweep is N levels in scan order); "," between fields,
// CR LF after each line. A sweep of another length than the frequencies is
// left out. descending: the frequencies are written highest first (the mixer
// LO lies above the first frequency, so the sweep runs downward through the
// displayed range) while the levels keep their scan order.
QByteArray table(const QVector<qint64> &frequencies, const QVector<SweepRow> &sweeps, bool descending);

// "{stamp}_RBW{rbw}.csv"; a later recording of the same name gets
// "{stamp}_RBW{rbw}_{n}.csv", n = 1, 2, ...
QString fileName(const QString &stamp, const QString &rbw, int suffix = 0);

// The time stamp of a recording: local time as 2024-05-01-134501.
QString stamp(const class QDateTime &local);

}  // namespace orvanta::sweepcsv
