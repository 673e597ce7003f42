#include "display/MarkerView.h"

#include <QComboBox>
#include <QDebug>
#include <QSpinBox>
#include <QWidget>
#include <qcustomplot.h>

#include "display/InfiniteLine.h"
#include "display/Plot.h"
#include "display/TextBox.h"
#include "markers/Marker.h"

namespace orvanta {

namespace {
// Behind the line labels, as behind the readouts: legible over the traces.
const QBrush kLabelBackground(Qt::black);

QPen dashedPen(const QColor &c) {
    QPen dashed(c, 0.5);
    dashed.setStyle(Qt::DashLine);
    return dashed;
}
}  // namespace

MarkerControls MarkerControls::find(QWidget *mainWindow, int n) {
    MarkerControls c;
    if (!mainWindow) return c;
    c.type = mainWindow->findChild<QComboBox *>(QStringLiteral("m%1_type").arg(n));
    c.trace = mainWindow->findChild<QSpinBox *>(QStringLiteral("m%1trace").arg(n));
    c.track = mainWindow->findChild<QSpinBox *>(QStringLiteral("m%1track").arg(n));
    return c;
}

MarkerView::MarkerView(Marker &m, QCustomPlot *graph, double box, const MarkerControls &controls, QObject *parent)
    : QObject(parent), marker_(m), graph_(graph), controls_(controls) {
    Q_ASSERT(graph);
    const QColor yellow(Qt::yellow);
    const QString &name = marker_.name;
    line =
        new InfiniteLine(graph, InfiniteLine::Orientation::Vertical, marker_.position(), QPen(yellow, 0.5), true, this);
    line->setLabel(name, yellow, 0.02, true);
    line->setLabelBackground(kLabelBackground);
    line->setGlyph(QStringLiteral("^"), 0, 10);

    deltaline = new InfiniteLine(graph, InfiniteLine::Orientation::Vertical, 0, dashedPen(yellow), true, this);
    deltaline->setLabel(name, yellow, 0.05, true);
    deltaline->setLabelBackground(kLabelBackground);
    deltaline->setVisible(false);  // not in use until a click on the marker line

    boxOffset_ = box;
    markerBox = std::make_unique<TextBox>(graph, -0.7, -box);
    markerBox->setFill(QBrush(Qt::black));
    markerBox->setBorder(Qt::NoPen);
    markerBox->setTextColour(TextBox::defaultTextColour());
    markerBox->setText(QString());
    markerBox->setVisible(false);

    connect(line, &InfiniteLine::clicked, &marker_, &Marker::toggleDelta);
    connect(deltaline, &InfiniteLine::clicked, &marker_, &Marker::toggleDeltaReadout);
    connect(&marker_, &Marker::changed, this, &MarkerView::draw);
}

MarkerView::~MarkerView() {
    // The lines (marker, delta, preset) are child QObjects and remove their
    // plot items themselves; the box goes with markerBox. No replot here:
    // the graph may be on its way out as well.
    qDeleteAll(fifo);
    fifo.clear();
}

void MarkerView::setup(const QString &colour) {
    const QColor c(colour);
    if (controls_.type) marker_.setType(controls_.type->currentText());
    marker_.linkTrace(controls_.trace ? controls_.trace->value() : 1);
    marker_.setRank(controls_.track ? controls_.track->value() : 1);
    marker_.setup();
    colour_ = c;
    line->setLabel(marker_.name, c, 0.02, true);
    line->setPen(QPen(c, selected_ ? 2 : 0.5));
    deltaline->setPen(dashedPen(c));
    deltaline->setLabel(deltaline->labelText(), c, 0.05, true);
    draw();
}

void MarkerView::connectControls() {
    if (controls_.type)
        connect(controls_.type, QOverload<int>::of(&QComboBox::activated), this,
                [this](int) { marker_.setType(controls_.type->currentText()); });
    if (controls_.trace)
        connect(controls_.trace, QOverload<int>::of(&QSpinBox::valueChanged), &marker_, &Marker::linkTrace);
    if (controls_.track)
        connect(controls_.track, QOverload<int>::of(&QSpinBox::valueChanged), &marker_, &Marker::setRank);
}

void MarkerView::connectPositionChanges() {
    connect(line, &InfiniteLine::positionChanged, this, [this](double pos) {
        if (!applying_) marker_.moveTo(pos);
    });
    connect(deltaline, &InfiniteLine::positionChanged, this, [this](double pos) {
        if (!applying_) marker_.moveDeltaTo(pos);
    });
}

void MarkerView::draw() {
    applying_ = true;
    const bool off = marker_.isOff();
    line->setVisible(!off);
    line->setPosition(marker_.position());
    deltaline->setVisible(marker_.deltaShown());
    deltaline->setPosition(marker_.deltaPosition());
    if (!marker_.deltaLabel().isEmpty() && deltaline->labelText() != marker_.deltaLabel())
        deltaline->setLabelText(marker_.deltaLabel());
    markerBox->setVisible(marker_.readoutShown());
    if (markerBox->text() != marker_.readout()) markerBox->setText(marker_.readout());
    const QString colour = marker_.traceColour();
    if (controls_.trace && !colour.isEmpty()) {
        const QString style = QStringLiteral("background-color: '%1';").arg(colour);
        if (controls_.trace->styleSheet() != style) controls_.trace->setStyleSheet(style);
    }
    applying_ = false;
    replot();
}

void MarkerView::setReadoutOnRight(bool right) {
    if (right == readoutOnRight_) return;
    readoutOnRight_ = right;
    // As far in from the right edge as from the left one by default.
    markerBox->setCorner(right ? 1 : 0, 0);
    markerBox->setAnchor(right ? 1.7 : -0.7, -boxOffset_);
    replot();
}

void MarkerView::setSelected(bool selected) {
    selected_ = selected;
    line->setPen(QPen(colour_, selected_ ? 2 : 0.5));
    replot();
}

void MarkerView::addFreqMarker(double freq, const QString &colour, const QString &presetName, bool band,
                               bool labelled) {
    const QColor c(colour);
    auto *preset = new InfiniteLine(graph_, InfiniteLine::Orientation::Vertical, freq, dashedPen(c), false, this);
    if (labelled) {
        if (band) {
            preset->setLabel(presetName, c, 0.97, true);
        } else {
            preset->setLabel(presetName, c, 0.04, true);
            preset->setLabelAnchor(0, 0.2);
        }
        // Many presets crowd a wide span: a name that would cover the
        // readouts or an earlier name is left out.
        preset->setLabelYields(true);
        // Preset names stand over the traces and the noise floor; like the
        // marker labels they keep a box of their own.
        preset->setLabelBackground(kLabelBackground);
    }
    lastPreset = preset;
    fifo.enqueue(preset);
    qDebug().noquote() << QStringLiteral("addFreqMarker(): fifo size = %1").arg(fifo.size());
    replot();
}

QCustomPlot *MarkerView::graph() const { return graph_; }

void MarkerView::delFreqMarkers() {
    const bool any = !fifo.isEmpty();
    while (!fifo.isEmpty()) delete fifo.dequeue();
    lastPreset = nullptr;
    if (any) replot();
}

void MarkerView::replot() {
    // A marker's line, glyph and readout are on the graph's data layers.
    if (graph_) Plot::replotDataOf(graph_);
}

}  // namespace orvanta
