/*
 * Wraps one AnchoredText item in a QCustomPlot, placed by axis-rect ratios so that it stays fixed
 * in the plot area while the axes move. The plot is held through a QPointer, so once the plot is
 * gone every setter does nothing, every getter returns an empty or zero value, and the destructor
 * leaves the item alone.
 */
#include "display/TextBox.h"

#include <qcustomplot.h>

#include "display/AnchoredText.h"
#include "display/InfiniteLine.h"

namespace orvanta {

TextBox::TextBox(QCustomPlot *plot, double ax, double ay) : plot_(plot) {
    item_ = new AnchoredText(plot);
    item_->setSelectable(false);
    item_->position->setAxisRect(plot->axisRect());
    item_->position->setType(QCPItemPosition::ptAxisRectRatio);
    // Ratio coordinates: (0, 0) is the axis rect's top-left corner; setCorner moves this point.
    item_->position->setCoords(0, 0);
    item_->setClipToAxisRect(true);
    item_->setAnchorFraction(ax, ay);
    item_->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
    item_->setPadding(QMargins(3, 2, 3, 2));
    item_->setColor(defaultTextColour());
    item_->setPen(Qt::NoPen);
    item_->setBrush(Qt::NoBrush);
    // Clipped to the axis rect and drawn on the text layer, so lines never cover it.
    item_->setLayer(InfiniteLine::textLayer(plot));  // over every line
}

TextBox::~TextBox() {
    if (plot_) {
        // QCustomPlot deletes the item on removal; the queued replot clears it at the next repaint
        // rather than drawing at once.
        plot_->removeItem(item_);
        plot_->replot(QCustomPlot::rpQueuedReplot);
    }
}

void TextBox::setText(const QString &text) {
    if (plot_) item_->setText(text);
}
QString TextBox::text() const { return plot_ ? item_->text() : QString(); }
void TextBox::setAnchor(double ax, double ay) {
    if (plot_) item_->setAnchorFraction(ax, ay);
}
void TextBox::setCorner(double rx, double ry) {
    if (plot_) item_->position->setCoords(rx, ry);
}
double TextBox::anchorX() const { return plot_ ? item_->anchorX() : 0; }
double TextBox::anchorY() const { return plot_ ? item_->anchorY() : 0; }
void TextBox::setFill(const QBrush &fill) {
    if (plot_) item_->setBrush(fill);
}
void TextBox::setBorder(const QPen &border) {
    if (plot_) item_->setPen(border);
}
void TextBox::setTextColour(const QColor &colour) {
    if (plot_) item_->setColor(colour);
}
QColor TextBox::textColour() const { return plot_ ? item_->color() : QColor(); }
void TextBox::setVisible(bool visible) {
    if (plot_) item_->setVisible(visible);
}
bool TextBox::isVisible() const { return plot_ && item_->visible(); }
QRectF TextBox::rect() const { return plot_ ? item_->boxPolygon().boundingRect() : QRectF(); }
// Queued, so several changes in one pass share a single repaint.
void TextBox::replot() {
    if (plot_) plot_->replot(QCustomPlot::rpQueuedReplot);
}

}  // namespace orvanta
