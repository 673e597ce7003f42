/*
 * Plain array arithmetic for the traces: the text names of the trace types, the NaN-aware mean of
 * history rows, folding one sweep into the max and min holds, and the plotting axis of a sweep.
 * Every function takes its inputs by value or const reference, except mergeHolds, which updates
 * the two hold arrays in place.
 */
#include "sweep/TraceMath.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace orvanta {

// The match is exact and case-sensitive, so "average" or any other spelling gives Normal.
TraceType traceTypeOf(const QString &text) {
    if (text == QLatin1String("Average")) return TraceType::Average;
    if (text == QLatin1String("Max")) return TraceType::Max;
    if (text == QLatin1String("Min")) return TraceType::Min;
    if (text == QLatin1String("Freeze")) return TraceType::Freeze;
    return TraceType::Normal;
}

QString traceTypeName(TraceType type) {
    switch (type) {
    case TraceType::Normal:
        break;
    case TraceType::Average:
        return QStringLiteral("Average");
    case TraceType::Max:
        return QStringLiteral("Max");
    case TraceType::Min:
        return QStringLiteral("Min");
    case TraceType::Freeze:
        return QStringLiteral("Freeze");
    }
    return QStringLiteral("Normal");
}

QVector<double> averageRows(const QVector<SweepRow> &rows, int count) {
    if (rows.isEmpty()) return {};
    const int cols = rows.first().size();
    // A count of 0 or below becomes 1, and a count beyond the row count is cut to it. With 1, the
    // first row is returned as it is, NaN included.
    count = std::clamp(count, 1, int(rows.size()));
    if (count == 1) return rows.first();
    QVector<double> sum(cols, 0.0);
    std::vector<int> seen(size_t(cols), 0);
    double *s = sum.data();
    int *k = seen.data();
    for (int r = 0; r < count; ++r) {
        const double *row = rows[r].constData();
        if (rows[r].size() < cols) continue;
        // Branch-free, so the compiler can vectorise it: NaN adds nothing.
        for (int c = 0; c < cols; ++c) {
            const double v = row[c];
            // v == v is false only for NaN.
            const bool number = v == v;
            s[c] += number ? v : 0.0;
            k[c] += number;
        }
    }
    // Example at one point over three rows holding 2, NaN and 4: the sum is 6 over k = 2, so the
    // mean is 3. A point that is NaN in every row has k = 0 and becomes NaN.
    for (int c = 0; c < cols; ++c) s[c] = k[c] ? s[c] / k[c] : std::numeric_limits<double>::quiet_NaN();
    return sum;
}

void mergeHolds(const SweepRow &levels, QVector<double> &maxima, QVector<double> &minima) {
    // Only the common length is walked, so extra points in any of the three arrays are left
    // untouched.
    const int n = std::min({int(levels.size()), int(maxima.size()), int(minima.size())});
    const double *v = levels.constData();
    double *mx = maxima.data();
    double *mn = minima.data();
    for (int p = 0; p < n; ++p) {
        const double x = v[p];
        if (std::isnan(x)) continue;
        if (!(mx[p] >= x)) mx[p] = x;  // also when the hold is NaN
        if (!(mn[p] <= x)) mn[p] = x;
    }
}

DisplayAxis displayAxis(const QVector<double> &frequencies, double mixerLO) {
    DisplayAxis a;
    a.x = frequencies;
    const int n = frequencies.size();
    if (n == 0) return a;
    // Example: frequencies of 100, 200 and 300 Hz with an LO of 500 Hz give keys 300, 200 and 100.
    // The zero-span test below then runs on the reversed copy.
    if (mixerLO > frequencies.first()) {
        a.mirrored = true;
        std::reverse(a.x.begin(), a.x.end());
    }
    if (a.x.first() == a.x.last()) {
        a.zeroSpan = true;
        for (int i = 0; i < n; ++i) a.x[i] = i + 1;
    }
    return a;
}

QVector<double> toDoubles(const QVector<qint64> &v) {
    QVector<double> out(v.size());
    for (int i = 0; i < v.size(); ++i) out[i] = double(v[i]);
    return out;
}

}  // namespace orvanta
