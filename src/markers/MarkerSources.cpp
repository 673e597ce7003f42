/*
 * Builds the closures through which the markers read a display trace and the limit lines. Each
 * closure holds a raw pointer and reads at call time, so new trace data and moved lines show
 * without rebuilding it.
 */
#include "markers/MarkerSources.h"

// Trace.h keeps QPointers to these and needs their definitions.
#include <QCheckBox>
#include <QComboBox>

#include "display/InfiniteLine.h"
#include "display/Limit.h"
#include "display/Trace.h"

namespace orvanta {

MarkerTrace markerTraceOf(const Trace *trace) {
    MarkerTrace t;
    if (!trace) return t;
    t.fetch = [trace](QVector<double> &frequencies, QVector<double> &levels) {
        const std::optional<TraceData> data = trace->fetchData();
        // With no data it returns false and leaves the caller's vectors untouched.
        if (!data) return false;
        frequencies = data->frequencies;
        levels = data->levels;
        return true;
    };
    t.colour = [trace] { return trace->pen; };
    t.type = [trace] { return trace->traceType; };
    return t;
}

std::function<PeakWindow()> searchWindowOf(const LimitLines *limits) {
    return [limits] {
        PeakWindow w;
        // Null limits give the default, unbounded window.
        if (!limits) return w;
        if (limits->lowF.line) w.lowF = limits->lowF.line->position();
        if (limits->highF.line) w.highF = limits->highF.line->position();
        if (limits->threshold.line) w.threshold = limits->threshold.line->position();
        return w;
    };
}

}  // namespace orvanta
