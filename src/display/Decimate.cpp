/*
 * Reduces curves for drawing. decimateMinMax walks the points in rising x, whichever way they are
 * stored. It keeps the nearest point on either side of the visible range and each pixel column's
 * minimum and maximum in between. It returns the input unchanged as soon as x is found to turn
 * back. decimateMax splits a row into near-equal shares by integer division and keeps each share's
 * maximum.
 */
#include "display/Decimate.h"

#include <cmath>
#include <limits>

namespace orvanta {

namespace {

// Copies the first n points, reversed when x falls, so that the result rises.
XYData whole(const QVector<double> &x, const QVector<double> &y, int n, bool falling) {
    XYData out;
    out.x.resize(n);
    out.y.resize(n);
    for (int i = 0; i < n; ++i) {
        const int k = falling ? n - 1 - i : i;
        out.x[i] = x[k];
        out.y[i] = y[k];
    }
    return out;
}

}  // namespace

XYData decimateMinMax(const QVector<double> &x, const QVector<double> &y, int pixelColumns, const QCPRange &xRange) {
    const int n = std::min(x.size(), y.size());
    if (n == 0) return {};
    const bool falling = x[n - 1] < x[0];
    // The !(size > 0) form also catches a NaN range size. Before the data come back whole, the
    // order is checked over all n points; a turn-back returns the first n points as given, not
    // reversed.
    if (pixelColumns <= 0 || !(xRange.size() > 0) || n <= 2 * pixelColumns) {
        for (int i = 1; i < n; ++i)
            if (falling ? x[i] > x[i - 1] : x[i] < x[i - 1]) return {x.mid(0, n), y.mid(0, n)};
        return whole(x, y, n, falling);
    }

    const double *xs = x.constData();
    const double *ys = y.constData();
    // Walk in rising x: index i = base + dir * step.
    const int base = falling ? n - 1 : 0;
    const int dir = falling ? -1 : 1;
    auto X = [&](int step) { return xs[base + dir * step]; };
    auto notMonotonic = [&]() { return XYData{x.mid(0, n), y.mid(0, n)}; };

    XYData out;
    out.x.reserve(2 * pixelColumns + 2);
    out.y.reserve(2 * pixelColumns + 2);
    const double lower = xRange.lower;
    const double width = xRange.size() / pixelColumns;  // of one column, in x
    auto add = [&](int i, double v) {
        out.x.append(xs[i]);
        out.y.append(v);
    };

    int step = 0;
    // Before the range: only the nearest point stays.
    while (step < n && X(step) < lower) {
        if (step && X(step) < X(step - 1)) return notMonotonic();
        ++step;
    }
    if (step > 0) add(base + dir * (step - 1), ys[base + dir * (step - 1)]);
    // Columns: the points up to each column's right edge, in one stretch.
    for (int c = 0; c < pixelColumns && step < n; ++c) {
        // The last column ends exactly at xRange.upper and includes it, so rounding in lower + (c
        // + 1) * width cannot drop a point at the upper edge. Every other column excludes its
        // right edge.
        const double edge = c == pixelColumns - 1 ? xRange.upper : lower + (c + 1) * width;
        const int from = step;
        int iMin = -1, iMax = -1;
        double vMin = 0, vMax = 0;
        while (step < n) {
            const double xi = X(step);
            if (c == pixelColumns - 1 ? xi > edge : xi >= edge) break;
            if (step && xi < X(step - 1)) return notMonotonic();
            const int i = base + dir * step;
            const double v = ys[i];
            if (v == v) {  // not NaN
                if (iMin < 0) {
                    iMin = iMax = i;
                    vMin = vMax = v;
                } else if (v < vMin) {
                    iMin = i;
                    vMin = v;
                } else if (v > vMax) {
                    iMax = i;
                    vMax = v;
                }
            }
            ++step;
        }
        if (step == from) continue;  // no point in this column
        // A column whose points are all NaN keeps one NaN at the x of its first point, which
        // breaks the line there.
        if (iMin < 0) {
            add(base + dir * from, std::numeric_limits<double>::quiet_NaN());
        } else if (iMin == iMax) {
            add(iMin, vMin);
        } else {
            // In order of occurrence along rising x.
            const bool minFirst = falling ? iMin > iMax : iMin < iMax;
            if (minFirst) {
                add(iMin, vMin);
                add(iMax, vMax);
            } else {
                add(iMax, vMax);
                add(iMin, vMin);
            }
        }
    }
    // Past the range: the first point there ends the curve; the rest must
    // still rise.
    if (step < n) {
        add(base + dir * step, ys[base + dir * step]);
        for (int k = step + 1; k < n; ++k)
            if (X(k) < X(k - 1)) return notMonotonic();
    }
    return out;
}

void decimateMax(const double *row, int n, double *out, int columns) {
    if (columns <= 0) return;
    // Here only the first n entries of out are written.
    if (columns >= n) {
        std::copy(row, row + n, out);
        return;
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int c = 0; c < columns; ++c) {
        // Example: n = 10, columns = 4 gives shares [0,2), [2,5), [5,7), [7,10). The qint64
        // product keeps c * n from overflowing int on long rows.
        const int from = int(qint64(c) * n / columns);
        const int to = int(qint64(c + 1) * n / columns);
        double m = -std::numeric_limits<double>::infinity();
        bool any = false;
        for (int i = from; i < to; ++i) {
            const double v = row[i];
            if (v > m) {  // false for NaN
                m = v;
                any = true;
            }
        }
        out[c] = any ? m : nan;
    }
}

}  // namespace orvanta
