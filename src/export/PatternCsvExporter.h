#pragma once
#include <QString>
#include <QVector>
#include <functional>

#include "export/PlainCsvExporter.h"

namespace orvanta {

// One marker's antenna pattern: bearings in degrees (0 up to 360, clockwise
// from the antenna's start) and the level measured at each.
struct BearingSeries {
    QString marker;  // "1".."4"
    QVector<double> bearings;
    QVector<double> levels;
};

// The antenna pattern as a plain CSV file: marker, bearing and level per
// point, marker by marker, as the pattern window measured them.
class PatternCsvExporter : public PlainCsvExporter {
public:
    static const QString kName;  // "CSV of bearings and levels"
    using Source = std::function<QList<BearingSeries>()>;

    PatternCsvExporter(const QCustomPlot *pattern, Source source);
    QString name() const override { return kName; }
    QList<QStringList> table(QCustomPlot *plot) const override;

private:
    Source source_;
};

}  // namespace orvanta
