/*
 * Labels an axis of the 3D view by mapping world coordinates through scale and offset, with grid
 * lines at round values of the shown number. setMapping stores the mapping and marks the formatter
 * dirty only on a change. recalculate maps the axis range, picks a step and decimals, and turns
 * each tick back into a fraction along the axis. populateCopy hands the mapping and decimals on to
 * the copies the graph makes.
 */
#include "display/SurfaceAxisFormatter.h"

#include <QtDataVisualization/QValue3DAxis>
#include <algorithm>
#include <cmath>

using namespace QtDataVisualization;

namespace orvanta {

SurfaceAxisFormatter::SurfaceAxisFormatter(QObject *parent) : QValue3DAxisFormatter(parent) {
    setAllowNegatives(true);
    setAllowZero(true);
}

void SurfaceAxisFormatter::setMapping(double scale, double offset) {
    if (scale == scale_ && offset == offset_) return;
    scale_ = scale;
    offset_ = offset;
    markDirty(true);
}

double SurfaceAxisFormatter::tickStep(double span) {
    // Zero, negative, NaN or infinite spans fall back to a step of 1.
    if (!(span > 0) || !std::isfinite(span)) return 1;
    const double rough = span / 5;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    const double f = rough / power;
    // Example: span 37 gives rough 7.4, power 1 and f 7.4, so the step is 5.
    return (f < 1.5 ? 1 : f < 3.5 ? 2 : f < 7.5 ? 5 : 10) * power;
}

QValue3DAxisFormatter *SurfaceAxisFormatter::createNewInstance() const { return new SurfaceAxisFormatter; }

void SurfaceAxisFormatter::populateCopy(QValue3DAxisFormatter &copy) const {
    QValue3DAxisFormatter::populateCopy(copy);
    auto &c = static_cast<SurfaceAxisFormatter &>(copy);
    c.scale_ = scale_;
    c.offset_ = offset_;
    c.decimals_ = decimals_;
}

void SurfaceAxisFormatter::recalculate() {
    gridPositions().clear();
    subGridPositions().clear();
    labelPositions().clear();
    labelStrings().clear();
    const double min = axis()->min(), max = axis()->max();
    if (!(max > min) || scale_ == 0) return;
    const double a = scale_ * min + offset_, b = scale_ * max + offset_;
    // A negative scale maps min above max, so the ends are ordered here.
    const double low = std::min(a, b), high = std::max(a, b);
    const double step = tickStep(high - low);
    // Example: step 0.5 gives floor(-0.301) = -1, so 1 decimal; step 20 gives -1, clamped to 0.
    decimals_ = std::clamp(int(-std::floor(std::log10(step) + 1e-9)), 0, 6);
    // The 1e-9 margins keep ticks that sit on either end despite rounding.
    for (double v = std::ceil(low / step - 1e-9) * step; v <= high + step * 1e-9; v += step) {
        const double world = (v - offset_) / scale_;
        const float position = float((world - min) / (max - min));
        gridPositions().append(position);
        labelPositions().append(position);
        labelStrings().append(stringForValue(world, QString()));
    }
}

QString SurfaceAxisFormatter::stringForValue(qreal value, const QString &) const {
    double shown = scale_ * value + offset_;
    if (std::fabs(shown) < 1e-9) shown = 0;  // no "-0"
    return QString::number(shown, 'f', decimals_);
}

}  // namespace orvanta
