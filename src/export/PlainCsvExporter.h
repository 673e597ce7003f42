#pragma once
// A plain CSV file of a plot's own data, for a spreadsheet: a header row,
// then one row per point, comma separated, CR LF line ends. Each subclass is
// offered for one plot (the spectrum graph, the level monitor, the antenna
// pattern) and says what its rows are. No parameters.
#include <QStringList>

#include "display/PlotExporter.h"

namespace orvanta {

class PlainCsvExporter : public PlotExporter {
public:
    explicit PlainCsvExporter(const QCustomPlot *target) : target_(target) {}

    QList<ExportParam> params() const override { return {}; }
    QStringList nameFilters() const override { return {QStringLiteral("*.csv")}; }
    bool accepts(const QCustomPlot *plot) const override { return target_ && plot == target_; }
    // Writes the rows (".csv" added to a name without suffix) and says how
    // many it wrote; nothing measured, or a file that cannot be written, is
    // reported instead and leaves no file.
    void exportTo(QCustomPlot *plot, const QString &fileName, const ExportValues &values) override;

    // The header and the data rows, as fields; throws OrvantaExportException
    // with the message for the user when there is nothing to write.
    virtual QList<QStringList> table(QCustomPlot *plot) const = 0;
    // The file content of table(plot).
    QByteArray content(QCustomPlot *plot) const;

private:
    const QCustomPlot *target_;  // compared, never used: the plot outlives its exporters
};

}  // namespace orvanta
