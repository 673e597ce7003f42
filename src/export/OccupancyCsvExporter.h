#pragma once
#include <QList>
#include <QString>
#include <QStringList>

namespace orvanta {

class Occupancy;

// The occupancy of a run as a plain CSV file, one row per frequency that was
// measured: "Frequency (Hz)" (the point's; for cells of several points, the
// middle of their range), "Occupancy above {T} dBm (%)" (the share of sweeps
// above the threshold T, to 0.01 %), "Max level (dBm)" and "Time of max (UTC)"
// (ISO 8601 with milliseconds, the first sweep that reached it).
class OccupancyCsvExporter {
public:
    static const QString kName;  // "CSV of the occupancy"

    // The header and the data rows; throws OrvantaExportException with the
    // message for the user when nothing was measured yet.
    static QList<QStringList> table(const Occupancy &occupancy, double thresholdDbm);
    // Writes the file and says what it wrote, or reports why not.
    static void exportTo(const Occupancy &occupancy, double thresholdDbm, const QString &fileName);
};

// A time as ISO 8601 UTC with milliseconds: 2026-12-16T03:12:07.250Z.
QString utcText(qint64 utcMs);

}  // namespace orvanta
