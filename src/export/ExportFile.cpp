/*
 * Runs one export from start to finish. exportFile calls the content builder, adds .csv to a name
 * without a suffix, and writes the bytes through SafeFile. It then either reports the rows written
 * or passes the failure to the replaceable error reporter. Both the exporters' own exception and
 * out of memory are caught here, so callers of exportFile never see them.
 */
#include "export/ExportFile.h"

#include <QFileInfo>
#include <new>

#include "base/Log.h"
#include "base/PopUp.h"
#include "base/SafeFile.h"
#include "base/UserTexts.h"
#include "export/ScanFormat.h"

namespace orvanta {

namespace {
// A function-local static, so the notifier exists before anyone sets it. Until setExportNotifier
// is called it stays empty, and reportExported only logs.
std::function<void(const QString &)> &notifier() {
    static std::function<void(const QString &)> n;
    return n;
}
}  // namespace

QString withCsvSuffix(const QString &fileName) {
    // An empty name is returned unchanged, "scan.txt" keeps its suffix, and "scan" becomes
    // "scan.csv".
    if (fileName.isEmpty() || !QFileInfo(fileName).suffix().isEmpty()) return fileName;
    return fileName + QStringLiteral(".csv");
}

bool writeExportFile(const QString &fileName, const QByteArray &bytes, QString *error) {
    return SafeFile::writeWhole(fileName, bytes, error);
}

std::function<void(const QString &)> &exportErrorReporter() {
    // The default reporter is a critical pop-up with no parent; tests can swap it through the
    // returned reference.
    static std::function<void(const QString &)> report = [](const QString &message) {
        popUp(nullptr, message, PopUpButtons::Ok, PopUpIcon::Critical);
    };
    return report;
}

void reportExportError(const QString &message) {
    if (exportErrorReporter()) exportErrorReporter()(message);
}

void setExportNotifier(std::function<void(const QString &)> n) { notifier() = std::move(n); }

void reportExported(const QString &fileName, int rows) {
    const QString text = QStringLiteral("Wrote %1 rows to %2").arg(rows).arg(fileName);
    logLine(text);
    if (notifier()) notifier()(text);
}

void exportFile(const QString &fileName, const std::function<ExportContent()> &content) {
    try {
        const ExportContent c = content();
        const QString file = withCsvSuffix(fileName);
        QString why;
        if (!writeExportFile(file, c.bytes, &why)) {
            reportExportError(text::cannotWrite(file, why));
            return;
        }
        reportExported(file, c.rows);
    } catch (const OrvantaExportException &e) {
        reportExportError(QString::fromStdString(e.what()));
    } catch (const std::bad_alloc &) { reportExportError(text::exportOutOfMemory()); }
}

ExportContent csvContent(const QList<QStringList> &table) {
    ExportContent c;
    for (const QStringList &fields : table) c.bytes += scanformat::row(fields, QLatin1Char(','));
    // A header and three data rows count as 3; an empty table counts as 0, not -1.
    c.rows = std::max(0, int(table.size()) - 1);  // the header is not a data row
    return c;
}

}  // namespace orvanta
