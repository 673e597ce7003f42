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
    return a.constData() == b.constData() ? a.size() == b.size()
                                          : a.size() == b.size() &&
                                                std::memcmp(a.constData(), b.constData(), sizeof(double) * a.size()) == 0;
}
}  // namespace

void FullDataGraph::setFullData(const QVector<double> &keys, const QVector<double> &values) {
    // Max and min hold change only at sweep ends; the updates between bring
    // the same levels again, which need no new reduction.
    if (hasData_ && sameData(values, values_) && sameData(keys, keys_)) return;
    keys_ = keys;
    values_ = values;
    hasData_ = true;
    // Reduced when next drawn: several updates between two repaints cost one
    // reduction, and a hidden trace none.
    dirty_ = true;
}

void FullDataGraph::clearFullData() {
    keys_.clear();
    values_.clear();
    hasData_ = false;
    dirty_ = false;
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
    const QCPAxis *key = keyAxis();
    if (hasData_ && key && (dirty_ || key->axisRect()->width() != reducedWidth_ || key->range() != reducedRange_))
        reduce();
    QCPGraph::draw(painter);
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
