#pragma once
#include <QRect>
#include <QRgb>
#include <QVector>

class QImage;
#include <QVector>

namespace orvanta {

// One pixel column of a dense curve: the rows a 1-pixel line through the
// curve's points covers in it, top to bottom inclusive (device pixels).
struct ColumnRun {
    int x = 0, top = 0, bottom = 0;
};

// Where a curve's coordinates land on the device: pixel = k * coordinate + b
// (linear axes; the key axis across, the value axis down).
struct CurveMapping {
    double kx = 1, bx = 0;  // key -> pixel column
    double ky = 1, by = 0;  // value -> pixel row
};

// A dense curve (at least one point in every pixel column it crosses inside
// `clip`) reduced to one vertical run per column: each column covers every
// point in it, from the highest to the lowest, and reaches half way to the
// last point of the column before it and to the first of the column after
// it, as the line between them would. So a one-point peak or dip shows at its
// true level however many points share its column, and the drawing costs one
// run per column however many points there are.
//
// Pixels are taken as QPainter's aliased 1-pixel pen takes them along a
// steep line: column floor(x), row floor(y + 0.5). (Where exactly a line
// between two points a fraction of a pixel apart crosses into the next
// column differs from QPainter's by a pixel here and there; the picture is
// the same band.)
// Keys must run monotonically (either way: a mirrored axis). Returns false,
// with `runs` left undefined, where the curve cannot be drawn so: a level is
// NaN or infinite (the line has a gap), the keys turn back, or two
// neighbouring points inside `clip` lie more than one column apart (a sparse
// curve, drawn as lines). Runs come in column order, clipped to `clip`.
bool columnRuns(const double *keys, const double *values, int n, const CurveMapping &mapping, const QRect &clip,
                QVector<ColumnRun> *runs);

// Paints the runs into an image of format RGB32, ARGB32 or
// ARGB32_Premultiplied with an opaque colour, clipped to the image.
void paintRuns(const QVector<ColumnRun> &runs, QRgb colour, QImage *image);

}  // namespace orvanta
