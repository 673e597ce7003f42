/*
 * Builds the occupancy table from Occupancy's per-cell figures, skips cells with no measurement,
 * and writes the table through exportFile, which reports the throw when no sweep exists yet.
 */
#include "export/OccupancyCsvExporter.h"

#include <QDateTime>
#include <cmath>

#include "export/ExportFile.h"
#include "export/TraceCsvExporter.h"
#include "longterm/Occupancy.h"

namespace orvanta {

const QString OccupancyCsvExporter::kName = QStringLiteral("CSV of the occupancy");

QString utcText(qint64 utcMs) {
    return QDateTime::fromMSecsSinceEpoch(utcMs, Qt::UTC).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

QList<QStringList> OccupancyCsvExporter::table(const Occupancy &occupancy, double thresholdDbm) {
    if (occupancy.sweeps() == 0) throw OrvantaExportException("No occupancy to export: no sweep was measured yet.");
    // The threshold is rounded to whole dB once, so the header and every share use the same value.
    const int t = Occupancy::wholeDb(thresholdDbm);
    QList<QStringList> out{{QStringLiteral("Frequency (Hz)"), QStringLiteral("Occupancy above %1 dBm (%)").arg(t),
                            QStringLiteral("Max level (dBm)"), QStringLiteral("Time of max (UTC)")}};
    const PointCells &cells = occupancy.cells();
    for (int c = 0; c < cells.cells(); ++c) {
        if (occupancy.measured(c) == 0) continue;
        // When width() is 1, a cell gives its own low frequency; otherwise it gives the integer
        // midpoint, so 100000 and 100025 Hz give 100012.
        const qint64 hz = cells.width() == 1 ? cells.lowHz(c) : (cells.lowHz(c) + cells.highHz(c)) / 2;
        // The share becomes a percent with two decimals: 0.123456 gives 1234.56, which rounds to
        // 1235 and so prints as 12.35.
        const double percent = std::round(occupancy.share(c, t) * 10000.0) / 100.0;
        out.append({QString::number(hz), plainLevel(percent), plainLevel(occupancy.maxLevel(c)),
                    utcText(occupancy.maxUtcMs(c))});
    }
    return out;
}

void OccupancyCsvExporter::exportTo(const Occupancy &occupancy, double thresholdDbm, const QString &fileName) {
    exportFile(fileName, [&] { return csvContent(table(occupancy, thresholdDbm)); });
}

}  // namespace orvanta
