#pragma once
#include <functional>
#include <qcustomplot.h>

namespace orvanta {

// The waterfall picture as a plot item: drawing is handed to `paint` with
// the plot area's pixel rectangle, so that the picture is made for the
// plot area as it is laid out at that moment. Plot-owned like every QCP item.
class WaterfallImage : public QCPAbstractItem {
    Q_OBJECT
public:
    explicit WaterfallImage(QCustomPlot *plot);
    std::function<void(QCPPainter *painter, const QRect &area)> paint;

    double selectTest(const QPointF &, bool, QVariant * = nullptr) const override { return -1; }

protected:
    void draw(QCPPainter *painter) override;
};

}  // namespace orvanta
