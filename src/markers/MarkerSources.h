#pragma once
// Adapters from the display's traces and limit lines to what the markers
// read: MarkerContext::traces and MarkerContext::searchWindow.
#include <functional>

#include "markers/MarkerContext.h"
#include "markers/PeakSearch.h"

namespace orvanta {

class Trace;
struct LimitLines;

// The trace's displayed data (fetchData), its colour name and type. The
// trace must outlive the markers (both live for the whole run).
MarkerTrace markerTraceOf(const Trace *trace);

// The positions of the limit lines lowF, highF and threshold at each call;
// a line not yet created leaves that side of the window open.
std::function<PeakWindow()> searchWindowOf(const LimitLines *limits);

}  // namespace orvanta
