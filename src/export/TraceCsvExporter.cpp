/*
 * Merges the shown traces into one table keyed by whole hertz, with one level column per trace,
 * and exports it as CSV. plainLevel() is the level text that PatternCsvExporter also uses.
 */
#include "export/TraceCsvExporter.h"

#include <cmath>
#include <map>

#include "export/ExportFile.h"
#include "export/ScanFormat.h"

namespace orvanta {

const QString TraceCsvExporter::kName = QStringLiteral("CSV of the shown traces");

QString plainLevel(double dBm) {
    QString text = scanformat::shortest5(dBm);
    // shortest5 keeps the point on whole numbers; here -85 becomes "-85." and then "-85".
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    return text;
}

QList<QStringList> TraceCsvExporter::table(const QList<TraceColumn> &traces) {
    QList<TraceColumn> columns;
    for (const TraceColumn &c : traces)
        if (!c.keys.isEmpty() && !c.levels.isEmpty()) columns.append(c);
    if (columns.isEmpty()) throw OrvantaExportException("No shown trace holds data to export.");

    QStringList header{QStringLiteral("Frequency (Hz)")};
    for (const TraceColumn &c : columns) {
        int same = 0;
        for (const TraceColumn &o : columns) same += o.type == c.type;
        // When two columns share a type, each header gets its trace number, such as "A T1 (dBm)"
        // and "A T2 (dBm)". A type that occurs once stays "A (dBm)".
        header << (same > 1 ? QStringLiteral("%1 T%2 (dBm)").arg(c.type, c.number)
                            : QStringLiteral("%1 (dBm)").arg(c.type));
    }
    // Whole hertz -> the level of each column there (NaN where none).
    std::map<qint64, QVector<double>> rows;
    for (int k = 0; k < columns.size(); ++k) {
        const TraceColumn &c = columns[k];
        for (int i = 0; i < c.keys.size() && i < c.levels.size(); ++i) {
            if (!scanformat::isMeasured(c.levels[i]) || !std::isfinite(c.keys[i])) continue;
            // Points of different traces at the same rounded hertz share one row. Within one
            // trace, a later point at the same hertz overwrites the earlier one.
            auto &row = rows[std::llround(c.keys[i])];
            // A new row starts as all NaN, and each NaN becomes an empty cell below.
            if (row.isEmpty()) row.fill(NAN, columns.size());
            row[k] = c.levels[i];
        }
    }
    if (rows.empty())
        throw OrvantaExportException("Nothing measured to export: the shown traces hold no measured point yet.");
    QList<QStringList> out{header};
    for (const auto &r : rows) {
        QStringList fields{QString::number(r.first)};
        for (double level : r.second) fields << (std::isnan(level) ? QString() : plainLevel(level));
        out.append(fields);
    }
    return out;
}

void TraceCsvExporter::exportTo(const QList<TraceColumn> &traces, const QString &fileName) {
    exportFile(fileName, [&traces] { return csvContent(table(traces)); });
}

}  // namespace orvanta
