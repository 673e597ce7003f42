#include "display/AnchoredText.h"

#include <QFontMetricsF>
#include <QTransform>

namespace orvanta {

AnchoredText::AnchoredText(QCustomPlot *plot) : QCPItemText(plot) {
    setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void AnchoredText::setAnchorFraction(double fx, double fy) {
    fx_ = fx;
    fy_ = fy;
}

QSizeF AnchoredText::boxSize() const {
    const QFontMetricsF fm(mainFont());
    const QRectF r = fm.boundingRect(QRectF(), Qt::TextDontClip | textAlignment(), text());
    const QMargins p = padding();
    return QSizeF(r.width() + p.left() + p.right(), r.height() + p.top() + p.bottom());
}

QPointF AnchoredText::shift() const {
    const QSizeF s = boxSize();
    QTransform rot;
    rot.rotate(rotation());
    return rot.map(QPointF(-fx_ * s.width(), -fy_ * s.height()));
}

QPolygonF AnchoredText::boxPolygon() const {
    const QSizeF s = boxSize();
    QTransform t;
    const QPointF origin = position->pixelPosition() + shift();
    t.translate(origin.x(), origin.y());
    t.rotate(rotation());
    return t.map(QPolygonF(QRectF(QPointF(0, 0), s)));
}

double AnchoredText::selectTest(const QPointF &pos, bool onlySelectable, QVariant *details) const {
    Q_UNUSED(details)
    if (onlySelectable && !selectable()) return -1;
    if (!visible()) return -1;
    const QPolygonF poly = boxPolygon();
    if (poly.containsPoint(pos, Qt::OddEvenFill)) return 0;
    // Distance to the box centre minus its half diagonal: a rough measure
    // that is good enough for picking the nearest label.
    const QPointF c = poly.boundingRect().center();
    const double half = 0.5 * std::hypot(poly.boundingRect().width(), poly.boundingRect().height());
    return std::max(0.0, QLineF(c, pos).length() - half);
}

void AnchoredText::draw(QCPPainter *painter) {
    painter->save();
    painter->translate(shift());
    QCPItemText::draw(painter);
    painter->restore();
}

}  // namespace orvanta
