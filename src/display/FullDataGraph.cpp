#include "display/FullDataGraph.h"

#include "display/Decimate.h"

#include <cstring>

namespace orvanta {

FullDataGraph::FullDataGraph(QCPAxis *keyAxis, QCPAxis *valueAxis) : QCPGraph(keyAxis, valueAxis) {
    // Our own reduction does QCP's job; its adaptive sampling would only add
    // a second pass.
    setAdaptiveSampling(false);
}

namespace {
// Bitwise, so NaN equals NaN; a shared array is equal at once.
bool sameData(const QVector<double> &a, const QVector<double> &b) {
    return a.constData() == b.constData()
               ? a.size() == b.size()
               : a.size() == b.size() && std::memcmp(a.constData(), b.constData(), sizeof(double) * a.size()) == 0;
}
}  // namespace

void FullDataGraph::setFullData(const QVector<double> &keys, const QVector<double> &values) {
    // Max and min hold change only at sweep ends; the updates between bring
    // the same levels again, which need no new reduction.
    if (hasData_ && sameData(values, values_) && sameData(keys, keys_)) return;
    keys_ = keys;
    values_ = values;
    hasData_ = true;
    runsValid_ = false;
    // Reduced when next drawn: several updates between two repaints cost one
    // reduction, and a hidden trace none.
    dirty_ = true;
}

void FullDataGraph::clearFullData() {
    keys_.clear();
    values_.clear();
    hasData_ = false;
    dirty_ = false;
    runsValid_ = false;
    data()->clear();
}

void FullDataGraph::reduce() {
    const QCPAxis *key = keyAxis();
    if (!key) return;
    const int width = key->axisRect()->width();
    const QCPRange range = key->range();
    const XYData d = decimateMinMax(keys_, values_, width, range);
    QVector<QCPGraphData> points(d.x.size());
    bool sorted = true;
    for (int i = 0; i < d.x.size(); ++i) {
        points[i].key = d.x[i];
        points[i].value = d.y[i];
        if (i && d.x[i] < d.x[i - 1]) sorted = false;
    }
    data()->set(points, sorted);
    reducedWidth_ = width;
    reducedRange_ = range;
    dirty_ = false;
}

int FullDataGraph::drawnPointCount() {
    if (dirty_) reduce();
    return data()->size();
}

void FullDataGraph::draw(QCPPainter *painter) {
    drewRuns_ = hasData_ && drawRuns(painter);
    if (drewRuns_) return;
    const QCPAxis *key = keyAxis();
    if (hasData_ && key && (dirty_ || key->axisRect()->width() != reducedWidth_ || key->range() != reducedRange_))
        reduce();
    QCPGraph::draw(painter);
}

double FullDataGraph::selectTest(const QPointF &pos, bool onlySelectable, QVariant *details) const {
    // The reduced points are made when drawn as lines; a curve drawn as
    // runs may not have them yet.
    auto *self = const_cast<FullDataGraph *>(this);
    const QCPAxis *key = keyAxis();
    if (hasData_ && key && (dirty_ || key->axisRect()->width() != reducedWidth_ || key->range() != reducedRange_))
        self->reduce();
    return QCPGraph::selectTest(pos, onlySelectable, details);
}

bool FullDataGraph::drawRuns(QCPPainter *painter) {
    // Only onto the screen's paint buffer (an image), crisp, unscaled, for a
    // plain opaque 1-pixel line with nothing else to draw.
    if (painter->modes().testFlag(QCPPainter::pmVectorized) || painter->modes().testFlag(QCPPainter::pmNoCaching))
        return false;
    QPaintDevice *device = painter->device();
    if (!device || device->devType() != QInternal::Image) return false;
    auto *image = static_cast<QImage *>(device);
    const QImage::Format format = image->format();
    if (format != QImage::Format_ARGB32_Premultiplied && format != QImage::Format_RGB32 &&
        format != QImage::Format_ARGB32)
        return false;
    if (!qFuzzyCompare(image->devicePixelRatio(), 1.0) || !image->isDetached()) return false;
    if (painter->testRenderHint(QPainter::Antialiasing) || painter->transform().type() > QTransform::TxTranslate)
        return false;
    const QPen pen = mPen;
    if (pen.style() != Qt::SolidLine || pen.widthF() > 1 || pen.color().alpha() != 255 ||
        pen.brush().style() != Qt::SolidPattern)
        return false;
    if (mBrush.style() != Qt::NoBrush || mLineStyle != lsLine || !mScatterStyle.isNone() || selected() ||
        mChannelFillGraph)
        return false;
    const QCPAxis *key = keyAxis(), *value = valueAxis();
    if (!key || !value || key->orientation() != Qt::Horizontal || value->orientation() != Qt::Vertical ||
        key->scaleType() != QCPAxis::stLinear || value->scaleType() != QCPAxis::stLinear)
        return false;
    if (keys_.size() != values_.size()) return false;

    const QTransform t = painter->transform();
    CurveMapping m;
    const QCPRange kr = key->range(), vr = value->range();
    if (!(kr.size() > 0) || !(vr.size() > 0)) return false;
    m.kx = (key->coordToPixel(kr.upper) - key->coordToPixel(kr.lower)) / kr.size();
    m.bx = key->coordToPixel(kr.lower) - m.kx * kr.lower + t.dx();
    m.ky = (value->coordToPixel(vr.upper) - value->coordToPixel(vr.lower)) / vr.size();
    m.by = value->coordToPixel(vr.lower) - m.ky * vr.lower + t.dy();
    QRect clip = image->rect();
    if (painter->hasClipping()) clip &= t.mapRect(painter->clipBoundingRect()).toAlignedRect();
    const bool same = runsValid_ && clip == runsClip_ && m.kx == runsMapping_.kx && m.bx == runsMapping_.bx &&
                      m.ky == runsMapping_.ky && m.by == runsMapping_.by;
    if (!same) {
        // A sparse curve stays sparse until the data or the axes change:
        // that is remembered too.
        runsPossible_ = columnRuns(keys_.constData(), values_.constData(), keys_.size(), m, clip, &runs_);
        runsValid_ = true;
        runsMapping_ = m;
        runsClip_ = clip;
    }
    if (!runsPossible_) return false;
    paintRuns(runs_, pen.color().rgba(), image);
    return true;
}

bool plottableData(const QCPAbstractPlottable *plottable, QVector<double> *x, QVector<double> *y) {
    x->clear();
    y->clear();
    if (const auto *full = qobject_cast<const FullDataGraph *>(plottable)) {
        if (!full->hasFullData()) return false;
        *x = full->fullKeys();
        *y = full->fullValues();
        return true;
    }
    if (const auto *graph = qobject_cast<const QCPGraph *>(plottable)) {
        for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it) {
            x->append(it->key);
            y->append(it->value);
        }
        return !x->isEmpty();
    }
    if (const auto *curve = qobject_cast<const QCPCurve *>(plottable)) {
        for (auto it = curve->data()->constBegin(); it != curve->data()->constEnd(); ++it) {
            x->append(it->key);
            y->append(it->value);
        }
        return !x->isEmpty();
    }
    return false;
}

}  // namespace orvanta
