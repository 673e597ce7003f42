/*
 * Picks one trace's readings, reduces them to planner scan points and renders them as a WWB or WSM
 * file. points() does every check, and content() and exportTo() both rely on it. exportTo() also
 * passes the point count on with the bytes.
 */
#include "export/ScanExporters.h"

#include "export/ExportFile.h"

namespace orvanta {

const QString ScanExporter::kWWB = QStringLiteral("CSV for WWB (Shure)");
const QString ScanExporter::kWSM = QStringLiteral("CSV for WSM (Sennheiser)");

QVector<scanformat::ScanPoint> ScanExporter::points(const QVector<Trace> &traces, int trace) {
    bool any = false;
    // The first check looks across every trace: at least one must hold both keys and levels.
    for (const Trace &t : traces) any = any || (!t.keys.isEmpty() && !t.levels.isEmpty());
    if (!any) throw OrvantaExportException("No column data to export / empty graph!");
    // trace is 1-based. A chosen trace with keys but no levels passes here and then fails at the
    // empty-points check below.
    if (trace < 1 || trace > traces.size() || traces[trace - 1].keys.isEmpty())
        throw OrvantaExportException("Missing column data for selected trace - can't export!");
    const Trace &t = traces[trace - 1];
    const QVector<scanformat::ScanPoint> points = scanformat::scanPoints(t.keys, t.levels);
    if (points.isEmpty())
        throw OrvantaExportException(QStringLiteral("Nothing measured to export: trace %1 holds no measured point yet.")
                                         .arg(trace)
                                         .toStdString());
    return points;
}

QByteArray ScanExporter::content(Format format, const QVector<Trace> &traces, int trace) {
    const auto p = points(traces, trace);
    return format == Format::WWB ? scanformat::wwb(p) : scanformat::wsm(p);
}

void ScanExporter::exportTo(Format format, const QVector<Trace> &traces, int trace, const QString &fileName) {
    exportFile(fileName, [&] {
        const auto p = points(traces, trace);
        return ExportContent{format == Format::WWB ? scanformat::wwb(p) : scanformat::wsm(p), int(p.size())};
    });
}

}  // namespace orvanta
