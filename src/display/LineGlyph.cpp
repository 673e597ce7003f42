/*
 * Builds the triangle or arrow polygons of a line glyph and draws them as a QCP item at a point on
 * its line. centrePixels() takes the item's position and clamps it inside the axis rect along the
 * line, glyphPolygons() turns that centre into shapes, and draw() fills them in the glyph's
 * colour.
 */
#include "display/LineGlyph.h"

#include <algorithm>

namespace orvanta {

QList<QPolygonF> glyphPolygons(const QString &code, bool vertical, QPointF c, double size) {
    const double h = size / 2;
    // Along: unit vector along the line on screen; normal: the "|>" side.
    const QPointF along = vertical ? QPointF(0, -1) : QPointF(1, 0);
    const QPointF normal = vertical ? QPointF(1, 0) : QPointF(0, -1);
    // The base runs h either side of c along the line and the tip lies h out along the normal
    // times side: size 10, vertical, c (100, 50), side 1 gives (100, 55), (100, 45) and (105, 50).
    auto triangle = [&](double side) { return QPolygonF({c - along * h, c + along * h, c + normal * (side * h)}); };
    QList<QPolygonF> out;
    if (code == QLatin1String("|>")) {
        out << triangle(1);
    } else if (code == QLatin1String("<|")) {
        out << triangle(-1);
    } else if (code == QLatin1String("<|>")) {
        out << triangle(1) << triangle(-1);
    } else if (code == QLatin1String("^")) {
        // The arrow ignores the line's direction: tip h above the centre, base h below it.
        out << QPolygonF({c + QPointF(0, -h), c + QPointF(h, h), c + QPointF(-h, h)});
    }
    return out;
}

LineGlyph::LineGlyph(QCustomPlot *plot, bool vertical)
    : QCPAbstractItem(plot), position(createPosition(QStringLiteral("position"))), vertical_(vertical) {
    setSelectable(false);
}

QPointF LineGlyph::centrePixels() const {
    QPointF p = position->pixelPosition();
    const QCPAxisRect *rect = clipAxisRect();
    if (!rect) return p;
    const QRectF r = rect->rect();
    const double h = size_ / 2;
    // Keep the whole glyph inside the plot area along the line, so that the
    // glyphs at the ends (places 0.01, 0.99, 0) stay visible.
    if (vertical_) {
        // max() keeps the range valid when the rect is shorter than the glyph; the glyph then sits
        // against the top or left edge.
        p.setY(std::clamp(p.y(), r.top() + h, std::max(r.top() + h, r.bottom() - h)));
    } else {
        p.setX(std::clamp(p.x(), r.left() + h, std::max(r.left() + h, r.right() - h)));
    }
    return p;
}

// Never reports a hit, so presses on the glyph go to the line's own hit test.
double LineGlyph::selectTest(const QPointF &, bool, QVariant *) const { return -1; }

void LineGlyph::draw(QCPPainter *painter) {
    const auto polys = glyphPolygons(code_, vertical_, centrePixels(), size_);
    if (polys.isEmpty()) return;
    painter->setPen(QPen(colour_, 1));
    painter->setBrush(colour_);
    painter->setAntialiasing(true);
    for (const QPolygonF &p : polys) painter->drawPolygon(p);
}

}  // namespace orvanta
