#include "display/SpectrumMath.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace orvanta {

int updatesPerSecond(qint64 elapsedNs) {
    if (elapsedNs <= 0) return 0;
    return int(1000000000LL / elapsedNs);
}

std::pair<double, double> frequencyLimitPositions(double startMHz, double stopMHz, double spanMHz) {
    return {(startMHz + spanMHz / 20) * 1e6, (stopMHz - spanMHz / 20) * 1e6};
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
