#pragma once
// The look of the analysis plots, matching the spectrum graph: black
// background, light grey axes and texts.
#include <QColor>

class QCPAxis;
class QCPAxisRect;
class QCustomPlot;

namespace orvanta {

QColor analysisTextColour();
// Black plot background.
void darkPlot(QCustomPlot *plot);
// Black axis rect, grey axes and tick labels, grid lines of the given
// opacity (0..1) on the bottom and left axes.
void darkAxes(QCPAxisRect *rect, double gridOpacity);

}  // namespace orvanta
