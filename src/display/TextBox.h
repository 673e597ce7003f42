#pragma once
#include <QBrush>
#include <QColor>
#include <QPen>
#include <QPointer>
#include <QString>

class QCustomPlot;

namespace orvanta {

class AnchoredText;

// A text box fixed in the plot area of a QCustomPlot, such as a marker
// readout. It is placed at the top-left corner of the axis rect with anchor
// (ax, ay): its own top-left corner lies -ax box widths to the right of that
// corner and -ay box heights below it, so (-0.7, -0.1) puts it 0.7 widths in
// and 0.1 heights down, and boxes with offsets 0.1, 0.9, 1.7 ... stack below
// one another. GUI thread only; the item is removed from the plot when the
// box is destroyed.
class TextBox {
public:
    TextBox(QCustomPlot *plot, double ax, double ay);
    ~TextBox();
    TextBox(const TextBox &) = delete;
    TextBox &operator=(const TextBox &) = delete;

    void setText(const QString &text);
    QString text() const;
    void setAnchor(double ax, double ay);
    // The point of the plot area the anchor refers to, as fractions of it:
    // (0, 0) the top-left corner (the default), (1, 0) the top-right one.
    void setCorner(double rx, double ry);
    double anchorX() const;
    double anchorY() const;
    void setFill(const QBrush &fill);    // Qt::NoBrush for none
    void setBorder(const QPen &border);  // Qt::NoPen for none
    void setTextColour(const QColor &colour);
    QColor textColour() const;
    void setVisible(bool visible);
    bool isVisible() const;

    // Widget-pixel rectangle of the box as drawn (valid after a replot).
    QRectF rect() const;
    AnchoredText *item() const { return item_; }
    void replot();

    // Default text colour of plot texts: light grey, readable on black.
    static QColor defaultTextColour() { return QColor(200, 200, 200); }

private:
    QPointer<QCustomPlot> plot_;
    AnchoredText *item_ = nullptr;
};

}  // namespace orvanta
