#pragma once
// Application-level marker actions: the placement buttons, the centring on
// marker 1, the refresh of all four and the saved frequencies.
#include <QString>
#include <array>
#include <functional>

namespace orvanta {

class Marker;

// The four markers M1..M4, in this order.
using MarkerSet = std::array<Marker *, 4>;

// mkr_start: every marker that is not "Off" to the start frequency.
void markerToStart(const MarkerSet &markers);
// mkr_centre: markers outside the sweep spread across it.
void markerToCentre(const MarkerSet &markers);
// phase-noise centre: the sweep centre to marker 1 (its type not consulted).
void centreToMarker(const MarkerSet &markers);
// refresh() of M1..M4 (display updates, the command timer).
void refreshMarkers(const MarkerSet &markers);
// At shutdown: store(column "m{n}f", position in Hz) for M1..M4.
void storeMarkerFrequencies(const MarkerSet &markers,
                            const std::function<void(const QString &column, double hz)> &store);

}  // namespace orvanta
