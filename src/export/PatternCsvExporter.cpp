#include "export/PatternCsvExporter.h"

#include <cmath>

#include "export/ScanExporters.h"
#include "export/ScanFormat.h"
#include "export/TraceCsvExporter.h"

namespace orvanta {

const QString PatternCsvExporter::kName = QStringLiteral("CSV of bearings and levels");

PatternCsvExporter::PatternCsvExporter(const QCustomPlot *pattern, Source source)
    : PlainCsvExporter(pattern), source_(std::move(source)) {}

QList<QStringList> PatternCsvExporter::table(QCustomPlot *) const {
    QList<QStringList> out{{QStringLiteral("Marker"), QStringLiteral("Bearing (deg)"), QStringLiteral("Level (dBm)")}};
    for (const BearingSeries &s : source_ ? source_() : QList<BearingSeries>()) {
        for (int i = 0; i < s.bearings.size() && i < s.levels.size(); ++i) {
            if (!std::isfinite(s.bearings[i]) || !scanformat::isMeasured(s.levels[i])) continue;
            out.append({s.marker, QString::number(s.bearings[i], 'f', 1), plainLevel(s.levels[i])});
        }
    }
    if (out.size() == 1) throw OrvantaExportException("Nothing measured to export: the pattern holds no point yet.");
    return out;
}

}  // namespace orvanta
