/*
 * Drawing passes the clip axis rect's pixel rectangle to paint, and draws nothing when either is
 * missing.
 */
#include "display/WaterfallImage.h"

namespace orvanta {

WaterfallImage::WaterfallImage(QCustomPlot *plot) : QCPAbstractItem(plot) { setSelectable(false); }

void WaterfallImage::draw(QCPPainter *painter) {
    const QCPAxisRect *rect = clipAxisRect();
    if (paint && rect) paint(painter, rect->rect());
}

}  // namespace orvanta
