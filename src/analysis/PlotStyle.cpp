/*
 * Applies the shared dark look to an analysis plot. darkPlot blackens the widget background.
 * darkAxes greys every axis of a rect and draws dotted grid lines in the text colour at the given
 * opacity, showing them on the bottom and left axes.
 */
#include "analysis/PlotStyle.h"

#include <qcustomplot.h>

namespace orvanta {

QColor analysisTextColour() { return QColor(200, 200, 200); }

void darkPlot(QCustomPlot *plot) { plot->setBackground(Qt::black); }

void darkAxes(QCPAxisRect *rect, double gridOpacity) {
    const QColor text = analysisTextColour();
    QColor grid = text;
    // setAlphaF takes 0..1, so 0.5 draws the grid at half opacity.
    grid.setAlphaF(gridOpacity);
    rect->setBackground(Qt::black);
    for (QCPAxis *axis : rect->axes()) {
        axis->setBasePen(QPen(text));
        axis->setTickPen(QPen(text));
        axis->setSubTickPen(QPen(text));
        axis->setTickLabelColor(text);
        axis->setLabelColor(text);
        axis->grid()->setPen(QPen(grid, 1, Qt::DotLine));
    }
    rect->axis(QCPAxis::atBottom)->grid()->setVisible(true);
    rect->axis(QCPAxis::atLeft)->grid()->setVisible(true);
}

}  // namespace orvanta
