#pragma once
#include <QString>
#include <QVector>

#include "export/ScanFormat.h"

namespace orvanta {

// Scan files for wireless-microphone frequency planners from one trace
// (parameter "trace", 1 to 4). Shure Wireless Workbench: comma separated, MHz
// with four decimals and the level with four. Sennheiser Wireless Systems
// Manager: semicolon separated, a 15-row header, kHz and the shortest level
// text. Only measured points are written, at distinct frequencies exact to
// 100 Hz (see scanPoints); nothing is written when no measured point
// remains, the file is not even created.
class ScanExporter {
public:
    enum class Format { WWB, WSM };
    static const QString kWWB;  // "CSV for WWB (Shure)"
    static const QString kWSM;  // "CSV for WSM (Sennheiser)"
    static QString nameOf(Format format) { return format == Format::WWB ? kWWB : kWSM; }

    // One trace's readings: where each lies (Hz) and its level (dBm).
    struct Trace {
        QVector<double> keys;
        QVector<double> levels;
    };

    // The points of trace `trace` (1..4) of `traces` (T1..T4); throws
    // OrvantaExportException as the export reports it: no trace holds data,
    // the chosen one holds none, or it holds no measured point.
    static QVector<scanformat::ScanPoint> points(const QVector<Trace> &traces, int trace);
    // The file content for the chosen trace.
    static QByteArray content(Format format, const QVector<Trace> &traces, int trace);
    // Writes the file (".csv" added to a name without suffix) and says what
    // it wrote, or reports why not.
    static void exportTo(Format format, const QVector<Trace> &traces, int trace, const QString &fileName);
};

}  // namespace orvanta
