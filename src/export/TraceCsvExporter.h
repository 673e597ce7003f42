#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

namespace orvanta {

// One shown trace as the trace model holds it: its type's name ("Normal",
// "Max", ...), its number ("1".."4"), and where each reading lies (keys, Hz)
// with its level (dBm, NaN = no data).
struct TraceColumn {
    QString type;
    QString number;
    QVector<double> keys;
    QVector<double> levels;
};

// The shown traces as a plain CSV file: the frequency in hertz, then one
// column per trace, headed by the trace's type ("Normal (dBm)", "Max (dBm)";
// with the trace number when two traces share a type). Rows where no trace
// has a measurement are left out; a trace without a measurement at a
// frequency leaves its field empty.
class TraceCsvExporter {
public:
    static const QString kName;  // "CSV of the shown traces"

    // The header and the data rows; throws OrvantaExportException with the
    // message for the user when there is nothing to write. Columns without
    // data are left out.
    static QList<QStringList> table(const QList<TraceColumn> &traces);
    // Writes the file and says what it wrote, or reports why not.
    static void exportTo(const QList<TraceColumn> &traces, const QString &fileName);
};

// A level as a plain CSV field: the fewest digits that identify it, at most
// five decimals, no trailing point ("-85", "-85.03125").
QString plainLevel(double dBm);

}  // namespace orvanta
