/*
 * Reads the instrument's correction tables into tsa_table and, on request, into the configuration
 * database, and uploads stored rows back to the instrument, each transfer as one job_ on the
 * serial port. A button handler checks the port, prepares the commands on the GUI thread and
 * starts job_ with two closures. The first sends one command per table or row, appends each reply
 * to a shared list and posts progress. The second takes an error text and turns the collected
 * replies into cells, database rows and a report.
 */
#include "tools/CorrectionTables.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlRecord>
#include <QStringListModel>
#include <QTableView>
#include <QTableWidget>
#include <exception>
#include <memory>
#include <new>

#include "base/Log.h"
#include "base/PopUp.h"
#include "base/Windows.h"
#include "base/UserTexts.h"
#include "config/ModelView.h"
#include "configview/TableTransfer.h"
#include "link/InstrumentLink.h"
#include "sweep/RunState.h"
#include "tools/CorrectionText.h"

namespace orvanta {

namespace {

// What the job brings back from one table.
struct TableReply {
    // The mode the command asked for, kept so that each reply can be named in the report even when
    // it holds no entries.
    QString mode;
    shell::Reply reply;
};

// What the job brings back from one uploaded row.
struct RowAnswer {
    // The exact command sent, logged again if the row fails.
    QString command;
    QString label;  // "low 3"
    // True only when a complete one-line reply confirms this row.
    bool confirmed = false;
    // True unless the exchange timed out with no text; it drives the silent-exchange count.
    bool answered = false;
};

// Takes the text before the first '\n' (or all of it when there is none) and drops a trailing
// '\r', so "usage: x\r\nmore" gives "usage: x".
QString firstLine(const QByteArray &text) {
    QByteArray line = text.left(text.indexOf('\n') < 0 ? text.size() : text.indexOf('\n'));
    if (line.endsWith('\r')) line.chop(1);
    return QString::fromUtf8(line);
}

// Only a timeout with no text at all counts as silence; a reply cut short but carrying text still
// counts as an answer.
bool answered(const shell::Reply &r) { return r.end != shell::Reply::End::TimedOut || !r.text.isEmpty(); }

}  // namespace

// Looks each control up by object name under the dialog. Of these, only export_button,
// import_button and correctionInfo are tested for null before use; the rest are used as found.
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
    w.correctionInfo = control<QLabel>(offset, "correctionInfo");
    return w;
}

CorrectionTables::CorrectionTables(InstrumentLink &link, RunState &state, const CorrectionWidgets &widgets,
                                   ModelView &correction, ModelView &correctiontext, QThreadPool *pool, QObject *parent)
    : QObject(parent),
      link_(link),
      state_(state),
      w_(widgets),
      correction_(correction),
      correctiontext_(correctiontext),
      job_(link, state, pool, QStringLiteral("a correction table transfer")) {
    // busyChanged drives setBusy, so the buttons follow job_ on their own.
    connect(&job_, &PortJob::busyChanged, this, &CorrectionTables::setBusy);
    // The combo follows the model of the instrument found.
    connect(&link_, &InstrumentLink::modelIdentified, this, [this] { showModes(); });
    // This call does nothing until a model is known; modelIdentified calls it again at that point.
    showModes();
}

void CorrectionTables::connectActive() {
    connect(w_.correction_mode, &QComboBox::currentTextChanged, this, [this] { correction_filter(); });
    connect(w_.filter_box, &QCheckBox::stateChanged, this, [this] { correction_filter(); });
    connect(w_.read_button, &QPushButton::clicked, this, [this] { read_tables(); });
    connect(w_.upload_button, &QPushButton::clicked, this, [this] { upload_correction(); });
    // filter_box gets its stored state at start-up, before this wiring: the
    // stored table must follow it from the start, or an upload would send
    // every mode while the box says one.
    wired_ = true;
    // From here on, showModes() reapplies the filter whenever it changes the combo.
    correction_filter();
}

void CorrectionTables::connectPassive() {
    // Export and import are wired only when the dialog has those buttons.
    if (w_.export_button) connect(w_.export_button, &QPushButton::clicked, this, [this] { exportTable(correction_); });
    if (w_.import_button) connect(w_.import_button, &QPushButton::clicked, this, [this] { importTable(correction_); });
}

// bad_alloc is caught first, because it is itself a std::exception, and gets a fixed message.
// Exceptions not derived from std::exception pass through.
void CorrectionTables::guarded(const char *what, const std::function<void()> &body) {
    try {
        body();
    } catch (const std::bad_alloc &) {
        tell(QStringLiteral("Correction tables: %1 failed: out of memory").arg(QLatin1String(what)));
    } catch (const std::exception &e) {
        tell(QStringLiteral("Correction tables: %1 failed: %2")
                 .arg(QLatin1String(what), QString::fromLocal8Bit(e.what())));
    }
}

// The text goes to the info label when there is one, is always logged, and is passed to report
// when that is set.
void CorrectionTables::tell(const QString &text) {
    if (w_.correctionInfo) w_.correctionInfo->setText(text);
    logLine(text);
    if (report) report(text);
}

void CorrectionTables::setBusy(bool busy) {
    // Export is left out of this list and stays usable during a transfer.
    for (QPushButton *b : {w_.read_button, w_.upload_button, w_.import_button})
        if (b) b->setEnabled(!busy);
}

// Each opening starts with an empty bar.
void CorrectionTables::correction_window() {
    w_.progress->setValue(0);
    if (w_.dialog) {
        w_.dialog->show();
        w_.dialog->raise();
        w_.dialog->activateWindow();
    }
}

// With no model known, the mode list is read from the value column of correctiontext_, falling
// back to correctionModes(true) when that list is empty. Otherwise the list depends on whether the
// model is the Ultra and on the firmware build.
QStringList CorrectionTables::modes() const {
    if (link_.model == Model::Unknown) {
        // No instrument yet: the configuration's list (the Ultra's tables).
        QStringList out;
        correctiontext_.unlimited();
        for (int i = 0; i < correctiontext_.tm->rowCount(); ++i)
            out << correctiontext_.tm->record(i).value(QStringLiteral("value")).toString();
        return out.isEmpty() ? correctionModes(true) : out;
    }
    return correctionModes(link_.model == Model::Ultra, link_.firmwareBuild());
}

// Basic instruments get one table length; every other model, Unknown included, gets the other.
int CorrectionTables::entriesPerTable() const { return correctionEntriesPerTable(link_.model != Model::Basic); }

// The combo gets a fresh model. The chosen text survives when the new list has it; otherwise the
// first entry is chosen. The blocker silences currentTextChanged during the swap, so the filter is
// applied once, at the end, and only after connectActive().
void CorrectionTables::showModes() {
    if (link_.model == Model::Unknown) return;
    QComboBox *box = w_.correction_mode;
    const QString current = box->currentText();
    const QSignalBlocker block(box);
    auto *list = new QStringListModel(modes(), box);
    QAbstractItemModel *old = box->model();
    box->setModel(list);
    // The old model is deleted only when the box owns it, and the deletion is deferred with
    // deleteLater.
    if (old && old->parent() == box) old->deleteLater();
    const int at = box->findText(current);
    box->setCurrentIndex(at >= 0 ? at : 0);
    if (wired_) correction_filter();
}

void CorrectionTables::correction_filter() {
    // When checked, the stored table shows only the combo's mode; when unchecked, it shows every
    // row.
    if (w_.filter_box->isChecked()) correction_.filterMode(w_.correction_mode->currentText());
    else correction_.showAll();
}

void CorrectionTables::reportSerialError() {
    logLine(text::serialPortExceptionLog());
    popUp(w_.dialog, text::serialPortException(), PopUpButtons::Ok, PopUpIcon::Critical);
}

// The checks run in order: this object's own job (refused without a message), another port job,
// the link, then a running scan. Each refusal after the first shows a box.
bool CorrectionTables::portUsable(const QString &scanRunningText) {
    if (job_.busy()) return false;  // the buttons are disabled meanwhile
    if (PortJob *other = PortJob::active()) {
        popUp(w_.dialog, QStringLiteral("Cannot use the tinySA whilst %1 is running").arg(other->what()),
              PopUpButtons::Ok, PopUpIcon::Info);
        return false;
    }
    if (!link_.isOpen()) {
        popUp(w_.dialog, text::tinySaNotFound(), PopUpButtons::Ok, PopUpIcon::Critical);
        return false;
    }
    if (state_.threadRunning) {
        popUp(w_.dialog, scanRunningText, PopUpButtons::Ok, PopUpIcon::Info);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- reading

void CorrectionTables::read_tables() {
    guarded("reading", [this] {
        if (job_.busy()) return;
        if (!link_.isOpen()) {
            popUp(w_.dialog, text::tinySaNotFound(), PopUpButtons::Ok, PopUpIcon::Critical);
            return;
        }
        if (!portUsable(QStringLiteral("Cannot read from tinySA whilst a scan is running"))) return;
        correction_.unlimited();
        const bool save = w_.save_box->isChecked();
        bool accepted = true;  // writing to the database
        bool replace = false;  // delete the rows the model holds first
        // The question comes only when saving over a non-empty stored table. Cancel still reads
        // and shows the tables; it only rules out storing them.
        if (save && correction_.tm->rowCount() > 0) {
            const auto answer = popUp(
                w_.dialog, QStringLiteral("OK to over-write config database table with\rcorrection data from tinySA?"),
                PopUpButtons::OkCancel, PopUpIcon::Question);
            if (answer == PopUpAnswer::Ok) replace = true;
            else accepted = false;
        }

        const QStringList modes = this->modes();
        const int entries = entriesPerTable();
        QTableWidget *table = w_.tsa_table;
        table->clear();
        // Each mode gets a block of entries rows, table i starting at row entries*i. With 4 modes
        // of 20 entries, the third mode fills rows 40 to 59.
        table->setRowCount(modes.size() * entries);
        table->setColumnCount(4);
        table->setHorizontalHeaderLabels(
            {QStringLiteral("mode"), QStringLiteral("entry"), QStringLiteral("frequency"), QStringLiteral("dB")});
        table->show();
        table->resizeColumnsToContents();
        w_.progress->setValue(0);

        // Both closures hold this list: the job appends to it, and the finishing closure reads
        // what was appended.
        auto replies = std::make_shared<QList<TableReply>>();
        const shell::Bounds bounds{kMaxReplyBytes, replySeconds};
        const int n = modes.size();
        if (w_.correctionInfo) w_.correctionInfo->setText(QStringLiteral("Reading %1 tables…").arg(n));
        job_.start(
            [=](PortJob &job) {
                int silent = 0;
                // The loop stops on a stop request, after kMaxSilentExchanges unanswered commands
                // in a row, or when the line stays busy, so replies can hold fewer than n tables.
                for (int i = 0; i < n && !job.stopped() && silent < kMaxSilentExchanges; ++i) {
                    const QByteArray command = "correction " + modes[i].toLatin1() + '\r';
                    TableReply r{modes[i], shell::exchange(job.port(), command, bounds, &job.stop())};
                    silent = answered(r.reply) ? 0 : silent + 1;
                    replies->append(r);
                    // The bar shows the percentage of tables done: with n = 4, it shows 25 after
                    // table 0.
                    job.post([this, i, n] { w_.progress->setValue(100 * (i + 1) / n); });
                    if (r.reply.lineBusy) break;  // the instrument does not stop talking
                }
            },
            [=](const QString &error) {
                guarded("reading", [&] {
                    // Everything read is shown; the stored table changes only
                    // when every table of the instrument has been read.
                    QList<CorrectionEntry> read;
                    QStringList problems, missing;
                    int tablesRead = 0;
                    for (int i = 0; i < replies->size(); ++i) {
                        const TableReply &r = replies->at(i);
                        const QString text = QString::fromUtf8(r.reply.text);
                        // Empty slots are skipped but still use up their index j, so each entry
                        // keeps its row position within the table's block.
                        const auto lines = correctionEntries(text, entries);
                        int got = 0;
                        for (int j = 0; j < lines.size(); ++j) {
                            if (!lines[j]) continue;
                            const CorrectionEntry &e = *lines[j];
                            const QStringList texts{e.mode, e.entry, e.frequency, e.dB};
                            for (int c = 0; c < 4; ++c)
                                table->setItem(entries * i + j, c, new QTableWidgetItem(texts[c]));
                            read.append(e);
                            ++got;
                        }
                        // A table counts as read when it gave at least one entry.
                        if (got > 0) ++tablesRead;
                        // The first matching case decides: a reply cut at the byte limit, a reply
                        // that did not end at the prompt, a usage message with no entries (listed
                        // as missing, not as a problem), or a table with too few entries.
                        if (r.reply.end == shell::Reply::End::TooLong)
                            problems
                                << QStringLiteral("%1: the reply was cut at %2 bytes").arg(r.mode).arg(kMaxReplyBytes);
                        else if (r.reply.end != shell::Reply::End::Prompt)
                            problems << QStringLiteral("%1: %2").arg(
                                r.mode, got ? QStringLiteral("the reply ended early") : QStringLiteral("no answer"));
                        else if (got == 0 && firstLine(r.reply.text).startsWith(QLatin1String("usage:")))
                            missing << r.mode;  // a table this firmware does not have
                        else if (got < entries)
                            problems << QStringLiteral("%1: %2 of %3 entries").arg(r.mode).arg(got).arg(entries);
                    }
                    // Modes never asked, because the loop ended early, are named together as one
                    // problem.
                    if (replies->size() < n)
                        problems << QStringLiteral("not read: %1")
                                        .arg(modes.mid(replies->size()).join(QStringLiteral(", ")));
                    table->resizeColumnsToContents();
                    // A serial failure ends here: what was read stays on show, nothing is stored,
                    // and the serial error box appears.
                    if (!error.isEmpty()) {
                        logLine(QStringLiteral("Correction tables: %1").arg(error));
                        reportSerialError();
                        return;
                    }
                    QString summary = QStringLiteral("Read %1 tables (%2 entries)").arg(tablesRead).arg(read.size());
                    if (!missing.isEmpty())
                        summary +=
                            QStringLiteral("; the instrument has no table %1").arg(missing.join(QStringLiteral(", ")));
                    // Tables the instrument lacks do not block storing; any other problem, or a
                    // refused overwrite, does.
                    const bool store = save && accepted && problems.isEmpty();
                    if (store) {
                        // One transaction: the old rows go and the new ones come
                        // together (and the disk is written once, not per row).
                        QSqlDatabase db = correction_.tm->database();
                        // When no transaction can begin, the rows are still written one by one,
                        // and the result counts as stored.
                        const bool transaction = db.transaction();
                        if (replace) correction_.deleteRow(false);
                        for (const CorrectionEntry &e : read) {
                            correction_.insertData({{QStringLiteral("mode"), e.mode},
                                                    {QStringLiteral("entry"), e.entry},
                                                    {QStringLiteral("frequency"), e.frequency},
                                                    {QStringLiteral("dB"), e.dB}});
                        }
                        if (!transaction || db.commit()) {
                            summary += QStringLiteral("; stored in the configuration");
                            w_.c_table->resizeColumnsToContents();
                        } else {
                            const QString why = db.lastError().text();
                            // After a failed commit, the rollback and a fresh select bring the
                            // model back to what the database holds.
                            db.rollback();
                            correction_.tm->select();
                            problems << QStringLiteral("the configuration could not be written (%1)").arg(why);
                        }
                    }
                    if (problems.isEmpty()) {
                        tell(summary);
                        return;
                    }
                    // This is reached only with problems. Either storing was skipped or the commit
                    // was rolled back, so the stored table is as it was.
                    if (save && accepted) summary += QStringLiteral("; the stored table was not changed");
                    tell(QStringLiteral("%1. Problems: %2").arg(summary, problems.join(QStringLiteral("; "))));
                    popUp(w_.dialog,
                          QStringLiteral("Not every correction table could be read.\r%1\r%2")
                              .arg(problems.join(QLatin1Char('\r')), summary),
                          PopUpButtons::Ok, PopUpIcon::Critical);
                });
            });
    });
}

// ---------------------------------------------------------------- uploading

void CorrectionTables::upload_correction() {
    guarded("upload", [this] {
        if (job_.busy()) return;
        // With a scan running and no port job active, this message comes before portUsable's link
        // check, which would otherwise report that no instrument was found.
        if (state_.threadRunning && !PortJob::active()) {
            popUp(w_.dialog, text::updateWhilstScanRunning(), PopUpButtons::Ok, PopUpIcon::Info);
            return;
        }
        if (!portUsable(text::updateWhilstScanRunning())) return;
        correction_.unlimited();
        const int rows = correction_.tm->rowCount();
        const QStringList modes = this->modes();
        const int entries = entriesPerTable();
        QList<CorrectionUpload> uploads;
        QStringList skipped, tables;
        for (int i = 0; i < rows; ++i) {
            const QSqlRecord rec = correction_.tm->record(i);
            QString why;
            // Each stored row is checked against the instrument's modes and table length. A
            // rejected row goes to skipped with its reason and is never sent.
            const auto u = correctionUpload(rec.value(QStringLiteral("mode")), rec.value(QStringLiteral("entry")),
                                            rec.value(QStringLiteral("frequency")), rec.value(QStringLiteral("dB")),
                                            modes, entries, &why);
            if (!u) {
                skipped << QStringLiteral("%1 %2: %3")
                               .arg(rec.value(QStringLiteral("mode")).toString(),
                                    rec.value(QStringLiteral("entry")).toString(), why);
                continue;
            }
            uploads << *u;
            // Distinct modes, in first-seen order, for the question.
            if (!tables.contains(u->mode)) tables << u->mode;
        }
        w_.progress->setValue(0);
        if (uploads.isEmpty()) {
            // When nothing is left to send, up to five of the reasons are shown.
            tell(rows == 0 ? QStringLiteral("The stored table is empty: nothing to upload")
                           : QStringLiteral("None of the %1 stored rows belongs to this instrument's tables: %2")
                                 .arg(rows)
                                 .arg(skipped.mid(0, 5).join(QStringLiteral("; "))));
            return;
        }
        QString question = QStringLiteral("Upload %1 correction entries (%2) to the tinySA?")
                               .arg(uploads.size())
                               .arg(tables.join(QStringLiteral(", ")));
        // Names at most three left-out rows, with an ellipsis when there are more.
        if (!skipped.isEmpty())
            question += QStringLiteral("\r%1 stored rows are left out (%2%3).")
                            .arg(skipped.size())
                            .arg(skipped.mid(0, 3).join(QStringLiteral("; ")))
                            .arg(skipped.size() > 3 ? QStringLiteral("; …") : QString());
        question += QStringLiteral(
            "\rThe instrument keeps them until it is switched off unless it saves its "
            "configuration.");
        if (popUp(w_.dialog, question, PopUpButtons::OkCancel, PopUpIcon::Question) != PopUpAnswer::Ok) return;

        auto answers = std::make_shared<QList<RowAnswer>>();
        // A row's confirmation is a single line, so the byte limit here is small.
        const shell::Bounds bounds{1024, replySeconds};
        const int n = uploads.size();
        if (w_.correctionInfo) w_.correctionInfo->setText(QStringLiteral("Uploading %1 entries…").arg(n));
        job_.start(
            [=](PortJob &job) {
                int silent = 0;
                for (int i = 0; i < n && !job.stopped() && silent < kMaxSilentExchanges; ++i) {
                    const CorrectionUpload &u = uploads[i];
                    RowAnswer a;
                    a.command = correctionCommand(u);
                    a.label = QStringLiteral("%1 %2").arg(u.mode).arg(u.entry);
                    const shell::Reply reply = shell::exchange(job.port(), a.command.toLatin1(), bounds, &job.stop());
                    a.answered = answered(reply);
                    // A row is confirmed only by a complete reply whose one line confirms this
                    // upload; a reply containing a newline never confirms.
                    a.confirmed =
                        reply.complete() && correctionConfirmed(firstLine(reply.text), u) && !reply.text.contains('\n');
                    // A busy line forces the silent count to its limit, so this row is the last
                    // one sent.
                    if (reply.lineBusy) silent = kMaxSilentExchanges;  // it does not stop talking
                    else silent = a.answered ? 0 : silent + 1;
                    answers->append(a);
                    // Only confirmed rows move the bar, to the share of rows sent so far: if the
                    // row at index 9 of 20 is confirmed, the bar shows 50.
                    if (a.confirmed) job.post([this, i, n] { w_.progress->setValue(100 * (i + 1) / n); });
                }
            },
            [=](const QString &error) {
                guarded("upload", [&] {
                    int updated = 0;
                    QStringList failed;
                    // Every answer that is not confirmed counts as a failure, and its command is
                    // logged.
                    for (const RowAnswer &a : *answers) {
                        if (a.confirmed) {
                            ++updated;
                        } else {
                            failed << a.label;
                            logLine(text::updateFailure(a.command));
                        }
                    }
                    // Rows never sent, because the loop ended early, fail as well and are logged
                    // the same way.
                    for (int i = answers->size(); i < n; ++i) {
                        failed << QStringLiteral("%1 %2").arg(uploads[i].mode).arg(uploads[i].entry);
                        logLine(text::updateFailure(correctionCommand(uploads[i])));
                    }
                    QString summary = QStringLiteral("Updated %1 of %2 correction entries").arg(updated).arg(n);
                    if (!skipped.isEmpty()) summary += QStringLiteral("; %1 stored rows left out").arg(skipped.size());
                    // A serial failure still reports the count reached, then shows the serial
                    // error box.
                    if (!error.isEmpty()) {
                        tell(QStringLiteral("%1; %2").arg(summary, error));
                        reportSerialError();
                        return;
                    }
                    if (failed.isEmpty()) {
                        tell(summary);
                        return;
                    }
                    // Fewer answers than rows means the loop ended early, through a stop request,
                    // silence or a busy line.
                    const bool stoppedAnswering = answers->size() < n;
                    // The status and the box list at most 20 failed labels; the box marks any
                    // further ones with an ellipsis.
                    tell(QStringLiteral("%1; failed: %2").arg(summary, failed.mid(0, 20).join(QStringLiteral(", "))));
                    popUp(w_.dialog,
                          QStringLiteral("One or more of the updates failed.\r%1.%2\rFailed: %3%4")
                              .arg(summary,
                                   stoppedAnswering ? QStringLiteral(" The instrument stopped answering.") : QString(),
                                   failed.mid(0, 20).join(QStringLiteral(", ")),
                                   failed.size() > 20 ? QStringLiteral(", …") : QString()),
                          PopUpButtons::Ok, PopUpIcon::Critical);
                });
            });
    });
}

}  // namespace orvanta
