#pragma once
// What every exporter does with the file the user chose: ".csv" added to a
// name without a suffix, the bytes written through a temporary file (a failed
// write leaves no half file), and the user told what was written or what went
// wrong. GUI thread.
#include <QByteArray>
#include <QString>
#include <functional>

namespace orvanta {

// The file name with ".csv" added when its last part has no suffix.
QString withCsvSuffix(const QString &fileName);

// Writes all bytes to fileName, replacing it only when complete. False with
// the reason in *error.
bool writeExportFile(const QString &fileName, const QByteArray &bytes, QString *error);

// An export error for the user: a critical message box titled "Error" that
// waits until it is closed, unless replaced (tests).
std::function<void(const QString &message)> &exportErrorReporter();
void reportExportError(const QString &message);

// What an export wrote ("Wrote 450 rows to /tmp/scan.csv"): logged, and shown
// where the application points it (the status bar).
void setExportNotifier(std::function<void(const QString &text)> notifier);
void reportExported(const QString &fileName, int rows);

}  // namespace orvanta
