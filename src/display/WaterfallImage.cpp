#include "display/WaterfallImage.h"

namespace orvanta {

WaterfallImage::WaterfallImage(QCustomPlot *plot) : QCPAbstractItem(plot) { setSelectable(false); }

void WaterfallImage::draw(QCPPainter *painter) {
    const QCPAxisRect *rect = clipAxisRect();
    if (image.isNull() || !rect) return;
    const QRect r = rect->rect();
    if (image.size() == r.size())
        painter->drawImage(r.topLeft(), image);
    else
        painter->drawImage(r, image);
}

}  // namespace orvanta
