#include "display/SpectrumMath.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace orvanta {

DisplayAxis displayAxis(const QVector<double> &frequencies, double mixerLO) {
    DisplayAxis a;
    a.x = frequencies;
    const int n = frequencies.size();
    if (n == 0) return a;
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

QVector<double> averageRows(const HistoryView &history, int rows) {
    const int cols = history.cols();
    QVector<double> sum(cols, 0.0);
    std::vector<int> count(size_t(std::max(0, cols)), 0);
    rows = std::clamp(rows, 1, std::max(1, history.rows()));
    double *s = sum.data();
    int *k = count.data();
    for (int r = 0; r < std::min(rows, history.rows()); ++r) {
        const double *row = history.row(r);
        // Branch-free, so the compiler can vectorise it: NaN adds nothing.
        for (int c = 0; c < cols; ++c) {
            const double v = row[c];
            const bool number = v == v;
            s[c] += number ? v : 0.0;
            k[c] += number;
        }
    }
    for (int c = 0; c < cols; ++c) s[c] = k[c] ? s[c] / k[c] : std::numeric_limits<double>::quiet_NaN();
    return sum;
}

int updatesPerSecond(qint64 elapsedNs) {
    if (elapsedNs <= 0) return 0;
    return int(1000000000LL / elapsedNs);
}

QVector<double> levelsForType(const QString &type, const HistoryView &history, const QVector<double> &average,
                              const QVector<double> &maxima, const QVector<double> &minima) {
    if (type == TraceType::Freeze) return {};
    if (type == TraceType::Average) return average;
    if (type == TraceType::Max) return maxima;
    if (type == TraceType::Min) return minima;
    return history.rows() ? history.rowVector(0) : QVector<double>();
}

std::pair<double, double> frequencyLimitPositions(double startMHz, double stopMHz, double spanMHz) {
    return {(startMHz + spanMHz / 20) * 1e6, (stopMHz - spanMHz / 20) * 1e6};
}

QVector<double> toDoubles(const QVector<qint64> &v) {
    QVector<double> out(v.size());
    for (int i = 0; i < v.size(); ++i) out[i] = double(v[i]);
    return out;
}

QString pointerReadout(double key, double level, double keysPerPixel, bool zeroSpan) {
    const QString levelText = QString::number(level, 'f', 1) + QStringLiteral(" dBm");
    if (zeroSpan) return QStringLiteral("point %1  %2").arg(qint64(std::llround(key))).arg(levelText);
    static const char *const units[] = {"Hz", "kHz", "MHz", "GHz"};
    const double magnitude = std::fabs(key);
    int k = magnitude >= 1 ? int(std::floor(std::log10(magnitude) / 3)) : 0;
    k = std::clamp(k, 0, 3);
    const double multiplier = std::pow(1000.0, k);
    int decimals = 0;
    if (keysPerPixel > 0 && std::isfinite(keysPerPixel))
        decimals = std::clamp(int(std::ceil(-std::log10(keysPerPixel / multiplier))), 0, 6);
    return QStringLiteral("%1 %2  %3")
        .arg(QString::number(key / multiplier, 'f', decimals), QLatin1String(units[k]), levelText);
}

}  // namespace orvanta
