/*
 * Registers every exporter factory from the targets given at start-up: the scan formats first,
 * then trace, monitor and pattern CSV.
 */
#include "export/Exporters.h"

#include <qcustomplot.h>

#include "export/MonitorCsvExporter.h"
#include "export/ScanExporters.h"

namespace orvanta {

void registerExporters(const ExportTargets &t) {
    registerScanExporters(t.spectrum);
    // The lambdas capture copies of these pointers and values, so the factories do not depend on
    // the targets object outliving this call.
    const QCustomPlot *spectrum = t.spectrum, *monitor = t.levelMonitor, *pattern = t.pattern;
    const auto traceType = t.traceType;
    const auto series = t.patternSeries;
    registerExporter(TraceCsvExporter::kName,
                     [spectrum, traceType] { return std::make_unique<TraceCsvExporter>(spectrum, traceType); });
    registerExporter(MonitorCsvExporter::kName, [monitor] { return std::make_unique<MonitorCsvExporter>(monitor); });
    registerExporter(PatternCsvExporter::kName,
                     [pattern, series] { return std::make_unique<PatternCsvExporter>(pattern, series); });
}

}  // namespace orvanta
