#pragma once
#include <qcustomplot.h>

namespace orvanta {

// A text item whose box is placed by fractions of its own size: anchor
// (fx, fy) is the point of the box that sits on the item's position, (0, 0)
// the top-left corner, (1, 1) the bottom-right one; values outside 0..1 move
// the box away from the position (-1 puts its top-left one width to the
// right). The anchor is taken in the text's own frame, so a rotated label
// turns about its anchor. Plot-owned like every QCP item.
class AnchoredText : public QCPItemText {
    Q_OBJECT
public:
    explicit AnchoredText(QCustomPlot *plot);

    void setAnchorFraction(double fx, double fy);
    double anchorX() const { return fx_; }
    double anchorY() const { return fy_; }

    // A yielding text is not drawn where it would cover a text of the same
    // plot drawn before it in the same repaint; it then takes no clicks.
    void setYields(bool yields) { yields_ = yields; }
    bool yields() const { return yields_; }
    // Whether the last repaint left it out.
    bool gaveWay() const { return gaveWay_; }

    // A box kept inside the plot area: where its anchor lies inside the
    // area but the box would reach past an edge (a line's label near the
    // end of the axis), it is moved in, whole, rather than cut off.
    void setKeepInside(bool keep) { keepInside_ = keep; }

    // Size of the box (text plus padding) in pixels, unrotated, as drawn.
    QSizeF boxSize() const;
    // The box's corners in widget pixels as drawn (rotation included).
    QPolygonF boxPolygon() const;

    double selectTest(const QPointF &pos, bool onlySelectable, QVariant *details = nullptr) const override;

protected:
    void draw(QCPPainter *painter) override;

private:
    QPointF shift() const;  // pixels added to the position before drawing
    QPolygonF polygonAt(const QPointF &shift) const;
    QSizeF padded(const QRect &text) const;
    // The box as QCPItemText draws it, kept as a picture for the screen:
    // laying the text out is most of a label's cost, and a repaint of a
    // streaming run would otherwise do it for every label every time.
    bool drawCached(QCPPainter *painter);
    struct Look {
        QString text;
        QFont font;
        QColor colour;
        QPen pen;
        QBrush brush;
        QMargins padding;
        Qt::Alignment alignment;
        qreal pixelRatio = 1;
        bool operator==(const Look &o) const {
            return text == o.text && font == o.font && colour == o.colour && pen == o.pen && brush == o.brush &&
                   padding == o.padding && alignment == o.alignment && pixelRatio == o.pixelRatio;
        }
    };
    Look cachedLook_;
    QPixmap cached_;
    QRect cachedText_;         // the text's bounding box as measured for the picture
    bool cacheValid_ = false;  // cachedLook_ and cachedText_ describe a measurement
    QPointF cachedOffset_;     // within a pixel, at which the picture was drawn
    bool cachedAntialiased_ = false;
    QSizeF measured_;
    QString measuredText_;
    QFont measuredFont_;
    double fx_ = 0, fy_ = 0;
    bool yields_ = false;
    bool gaveWay_ = false;
    bool keepInside_ = false;
};

}  // namespace orvanta
