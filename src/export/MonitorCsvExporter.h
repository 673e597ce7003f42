#pragma once
#include "export/PlainCsvExporter.h"

namespace orvanta {

// The signal level monitor's samples as a plain CSV file: the local date and
// time of each sample ("2026-12-16 08:00:01.250"), then the level of each
// marker shown ("Marker 1 (dBm)"), from the plot's own curves. A marker
// without a sample at that time leaves its field empty.
class MonitorCsvExporter : public PlainCsvExporter {
public:
    static const QString kName;  // "CSV of the marker levels over time"

    using PlainCsvExporter::PlainCsvExporter;
    QString name() const override { return kName; }
    QList<QStringList> table(QCustomPlot *plot) const override;
};

}  // namespace orvanta
