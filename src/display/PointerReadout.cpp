/*
 * Shows the frequency (or point number) and level under the mouse in a text box over the spectrum
 * graph. Mouse moves reach pointerAt through the plot's mouseMove signal, which needs mouse
 * tracking on. Leaving the widget reaches hide() through the event filter. The text comes from
 * pointerReadout() in SpectrumMath, and each change asks for a queued replot.
 */
#include "display/PointerReadout.h"

#include <QEvent>
#include <QMouseEvent>
#include <qcustomplot.h>

#include "display/SpectrumMath.h"
#include "display/TextBox.h"

namespace orvanta {

PointerReadout::PointerReadout(QCustomPlot *graph, std::function<bool()> zeroSpan, QObject *parent)
    : QObject(parent), graph_(graph), zeroSpan_(std::move(zeroSpan)) {
    setObjectName(QStringLiteral("pointerReadout"));
    // At the top in the middle: the marker readouts take the top-left corner
    // (or the right one), the limit lines' labels the right edge.
    box_ = std::make_unique<TextBox>(graph, 0.5, -0.1);
    box_->setCorner(0.5, 0);
    box_->setFill(QBrush(Qt::black));
    box_->setBorder(QPen(QColor(90, 90, 90)));
    box_->setTextColour(TextBox::defaultTextColour());
    box_->setVisible(false);
    // Without tracking, mouse moves arrive only while a button is held.
    graph->setMouseTracking(true);
    graph->installEventFilter(this);
    connect(graph, &QCustomPlot::mouseMove, this, [this](QMouseEvent *e) { pointerAt(e->localPos()); });
}

PointerReadout::~PointerReadout() = default;

void PointerReadout::pointerAt(const QPointF &pos) {
    // graph_ is a guarded pointer: null once the plot is gone.
    if (!graph_) return;
    QCPAxisRect *rect = graph_->axisRect();
    if (!rect->rect().contains(pos.toPoint())) {
        hide();
        return;
    }
    const QCPAxis *x = graph_->xAxis;
    const double key = x->pixelToCoord(pos.x());
    const double level = graph_->yAxis->pixelToCoord(pos.y());
    // Hertz per pixel column: 100 MHz shown over 1000 pixels gives 100000; a zero-width area gives
    // 0, which makes the readout use no decimals.
    const double perPixel = rect->width() > 0 ? x->range().size() / rect->width() : 0;
    box_->setText(pointerReadout(key, level, perPixel, zeroSpan_ && zeroSpan_()));
    box_->setVisible(true);
    graph_->replot(QCustomPlot::rpQueuedReplot);
}

void PointerReadout::hide() {
    // The early return keeps moves outside the plot area from replotting each time.
    if (!box_->isVisible()) return;
    box_->setVisible(false);
    if (graph_) graph_->replot(QCustomPlot::rpQueuedReplot);
}

bool PointerReadout::isShown() const { return box_->isVisible(); }
QString PointerReadout::text() const { return box_->text(); }

bool PointerReadout::eventFilter(QObject *watched, QEvent *event) {
    if (watched == graph_ && event->type() == QEvent::Leave) hide();
    // The Leave event is only watched; it still reaches the plot.
    return false;
}

}  // namespace orvanta
