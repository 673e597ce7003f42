/*
 * Opens save and open dialogs for CSV files and remembers, for the rest of the process, the folder
 * of the last file either dialog returned. Both start in csvStartFolder, which falls back to the
 * home folder when nothing has been chosen yet or the remembered path is no longer a folder.
 */
#include "configview/CsvFileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace orvanta {

namespace {
const QString kFilter = QStringLiteral("Comma Separated Values (*.csv)");

QString &lastFolder() {
    // A function-local static shared by both dialogs and kept for the whole process.
    static QString folder;
    return folder;
}

QString remember(const QString &fileName) {
    // An empty name from a cancelled dialog leaves the remembered folder as it was.
    if (!fileName.isEmpty()) lastFolder() = QFileInfo(fileName).absolutePath();
    return fileName;
}

// A saved file's name with ".csv" added when the user typed no suffix.
QString withCsvSuffix(const QString &fileName) {
    // For example "peaks" becomes "peaks.csv", while "peaks.txt" and an empty name are returned
    // unchanged.
    if (fileName.isEmpty() || !QFileInfo(fileName).suffix().isEmpty()) return fileName;
    return fileName + QStringLiteral(".csv");
}
}  // namespace

QString csvStartFolder() {
    const QString last = lastFolder();
    return !last.isEmpty() && QFileInfo(last).isDir() ? last : QDir::homePath();
}

QString askCsvSaveName(QWidget *parent, const QString &caption) {
    QFileDialog dialog(parent, caption, csvStartFolder(), kFilter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    // Cancelling gives an empty string, which callers take to mean that the user cancelled.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return remember(withCsvSuffix(dialog.selectedFiles().first()));
}

QString askCsvOpenName(QWidget *parent, const QString &caption) {
    QFileDialog dialog(parent, caption, csvStartFolder(), kFilter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return remember(dialog.selectedFiles().first());
}

}  // namespace orvanta
