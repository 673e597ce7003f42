#pragma once
#include <QString>
#include <functional>
#include <utility>

#include "sweep/SweepFrame.h"

namespace orvanta {

// What other subsystems plug into the sweep engine (all optional). Plain
// functions, called on the GUI thread.
struct SweepHooks {
    // Spectrum graph x range, Hz.
    std::function<void(double startHz, double stopHz)> setGraphRange;
    // lowF and highF limit lines, Hz.
    std::function<void(double lowHz, double highHz)> moveEdgeLines;
    // The graph's visible x range in Hz, as left by zooming and panning.
    std::function<std::pair<double, double>()> visibleRange;
    // A run starts with these buffers (an empty history): the trace model
    // and the views of a run start afresh.
    std::function<void(const SweepFrame &)> runStarts;
    // What the window says about a run (plain words, the status bar); an
    // empty text clears what was said before (a new run starts).
    std::function<void(const QString &)> report;
};

}  // namespace orvanta
