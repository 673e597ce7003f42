/*
 * Routes the marker construction hook and the level monitor's three callbacks to the antenna
 * pattern window through plain callbacks.
 */
#include "analysis/AnalysisWiring.h"

#include "analysis/AntennaPattern.h"
#include "analysis/LevelMonitor.h"
#include "markers/Marker.h"
#include "markers/MarkerContext.h"

namespace orvanta {

void attachAnalysisWindows(MarkerContext &context, LevelMonitor &levelMonitor, AntennaPattern &pattern) {
    // Assignment replaces any hook set before. The lambdas hold raw pointers, so both windows must
    // outlive every marker and every monitor step.
    context.created = [lm = &levelMonitor, ap = &pattern](Marker &marker) {
        lm->createMarkerTimePlot(marker);
        ap->createPolarCurve(marker);
    };
    levelMonitor.polarStep = [ap = &pattern](Marker &marker, double level) { ap->updatePolarPlot(marker, level); };
    levelMonitor.markerOff = [ap = &pattern](Marker &marker) { ap->endMeasurement(marker); };
    levelMonitor.afterStep = [ap = &pattern] { ap->refreshMeasureButton(); };
}

}  // namespace orvanta
