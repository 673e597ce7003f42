#pragma once
#include <QVector>
#include <qcustomplot.h>

namespace orvanta {

struct XYData {
    QVector<double> x, y;
};

// Reduces a curve to what `pixelColumns` columns of screen can show: the
// points inside xRange fall into pixelColumns equal columns and each column
// keeps its minimum and its maximum (in the order they occur), so peaks and
// dips survive; of the points outside xRange only the nearest one on either
// side stays, so the curve still runs to the edges. NaN levels are ignored
// where a column has other levels; an all-NaN column gives one NaN point,
// which breaks the line as the full data would. x may rise or fall (the
// mirrored axis of an external mixer); the result always rises. Data that
// already fits (at most two points per column), a non-monotonic x, an empty
// range or no columns come back whole, in rising order when x falls.
XYData decimateMinMax(const QVector<double> &x, const QVector<double> &y, int pixelColumns, const QCPRange &xRange);

// Reduces a row of levels to `columns` values, each the maximum of its share
// of the row (NaN ignored; NaN when a share has no level). Used for the
// waterfall image and the 3D surface, where a strong signal must not vanish
// between columns. columns >= n returns the row unchanged.
void decimateMax(const double *row, int n, double *out, int columns);

}  // namespace orvanta
