#include "export/ScanExporters.h"

#include <QMessageBox>
#include <QSaveFile>
#include <qcustomplot.h>

#include "app/Log.h"
#include "display/FullDataGraph.h"
#include "export/ScanFormat.h"

namespace orvanta {

const QString WWBExporter::kName = QStringLiteral("CSV for WWB (Shure)");
const QString WSMExporter::kName = QStringLiteral("CSV for WSM (Sennheiser)");

QList<ExportParam> ScanExporter::params() const {
    return {ExportParam{QStringLiteral("trace"), QStringLiteral("Export trace"),
                        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")},
                        QStringLiteral("1")}};
}

QStringList ScanExporter::nameFilters() const { return {QStringLiteral("*.csv"), QStringLiteral("*.tsv")}; }

std::function<void(const QString &)> &ScanExporter::reportError() {
    static std::function<void(const QString &)> report = [](const QString &message) {
        QMessageBox::critical(nullptr, QStringLiteral("Error"), message);
    };
    return report;
}

QByteArray ScanExporter::content(QCustomPlot *plot, int trace) const {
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
    int rows = 0;
    for (const auto &c : columns) rows = qMax(rows, c.size());
    return format(columns.at(2 * trace - 2), columns.at(2 * trace - 1), rows);
}

void ScanExporter::exportTo(QCustomPlot *plot, const QString &fileName, const ExportValues &values) {
    if (!plot) {
        reportError()(QStringLiteral("Must have a PlotItem selected for CSV export."));
        return;
    }
    QByteArray bytes;
    try {
        bytes = content(plot, values.value(QStringLiteral("trace"), QStringLiteral("1")).toInt());
    } catch (const OrvantaExportException &e) {
        reportError()(QString::fromUtf8(e.what()));
        return;
    }
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        const QString why = file.errorString();
        logLine(QStringLiteral("cannot write %1: %2").arg(fileName, why));
        reportError()(QStringLiteral("Cannot write %1: %2").arg(fileName, why));
    }
}

QByteArray WWBExporter::format(const QVector<double> &x, const QVector<double> &y, int rows) const {
    return scanformat::wwb(x, y, rows);
}

QByteArray WSMExporter::format(const QVector<double> &x, const QVector<double> &y, int rows) const {
    return scanformat::wsm(x, y, rows);
}

void registerScanExporters() {
    registerExporter(WWBExporter::kName, [] { return std::make_unique<WWBExporter>(); });
    registerExporter(WSMExporter::kName, [] { return std::make_unique<WSMExporter>(); });
}

}  // namespace orvanta
