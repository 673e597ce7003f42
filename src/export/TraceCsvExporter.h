#pragma once
#include <functional>

#include "export/PlainCsvExporter.h"

class QCPAbstractPlottable;

namespace orvanta {

// The shown traces of the spectrum graph as a plain CSV file: the frequency
// in hertz, then one column per shown trace, headed by the trace's type
// ("Normal (dBm)", "Max (dBm)"; with the trace number when two traces share
// a type). Rows where no shown trace has a measurement are left out; a trace
// without a measurement at a frequency leaves its field empty.
class TraceCsvExporter : public PlainCsvExporter {
public:
    static const QString kName;  // "CSV of the shown traces"
    using ColumnName = std::function<QString(const QCPAbstractPlottable *curve)>;

    // columnName: the type of the trace a curve shows (unset: the curve's name).
    explicit TraceCsvExporter(const QCustomPlot *spectrum, ColumnName columnName = {});
    QString name() const override { return kName; }
    QList<QStringList> table(QCustomPlot *plot) const override;

private:
    ColumnName columnName_;
};

// A level as a plain CSV field: the fewest digits that identify it, at most
// five decimals, no trailing point ("-85", "-85.03125").
QString plainLevel(double dBm);

}  // namespace orvanta
