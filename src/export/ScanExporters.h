#pragma once
#include <QString>
#include <functional>
#include <stdexcept>

#include "display/PlotExporter.h"
#include "export/ScanFormat.h"

namespace orvanta {

// The exporters' own error; its message is shown in a critical box titled "Error".
class OrvantaExportException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Scan files for wireless-microphone frequency planners from one trace of the
// spectrum graph (parameter "trace", 1 to 4: the n-th curve of the plot).
// Shure Wireless Workbench: comma separated, MHz with four decimals and the
// level with four. Sennheiser Wireless Systems Manager: semicolon separated, a
// 15-row header, kHz and the shortest level text. Only measured points are
// written, at distinct frequencies exact to 100 Hz (see scanPoints); nothing
// is written when no measured point remains, the file is not even created.
class ScanExporter : public PlotExporter {
public:
    // target: the plot the exporter is offered for (null: any plot).
    explicit ScanExporter(const QCustomPlot *target = nullptr) : target_(target) {}

    QList<ExportParam> params() const override;
    QStringList nameFilters() const override;
    bool accepts(const QCustomPlot *plot) const override { return !target_ || plot == target_; }
    // Writes the file (".csv" added to a name without suffix) and says what
    // it wrote; errors go to reportError().
    void exportTo(QCustomPlot *plot, const QString &fileName, const ExportValues &values) override;

    // Shows an export error (the shared exportErrorReporter). Tests replace it.
    static std::function<void(const QString &message)> &reportError();

    // The points of the chosen trace of `plot`; throws OrvantaExportException
    // as the export reports it.
    QVector<scanformat::ScanPoint> points(QCustomPlot *plot, int trace) const;
    // The file content for the chosen trace of `plot`.
    QByteArray content(QCustomPlot *plot, int trace) const;

protected:
    virtual QByteArray format(const QVector<scanformat::ScanPoint> &points) const = 0;

private:
    const QCustomPlot *target_;  // compared, never used: the plot outlives its exporters
};

class WWBExporter : public ScanExporter {
public:
    using ScanExporter::ScanExporter;
    static const QString kName;  // "CSV for WWB (Shure)"
    QString name() const override { return kName; }

protected:
    QByteArray format(const QVector<scanformat::ScanPoint> &points) const override;
};

class WSMExporter : public ScanExporter {
public:
    using ScanExporter::ScanExporter;
    static const QString kName;  // "CSV for WSM (Sennheiser)"
    QString name() const override { return kName; }

protected:
    QByteArray format(const QVector<scanformat::ScanPoint> &points) const override;
};

// Both exporters in the export dialog, the WWB exporter first, offered for
// `spectrum` (null: for every plot).
void registerScanExporters(const QCustomPlot *spectrum = nullptr);

}  // namespace orvanta
