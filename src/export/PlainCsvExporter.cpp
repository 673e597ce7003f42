#include "export/PlainCsvExporter.h"

#include <new>

#include "export/ExportFile.h"
#include "export/ScanExporters.h"
#include "export/ScanFormat.h"

namespace orvanta {

QByteArray PlainCsvExporter::content(QCustomPlot *plot) const {
    QByteArray out;
    for (const QStringList &fields : table(plot)) out += scanformat::row(fields, QLatin1Char(','));
    return out;
}

void PlainCsvExporter::exportTo(QCustomPlot *plot, const QString &fileName, const ExportValues &) {
    if (!plot) {
        reportExportError(QStringLiteral("Must have a PlotItem selected for CSV export."));
        return;
    }
    try {
        const QList<QStringList> rows = table(plot);
        QByteArray bytes;
        for (const QStringList &fields : rows) bytes += scanformat::row(fields, QLatin1Char(','));
        const QString file = withCsvSuffix(fileName);
        QString why;
        if (!writeExportFile(file, bytes, &why)) {
            reportExportError(QStringLiteral("Cannot write %1: %2").arg(file, why));
            return;
        }
        reportExported(file, rows.size() - 1);  // the header is not a data row
    } catch (const OrvantaExportException &e) {
        reportExportError(QString::fromStdString(e.what()));
    } catch (const std::bad_alloc &) { reportExportError(QStringLiteral("Not enough memory to export.")); }
}

}  // namespace orvanta
