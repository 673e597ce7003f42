/*
 * Builds the spectrum graph's limit lines on InfiniteLine: each Limit holds its colour name and x
 * or y value, and create() makes and configures the line it owns. A level line keeps its y value
 * and label text in step with the line's position through a positionChanged connection. LimitLines
 * builds seven of them at fixed levels and colours, and moves the two frequency lines when the
 * graph's range changes.
 */
#include "display/Limit.h"

#include <QObject>
#include <QPen>
#include <qcustomplot.h>

#include "display/InfiniteLine.h"
#include "display/SpectrumMath.h"

namespace orvanta {

Limit::Limit(QCustomPlot *graph, const QString &pen_, std::optional<double> x_, std::optional<double> y_, bool movable_)
    : pen(pen_), x(x_), y(y_), movable(movable_), graph_(graph) {}

Limit::~Limit() = default;

QString Limit::levelLabel(double level) { return QString::number(level, 'f', 1); }

void Limit::create(bool dash, const QString &glyph, double place) {
    const QColor colour(pen);
    const QString text = y ? levelLabel(*y) : QString();
    // A set x wins: a vertical line at x, otherwise a horizontal one at y, or at 0 when neither is
    // given.
    const auto orientation = x ? InfiniteLine::Orientation::Vertical : InfiniteLine::Orientation::Horizontal;
    owned_ = std::make_unique<InfiniteLine>(graph_, orientation, x ? *x : y.value_or(0), QPen(colour), movable);
    line = owned_.get();
    // Placed at 0.98, near the top or right end, and draggable along the line.
    line->setLabel(text, colour, 0.98, true);
    // Level labels sit where the noise floor and the traces run; a box in the
    // graph's background keeps them readable over the curves.
    if (y) line->setLabelBackground(QBrush(Qt::black));
    line->setGlyph(glyph, place, 10);
    if (y) {
        // The label reads the level the line is at, wherever it is moved
        // (dragged, or set from the preferences).
        QObject::connect(line, &InfiniteLine::positionChanged, line, [this](double level) {
            y = level;
            line->setLabelText(levelLabel(level));
        });
    }
    // The dashed pen is applied after the glyph; setPen recolours the glyph with it.
    if (dash) {
        QPen p(colour);
        p.setWidthF(0.5);
        p.setStyle(Qt::DashLine);
        line->setPen(p);
    }
}

void Limit::visible(bool show) {
    if (line) {
        line->setVisible(show);
        line->replot();
    }
}

LimitLines::LimitLines(QCustomPlot *graph, double peakThreshold, double startMHz, double stopMHz, double spanMHz)
    : best(graph, QStringLiteral("gold"), std::nullopt, -25.0, false),
      maximum(graph, QStringLiteral("red"), std::nullopt, 0.0, false),
      damage(graph, QStringLiteral("red"), std::nullopt, 6.0, false),
      threshold(graph, QStringLiteral("cyan"), std::nullopt, peakThreshold, true),
      lowF(graph, QStringLiteral("cyan"), frequencyLimitPositions(startMHz, stopMHz, spanMHz).first, std::nullopt,
           true),
      highF(graph, QStringLiteral("cyan"), frequencyLimitPositions(startMHz, stopMHz, spanMHz).second, std::nullopt,
            true),
      reference(graph, QStringLiteral("yellow"), std::nullopt, -110.0, true) {
    best.create(true, QStringLiteral("|>"), 0.99);
    maximum.create(true, QStringLiteral("|>"), 0.99);
    damage.create(false, QStringLiteral("|>"), 0.99);
    threshold.create(true, QStringLiteral("<|"), 0.99);
    lowF.create(true, QStringLiteral("|>"), 0.01);
    highF.create(true, QStringLiteral("<|"), 0.01);
    reference.create(true, QStringLiteral("<|>"), 0.99);
}

void LimitLines::setFrequencyRange(double startMHz, double stopMHz, double spanMHz) {
    // Zero span leaves both frequency lines where they are and skips frequencyLimitPositions.
    if (spanMHz == 0) return;
    const auto [low, high] = frequencyLimitPositions(startMHz, stopMHz, spanMHz);
    lowF.line->setPosition(low);
    highF.line->setPosition(high);
    // A single queued replot covers both lines, since they share the graph.
    lowF.line->replot();
}

}  // namespace orvanta
