#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

namespace orvanta {

// One marker's samples of the signal level monitor: times in seconds since
// the epoch and levels in dBm.
struct LevelSeries {
    QString marker;  // "1".."4"
    QVector<double> times;
    QVector<double> levels;
};

// The signal level monitor's samples as a plain CSV file: the local date and
// time of each sample ("2026-12-16 08:00:01.250"), then the level of each
// marker shown ("Marker 1 (dBm)"). A marker without a sample at that time
// leaves its field empty.
class MonitorCsvExporter {
public:
    static const QString kName;  // "CSV of the marker levels over time"

    // Throws OrvantaExportException when there is no sample.
    static QList<QStringList> table(const QList<LevelSeries> &markers);
    static void exportTo(const QList<LevelSeries> &markers, const QString &fileName);
};

}  // namespace orvanta
