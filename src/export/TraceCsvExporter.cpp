#include "export/TraceCsvExporter.h"

#include <cmath>
#include <map>
#include <qcustomplot.h>

#include "display/FullDataGraph.h"
#include "export/ScanExporters.h"
#include "export/ScanFormat.h"

namespace orvanta {

const QString TraceCsvExporter::kName = QStringLiteral("CSV of the shown traces");

QString plainLevel(double dBm) {
    QString text = scanformat::shortest5(dBm);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    return text;
}

TraceCsvExporter::TraceCsvExporter(const QCustomPlot *spectrum, ColumnName columnName)
    : PlainCsvExporter(spectrum), columnName_(std::move(columnName)) {}

QList<QStringList> TraceCsvExporter::table(QCustomPlot *plot) const {
    struct Column {
        QString type, number;
        QVector<double> x, y;
    };
    QList<Column> columns;
    for (int i = 0; i < plot->plottableCount(); ++i) {
        const QCPAbstractPlottable *curve = plot->plottable(i);
        Column c;
        if (!curve->visible() || !plottableData(curve, &c.x, &c.y) || c.x.isEmpty()) continue;
        c.number = curve->name();
        c.type = columnName_ ? columnName_(curve) : curve->name();
        columns.append(c);
    }
    if (columns.isEmpty()) throw OrvantaExportException("No shown trace holds data to export.");

    QStringList header{QStringLiteral("Frequency (Hz)")};
    for (const Column &c : columns) {
        int same = 0;
        for (const Column &o : columns) same += o.type == c.type;
        header << (same > 1 ? QStringLiteral("%1 T%2 (dBm)").arg(c.type, c.number)
                            : QStringLiteral("%1 (dBm)").arg(c.type));
    }
    // Whole hertz -> the level of each column there (NaN where none).
    std::map<qint64, QVector<double>> rows;
    for (int k = 0; k < columns.size(); ++k) {
        const Column &c = columns[k];
        for (int i = 0; i < c.x.size() && i < c.y.size(); ++i) {
            if (!scanformat::isMeasured(c.y[i]) || !std::isfinite(c.x[i])) continue;
            auto &row = rows[std::llround(c.x[i])];
            if (row.isEmpty()) row.fill(NAN, columns.size());
            row[k] = c.y[i];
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

}  // namespace orvanta
