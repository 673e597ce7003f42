/*
 * Base for CSV exports of one plot. A subclass supplies table(), and content() and exportTo() turn
 * its rows into comma-separated lines ending in CR LF. exportTo() also writes the file and reports
 * the outcome to the user.
 */
#include "export/PlainCsvExporter.h"

#include <new>

#include "base/UserTexts.h"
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
    // A null plot is reported to the user rather than thrown.
    if (!plot) {
        reportExportError(text::noPlotItemForExport());
        return;
    }
    // Both the table() exception with its user message and running out of memory end in a report,
    // so no exception leaves the export.
    try {
        const QList<QStringList> rows = table(plot);
        QByteArray bytes;
        for (const QStringList &fields : rows) bytes += scanformat::row(fields, QLatin1Char(','));
        const QString file = withCsvSuffix(fileName);
        QString why;
        if (!writeExportFile(file, bytes, &why)) {
            reportExportError(text::cannotWrite(file, why));
            return;
        }
        reportExported(file, rows.size() - 1);  // the header is not a data row
    } catch (const OrvantaExportException &e) {
        reportExportError(QString::fromStdString(e.what()));
    } catch (const std::bad_alloc &) { reportExportError(text::exportOutOfMemory()); }
}

}  // namespace orvanta
