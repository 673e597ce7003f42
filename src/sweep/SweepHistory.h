#pragma once
#include <QMetaType>
#include <QVector>

namespace orvanta {

// One finished sweep: N levels in dBm (NaN = no data). Never written once it
// is made, so it is shared freely between threads (implicitly shared, the
// reference count is atomic): the history, the display and the recording all
// hold the same row.
using SweepRow = QVector<double>;

// A copy of the readings history as the notifications carry it: rows x points
// doubles, row-major, row 0 the sweep in progress, row 1 the newest finished
// sweep; NaN means no data. Implicitly shared: copying it is cheap.
struct SweepHistory {
    int rows = 0;
    int points = 0;
    QVector<double> values;

    const double *row(int r) const { return values.constData() + qsizetype(r) * points; }
    double at(int r, int p) const { return values.at(r * points + p); }
    bool isEmpty() const { return values.isEmpty(); }
};

}  // namespace orvanta

Q_DECLARE_METATYPE(orvanta::SweepHistory)
