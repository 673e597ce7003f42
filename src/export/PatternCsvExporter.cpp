/*
 * Turns each marker's bearing and level series into a table of Marker, Bearing and Level rows,
 * marker by marker, and exports it as CSV. exportTo() passes exportFile a callback that builds the
 * table, so a table() exception is raised inside that callback.
 */
#include "export/PatternCsvExporter.h"

#include <cmath>

#include "export/ExportFile.h"
#include "export/ScanFormat.h"
#include "export/TraceCsvExporter.h"

namespace orvanta {

const QString PatternCsvExporter::kName = QStringLiteral("CSV of bearings and levels");

QList<QStringList> PatternCsvExporter::table(const QList<BearingSeries> &series) {
    QList<QStringList> out{{QStringLiteral("Marker"), QStringLiteral("Bearing (deg)"), QStringLiteral("Level (dBm)")}};
    for (const BearingSeries &s : series) {
        for (int i = 0; i < s.bearings.size() && i < s.levels.size(); ++i) {
            // A point is kept only when its bearing is finite and its level is measured, so NaN
            // and levels at or below -200 dBm are dropped.
            if (!std::isfinite(s.bearings[i]) || !scanformat::isMeasured(s.levels[i])) continue;
            out.append({s.marker, QString::number(s.bearings[i], 'f', 1), plainLevel(s.levels[i])});
        }
    }
    // Only the header row left means no point passed the filter.
    if (out.size() == 1) throw OrvantaExportException("Nothing measured to export: the pattern holds no point yet.");
    return out;
}

void PatternCsvExporter::exportTo(const QList<BearingSeries> &series, const QString &fileName) {
    exportFile(fileName, [&series] { return csvContent(table(series)); });
}

}  // namespace orvanta
