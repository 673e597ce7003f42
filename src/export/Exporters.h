#pragma once
// Start-up: every exporter in the export dialogs, each offered only for the
// plot whose data it writes.
#include <functional>

#include "export/PatternCsvExporter.h"
#include "export/TraceCsvExporter.h"

class QCustomPlot;

namespace orvanta {

struct ExportTargets {
    const QCustomPlot *spectrum = nullptr;      // the planners' formats and the shown traces
    TraceCsvExporter::ColumnName traceType;     // a trace curve's type, for its column
    const QCustomPlot *levelMonitor = nullptr;  // marker levels over time
    const QCustomPlot *pattern = nullptr;       // bearings and levels
    PatternCsvExporter::Source patternSeries;
};

// The WWB and WSM exporters first, then the plain CSV exporters.
void registerExporters(const ExportTargets &targets);

}  // namespace orvanta
