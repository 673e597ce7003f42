#include "display/Trace.h"

#include <QCheckBox>
#include <QComboBox>
#include <qcustomplot.h>

#include "display/FullDataGraph.h"
#include "sweep/TraceModel.h"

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

Trace::Trace(const QString &name_, QCustomPlot *graphWidget, TraceModel *model, QCheckBox *checkBox, QComboBox *typeBox)
    : name(name_), graph_(graphWidget), model_(model), checkBox_(checkBox), typeBox_(typeBox) {
    trace = new FullDataGraph(graphWidget->xAxis, graphWidget->yAxis);
    trace->setName(name);
    trace->setPen(curvePen(Qt::white));
}

QString Trace::typeStyle(bool ticked, const QString &colour) {
    return ticked ? QStringLiteral("background-color: '%1';").arg(colour) : QStringLiteral("background-color: ;");
}

void Trace::setup(const QString &colour) {
    typeChosen();
    // A frozen trace keeps its data only while the program runs: stored as
    // "Freeze", it would start with nothing to show (and markers on it with
    // nothing to read). It starts live instead.
    if (model_ && model_->type(index()) == TraceType::Freeze && model_->trace(index()).isEmpty() && typeBox_) {
        const int normal = typeBox_->findText(traceTypeName(TraceType::Normal));
        if (normal >= 0) {
            typeBox_->setCurrentIndex(normal);
            typeChosen();
        }
    }
    pen = colour;
    if (graph_) trace->setPen(curvePen(QColor(colour)));
    enable();
}

void Trace::typeChosen() {
    if (typeBox_ && model_) model_->setType(index(), traceTypeOf(typeBox_->currentText()));
}

bool Trace::shown() const { return checkBox_ && checkBox_->isChecked(); }

void Trace::enable() {
    const bool ticked = shown();
    if (typeBox_) typeBox_->setStyleSheet(typeStyle(ticked, pen));
    if (graph_) {
        trace->setVisible(ticked);
        graph_->replot(QCustomPlot::rpQueuedReplot);
    }
    if (submitCheckboxes) submitCheckboxes();
}

void Trace::draw() {
    if (!model_ || !graph_) return;
    const quint64 revision = model_->revision(index());
    if (revision == drawn_) return;
    drawn_ = revision;
    const TraceData &d = model_->trace(index());
    if (d.isEmpty()) trace->clearFullData();
    else trace->setFullData(d.keys, d.levels);
}

}  // namespace orvanta
