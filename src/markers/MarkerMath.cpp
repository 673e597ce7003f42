#include "markers/MarkerMath.h"

#include <QDebug>
#include <algorithm>
#include <cmath>

namespace orvanta {

namespace {

// A level with one decimal; "--" where the trace has no data.
QString levelText(double dBm) { return std::isnan(dBm) ? QStringLiteral("--") : QString::number(dBm, 'f', 1); }

// Decimal exponent truncated toward zero, as a double so that log10 of 0
// (-inf) or of NaN never reaches an integer conversion.
double truncatedExponent(double value) { return std::trunc(std::log10(std::fabs(value))); }

}  // namespace

int setPrecision(const QVector<double> &frequencies, double spotF) {
    if (frequencies.isEmpty()) return 6;
    const double span = frequencies.last() - frequencies.first();
    // Point spacing over the count itself (not count - 1), as the readouts
    // have always shown it.
    const double perPoint = span / frequencies.size();
    if (!(span > 0))  // zero span, descending data, NaN ends
        return 6;
    if (!(std::fabs(spotF) >= 1000))  // also NaN spot frequencies
        return 0;
    double dp = truncatedExponent(spotF) - truncatedExponent(perPoint);
    if (std::isnan(dp)) dp = 0;
    const int decimals = int(std::clamp(dp, 0.0, 6.0));
    qDebug().noquote() << QStringLiteral("fPrecision: pF = %1 dp = %2").arg(perPoint).arg(decimals);
    return decimals;
}

FreqUnit setUnit(double spotF) {
    const double e = truncatedExponent(spotF);
    if (e >= 9)  // 9, 10 and beyond the table (>= 100 GHz, infinity)
        return {QStringLiteral("GHz"), 1e9};
    if (e >= 6) return {QStringLiteral("MHz"), 1e6};
    if (e >= 3) return {QStringLiteral("kHz"), 1e3};
    // 0..2, and below the table: 0 Hz, below 0.1 Hz, NaN.
    return {QStringLiteral("Hz"), 1.0};
}

ReadoutFormat readoutFormat(const QVector<double> &frequencies, double spotF) {
    return {setPrecision(frequencies, spotF), setUnit(spotF)};
}

ReadoutFormat sweepReadoutFormat(const QVector<double> &frequencies) {
    if (frequencies.isEmpty()) return {6, setUnit(0)};
    const double top = std::max(std::fabs(frequencies.first()), std::fabs(frequencies.last()));
    const FreqUnit unit = setUnit(top);
    const double perPoint = std::fabs(frequencies.last() - frequencies.first()) / frequencies.size();
    if (!(perPoint > 0) || !std::isfinite(perPoint)) return {6, unit};
    const double dp = std::log10(unit.multiplier) - std::floor(std::log10(perPoint)) + 1;
    return {int(std::clamp(dp, 0.0, 6.0)), unit};
}

QString formatFrequency(double hz, const ReadoutFormat &format) {
    return QString::number(hz / format.unit.multiplier, 'f', format.decimals) + format.unit.unit;
}

QString markerReadout(const QString &name, double markerHz, double dBm, const ReadoutFormat &format) {
    return QStringLiteral("M%1 %2 %3dBm").arg(name, formatFrequency(markerHz, format), levelText(dBm));
}

QString zeroSpanReadout(const QString &name, double frequencyHz, int point, double dBm) {
    return QStringLiteral("M%1 %2 #%3 %4dBm")
        .arg(name, formatFrequency(frequencyHz, {6, setUnit(frequencyHz)}), QString::number(point), levelText(dBm));
}

QString deltaRelativeLabel(const QString &name, double differenceDb, double deltaF, const ReadoutFormat &format) {
    return QStringLiteral("\u0394%1 %2dB\n%3").arg(name, levelText(differenceDb), formatFrequency(deltaF, format));
}

QString deltaAbsoluteLabel(const QString &name, double levelDbm, double deltaHz, const ReadoutFormat &mainFormat) {
    return QStringLiteral("\u0394%1 %2dBm\n%3").arg(name, levelText(levelDbm), formatFrequency(deltaHz, mainFormat));
}

int nearestIndex(const QVector<double> &frequencies, double f) {
    int best = -1;
    double bestDiff = 0;
    for (int i = 0; i < frequencies.size(); ++i) {
        const double diff = std::fabs(frequencies[i] - f);
        if (std::isnan(diff)) continue;
        if (best < 0 || diff < bestDiff) {  // strict: the lower index keeps a tie
            best = i;
            bestDiff = diff;
        }
    }
    return best;
}

}  // namespace orvanta
