#pragma once
// What the four markers read and call: the traces, the sweep range, the RBW
// setting, the search window, the stored positions. Plain functions filled by
// the application from the trace model and the controls (or by a test
// fixture). No widgets.
#include <QString>
#include <functional>

#include "markers/PeakSearch.h"
#include "sweep/TraceModel.h"

namespace orvanta {

class Marker;

// The sweep settings' range, MHz (start_freq, stop_freq, span_freq).
struct SweepRange {
    double startMHz = 0;
    double stopMHz = 0;
    double spanMHz = 0;
};

// Shared by the four markers; owned by the application, it must outlive them.
// Every member may stay empty in tests: the markers then use neutral defaults
// (no data, automatic RBW, an unbounded window, a range of 0).
struct MarkerContext {
    // Trace 1..4 as the trace model holds it (keys: Hz, or point numbers in
    // zero span), its colour name and its type's name.
    std::function<TraceData(int trace)> traceData;
    std::function<QString(int trace)> traceColour;
    std::function<QString(int trace)> traceType;
    std::function<SweepRange()> sweepRange;
    std::function<RbwSetting()> rbw;
    // Positions of the limit lines lowF, highF (Hz) and threshold (dBm).
    std::function<PeakWindow()> searchWindow;
    // Puts the sweep's centre at this frequency (MHz): centre_freq set and the
    // sweep re-centred (centreToMarker).
    std::function<void(double centreMHz)> centreSweepOn;
    // The frequency of a zero-span sweep (Hz), NaN while the sweep has a
    // span. In zero span the keys are point numbers: the markers then sit on
    // points and keep their frequencies.
    std::function<double()> zeroSpanFrequency;
    // Column m1f..m4f of the stored positions, hertz; NaN when absent.
    std::function<double(const QString &column)> savedFrequency;
    // Submit of the checkboxes mapper (after a trace link change).
    std::function<void()> submitCheckboxes;
    // Called at the end of every Marker constructor: the analysis windows
    // attach what they keep per marker.
    std::function<void(Marker &)> created;
};

}  // namespace orvanta
