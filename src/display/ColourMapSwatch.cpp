/*
 * Paints a horizontal strip in which each pixel column takes the surface colour map's colour for
 * its level, with the low and high dBm levels written under the two ends. The map is fetched
 * through the callback each time.
 */
#include "display/ColourMapSwatch.h"

#include <QPainter>

namespace orvanta {

namespace {
constexpr double kOffset = 120;  // surface height = level + 120 dB
constexpr int kStripHeight = 14;
}  // namespace

ColourMapSwatch::ColourMapSwatch(std::function<SurfaceColourMap()> map, double lowDbm, double highDbm, QWidget *parent)
    : QWidget(parent), map_(std::move(map)), low_(lowDbm), high_(highDbm) {
    setObjectName(QStringLiteral("surfaceSwatch"));
    setToolTip(QStringLiteral("Colours of the 3D surface from %1 dBm to %2 dBm").arg(low_).arg(high_));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize ColourMapSwatch::sizeHint() const { return QSize(200, kStripHeight + fontMetrics().height() + 2); }

QColor ColourMapSwatch::colourAt(double fraction) const {
    const double level = low_ + std::clamp(fraction, 0.0, 1.0) * (high_ - low_);
    // The map is asked for on every call, so a repaint shows the current map, and an empty
    // callback falls back to a default-built map. Example: fraction 0.5 between -100 and -20 dBm
    // gives -60 dBm, looked up at height 60.
    return surfaceColour(map_ ? map_() : SurfaceColourMap(), level + kOffset);
}

void ColourMapSwatch::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const int w = std::max(1, width());
    for (int x = 0; x < w; ++x) {
        // A one-pixel-wide widget takes the left-end colour; otherwise x runs 0..w-1 onto 0..1, so
        // both ends are exact.
        p.setPen(colourAt(w > 1 ? double(x) / (w - 1) : 0));
        p.drawLine(x, 0, x, kStripHeight - 1);
    }
    p.setPen(palette().color(QPalette::WindowText));
    const QRect text(0, kStripHeight + 1, w, height() - kStripHeight - 1);
    p.drawText(text, Qt::AlignLeft | Qt::AlignTop, QStringLiteral("%1 dBm").arg(low_));
    p.drawText(text, Qt::AlignRight | Qt::AlignTop, QStringLiteral("%1 dBm").arg(high_));
}

}  // namespace orvanta
