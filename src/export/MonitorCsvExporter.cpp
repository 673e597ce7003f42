#include "export/MonitorCsvExporter.h"

#include <QDateTime>
#include <cmath>
#include <map>
#include <qcustomplot.h>

#include "export/ScanExporters.h"
#include "export/ScanFormat.h"
#include "export/TraceCsvExporter.h"

namespace orvanta {

const QString MonitorCsvExporter::kName = QStringLiteral("CSV of the marker levels over time");

QList<QStringList> MonitorCsvExporter::table(QCustomPlot *plot) const {
    QStringList header{QStringLiteral("Time")};
    QList<QCPGraph *> graphs;
    for (int i = 0; i < plot->graphCount(); ++i) {
        QCPGraph *g = plot->graph(i);
        const QCPAxisRect *rect = g->keyAxis() ? g->keyAxis()->axisRect() : nullptr;
        if (g->data()->isEmpty() || (rect && !rect->visible())) continue;
        graphs.append(g);
        header << QStringLiteral("Marker %1 (dBm)").arg(g->name());
    }
    // Time (ms since the epoch) -> the level of each marker then.
    std::map<qint64, QVector<double>> rows;
    for (int k = 0; k < graphs.size(); ++k) {
        for (const QCPGraphData &d : *graphs[k]->data()) {
            if (!std::isfinite(d.key) || !scanformat::isMeasured(d.value)) continue;
            auto &row = rows[std::llround(d.key * 1000.0)];
            if (row.isEmpty()) row.fill(NAN, graphs.size());
            row[k] = d.value;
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

}  // namespace orvanta
