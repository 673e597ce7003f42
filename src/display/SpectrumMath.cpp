/*
 * Pure helpers for the spectrum graph: the display rate, limit-line placement, the pointer readout
 * text, whether marker readouts should swap corners, and the counts of trace levels inside and
 * outside the level range that drive the out-of-range hint and "Fit levels". None keeps state.
 */
#include "display/SpectrumMath.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace orvanta {

int updatesPerSecond(qint64 elapsedNs) {
    if (elapsedNs <= 0) return 0;
    // Integer division: 33 ms (33 000 000 ns) gives 30, and anything over a second gives 0.
    return int(1000000000LL / elapsedNs);
}

std::pair<double, double> frequencyLimitPositions(double startMHz, double stopMHz, double spanMHz) {
    // 100 to 200 MHz with a 100 MHz span gives 105e6 and 195e6 Hz.
    return {(startMHz + spanMHz / 20) * 1e6, (stopMHz - spanMHz / 20) * 1e6};
}

QString pointerReadout(double key, double level, double keysPerPixel, bool zeroSpan) {
    const QString levelText = QString::number(level, 'f', 1) + QStringLiteral(" dBm");
    if (zeroSpan) return QStringLiteral("point %1  %2").arg(qint64(std::llround(key))).arg(levelText);
    static const char *const units[] = {"Hz", "kHz", "MHz", "GHz"};
    const double magnitude = std::fabs(key);
    // Groups of three decades: 2.45e9 has log10 9.39, divided by 3 and floored gives 3, so GHz;
    // keys below 1 Hz, including 0, stay in Hz, and the clamp keeps anything larger in GHz.
    int k = magnitude >= 1 ? int(std::floor(std::log10(magnitude) / 3)) : 0;
    k = std::clamp(k, 0, 3);
    const double multiplier = std::pow(1000.0, k);
    int decimals = 0;
    if (keysPerPixel > 0 && std::isfinite(keysPerPixel))
        decimals = std::clamp(int(std::ceil(-std::log10(keysPerPixel / multiplier))), 0, 6);
    return QStringLiteral("%1 %2  %3")
        .arg(QString::number(key / multiplier, 'f', decimals), QLatin1String(units[k]), levelText);
}

bool readoutsGiveWay(const QRectF &readouts, const QRectF &plotArea, const QPointF &peak, double marginPixels) {
    if (readouts.isEmpty()) return false;
    const QRectF here = readouts.adjusted(-marginPixels, -marginPixels, marginPixels, marginPixels);
    if (!here.contains(peak)) return false;
    // The same boxes in the other corner: mirrored about the area's middle.
    QRectF there = here;
    // A plot area of 0..1000 and boxes at 10..210 give a mirror at 790..990.
    there.moveLeft(plotArea.left() + plotArea.right() - here.right());
    return !there.contains(peak);
}

LevelsAgainstRange levelsAgainstRange(const QVector<QVector<double>> &traces, double low, double high) {
    LevelsAgainstRange r;
    double lowest = std::numeric_limits<double>::infinity(), highest = -lowest;
    for (const QVector<double> &levels : traces)
        for (const double v : levels) {
            // NaN levels count nowhere and leave lowest and highest untouched.
            if (std::isnan(v)) continue;
            // Levels equal to low or high count as inside.
            if (v < low) ++r.below;
            else if (v > high) ++r.above;
            else ++r.inside;
            lowest = std::min(lowest, v);
            highest = std::max(highest, v);
        }
    if (r.inside + r.below + r.above > 0) {
        r.lowest = lowest;
        r.highest = highest;
    }
    return r;
}

std::pair<double, double> fittedLevelRange(const LevelsAgainstRange &l, double low, double high) {
    // The NaN that levelsAgainstRange leaves when there are no levels keeps the given range.
    if (!std::isfinite(l.lowest) || !std::isfinite(l.highest)) return {low, high};
    double a = l.lowest - 5, b = l.highest + 5;
    if (b - a < 10) {
        const double mid = (a + b) / 2;
        a = mid - 5;
        b = mid + 5;
    }
    // Rounded outward to whole dB: levels -80.3 to -77.6 give -85.3 to -72.6, then -86 to -72.
    return {std::floor(a), std::ceil(b)};
}

QString outOfRangeHint(const LevelsAgainstRange &l) {
    // "below" also when both counts are zero; both nonzero means "outside".
    const QString where = l.above == 0   ? QStringLiteral("below")
                          : l.below == 0 ? QStringLiteral("above")
                                         : QStringLiteral("outside");
    return QStringLiteral(
               "The traces (%2 to %3 dBm) lie %1 the level range shown.\n"
               "Press F on the graph, or choose \"Fit levels\" in its menu, to see them.")
        .arg(where, QString::number(l.lowest, 'f', 1), QString::number(l.highest, 'f', 1));
}

}  // namespace orvanta
