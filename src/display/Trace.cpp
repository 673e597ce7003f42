#include "display/Trace.h"

#include <QCheckBox>
#include <QComboBox>
#include <qcustomplot.h>

#include "display/FullDataGraph.h"
#include "display/TextBox.h"

namespace orvanta {

namespace {
// One pixel wide; cosmetic, so the raster engine takes its fast line path
// instead of stroking an outline (several times faster for long curves).
QPen curvePen(const QColor &c) {
    QPen p(c, 1);
    p.setCosmetic(true);
    return p;
}
}  // namespace

Trace::Trace(const QString &name_, QCustomPlot *graphWidget, QCustomPlot *noisePlot, QCheckBox *checkBox,
             QComboBox *typeBox)
    : name(name_), graph_(graphWidget), checkBox_(checkBox), typeBox_(typeBox) {
    trace = new FullDataGraph(graphWidget->xAxis, graphWidget->yAxis);
    trace->setName(name);
    trace->setPen(curvePen(Qt::white));
    if (noisePlot) {
        noise = noisePlot->addGraph();
        noise->setName(name);
        noise->setPen(curvePen(Qt::white));
        box = std::make_unique<TextBox>(noisePlot, -1.0, -0.4);
        box->setTextColour(Qt::black);
        box->setFill(QColor(Qt::yellow));
        box->setBorder(QPen(Qt::yellow));
        box->setVisible(false);
    }
}

Trace::~Trace() = default;

QString Trace::typeStyle(bool ticked, const QString &colour) {
    return ticked ? QStringLiteral("background-color: '%1';").arg(colour) : QStringLiteral("background-color: ;");
}

void Trace::setup(const QString &colour) {
    tType();
    // A frozen trace keeps its data only while the program runs: stored as
    // "Freeze", it would start with nothing to show (and markers on it with
    // nothing to read). It starts live instead.
    if (traceType == QLatin1String("Freeze") && !trace->hasFullData() && typeBox_) {
        const int normal = typeBox_->findText(QStringLiteral("Normal"));
        if (normal >= 0) {
            typeBox_->setCurrentIndex(normal);
            tType();
        }
    }
    pen = colour;
    const QColor c(colour);
    if (graph_) trace->setPen(curvePen(c));
    if (noise) noise->setPen(curvePen(c));
    enable();
}

void Trace::tType() {
    if (typeBox_) traceType = typeBox_->currentText();
}

void Trace::enable() {
    const bool ticked = checkBox_ && checkBox_->isChecked();
    if (typeBox_) typeBox_->setStyleSheet(typeStyle(ticked, pen));
    if (graph_) {
        trace->setVisible(ticked);
        graph_->replot(QCustomPlot::rpQueuedReplot);
    }
    if (submitCheckboxes) submitCheckboxes();
}

void Trace::update(const QVector<double> &frequencies, const QVector<double> &levels) {
    if (traceType == QLatin1String("Freeze") || !graph_) return;
    trace->setFullData(frequencies, levels);
}

std::optional<TraceData> Trace::fetchData() const {
    if (!graph_ || !trace->hasFullData()) return std::nullopt;
    return TraceData{trace->fullKeys(), trace->fullValues()};
}

}  // namespace orvanta
