/*
 * Turns an axis's tick values into labels that share one SI prefix and one number of decimals. The
 * prefix comes from the largest tick magnitude and the decimals from the smallest nonzero gap
 * between ticks; SiTicker hands QCustomPlot's label request to it with its unit.
 */
#include "display/SiTicker.h"

#include <cmath>

namespace orvanta {

QStringList siTickLabels(const QVector<double> &ticks, const QString &unit) {
    QStringList out;
    if (ticks.isEmpty()) return out;
    double largest = 0;
    for (double t : ticks) largest = std::max(largest, std::abs(t));
    double step = 0;
    for (int i = 1; i < ticks.size(); ++i) {
        const double s = std::abs(ticks[i] - ticks[i - 1]);
        // Zero gaps from repeated ticks are ignored; a single tick leaves step at 0 and so no
        // decimals.
        if (s > 0 && (step == 0 || s < step)) step = s;
    }
    static const struct {
        double multiplier;
        const char *prefix;
    } prefixes[] = {{1e12, "T"}, {1e9, "G"}, {1e6, "M"}, {1e3, "k"}, {1, ""}};
    double multiplier = 1;
    QString prefix;
    // Without a unit, or when every tick is below 1, no prefix is used.
    if (!unit.isEmpty()) {
        for (const auto &p : prefixes) {
            if (largest >= p.multiplier) {
                multiplier = p.multiplier;
                prefix = QString::fromLatin1(p.prefix);
                break;
            }
        }
    }
    int decimals = 0;
    if (step > 0) {
        const double scaled = step / multiplier;
        // Ticks 100e6 and 102.5e6 pick M with a scaled step of 2.5: ceil(-0.398) is 0, then the
        // loop below finds 2.5 not whole and settles on one decimal, giving "100.0 MHz" and "102.5
        // MHz".
        decimals = std::clamp(int(std::ceil(-std::log10(scaled) - 1e-9)), 0, 9);
        // A step of 2.5 units needs one decimal although log10 says none.
        while (decimals < 9 &&
               std::abs(std::round(scaled * std::pow(10, decimals)) - scaled * std::pow(10, decimals)) > 1e-6)
            ++decimals;
    }
    const QString suffix = unit.isEmpty() ? QString() : QLatin1Char(' ') + prefix + unit;
    for (double t : ticks) {
        double v = t / multiplier;
        // Values that would round to zero at the chosen decimals print as plain zero.
        if (std::abs(v) < 0.5 * std::pow(10, -decimals)) v = 0;  // no "-0"
        out << QString::number(v, 'f', decimals) + suffix;
    }
    return out;
}

QVector<QString> SiTicker::createLabelVector(const QVector<double> &ticks, const QLocale &, QChar, int) {
    return siTickLabels(ticks, unit_).toVector();
}

}  // namespace orvanta
