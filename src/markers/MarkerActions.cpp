#include "markers/MarkerActions.h"

#include <QDoubleSpinBox>
#include <memory>
#include <qcustomplot.h>

#include "display/InfiniteLine.h"
#include "markers/Marker.h"

namespace orvanta {

void markerToStart(const MarkerSet &markers) {
    for (Marker *m : markers)
        if (m) m->start();
}

void markerToCentre(const MarkerSet &markers) {
    for (Marker *m : markers)
        if (m) m->spread();
}

void centreToMarker(const MarkerSet &markers) {
    Marker *m1 = markers[0];
    if (!m1) return;
    MarkerContext *ctx = m1->context();
    if (!ctx || !ctx->centreFreq) return;
    ctx->centreFreq->setValue(m1->frequency() * 0.000001);
    if (ctx->centreChanged) ctx->centreChanged();
}

void refreshMarkers(const MarkerSet &markers) {
    for (Marker *m : markers)
        if (m) m->updateMarker();
}

void setupMarkers(const MarkerSet &markers, const QString &colour) {
    for (Marker *m : markers)
        if (m) m->setup(colour);
    linkTimePlots(markers);
}

void linkTimePlots(const MarkerSet &markers) {
    QList<QCPAxis *> axes;
    for (Marker *m : markers)
        if (m && m->tplot) axes << m->tplot->axis(QCPAxis::atBottom);
    // One guard for the group: a range set from a neighbour's change must not
    // echo back around the group.
    auto busy = std::make_shared<bool>(false);
    for (QCPAxis *from : axes) {
        for (QCPAxis *to : axes) {
            if (from == to) continue;
            QObject::connect(from, QOverload<const QCPRange &>::of(&QCPAxis::rangeChanged), to,
                             [busy, to](const QCPRange &range) {
                                 if (*busy) return;
                                 *busy = true;
                                 to->setRange(range);
                                 to->parentPlot()->replot(QCustomPlot::rpQueuedReplot);
                                 *busy = false;
                             });
        }
    }
}

void storeMarkerFrequencies(const MarkerSet &markers,
                            const std::function<void(const QString &column, double hz)> &store) {
    if (!store) return;
    for (Marker *m : markers)
        if (m) store(m->savedColumn(), m->frequency());
}

}  // namespace orvanta
