/*
 * Merges the markers' level series into one table keyed by time. Each marker that has samples gets
 * a column, and samples are grouped by their time rounded to the millisecond. Rows come out in
 * time order because std::map keeps its keys sorted. exportTo hands the table to csvContent and
 * exportFile, which reports the no-sample throw.
 */
#include "export/MonitorCsvExporter.h"

#include <QDateTime>
#include <cmath>
#include <map>

#include "export/ExportFile.h"
#include "export/ScanFormat.h"
#include "export/TraceCsvExporter.h"

namespace orvanta {

const QString MonitorCsvExporter::kName = QStringLiteral("CSV of the marker levels over time");

QList<QStringList> MonitorCsvExporter::table(const QList<LevelSeries> &markers) {
    QStringList header{QStringLiteral("Time")};
    QList<const LevelSeries *> columns;
    for (const LevelSeries &s : markers) {
        if (s.times.isEmpty()) continue;
        columns.append(&s);
        header << QStringLiteral("Marker %1 (dBm)").arg(s.marker);
    }
    // Time (ms since the epoch) -> the level of each marker then.
    std::map<qint64, QVector<double>> rows;
    for (int k = 0; k < columns.size(); ++k) {
        const LevelSeries &s = *columns[k];
        for (int i = 0; i < s.times.size() && i < s.levels.size(); ++i) {
            if (!std::isfinite(s.times[i]) || !scanformat::isMeasured(s.levels[i])) continue;
            // Seconds are turned into whole milliseconds: 1700000000.2504 s becomes key
            // 1700000000250, so markers sampled within the same millisecond share a row.
            auto &row = rows[std::llround(s.times[i] * 1000.0)];
            // A new row starts as NaN in every column, and any NaN still left is written as an
            // empty field.
            if (row.isEmpty()) row.fill(NAN, columns.size());
            row[k] = s.levels[i];
        }
    }
    if (rows.empty())
        throw OrvantaExportException("Nothing measured to export: the level monitor holds no sample yet.");
    QList<QStringList> out{header};
    for (const auto &r : rows) {
        QStringList fields{QDateTime::fromMSecsSinceEpoch(r.first).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))};
        for (double level : r.second) fields << (std::isnan(level) ? QString() : plainLevel(level));
        out.append(fields);
    }
    return out;
}

void MonitorCsvExporter::exportTo(const QList<LevelSeries> &markers, const QString &fileName) {
    exportFile(fileName, [&markers] { return csvContent(table(markers)); });
}

}  // namespace orvanta
