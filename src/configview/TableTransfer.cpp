/*
 * Runs a CSV export or import of a ModelView's table, asking for a file name when none is given
 * and reporting failures with a log line and a warning box. Import reads through readCSV with an
 * ImportReport. When the user picked the file, a progress dialog is fed through the progress
 * callback, and a summary box follows a successful import. A cancelled import returns false with a
 * log line but no message box.
 */
#include "configview/TableTransfer.h"

#include <QFileInfo>
#include <QProgressDialog>
#include <memory>

#include "base/Log.h"
#include "base/PopUp.h"
#include "config/ModelView.h"
#include "configview/CsvFileDialog.h"

namespace orvanta {

bool exportTable(ModelView &model, const QString &fileName) {
    QString name = fileName;
    if (name.isEmpty()) name = askCsvSaveName(nullptr, QStringLiteral("Save As"));
    // Logged before the empty check, so a cancelled dialog still writes this line with an empty
    // name.
    logLine(QStringLiteral("exporting data to ") + name);
    if (name.isEmpty()) return false;
    QString error;
    if (model.writeCSV(name, &error)) return true;
    logLine(QStringLiteral("export to %1 failed: %2").arg(name, error));
    popUp(nullptr, QStringLiteral("Could not write %1:\n%2").arg(name, error), PopUpButtons::Ok, PopUpIcon::Warning);
    return false;
}

bool importTable(ModelView &model, const QString &fileName) {
    QString name = fileName;
    // Whether the dialog supplied the name decides both the progress bar and the closing summary;
    // a name passed in by the caller runs with neither.
    const bool asked = name.isEmpty();
    if (asked) name = askCsvOpenName(nullptr, QStringLiteral("Open File"));
    logLine(QStringLiteral("importing data from ") + name);
    if (name.isEmpty()) return false;
    QString error;
    ImportReport report;
    // Stays empty when the caller gave the name, so readCSV then receives an empty callback.
    ImportProgress progress;
    std::unique_ptr<QProgressDialog> bar;
    if (asked) {
        // Large files take seconds: show how far the import is, and let the
        // user cancel it (nothing is stored then).
        bar = std::make_unique<QProgressDialog>(QStringLiteral("Importing %1").arg(QFileInfo(name).fileName()),
                                                QStringLiteral("Cancel"), 0, 100);
        bar->setWindowTitle(QStringLiteral("Import"));
        bar->setWindowModality(Qt::ApplicationModal);
        // Appears only after 300 ms, so a quick import shows no dialog; with auto reset off,
        // reaching the maximum does not reset the dialog, and wasCanceled stays readable.
        bar->setMinimumDuration(300);
        bar->setAutoReset(false);
        QProgressDialog *b = bar.get();
        progress = [b](int done, int total) {
            // The maximum follows the total that readCSV reports: a call with (500, 2000) sets the
            // maximum to 2000 and the value to 500. Returning false signals that the user
            // cancelled.
            if (b->maximum() != total) b->setMaximum(total);
            b->setValue(done);
            return !b->wasCanceled();
        };
    }
    const bool ok = model.readCSV(name, &error, &report, progress);
    // The progress dialog is closed before any message box is shown.
    bar.reset();
    // Checked before ok, so a cancelled import shows no failure box.
    if (report.cancelled) {
        logLine(QStringLiteral("import from %1 cancelled; nothing stored").arg(name));
        return false;
    }
    if (!ok) {
        logLine(QStringLiteral("import from %1 failed: %2").arg(name, error));
        // When rows were refused, refusalMessage builds the text from the refused entries and the
        // read count; otherwise the reader's error text is shown.
        const QString message = report.refused.isEmpty() ? QStringLiteral("Could not import %1:\n%2").arg(name, error)
                                                         : refusalMessage(report.refused, report.read, name);
        popUp(nullptr, message, PopUpButtons::Ok, PopUpIcon::Warning);
        return false;
    }
    if (asked) popUp(nullptr, importSummary(report, name), PopUpButtons::Ok, PopUpIcon::Info);
    return true;
}

}  // namespace orvanta
