#include "markers/Marker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <algorithm>
#include <cmath>
#include <limits>
#include <qcustomplot.h>

#include "display/InfiniteLine.h"
#include "display/Plot.h"
#include "display/TextBox.h"
#include "markers/MarkerMath.h"

namespace orvanta {

namespace {

// Passes of one refresh. Each move of a line inside the refresh re-enters it
// through the position notifications; the positions settle after one or two
// passes (a snap lands on a sweep point and stays there), the bound only
// stops a pathological oscillation.
constexpr int kMaxRefreshPasses = 4;

// Behind the line labels, as behind the readouts: legible over the traces.
const QBrush kLabelBackground(Qt::black);

const QString kOff = QStringLiteral("Off");
const QString kMax = QStringLiteral("Max");
const QString kMin = QStringLiteral("Min");

QString pickList(const std::array<double, kPeakPicks> &picks) {
    QStringList parts;
    for (double f : picks) parts << QString::number(f, 'f', 0);
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

}  // namespace

Marker::Marker(const QString &markerName, double box, MarkerContext *context, const MarkerControls &controls,
               QObject *parent)
    : QObject(parent), name(markerName), ctx_(context), controls_(controls) {
    Q_ASSERT(ctx_ && ctx_->graph);
    QCustomPlot *graph = ctx_->graph;
    const QColor yellow(colour_);

    line = new InfiniteLine(graph, InfiniteLine::Orientation::Vertical, 88, QPen(yellow, 0.5), true, this);
    line->setLabel(name, yellow, 0.02, true);
    line->setLabelBackground(kLabelBackground);
    line->setGlyph(QStringLiteral("^"), 0, 10);

    QPen dashed(yellow, 0.5);
    dashed.setStyle(Qt::DashLine);
    deltaline = new InfiniteLine(graph, InfiniteLine::Orientation::Vertical, 0, dashed, true, this);
    deltaline->setLabel(name, yellow, 0.05, true);
    deltaline->setLabelBackground(kLabelBackground);
    deltaline->setVisible(false);  // not in use until a click on the marker line

    markerBox = std::make_unique<TextBox>(graph, -0.7, -box);
    markerBox->setFill(QBrush(Qt::black));
    markerBox->setBorder(Qt::NoPen);
    markerBox->setTextColour(TextBox::defaultTextColour());
    markerBox->setText(QString());

    connect(line, &InfiniteLine::clicked, this, &Marker::lineClicked);
    connect(deltaline, &InfiniteLine::clicked, this, &Marker::deltaClicked);

    if (ctx_->created) ctx_->created(*this);
}

Marker::~Marker() {
    // The lines (marker, delta, preset) are child QObjects and remove their
    // plot items themselves; the box goes with markerBox. No replot here:
    // the graph may be on its way out as well.
    qDeleteAll(fifo);
    fifo.clear();
}

void Marker::setup(const QString &colour) {
    colour_ = colour;
    const QColor c(colour);
    if (ctx_->savedFrequency) {
        const double saved = ctx_->savedFrequency(savedColumn());
        if (std::isfinite(saved)) line->setPosition(saved);
    }
    line->setLabel(name, c, 0.02, true);
    line->setPen(QPen(c, 0.5));
    QPen dashed(c, 0.5);
    dashed.setStyle(Qt::DashLine);
    deltaline->setPen(dashed);

    mType();
    traceLink(controls_.trace ? controls_.trace->value() : 1);
    setLevel(controls_.track ? controls_.track->value() : 1);

    deltaline->setVisible(false);
    deltaline->setPosition(0);
    deltaF = 0;
    deltaline->setLabel(deltaline->labelText(), c, 0.05, true);
    replot();
}

bool Marker::isOff() const { return markerType.isEmpty() || markerType == kOff; }

double Marker::frequency() const { return inZeroSpan_ ? heldFrequency_ : line->position(); }

void Marker::mType() {
    markerType = controls_.type ? controls_.type->currentText() : QStringLiteral("Normal");
    if (isOff()) {
        line->setVisible(false);
        deltaline->setVisible(false);
        deltaline->setPosition(0);
        deltaF = 0;
    } else {
        line->setVisible(true);
    }
    replot();
}

void Marker::traceLink(int setting) {
    linked = std::clamp(setting, 1, 4);
    const MarkerTrace *trace = linkedTrace();
    if (controls_.trace && trace && trace->colour)
        controls_.trace->setStyleSheet(QStringLiteral("background-color: '%1';").arg(trace->colour()));
    if (ctx_->submitCheckboxes) ctx_->submitCheckboxes();
}

void Marker::setLevel(int setting) { level = setting - 1; }

const MarkerTrace *Marker::linkedTrace() const {
    if (linked < 1 || linked > 4) return nullptr;
    return &ctx_->traces[size_t(linked - 1)];
}

double Marker::mhz(QDoubleSpinBox *box) const { return box ? box->value() * 1000000 : 0.0; }

void Marker::start() {
    if (isOff()) return;
    line->setPosition(mhz(ctx_->startFreq));
    mType();
}

void Marker::spread() {
    if (isOff()) return;
    const double startF = mhz(ctx_->startFreq);
    const double stopF = mhz(ctx_->stopFreq);
    const double pos = line->position();
    if (pos <= startF || pos > stopF) line->setPosition(startF + 0.2 * number() * mhz(ctx_->spanFreq));
    mType();
}

void Marker::lineClicked() {
    if (inZeroSpan_) return;  // no delta line on a time axis
    // Whether the delta line is shown is the record of its use: a hidden line
    // that followed the marker away from 0 still comes up at the first click.
    if (deltaline->isVisible()) {
        deltaline->setVisible(false);
        deltaline->setPosition(0);
    } else {
        deltaline->setVisible(true);
        // span_freq is in MHz: 25000 Hz per MHz puts it 2.5 % of the span above.
        const double spanMHz = ctx_->spanFreq ? ctx_->spanFreq->value() : 0.0;
        deltaline->setPosition(line->position() + spanMHz * 25000);
        deltaF = deltaline->position() - line->position();
    }
    replot();
}

void Marker::deltaClicked() { deltaRelative = !deltaRelative; }

void Marker::setDelta() {
    if (!inZeroSpan_) deltaline->setPosition(line->position() + deltaF);
    updateMarker();
}

void Marker::deltaMoved() {
    if (!inZeroSpan_) deltaF = deltaline->position() - line->position();
    updateMarker();
}

void Marker::enterZeroSpan(int points) {
    heldFrequency_ = line->position();
    inZeroSpan_ = true;
    deltaWasShown_ = deltaline->isVisible();
    deltaline->setVisible(false);
    // Spread over the time axis like the markers over a span: 20 % of it
    // for M1, 40 % for M2 ...
    line->setPosition(1 + std::round(0.2 * std::clamp(number(), 1, 4) * (points - 1)));
}

void Marker::leaveZeroSpan() {
    inZeroSpan_ = false;
    line->setPosition(heldFrequency_);
    if (deltaline->position() != 0) deltaline->setPosition(heldFrequency_ + deltaF);
    deltaline->setVisible(deltaWasShown_ && !isOff());
}

void Marker::updateMarker() {
    if (refreshing_) {
        // A line moved inside the refresh: the outer call runs another pass.
        refreshAgain_ = true;
        return;
    }
    refreshing_ = true;
    int passes = 0;
    do {
        refreshAgain_ = false;
        refreshOnce();
    } while (refreshAgain_ && ++passes < kMaxRefreshPasses);
    refreshing_ = false;
}

RbwSetting Marker::rbwSetting() const {
    RbwSetting rbw;
    if (ctx_->rbwAuto) rbw.automatic = ctx_->rbwAuto->isChecked();
    if (ctx_->rbwBox) {
        rbw.manualText = ctx_->rbwBox->currentText();
        if (!ctx_->rbwValues) {
            for (int i = 0; i < ctx_->rbwBox->count(); ++i) rbw.listValues << ctx_->rbwBox->itemText(i);
        }
    }
    if (ctx_->rbwValues) rbw.listValues = ctx_->rbwValues();
    if (ctx_->rbwX) rbw.multiple = ctx_->rbwX->value();
    return rbw;
}

void Marker::refreshOnce() {
    if (isOff()) {
        if (markerBox->isVisible()) {
            markerBox->setVisible(false);
            replot();
        }
        return;
    }
    markerBox->setVisible(true);

    QVector<double> f, l;
    const MarkerTrace *trace = linkedTrace();
    if (!trace || !trace->fetch || !trace->fetch(f, l)) return;
    const int n = int(std::min(f.size(), l.size()));
    if (n == 0) return;
    f.resize(n);
    l.resize(n);

    const double zeroSpanHz = ctx_->zeroSpanFrequency ? ctx_->zeroSpanFrequency() : std::nan("");
    const bool zeroSpan = std::isfinite(zeroSpanHz);
    if (zeroSpan && !inZeroSpan_) enterZeroSpan(n);
    else if (!zeroSpan && inZeroSpan_) leaveZeroSpan();

    if (markerType == kMax || markerType == kMin) {
        // On a time axis the frequency window and the RBW mask mean nothing:
        // every point above the threshold takes part, picks one point apart.
        PeakWindow window = ctx_->searchWindow ? ctx_->searchWindow() : PeakWindow();
        if (zeroSpan) {
            window.lowF = -std::numeric_limits<double>::infinity();
            window.highF = std::numeric_limits<double>::infinity();
        }
        maskFreq = zeroSpan ? 1 : calcMaskFreq(rbwSetting(), f.first(), f.last());
        qDebug().noquote()
            << QStringLiteral("maxmin: linked tracetype = %1").arg(trace->type ? trace->type() : QString());
        const PeakPicks picks = maxMin(f, l, window, maskFreq);
        qDebug().noquote()
            << QStringLiteral("updateMarker(): maxmin = %1 %2").arg(pickList(picks.maxima), pickList(picks.minima));
        const size_t rank = size_t(std::clamp(level, 0, kPeakPicks - 1));
        const double target = markerType == kMax ? picks.maxima[rank] : picks.minima[rank];
        if (std::isfinite(target)) {
            line->setPosition(target);
            if (deltaline->position() != 0 && !zeroSpan) deltaline->setPosition(target + deltaF);
        }
    }

    const int i = nearestIndex(f, line->position());
    if (i < 0) return;
    qDebug().noquote() << QStringLiteral("updateMarker(): index=%1 frequency=%2").arg(i).arg(f[i], 0, 'f', 0);
    line->setPosition(f[i]);
    dBm = l[i];

    if (zeroSpan) {
        markerBox->setText(zeroSpanReadout(name, zeroSpanHz, i + 1, dBm));
        replot();
        return;
    }
    const ReadoutFormat mainFormat = sweepReadoutFormat(f);
    markerBox->setText(markerReadout(name, line->position(), dBm, mainFormat));

    if (deltaF != 0) {
        const int j = nearestIndex(f, deltaline->position());
        if (j >= 0) {
            if (deltaRelative)
                deltaline->setLabelText(deltaRelativeLabel(name, l[j] - dBm, deltaF, readoutFormat(f, deltaF)));
            else deltaline->setLabelText(deltaAbsoluteLabel(name, l[j], deltaline->position(), mainFormat));
        }
    }
    replot();
}

QVariant Marker::guiRef(int opt) const {
    switch (opt) {
    case 0:
        return QVariant::fromValue<QObject *>(controls_.type);
    case 1:
        return QVariant::fromValue<QObject *>(controls_.trace);
    case 2:
        return savedColumn();
    case 3:
        return QVariant::fromValue<QObject *>(controls_.track);
    default:
        return QVariant();
    }
}

void Marker::connectControls() {
    if (controls_.type)
        connect(controls_.type, QOverload<int>::of(&QComboBox::activated), this, [this](int) { mType(); });
    if (controls_.trace)
        connect(controls_.trace, QOverload<int>::of(&QSpinBox::valueChanged), this, &Marker::traceLink);
    if (controls_.track) connect(controls_.track, QOverload<int>::of(&QSpinBox::valueChanged), this, &Marker::setLevel);
}

void Marker::connectPositionChanges() {
    connect(line, &InfiniteLine::positionChanged, this, [this](double) { setDelta(); });
    connect(deltaline, &InfiniteLine::positionChanged, this, [this](double) { deltaMoved(); });
}

void Marker::addFreqMarker(double freq, const QString &colour, const QString &presetName, bool band, bool labelled) {
    const QColor c(colour);
    QPen pen(c, 0.5);
    pen.setStyle(Qt::DashLine);
    auto *preset = new InfiniteLine(ctx_->graph, InfiniteLine::Orientation::Vertical, freq, pen, false, this);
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
    marker = preset;
    fifo.enqueue(preset);
    qDebug().noquote() << QStringLiteral("addFreqMarker(): fifo size = %1").arg(fifo.size());
    replot();
}

void Marker::delFreqMarkers() {
    const bool any = !fifo.isEmpty();
    while (!fifo.isEmpty()) delete fifo.dequeue();
    marker = nullptr;
    if (any) replot();
}

void Marker::replot() {
    // A marker's line, glyph and readout are on the graph's data layers.
    Plot::replotDataOf(ctx_->graph);
}

}  // namespace orvanta
