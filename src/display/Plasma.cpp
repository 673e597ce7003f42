/*
 * Builds the plasma colour map in two ways from one table of control points: as a QCustomPlot
 * gradient for colour maps, and as a single colour interpolated by hand for a value in 0..1.
 */
#include "display/Plasma.h"

#include <algorithm>
#include <cmath>

namespace orvanta {

namespace {
// Control points of plasma at 0, 0.1, ..., 1.
const QRgb kPlasma[] = {0x0d0887, 0x41049d, 0x6a00a8, 0x8f0da4, 0xb12a90, 0xcc4778,
                        0xe16462, 0xf2844b, 0xfca636, 0xfcce25, 0xf0f921};
constexpr int kStops = sizeof(kPlasma) / sizeof(kPlasma[0]);
}  // namespace

QCPColorGradient plasmaGradient() {
    QCPColorGradient g;
    g.clearColorStops();
    for (int i = 0; i < kStops; ++i) g.setColorStopAt(double(i) / (kStops - 1), QColor(kPlasma[i]));
    g.setColorInterpolation(QCPColorGradient::ciRGB);
    g.setNanHandling(QCPColorGradient::nhTransparent);
    g.setLevelCount(256);
    return g;
}

QColor plasmaColour(double t) {
    if (std::isnan(t)) t = 0;
    t = std::clamp(t, 0.0, 1.0) * (kStops - 1);
    // For example, t = 0.37 scales to 3.7, giving i = 3 and f = 0.7, which blends stops 3 and 4.
    // With t = 1 it scales to 10, min keeps i at 9 and f = 1, so the result is the last stop
    // exactly.
    const int i = std::min(kStops - 2, int(t));
    const double f = t - i;
    const QColor a(kPlasma[i]), b(kPlasma[i + 1]);
    return QColor::fromRgbF(a.redF() + f * (b.redF() - a.redF()), a.greenF() + f * (b.greenF() - a.greenF()),
                            a.blueF() + f * (b.blueF() - a.blueF()));
}

}  // namespace orvanta
