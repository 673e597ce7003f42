#pragma once
#include <QImage>
#include <qcustomplot.h>

namespace orvanta {

// The waterfall picture: an image made to the exact pixel size of the plot
// area by Waterfall, drawn there unscaled (scaled only until the next update
// after a resize). Plot-owned like every QCP item.
class WaterfallImage : public QCPAbstractItem {
    Q_OBJECT
public:
    explicit WaterfallImage(QCustomPlot *plot);
    QImage image;  // Format_RGB32; black where there are no data

    double selectTest(const QPointF &, bool, QVariant * = nullptr) const override { return -1; }

protected:
    void draw(QCPPainter *painter) override;
};

}  // namespace orvanta
