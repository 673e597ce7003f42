#include "display/AnchoredText.h"

#include <QFontMetrics>
#include <QTransform>

namespace orvanta {

namespace {
// The boxes of the texts drawn so far in the current drawing of one plot
// (a repaint or an export). It sits on the lowest layer, so that it is drawn,
// and emptied, before any text. A child of the plot.
class DrawnTexts : public QCPLayerable {
public:
    explicit DrawnTexts(QCustomPlot *plot) : QCPLayerable(plot) {
        setObjectName(QStringLiteral("orvantaDrawnTexts"));
        if (plot->layer(QStringLiteral("background"))) setLayer(QStringLiteral("background"));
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
    // Measured as QCPItemText measures the box it draws.
    painter->setFont(mainFont());
    measured_ = padded(painter->fontMetrics().boundingRect(0, 0, 0, 0, Qt::TextDontClip | textAlignment(), text()));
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
    QCPItemText::draw(painter);
    painter->restore();
}

}  // namespace orvanta
