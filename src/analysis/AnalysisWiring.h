#pragma once
// How the analysis windows hang on the markers and on each other.
namespace orvanta {

class AntennaPattern;
class LevelMonitor;
struct MarkerContext;

// Sets the markers' construction hook so that every new marker gets its
// level-monitor plot and its pattern curve, and lets the level monitor's
// per-sweep step feed running pattern measurements. Call after
// LevelMonitor::multiplot and before the markers are made; both windows must
// outlive the markers.
void attachAnalysisWindows(MarkerContext &context, LevelMonitor &levelMonitor, AntennaPattern &pattern);

}  // namespace orvanta
