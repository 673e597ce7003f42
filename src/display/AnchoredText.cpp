#include "display/AnchoredText.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>
#include <cmath>
#include <QTransform>

namespace orvanta {

namespace {
// The boxes of the texts drawn so far in the current drawing of one plot
// (a repaint or an export). It is the first thing on the curves' layer
// ("main"), the lowest that every drawing of texts draws (a repaint of the
// data layers alone starts there), so that it is drawn, and emptied, before
// any text. A child of the plot.
class DrawnTexts : public QCPLayerable {
public:
    explicit DrawnTexts(QCustomPlot *plot) : QCPLayerable(plot) {
        setObjectName(QStringLiteral("orvantaDrawnTexts"));
        if (QCPLayer *main = plot->layer(QStringLiteral("main"))) moveToLayer(main, true);
        else if (plot->layer(QStringLiteral("background"))) setLayer(QStringLiteral("background"));
    }
    static DrawnTexts *of(QCustomPlot *plot) {
        auto *d = plot->findChild<DrawnTexts *>(QStringLiteral("orvantaDrawnTexts"), Qt::FindDirectChildrenOnly);
        return d ? d : new DrawnTexts(plot);
    }
    bool overlaps(const QRectF &box) const {
        for (const QRectF &b : boxes)
            if (b.intersects(box)) return true;
        return false;
    }
    QVector<QRectF> boxes;

protected:
    void applyDefaultAntialiasingHint(QCPPainter *) const override {}
    void draw(QCPPainter *) override { boxes.clear(); }
};
}  // namespace

AnchoredText::AnchoredText(QCustomPlot *plot) : QCPItemText(plot) {
    setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
    DrawnTexts::of(plot);
}

void AnchoredText::setAnchorFraction(double fx, double fy) {
    fx_ = fx;
    fy_ = fy;
}

QSizeF AnchoredText::boxSize() const {
    // As last drawn (the painter's metrics may differ from the screen's);
    // before that, or for a changed text, as the screen's metrics give it.
    if (measuredText_ == text() && measuredFont_ == mainFont() && measured_.isValid()) return measured_;
    const QFontMetrics fm(mainFont());
    return padded(fm.boundingRect(0, 0, 0, 0, Qt::TextDontClip | textAlignment(), text()));
}

QSizeF AnchoredText::padded(const QRect &text) const {
    const QMargins p = padding();
    return QSizeF(text.width() + p.left() + p.right(), text.height() + p.top() + p.bottom());
}

QPointF AnchoredText::shift() const {
    const QSizeF s = boxSize();
    QTransform rot;
    rot.rotate(rotation());
    const QPointF anchored = rot.map(QPointF(-fx_ * s.width(), -fy_ * s.height()));
    if (!keepInside_) return anchored;
    const QRectF area = clipRect();
    const QPointF at = position->pixelPosition();
    if (!area.contains(at)) return anchored;  // a line off the plot keeps its label with it
    const QRectF box = polygonAt(anchored).boundingRect();
    // Along each axis, moved in by what reaches past an edge (a box wider
    // than the area stays as it is).
    auto inside = [](double low, double high, double areaLow, double areaHigh) {
        if (high - low > areaHigh - areaLow) return 0.0;
        if (low < areaLow) return areaLow - low;
        if (high > areaHigh) return areaHigh - high;
        return 0.0;
    };
    return anchored + QPointF(inside(box.left(), box.right(), area.left(), area.right()),
                              inside(box.top(), box.bottom(), area.top(), area.bottom()));
}

QPolygonF AnchoredText::polygonAt(const QPointF &shift) const {
    const QSizeF s = boxSize();
    QTransform t;
    const QPointF origin = position->pixelPosition() + shift;
    t.translate(origin.x(), origin.y());
    t.rotate(rotation());
    return t.map(QPolygonF(QRectF(QPointF(0, 0), s)));
}

QPolygonF AnchoredText::boxPolygon() const { return polygonAt(shift()); }

double AnchoredText::selectTest(const QPointF &pos, bool onlySelectable, QVariant *details) const {
    Q_UNUSED(details)
    if (onlySelectable && !selectable()) return -1;
    if (!visible() || gaveWay_) return -1;
    const QPolygonF poly = boxPolygon();
    if (poly.containsPoint(pos, Qt::OddEvenFill)) return 0;
    // Distance to the box centre minus its half diagonal: a rough measure
    // that is good enough for picking the nearest label.
    const QPointF c = poly.boundingRect().center();
    const double half = 0.5 * std::hypot(poly.boundingRect().width(), poly.boundingRect().height());
    return std::max(0.0, QLineF(c, pos).length() - half);
}

void AnchoredText::draw(QCPPainter *painter) {
    gaveWay_ = false;
    if (text().isEmpty()) return;
    // On screen the measurement comes with the cached picture; an export
    // (vector output, or no caching asked for) measures and draws afresh.
    const bool screen = !painter->modes().testFlag(QCPPainter::pmNoCaching) &&
                        !painter->modes().testFlag(QCPPainter::pmVectorized) &&
                        positionAlignment() == (Qt::AlignLeft | Qt::AlignTop);
    painter->setFont(mainFont());
    if (screen) {
        const Look look{
            text(),      mainFont(), mainColor(),     mainPen(),
            mainBrush(), padding(),  textAlignment(), painter->device() ? painter->device()->devicePixelRatioF() : 1.0};
        // Measured once per look: a label that gives way (many preset names
        // crowd the edge of a span) is measured again at no repaint.
        if (!cacheValid_ || !(look == cachedLook_)) {
            cachedLook_ = look;
            cachedText_ = painter->fontMetrics().boundingRect(0, 0, 0, 0, Qt::TextDontClip | look.alignment, look.text);
            cached_ = QPixmap();  // made when first drawn
            cacheValid_ = true;
        }
        measured_ = padded(cachedText_);
    } else {
        // Measured as QCPItemText measures the box it draws.
        measured_ = padded(painter->fontMetrics().boundingRect(0, 0, 0, 0, Qt::TextDontClip | textAlignment(), text()));
    }
    measuredText_ = text();
    measuredFont_ = mainFont();
    DrawnTexts *drawn = DrawnTexts::of(parentPlot());
    const QRectF box = boxPolygon().boundingRect();
    if (yields_ && drawn->overlaps(box)) {
        gaveWay_ = true;
        return;
    }
    drawn->boxes.append(box);
    painter->save();
    painter->translate(shift());
    if (!screen || !drawCached(painter)) QCPItemText::draw(painter);
    painter->restore();
}

bool AnchoredText::drawCached(QCPPainter *painter) {
    // Only unrotated boxes under a plain translation; anything else is drawn
    // as QCPItemText draws it.
    QTransform t = painter->transform();
    const QPointF pos = position->pixelPosition();
    t.translate(pos.x(), pos.y());
    if (!qFuzzyIsNull(rotation()) || t.type() > QTransform::TxTranslate) return false;
    const Look &look = cachedLook_;
    const QMargins p = look.padding;
    // As QCPItemText::draw lays it out with the position at the box's top
    // left: the box from (0, 0), the text inside the padding, the frame's
    // pen reaching clipPad pixels beyond the box.
    const QRect boxRect(0, 0, cachedText_.width() + p.left() + p.right(), cachedText_.height() + p.top() + p.bottom());
    const int clipPad = int(std::ceil(look.pen.widthF()));
    const QRect outer = boxRect.adjusted(-clipPad - 1, -clipPad - 1, clipPad + 2, clipPad + 2);
    if (outer.width() > 4096 || outer.height() > 4096) return false;
    if (!t.mapRect(outer).intersects(painter->transform().mapRect(clipRect()))) return true;  // off the plot
    // The picture is drawn at whole pixels; what lies between (QCP moves an
    // antialiased painter by half a pixel) is drawn into it, as is the hint.
    const QPointF origin(t.dx(), t.dy());
    const QPoint whole(int(std::floor(origin.x())), int(std::floor(origin.y())));
    const QPointF offset = origin - whole;
    const bool antialiased = painter->testRenderHint(QPainter::Antialiasing);
    if (cached_.isNull() || cachedOffset_ != offset || cachedAntialiased_ != antialiased) {
        cachedOffset_ = offset;
        cachedAntialiased_ = antialiased;
        cached_ = QPixmap(outer.size() * look.pixelRatio);
        cached_.setDevicePixelRatio(look.pixelRatio);
        cached_.fill(Qt::transparent);
        QPainter pix(&cached_);
        pix.setRenderHint(QPainter::Antialiasing, antialiased);
        pix.translate(offset - QPointF(outer.topLeft()));
        pix.setFont(look.font);
        if ((look.brush.style() != Qt::NoBrush && look.brush.color().alpha() != 0) ||
            (look.pen.style() != Qt::NoPen && look.pen.color().alpha() != 0)) {
            pix.setPen(look.pen);
            pix.setBrush(look.brush);
            pix.drawRect(boxRect);
        }
        pix.setBrush(Qt::NoBrush);
        pix.setPen(QPen(look.colour));
        QRect textRect = cachedText_;
        textRect.moveTopLeft(QPoint(p.left(), p.top()));
        pix.drawText(textRect, Qt::TextDontClip | look.alignment, look.text);
    }
    painter->setTransform(QTransform::fromTranslate(whole.x(), whole.y()));
    painter->drawPixmap(outer.topLeft(), cached_);
    return true;
}

}  // namespace orvanta
