#pragma once
#include <QString>
#include <functional>
#include <stdexcept>

#include "display/PlotExporter.h"

namespace orvanta {

// The exporters' own error; its message is shown in a critical box titled "Error".
class OrvantaExportException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Scan files for wireless-microphone frequency planners from one trace of a
// plot (parameter "trace", 1 to 4: the n-th curve of the plot). Shure Wireless
// Workbench: comma separated, MHz with three decimals and the level with four.
// Sennheiser Wireless Systems Manager: semicolon separated, a 15-row header,
// kHz and the shortest level text. Nothing is written when the data are
// missing; the file is not even created.
class ScanExporter : public PlotExporter {
public:
    QList<ExportParam> params() const override;
    QStringList nameFilters() const override;
    void exportTo(QCustomPlot *plot, const QString &fileName, const ExportValues &values) override;

    // Shows an export error; the default is a critical message box titled
    // "Error" that waits until it is closed. Tests replace it.
    static std::function<void(const QString &message)> &reportError();

    // The file content for the chosen trace of `plot`; throws
    // OrvantaExportException as the export reports it.
    QByteArray content(QCustomPlot *plot, int trace) const;

protected:
    virtual QByteArray format(const QVector<double> &x, const QVector<double> &y, int rows) const = 0;
};

class WWBExporter : public ScanExporter {
public:
    static const QString kName;  // "CSV for WWB (Shure)"
    QString name() const override { return kName; }

protected:
    QByteArray format(const QVector<double> &x, const QVector<double> &y, int rows) const override;
};

class WSMExporter : public ScanExporter {
public:
    static const QString kName;  // "CSV for WSM (Sennheiser)"
    QString name() const override { return kName; }

protected:
    QByteArray format(const QVector<double> &x, const QVector<double> &y, int rows) const override;
};

// Start-up: both exporters in the export dialog, the WWB exporter first.
void registerScanExporters();

}  // namespace orvanta
