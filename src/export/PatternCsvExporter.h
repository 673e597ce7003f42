#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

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
class PatternCsvExporter {
public:
    static const QString kName;  // "CSV of bearings and levels"

    // Throws OrvantaExportException when there is no point.
    static QList<QStringList> table(const QList<BearingSeries> &series);
    static void exportTo(const QList<BearingSeries> &series, const QString &fileName);
};

}  // namespace orvanta
