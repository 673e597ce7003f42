#pragma once
// What every export does with the file the user chose: ".csv" added to a
// name without a suffix, the bytes written through a temporary file (a failed
// write leaves no half file), and the user told what was written or what went
// wrong. GUI thread.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>

namespace orvanta {

// The exporters' own error: there is nothing to write, with the message for
// the user.
class OrvantaExportException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The file name with ".csv" added when its last part has no suffix.
QString withCsvSuffix(const QString &fileName);

// Writes all bytes to fileName, replacing it only when complete. False with
// the reason in *error.
bool writeExportFile(const QString &fileName, const QByteArray &bytes, QString *error);

// An export error for the user: a critical message box that waits until it
// is closed (the pop-up function), unless replaced (tests).
std::function<void(const QString &message)> &exportErrorReporter();
void reportExportError(const QString &message);

// What an export wrote ("Wrote 450 rows to /tmp/scan.csv"): logged, and shown
// where the application points it (the status bar).
void setExportNotifier(std::function<void(const QString &text)> notifier);
void reportExported(const QString &fileName, int rows);

// The whole export of a file made from data: content() makes the bytes and
// the count of data rows (it throws OrvantaExportException when there is
// nothing to write), the file is written (".csv" added to a name without a
// suffix) and the user told; every failure (nothing to write, out of memory,
// a file that cannot be written) is reported instead and leaves no file.
struct ExportContent {
    QByteArray bytes;
    int rows = 0;
};
void exportFile(const QString &fileName, const std::function<ExportContent()> &content);

// A plain CSV file of a table (a header row, then data rows): fields joined
// by ",", CR LF line ends.
ExportContent csvContent(const QList<QStringList> &table);

}  // namespace orvanta
