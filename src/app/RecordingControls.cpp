/*
 * Wires the preferences' recording controls to a SweepRecorder through Qt connections and two
 * callbacks the recorder calls, askFolder and folderChosen.
 */
#include "app/RecordingControls.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>

#include "export/SweepRecorder.h"

namespace orvanta {

void bindRecordingControls(SweepRecorder &recorder, QAbstractButton *saveSweep, QLineEdit *folder,
                           QAbstractButton *choose) {
    if (!recorder.askFolder) {
        // The button may be deleted before the recorder asks; the QPointer then reads null and the
        // dialog opens without a parent.
        QPointer<QAbstractButton> over(saveSweep);
        recorder.askFolder = [over](const QString &start) {
            return QFileDialog::getExistingDirectory(over ? over->window() : nullptr,
                                                     QStringLiteral("Folder for the sweep recordings"), start);
        };
    }
    if (folder) {
        // The recorder starts from the field's current text; textChanged keeps it in step
        // afterwards.
        recorder.setFolder(folder->text());
        QObject::connect(folder, &QLineEdit::textChanged, &recorder, &SweepRecorder::setFolder);
        QPointer<QLineEdit> field(folder);
        recorder.folderChosen = [field](const QString &chosen) {
            if (field) field->setText(chosen);
        };
    }
    if (choose) QObject::connect(choose, &QAbstractButton::clicked, &recorder, &SweepRecorder::chooseFolder);
    if (saveSweep) {
        recorder.setRecording(saveSweep->isChecked());
        QObject::connect(saveSweep, &QAbstractButton::toggled, &recorder, &SweepRecorder::setRecording);
        // toggled follows every change, including setChecked, while clicked comes only from the
        // user, so turnedOnByUser runs only when the user turns recording on.
        QObject::connect(saveSweep, &QAbstractButton::clicked, &recorder, [&recorder](bool on) {
            if (on) recorder.turnedOnByUser();
        });
    }
}

}  // namespace orvanta
