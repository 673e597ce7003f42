#include "export/ScanExporters.h"

#include <exception>
#include <new>
#include <qcustomplot.h>

#include "base/UserTexts.h"
#include "display/FullDataGraph.h"
#include "export/ExportFile.h"

namespace orvanta {

const QString WWBExporter::kName = QStringLiteral("CSV for WWB (Shure)");
const QString WSMExporter::kName = QStringLiteral("CSV for WSM (Sennheiser)");

QList<ExportParam> ScanExporter::params() const {
    return {ExportParam{QStringLiteral("trace"),
                        QStringLiteral("Export trace"),
                        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")},
                        QStringLiteral("1")}};
}

QStringList ScanExporter::nameFilters() const { return {QStringLiteral("*.csv"), QStringLiteral("*.tsv")}; }

std::function<void(const QString &)> &ScanExporter::reportError() { return exportErrorReporter(); }

QVector<scanformat::ScanPoint> ScanExporter::points(QCustomPlot *plot, int trace) const {
    // The plot's curves in item order, each as its full data (x, y).
    QVector<QVector<double>> columns;
    for (int i = 0; i < plot->plottableCount(); ++i) {
        QVector<double> x, y;
        if (!plottableData(plot->plottable(i), &x, &y) || x.isEmpty()) continue;
        columns << x << y;
    }
    if (columns.isEmpty()) throw OrvantaExportException("No column data to export / empty graph!");
    if (trace < 1 || columns.size() < 2 * trace)
        throw OrvantaExportException("Missing column data for selected trace - can't export!");
    const QVector<scanformat::ScanPoint> points =
        scanformat::scanPoints(columns.at(2 * trace - 2), columns.at(2 * trace - 1));
    if (points.isEmpty())
        throw OrvantaExportException(QStringLiteral("Nothing measured to export: trace %1 holds no measured point yet.")
                                         .arg(trace)
                                         .toStdString());
    return points;
}

QByteArray ScanExporter::content(QCustomPlot *plot, int trace) const { return format(points(plot, trace)); }

void ScanExporter::exportTo(QCustomPlot *plot, const QString &fileName, const ExportValues &values) {
    if (!plot) {
        reportExportError(text::noPlotItemForExport());
        return;
    }
    try {
        const auto p = points(plot, values.value(QStringLiteral("trace"), QStringLiteral("1")).toInt());
        const QByteArray bytes = format(p);
        const QString file = withCsvSuffix(fileName);
        QString why;
        if (!writeExportFile(file, bytes, &why)) {
            reportExportError(text::cannotWrite(file, why));
            return;
        }
        reportExported(file, p.size());
    } catch (const OrvantaExportException &e) {
        reportExportError(QString::fromStdString(e.what()));
    } catch (const std::bad_alloc &) { reportExportError(text::exportOutOfMemory()); }
}

QByteArray WWBExporter::format(const QVector<scanformat::ScanPoint> &points) const { return scanformat::wwb(points); }

QByteArray WSMExporter::format(const QVector<scanformat::ScanPoint> &points) const { return scanformat::wsm(points); }

void registerScanExporters(const QCustomPlot *spectrum) {
    registerExporter(WWBExporter::kName, [spectrum] { return std::make_unique<WWBExporter>(spectrum); });
    registerExporter(WSMExporter::kName, [spectrum] { return std::make_unique<WSMExporter>(spectrum); });
}

}  // namespace orvanta
