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
    // Monotonic check first: a cheap pass, and decimating unsorted data would
    // draw nonsense.
    for (int i = 1; i < n; ++i) {
        if (falling ? x[i] > x[i - 1] : x[i] < x[i - 1]) return {x.mid(0, n), y.mid(0, n)};
    }
    if (pixelColumns <= 0 || !(xRange.size() > 0) || n <= 2 * pixelColumns) return whole(x, y, n, falling);

    XYData out;
    out.x.reserve(2 * pixelColumns + 2);
    out.y.reserve(2 * pixelColumns + 2);
    const double scale = pixelColumns / xRange.size();
    int before = -1;
    int col = -1, iMin = -1, iMax = -1, iFirst = -1;
    auto flush = [&]() {
        if (col < 0) return;
        if (iMin < 0) {
            out.x.append(x[iFirst]);
            out.y.append(std::numeric_limits<double>::quiet_NaN());
        } else if (iMin == iMax) {
            out.x.append(x[iMin]);
            out.y.append(y[iMin]);
        } else {
            // In order of occurrence along rising x.
            const bool minFirst = falling ? iMin > iMax : iMin < iMax;
            const int a = minFirst ? iMin : iMax, b = minFirst ? iMax : iMin;
            out.x.append(x[a]);
            out.y.append(y[a]);
            out.x.append(x[b]);
            out.y.append(y[b]);
        }
    };
    for (int step = 0; step < n; ++step) {
        const int i = falling ? n - 1 - step : step;
        const double xi = x[i];
        if (xi < xRange.lower) {
            before = i;
            continue;
        }
        if (xi > xRange.upper) {
            flush();
            col = -1;
            if (before >= 0) {
                out.x.prepend(x[before]);
                out.y.prepend(y[before]);
                before = -1;
            }
            out.x.append(xi);
            out.y.append(y[i]);
            return out;
        }
        const int c = std::min(pixelColumns - 1, int((xi - xRange.lower) * scale));
        if (c != col) {
            flush();
            col = c;
            iMin = iMax = -1;
            iFirst = i;
        }
        const double yi = y[i];
        if (!std::isnan(yi)) {
            if (iMin < 0 || yi < y[iMin]) iMin = i;
            if (iMax < 0 || yi > y[iMax]) iMax = i;
        }
    }
    flush();
    if (before >= 0) {
        out.x.prepend(x[before]);
        out.y.prepend(y[before]);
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
