/*
 * Applies one marker operation to each non-null entry of a MarkerSet, in M1 to M4 order. Centring
 * reads only marker 1.
 */
#include "markers/MarkerActions.h"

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
    // Hz becomes MHz here, so 98100000 Hz gives 98.1. In zero span, the held frequency is used.
    if (ctx && ctx->centreSweepOn) ctx->centreSweepOn(m1->frequency() * 0.000001);
}

void refreshMarkers(const MarkerSet &markers) {
    for (Marker *m : markers)
        if (m) m->refresh();
}

void storeMarkerFrequencies(const MarkerSet &markers,
                            const std::function<void(const QString &column, double hz)> &store) {
    if (!store) return;
    for (Marker *m : markers)
        if (m) store(m->savedColumn(), m->frequency());
}

}  // namespace orvanta
