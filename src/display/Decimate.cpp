#include "display/Decimate.h"

#include <cmath>
#include <limits>

namespace orvanta {

namespace {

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

XYData decimateMinMax(const QVector<double> &x, const QVector<double> &y, int pixelColumns,
                      const QCPRange &xRange) {
    const int n = std::min(x.size(), y.size());
    if (n == 0) return {};
    const bool falling = x[n - 1] < x[0];
    if (pixelColumns <= 0 || !(xRange.size() > 0) || n <= 2 * pixelColumns) {
        for (int i = 1; i < n; ++i)
            if (falling ? x[i] > x[i - 1] : x[i] < x[i - 1]) return {x.mid(0, n), y.mid(0, n)};
        return whole(x, y, n, falling);
    }

    const double *xs = x.constData();
    const double *ys = y.constData();
    XYData out;
    out.x.reserve(2 * pixelColumns + 2);
    out.y.reserve(2 * pixelColumns + 2);
    const double scale = pixelColumns / xRange.size();
    const double lower = xRange.lower, upper = xRange.upper;
    int before = -1;
    int col = -1, iMin = -1, iMax = -1, iFirst = -1;
    double vMin = 0, vMax = 0;
    double previous = -std::numeric_limits<double>::infinity();
    auto flush = [&]() {
        if (col < 0) return;
        if (iMin < 0) {
            out.x.append(xs[iFirst]);
            out.y.append(std::numeric_limits<double>::quiet_NaN());
        } else if (iMin == iMax) {
            out.x.append(xs[iMin]);
            out.y.append(ys[iMin]);
        } else {
            // In order of occurrence along rising x.
            const bool minFirst = falling ? iMin > iMax : iMin < iMax;
            const int a = minFirst ? iMin : iMax, b = minFirst ? iMax : iMin;
            out.x.append(xs[a]);
            out.y.append(ys[a]);
            out.x.append(xs[b]);
            out.y.append(ys[b]);
        }
    };
    // One pass in rising x; a step back means the data are not monotonic,
    // and decimating them would draw nonsense: they are returned whole.
    for (int step = 0; step < n; ++step) {
        const int i = falling ? n - 1 - step : step;
        const double xi = xs[i];
        if (xi < previous) return {x.mid(0, n), y.mid(0, n)};
        previous = xi;
        if (xi < lower) {
            before = i;
            continue;
        }
        if (xi > upper) {
            // Past the range: the first point there ends the curve, but the
            // rest must still rise.
            for (int k = step + 1; k < n; ++k) {
                const int j = falling ? n - 1 - k : k;
                if (xs[j] < previous) return {x.mid(0, n), y.mid(0, n)};
                previous = xs[j];
            }
            flush();
            col = -1;
            out.x.append(xi);
            out.y.append(ys[i]);
            break;
        }
        const int c = std::min(pixelColumns - 1, int((xi - lower) * scale));
        if (c != col) {
            flush();
            col = c;
            iMin = iMax = -1;
            iFirst = i;
        }
        const double yi = ys[i];
        if (yi == yi) {  // not NaN
            if (iMin < 0) {
                iMin = iMax = i;
                vMin = vMax = yi;
            } else if (yi < vMin) {
                iMin = i;
                vMin = yi;
            } else if (yi > vMax) {
                iMax = i;
                vMax = yi;
            }
        }
    }
    flush();
    if (before >= 0) {
        out.x.prepend(xs[before]);
        out.y.prepend(ys[before]);
    }
    return out;
}

void decimateMax(const double *row, int n, double *out, int columns) {
    if (columns <= 0) return;
    if (columns >= n) {
        std::copy(row, row + n, out);
        return;
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int c = 0; c < columns; ++c) {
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
