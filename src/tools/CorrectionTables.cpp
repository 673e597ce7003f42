#include "tools/CorrectionTables.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlRecord>
#include <QTableView>
#include <QTableWidget>

#include "app/Log.h"
#include "app/PopUp.h"
#include "app/Windows.h"
#include "config/ModelView.h"
#include "link/Analyser.h"
#include "tools/CorrectionText.h"

namespace orvanta {

namespace {

const QString kOk = QStringLiteral("Ok");
const QString kInfo = QStringLiteral("Info");
const QString kCritical = QStringLiteral("Critical");

constexpr int kEntriesPerMode = 20;
constexpr int kDisplayRows = 200;

}  // namespace

CorrectionWidgets CorrectionWidgets::find(QWidget *offset) {
    CorrectionWidgets w;
    w.dialog = offset;
    w.tsa_table = control<QTableWidget>(offset, "tsa_table");
    w.c_table = control<QTableView>(offset, "c_table");
    w.correction_mode = control<QComboBox>(offset, "correction_mode");
    w.filter_box = control<QCheckBox>(offset, "filter_box");
    w.save_box = control<QCheckBox>(offset, "save_box");
    w.read_button = control<QPushButton>(offset, "read_button");
    w.upload_button = control<QPushButton>(offset, "upload_button");
    w.progress = control<QProgressBar>(offset, "progress");
    w.export_button = control<QPushButton>(offset, "export_button");
    w.import_button = control<QPushButton>(offset, "import_button");
    return w;
}

CorrectionTables::CorrectionTables(Analyser &tinySA, const CorrectionWidgets &widgets, ModelView &correction,
                                   ModelView &correctiontext, QObject *parent)
    : QObject(parent), tinySA_(tinySA), w_(widgets), correction_(correction), correctiontext_(correctiontext) {}

void CorrectionTables::connectActive() {
    connect(w_.correction_mode, &QComboBox::currentTextChanged, this, [this] { correction_filter(); });
    connect(w_.filter_box, &QCheckBox::stateChanged, this, [this] { correction_filter(); });
    connect(w_.read_button, &QPushButton::clicked, this, [this] { read_tables(); });
    connect(w_.upload_button, &QPushButton::clicked, this, [this] { upload_correction(); });
    // filter_box gets its stored state at start-up, before this wiring: the
    // stored table must follow it from the start, or an upload would send
    // every mode while the box says one.
    correction_filter();
}

void CorrectionTables::connectPassive() {
    if (w_.export_button)
        connect(w_.export_button, &QPushButton::clicked, this, [this] { correction_.exportData(); });
    if (w_.import_button)
        connect(w_.import_button, &QPushButton::clicked, this, [this] { correction_.importData(); });
}

void CorrectionTables::correction_window() {
    w_.progress->setValue(0);
    if (w_.dialog) {
        w_.dialog->show();
        w_.dialog->raise();
        w_.dialog->activateWindow();
    }
}

void CorrectionTables::correction_filter() {
    if (w_.filter_box->isChecked()) correction_.filterMode(w_.correction_mode->currentText());
    else correction_.showAll();
}

void CorrectionTables::reportSerialError() {
    logLine(QStringLiteral("serial port exception"));
    popUp(w_.dialog, QStringLiteral("Serial port exception"), kOk, kCritical);
}

void CorrectionTables::read_tables() {
    if (!tinySA_.isOpen()) {
        popUp(w_.dialog, QStringLiteral("TinySA not found"), kOk, kCritical);
        return;
    }
    if (tinySA_.threadRunning) {
        popUp(w_.dialog, QStringLiteral("Cannot read from tinySA whilst a scan is running"), kOk, kInfo);
        return;
    }
    correction_.unlimited();
    const bool save = w_.save_box->isChecked();
    bool accepted = true;  // writing to the database
    bool replace = false;  // delete the rows the model holds first
    if (save && correction_.tm->rowCount() > 0) {
        const auto answer =
            popUp(w_.dialog, QStringLiteral("OK to over-write config database table with\rcorrection data from tinySA?"),
                  QStringLiteral("OkC"), QStringLiteral("Question"));
        if (answer == QMessageBox::Ok) replace = true;
        else accepted = false;
    }

    QTableWidget *table = w_.tsa_table;
    table->clear();
    table->setRowCount(kDisplayRows);
    table->setColumnCount(4);
    table->setHorizontalHeaderLabels({QStringLiteral("mode"), QStringLiteral("entry"), QStringLiteral("frequency"),
                                      QStringLiteral("dB")});
    table->show();
    table->resizeColumnsToContents();

    // Everything is read before the stored table changes, so that an
    // instrument lost half-way leaves the stored table as it was.
    QList<CorrectionEntry> read;
    correctiontext_.unlimited();
    try {
        for (int i = 0; i < correctiontext_.tm->rowCount(); ++i) {
            const QString mode = correctiontext_.tm->record(i).value(QStringLiteral("value")).toString();
            if (!isCorrectionWord(mode)) {
                logLine(QStringLiteral("correction mode name refused: %1").arg(mode));
                continue;
            }
            const QString reply = tinySA_.serialQuery(QStringLiteral("correction ") + mode + QLatin1Char('\r'));
            const auto entries = correctionEntries(reply, kEntriesPerMode);
            for (int j = 0; j < entries.size(); ++j) {
                if (!entries[j]) continue;
                const CorrectionEntry &e = *entries[j];
                const int row = kEntriesPerMode * i + j;
                if (row < kDisplayRows) {
                    const QStringList texts{e.mode, e.entry, e.frequency, e.dB};
                    for (int c = 0; c < 4; ++c) table->setItem(row, c, new QTableWidgetItem(texts[c]));
                }
                read.append(e);
            }
        }
    } catch (const SerialError &) {
        table->resizeColumnsToContents();
        reportSerialError();
        return;
    }
    table->resizeColumnsToContents();

    if (!save || !accepted) return;
    if (replace) correction_.deleteRow(false);
    for (const CorrectionEntry &e : read) {
        correction_.insertData({{QStringLiteral("mode"), e.mode},
                                {QStringLiteral("entry"), e.entry},
                                {QStringLiteral("frequency"), e.frequency},
                                {QStringLiteral("dB"), e.dB}});
    }
}

void CorrectionTables::upload_correction() {
    if (tinySA_.threadRunning) {
        popUp(w_.dialog, QStringLiteral("Cannot update tinySA whilst a scan is running"), kOk, kInfo);
        return;
    }
    if (!tinySA_.isOpen()) {
        popUp(w_.dialog, QStringLiteral("TinySA not found"), kOk, kCritical);
        return;
    }
    correction_.unlimited();
    const int n = correction_.tm->rowCount();
    w_.progress->setValue(0);
    bool failed = false;
    try {
        for (int i = 0; i < n; ++i) {
            const QSqlRecord rec = correction_.tm->record(i);
            const CorrectionEntry e{correctionValueText(rec.value(QStringLiteral("mode"))),
                                    correctionValueText(rec.value(QStringLiteral("entry"))),
                                    correctionValueText(rec.value(QStringLiteral("frequency"))),
                                    correctionValueText(rec.value(QStringLiteral("dB")))};
            const QString command = correctionCommand(e);
            // A stored text that would split or end the shell line is not sent.
            const bool sendable = isCorrectionWord(e.mode) && isCorrectionWord(e.entry) &&
                                  isCorrectionWord(e.frequency) && isCorrectionWord(e.dB);
            if (sendable && tinySA_.serialQuery(command) == correctionAnswer(e)) {
                w_.progress->setValue(100 * (i + 1) / n);
            } else {
                failed = true;
                logLine(QStringLiteral("Update failure: ") + command);
            }
        }
    } catch (const SerialError &) {
        reportSerialError();
        return;
    }
    if (failed) popUp(w_.dialog, QStringLiteral("One or more of the updates failed."), kOk, kCritical);
}

}  // namespace orvanta
