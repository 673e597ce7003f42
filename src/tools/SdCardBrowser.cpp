/*
 * Drives the SD card dialog of the instrument: it lists the card's files into the list widget,
 * previews the chosen file, and saves one file or all of them into a folder. Every exchange with
 * the instrument runs through the single PortJob job_, and its busyChanged signal enables or
 * disables the buttons. The work is started on the pool thread, and the finishing callback updates
 * entries_, shownFile_ and the widgets. stillSending_ remembers a file the instrument may still be
 * sending, and it blocks listings until a listing ends at the prompt again. previewIndex_ and
 * previewDue_ put off a choice made during a transfer until that transfer ends. Each entry point
 * runs inside guarded, so an exception becomes a message.
 */
#include "tools/SdCardBrowser.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <exception>
#include <memory>
#include <new>

#include "base/Log.h"
#include "base/SafeFile.h"
#include "base/PopUp.h"
#include "base/Windows.h"
#include "base/UserTexts.h"
#include "link/InstrumentLink.h"
#include "sweep/RunState.h"

namespace orvanta {

namespace {

const QString kFolderCaption = QStringLiteral("Select folder to save SD card file");

// Builds the message shown after a transfer ends with the line still busy; the read and save paths
// both use it.
QString stillSendingText(const QString &name) {
    return QStringLiteral(
               "The instrument is still sending %1: wait until it has finished, or reconnect it, "
               "before using the SD card again")
        .arg(name);
}

// The text preview decodes at most this many bytes and shows at most the next constant's number of
// lines.
constexpr int kPreviewTextBytes = 64 * 1024;
constexpr int kPreviewTextLines = 200;
// Progress is posted at most once per period, which is about 20 updates a second; the final
// update, where got reaches total, is never held back.
constexpr double kProgressPeriod = 0.05;   // s between progress updates from a transfer
// Used as the save limit for an entry whose listed size is negative, that is, unknown.
constexpr qint64 kNoLimit = 0xffffffffLL;  // the length header's largest value

// Overall percent for file index of count, where earlier files count as whole; e.g. index 1 of 4
// with 500 of 1000 bytes gives 100*(1+0.5)/4 = 37. The fraction is capped at 1, so an overshoot
// never spills into the next file's share. An announced size of 0 counts as no progress, and a
// count of 0 or less returns 0 instead of dividing by zero.
int percent(int index, qint64 received, qint64 announced, int count) {
    if (count <= 0) return 0;
    const double fraction = announced > 0 ? double(received) / double(announced) : 0.0;
    return int(100.0 * (index + std::min(1.0, fraction)) / count);
}

// Case-insensitive, so "SCAN.BMP" matches "bmp".
bool hasSuffix(const QString &name, const char *suffix) {
    return name.endsWith(QLatin1String(suffix), Qt::CaseInsensitive);
}

}  // namespace

// Fills each pointer from the named child control of the dialog; the main window pointer is kept
// only as the parent for refusal pop-ups.
SdBrowserWidgets SdBrowserWidgets::find(QWidget *mainWindow, QWidget *filebrowse) {
    SdBrowserWidgets w;
    w.mainWindow = mainWindow;
    w.dialog = filebrowse;
    w.listWidget = control<QListWidget>(filebrowse, "listWidget");
    w.picture = control<QLabel>(filebrowse, "picture");
    w.download = control<QPushButton>(filebrowse, "download");
    w.saveAll = control<QPushButton>(filebrowse, "saveAll");
    w.saveProgress = control<QProgressBar>(filebrowse, "saveProgress");
    w.downloadInfo = control<QLabel>(filebrowse, "downloadInfo");
    w.askForPath = control<QCheckBox>(filebrowse, "askForPath");
    w.cancelTransfer = control<QPushButton>(filebrowse, "cancelTransfer");
    w.transferInfo = control<QLabel>(filebrowse, "transferInfo");
    return w;
}

SdCardBrowser::SdCardBrowser(InstrumentLink &link, RunState &state, const SdBrowserWidgets &widgets, QThreadPool *pool,
                             QObject *parent)
    : QObject(parent),
      link_(link),
      state_(state),
      w_(widgets),
      job_(link, state, pool, QStringLiteral("an SD card transfer")) {
    // Default chooser; the public member lets another chooser take its place.
    chooseFolder = [](QWidget *parentWindow, const QString &caption) {
        return QFileDialog::getExistingDirectory(parentWindow, caption);
    };
    // The busy state of the job drives the buttons; the call below sets the idle state at the
    // start: Cancel off, Download and Save all on.
    connect(&job_, &PortJob::busyChanged, this, &SdCardBrowser::setBusy);
    setBusy(false);
}

void SdCardBrowser::connectActive() {
    // Download saves the selected file; Save all lists the card again and then saves every file.
    connect(w_.download, &QPushButton::clicked, this, [this] { saveFile(true); });
    connect(w_.saveAll, &QPushButton::clicked, this, [this] { saveFile(false); });
    connect(w_.cancelTransfer, &QPushButton::clicked, this, &SdCardBrowser::cancel);
    // The file chosen, by the mouse or the arrow keys, is shown. A choice
    // made while a transfer runs is shown after it (the latest one only).
    connect(w_.listWidget, &QListWidget::itemSelectionChanged, this, &SdCardBrowser::previewChosen);
    // Clicking a row that is already selected changes no selection, so only this signal reaches
    // previewChosen. That retries a preview whose read failed, because shownFile_ is then empty.
    connect(w_.listWidget, &QListWidget::itemClicked, this, &SdCardBrowser::previewChosen);
}

// selectedEntry returns a pointer into entries_, so the row index is found by comparing addresses.
void SdCardBrowser::previewChosen() {
    const SdEntry *chosen = selectedEntry();
    if (!chosen) return;
    int index = 0;
    while (index < entries_.size() && &entries_.at(index) != chosen) ++index;
    // During a transfer, only note whether the choice differs from the last preview;
    // setBusy(false) calls this again later.
    if (job_.busy()) {
        previewDue_ = index != previewIndex_;
        return;
    }
    // The same row with content already read is not read a second time.
    if (index == previewIndex_ && !shownFile_.isEmpty()) return;  // on show already
    previewIndex_ = index;
    fileShow();
}

// Runs body and turns a std::exception into a message through tell. bad_alloc gets its own wording
// because its what() text says little.
void SdCardBrowser::guarded(const char *what, const std::function<void()> &body) {
    try {
        body();
    } catch (const std::bad_alloc &) {
        tell(QStringLiteral("SD card %1 failed: out of memory").arg(QLatin1String(what)));
    } catch (const std::exception &e) {
        tell(QStringLiteral("SD card %1 failed: %2").arg(QLatin1String(what), QString::fromLocal8Bit(e.what())));
    }
}

// Connected to PortJob::busyChanged; while busy, only Cancel is enabled.
void SdCardBrowser::setBusy(bool busy) {
    if (w_.cancelTransfer) w_.cancelTransfer->setEnabled(busy);
    // The list stays enabled: disabled, it would lose the keyboard focus to
    // the next button, and the arrow keys would stop moving through it.
    for (QWidget *w : {static_cast<QWidget *>(w_.download), static_cast<QWidget *>(w_.saveAll)})
        if (w) w->setEnabled(!busy);
    // A choice deferred during the transfer is replayed from the event loop, not inside the
    // busyChanged emission.
    if (!busy && previewDue_) {
        previewDue_ = false;
        QTimer::singleShot(0, this, &SdCardBrowser::previewChosen);
    }
}

void SdCardBrowser::info(const QString &text) {
    if (w_.transferInfo) w_.transferInfo->setText(text);
}

// Unlike info, this also logs the text and passes it to report when that callback is set.
void SdCardBrowser::tell(const QString &text) {
    info(text);
    logLine(text);
    if (report) report(text);
}

// Does nothing when idle. The transfer sees the stop request and ends with a Cancelled outcome,
// which is reported later.
void SdCardBrowser::cancel() {
    if (!job_.busy()) return;
    job_.cancel();
    info(QStringLiteral("Cancelling…"));
}

// The checks run in order and the first failure decides: this browser busy (silent), another
// PortJob active, a scan running, the link closed.
bool SdCardBrowser::portUsable() {
    if (job_.busy()) return false;  // the controls are disabled meanwhile
    if (PortJob *other = PortJob::active()) {
        popUp(w_.mainWindow, QStringLiteral("Cannot browse tinySA whilst %1 is running").arg(other->what()),
              PopUpButtons::Ok, PopUpIcon::Info);
        return false;
    }
    if (state_.threadRunning) {
        popUp(w_.mainWindow, QStringLiteral("Cannot browse tinySA whilst a scan is running"), PopUpButtons::Ok,
              PopUpIcon::Info);
        return false;
    }
    if (!link_.isOpen()) {
        popUp(w_.mainWindow, text::tinySaNotFound(), PopUpButtons::Ok, PopUpIcon::Critical);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- listing

void SdCardBrowser::dialogBrowse() {
    guarded("listing", [this] {
        // While this browser's own transfer runs, the dialog is only brought forward: no refusal
        // and no new listing.
        if (job_.busy()) {
            // A transfer of this browser runs: its window is what the user wants.
            if (w_.dialog) {
                w_.dialog->show();
                w_.dialog->raise();
            }
            return;
        }
        // The model is checked only on an open link; a closed link reaches portUsable, which
        // reports that no instrument was found.
        if (link_.isOpen() && link_.model != Model::Ultra) {
            popUp(w_.mainWindow, QStringLiteral("TinySA basic does not have file storage"), PopUpButtons::Ok,
                  PopUpIcon::Info);
            return;
        }
        if (!portUsable()) return;
        if (w_.dialog) {
            w_.dialog->show();
            w_.dialog->raise();
            w_.dialog->activateWindow();
        }
        refreshList();
    });
}

// reply is shared by the pool lambda and the finishing callback, so it outlives this call. The
// exchange sends sd_list and is bounded by kMaxListingBytes and the job's stop flag.
void SdCardBrowser::refreshList(std::function<void(bool ok)> then) {
    auto reply = std::make_shared<shell::Reply>();
    info(QStringLiteral("Reading the card's list of files…"));
    const bool started = job_.start(
        [reply](PortJob &job) {
            *reply = shell::exchange(job.port(), QByteArrayLiteral("sd_list\r"), shell::Bounds{kMaxListingBytes, 10.0},
                                     &job.stop());
        },
        [this, reply, then](const QString &error) {
            // Only a reply that ends at the prompt sets ok, so Save all goes on only after a full
            // listing.
            bool ok = false;
            guarded("listing", [&] {
                if (!error.isEmpty()) {
                    tell(QStringLiteral("SD card listing failed: %1").arg(error));
                    return;
                }
                // A busy line while a file is known to be still coming means the bytes belong to
                // that file, so entries_ is left as it was.
                if (reply->lineBusy && !stillSending_.isEmpty()) {
                    // What came is the rest of an earlier transfer, not a listing.
                    tell(
                        QStringLiteral("The SD card cannot be listed: the instrument is still sending data. "
                                       "Wait until it has finished, or reconnect it, and try again"));
                    return;
                }
                // Reaching the prompt shows the line is clear again; this is the only place
                // stillSending_ is cleared.
                if (reply->end == shell::Reply::End::Prompt) stillSending_.clear();
                // Even a cut or timed-out reply replaces the list, so the files that did arrive
                // are shown.
                const SdListing listing = parseSdListing(reply->text);
                entries_ = listing.entries;
                showEntries();
                switch (reply->end) {
                case shell::Reply::End::Prompt:
                    ok = true;
                    if (!listing.error.isEmpty()) tell(QStringLiteral("SD card: %1").arg(listing.error));
                    else info(QStringLiteral("%1 files on the card").arg(entries_.size()));
                    break;
                case shell::Reply::End::TooLong:
                    tell(QStringLiteral("The SD card listing was cut at %1 bytes: files after that are not shown")
                             .arg(kMaxListingBytes));
                    break;
                case shell::Reply::End::Stopped:
                    info(QStringLiteral("Listing cancelled"));
                    break;
                case shell::Reply::End::TimedOut:
                    tell(entries_.isEmpty() ? QStringLiteral("The instrument did not answer the SD card listing")
                                            : QStringLiteral("The SD card listing ended early: it may be incomplete"));
                    break;
                }
            });
            // Runs after every ending, errors included, with ok false; it sits outside guarded, so
            // it runs even when the body threw.
            if (then) then(ok);
        });
    if (!started) info(QString());
}

// Rebuilding the list invalidates the old row indices, so the preview bookkeeping is reset. The
// blocker keeps clear and addItem from firing previewChosen.
void SdCardBrowser::showEntries() {
    QListWidget *list = w_.listWidget;
    const QSignalBlocker quiet(list);  // a new listing is no choice of a file
    previewIndex_ = -1;
    previewDue_ = false;
    list->clear();
    for (int i = 0; i < entries_.size(); ++i) {
        const SdEntry &e = entries_[i];
        auto *item = new QListWidgetItem(QStringLiteral("%1   (%2)").arg(e.name, sdSizeText(e.size)));
        // The row keeps its entry index, which selectedEntry reads back; the row text reads "name
        // (size)".
        item->setData(Qt::UserRole, i);
        item->setToolTip(e.name);
        list->addItem(item);
    }
}

const SdEntry *SdCardBrowser::selectedEntry() const {
    // The selection, not the current item: a list that takes the focus makes
    // its first row current without selecting it, and that is no choice.
    const QList<QListWidgetItem *> selected = w_.listWidget->selectedItems();
    const QListWidgetItem *item = selected.isEmpty() ? nullptr : selected.first();
    if (!item) return nullptr;
    bool ok = false;
    const int i = item->data(Qt::UserRole).toInt(&ok);
    // An index that is not an integer or is out of range for the current entries_ gives null. The
    // pointer is valid only until entries_ is replaced.
    return ok && i >= 0 && i < entries_.size() ? &entries_[i] : nullptr;
}

// ---------------------------------------------------------------- preview

void SdCardBrowser::fileShow() {
    guarded("preview", [this] {
        const SdEntry *selected = selectedEntry();
        if (!selected || !portUsable()) return;
        // A copy, captured by value in the finishing callback so it does not depend on entries_.
        const SdEntry entry = *selected;
        // Cleared before reading, so a failed read leaves shownFile_ empty and a later click
        // retries.
        shownFile_.clear();
        w_.picture->clear();
        // A size known to be too big is refused here; an unknown (negative) size goes on and is
        // read up to previewLimit.
        if (entry.size > previewLimit) {
            w_.picture->setText(QStringLiteral("%1 is too large to show here (%2); save it instead")
                                    .arg(entry.name, sdSizeText(entry.size)));
            return;
        }
        QString why;
        const QByteArray command = sdReadCommand(entry.raw, &why);
        if (command.isEmpty()) {
            tell(QStringLiteral("SD card file %1 cannot be read: %2").arg(entry.name, why));
            return;
        }
        // E.g. a listed size of -1 with the default previewLimit reads at most 16 MiB.
        const qint64 limit = entry.size >= 0 ? entry.size : previewLimit;
        // result and content are shared with the pool lambda, and content is read only in the
        // callback after the job ends.
        auto result = std::make_shared<SdTransferResult>();
        auto content = std::make_shared<QByteArray>();
        // A copy, so the pool thread never reads the member itself.
        const SdTransferLimits bounds = limits;
        info(QStringLiteral("Reading %1…").arg(entry.name));
        w_.saveProgress->setValue(0);
        job_.start(
            [=](PortJob &job) {
                QBuffer buffer(content.get());
                buffer.open(QIODevice::WriteOnly);
                QElapsedTimer since;
                since.start();
                *result = transferSdFile(
                    job.port(), command, limit, buffer, job.stop(),
                    [&](qint64 got, qint64 total) {
                        // Skips updates less than one period apart, unless got has reached total.
                        if (since.nsecsElapsed() < kProgressPeriod * 1e9 && got < total) return;
                        since.restart();
                        // The widget change is posted, not made on the pool thread; percent of one
                        // file, e.g. 300 of 1200 bytes gives 25.
                        job.post([this, got, total] { w_.saveProgress->setValue(percent(0, got, total, 1)); });
                    },
                    bounds);
            },
            [this, entry, result, content](const QString &error) {
                guarded("preview", [&] {
                    // Only a complete, error-free read is kept as the shown file.
                    if (result->complete() && error.isEmpty()) shownFile_ = *content;
                    showPreview(entry, *result, error);
                });
            });
    });
}

void SdCardBrowser::showPreview(const SdEntry &entry, const SdTransferResult &result, const QString &error) {
    QLabel *picture = w_.picture;
    picture->clear();
    picture->setAlignment(Qt::AlignCenter);
    if (!error.isEmpty() || !result.complete()) {
        w_.saveProgress->setValue(0);
        // A user's cancel is only shown in the label: no log, no report.
        if (error.isEmpty() && result.outcome == SdTransferResult::Outcome::Cancelled) {
            info(QStringLiteral("Cancelled"));
            return;
        }
        // The reason is the job error if there is one. Otherwise the bytes are compared with the
        // listed size, or with previewLimit when the size is unknown.
        const QString why = !error.isEmpty() ? error
                            : entry.size >= 0
                                ? sdTransferProblem(result, entry.size, QStringLiteral("listed at"))
                                : sdTransferProblem(result, previewLimit, QStringLiteral("the preview takes at most"));
        tell(QStringLiteral("SD card file %1 could not be read: %2").arg(entry.name, why));
        // The instrument may still be sending this file, so later listings are refused until one
        // ends at the prompt.
        if (result.lineBusy) {
            stillSending_ = entry.name;
            tell(stillSendingText(entry.name));
        }
        return;
    }
    w_.saveProgress->setValue(100);
    info(QStringLiteral("%1: %2").arg(entry.name, sdSizeText(shownFile_.size())));
    if (hasSuffix(entry.name, "bmp")) {
        QBuffer buffer(&shownFile_);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        // The header says how much memory decoding takes: check it first.
        const QSize size = reader.size();
        if (!size.isValid() || size.isEmpty()) {
            picture->setText(text::notAReadablePicture(entry.name));
            return;
        }
        // The product is taken in qint64 to avoid int overflow; e.g. 8192 × 4096 = 33,554,432
        // pixels passes the side check but exceeds the 16,777,216 pixel limit.
        if (size.width() > kMaxImageSide || size.height() > kMaxImageSide ||
            qint64(size.width()) * size.height() > kMaxImagePixels) {
            picture->setText(QStringLiteral("%1 claims a picture of %2 × %3 pixels: too large to show")
                                 .arg(entry.name)
                                 .arg(size.width())
                                 .arg(size.height()));
            return;
        }
        const QImage image = reader.read();
        if (image.isNull()) {
            picture->setText(text::notAReadablePicture(entry.name));
            return;
        }
        QPixmap pixmap = QPixmap::fromImage(image);
        // Only shrinks, keeping the aspect ratio; a smaller picture is shown at its own size.
        const QSize room = picture->contentsRect().size();
        if (room.isValid() && (pixmap.width() > room.width() || pixmap.height() > room.height()))
            pixmap = pixmap.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        picture->setPixmap(pixmap);
    } else if (hasSuffix(entry.name, "csv") || hasSuffix(entry.name, "txt")) {
        // Only the first 64 KiB is decoded as UTF-8. The text is marked cut when more than 200
        // lines arrive or the file is longer than that; e.g. a 10 KiB file of 300 lines shows 200
        // lines and a final "…".
        QStringList lines = QString::fromUtf8(shownFile_.left(kPreviewTextBytes)).split(QLatin1Char('\n'));
        const bool cut = lines.size() > kPreviewTextLines || shownFile_.size() > kPreviewTextBytes;
        lines = lines.mid(0, kPreviewTextLines);
        for (QString &l : lines)
            if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
        QString text = lines.join(QLatin1Char('\n'));
        if (cut) text += QStringLiteral("\n…");
        if (text.isEmpty()) text = QStringLiteral("(empty file)");
        // Plain text, so markup in the file's content is shown as it is.
        picture->setTextFormat(Qt::PlainText);
        picture->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        picture->setText(text);
    } else {
        picture->setText(QStringLiteral("No preview for %1").arg(entry.name));
    }
}

// ---------------------------------------------------------------- saving

SdCardBrowser::SaveItem SdCardBrowser::saveItem(const SdEntry &entry, const QString &folder) const {
    // Plans one file. An empty command or path means it is skipped, with note giving the reason;
    // note also says "saved as" when the local name differs from the card name.
    SaveItem item;
    item.entry = entry;
    QString why;
    item.command = sdReadCommand(entry.raw, &why);
    if (item.command.isEmpty()) {
        item.note = QStringLiteral("it cannot be read: %1").arg(why);
        return item;
    }
    const QString local = localSdFileName(entry.name, &why);
    if (local.isEmpty()) {
        item.note = why;
        return item;
    }
    item.path = QDir(folder).filePath(local);
    if (local != entry.name) item.note = QStringLiteral("saved as %1").arg(local);
    return item;
}

void SdCardBrowser::saveFile(bool single) {
    guarded("saving", [this, single] {
        // Download with nothing selected does nothing and shows nothing.
        const SdEntry *selected = single ? selectedEntry() : nullptr;
        if (single && !selected) return;
        if (!portUsable()) return;
        w_.saveProgress->setValue(0);
        // Shared by both buttons; for Save all it runs from the listing callback with the fresh
        // entries_.
        auto chooseAndSave = [this, single](const QList<SdEntry> &files) {
            if (files.isEmpty()) {
                if (!single) tell(QStringLiteral("No files on the SD card to save"));
                return;
            }
            // The folder is asked for when none is known yet or when askForPath is ticked. A
            // cancelled dialog stores an empty folder, so the next save asks again.
            if (downloadFolder_.isEmpty() || w_.askForPath->isChecked())
                downloadFolder_ = chooseFolder(w_.mainWindow, kFolderCaption);
            const QString folder = downloadFolder_;
            if (folder.isEmpty()) return;  // cancelled: nothing saved
            QList<SaveItem> items;
            QStringList existing;
            for (const SdEntry &e : files) {
                items.append(saveItem(e, folder));
                // Existing target files are collected so that one question covers them all.
                if (!items.last().path.isEmpty() && QFileInfo::exists(items.last().path))
                    existing << QFileInfo(items.last().path).fileName();
            }
            if (!existing.isEmpty()) {
                // Names at most 8 files and adds ", …" for the rest.
                const QString shown = existing.mid(0, 8).join(QStringLiteral(", ")) +
                                      (existing.size() > 8 ? QStringLiteral(", …") : QString());
                const QString question =
                    existing.size() == 1
                        ? QStringLiteral("%1 already exists in %2.\rReplace it?").arg(existing.first(), folder)
                        : QStringLiteral("%1 of these files already exist in %2: %3.\rReplace them?")
                              .arg(existing.size())
                              .arg(folder, shown);
                // Any answer but Ok stops the whole save before anything is written.
                if (popUp(w_.dialog, question, PopUpButtons::OkCancel, PopUpIcon::Question) != PopUpAnswer::Ok) return;
            }
            startSaving(items, folder);
        };
        if (single) {
            chooseAndSave({*selected});
        } else {
            // A fresh listing: the files as they are on the card now.
            refreshList([this, chooseAndSave](bool ok) {
                // Guarded again, because this runs later from the listing callback; a failed
                // listing saves nothing.
                if (ok) guarded("saving", [&] { chooseAndSave(entries_); });
            });
        }
    });
}

// outcomes, cancelled and stillSending are shared by the pool lambda and the finishing callback.
void SdCardBrowser::startSaving(const QList<SaveItem> &items, const QString &folder) {
    auto outcomes = std::make_shared<QList<SaveOutcome>>();
    auto cancelled = std::make_shared<bool>(false);
    auto stillSending = std::make_shared<QString>();  // the file the line still carries
    const SdTransferLimits bounds = limits;
    const int n = items.size();
    info(n == 1 ? QStringLiteral("Saving %1…").arg(items.first().entry.name)
                : QStringLiteral("Saving %1 files…").arg(n));
    const bool started = job_.start(
        [=](PortJob &job) {
            for (int i = 0; i < n; ++i) {
                const SaveItem &item = items[i];
                SaveOutcome out;
                out.name = item.entry.name;
                // Per-file status is posted only when there are several files.
                job.post([this, i, n, name = item.entry.name] {
                    if (n > 1) info(QStringLiteral("Saving %1 of %2: %3…").arg(i + 1).arg(n).arg(name));
                });
                // Files with no command or path are recorded as failures with their note, and no
                // transfer is made.
                if (item.command.isEmpty() || item.path.isEmpty()) {
                    out.why = item.note;
                } else {
                    SafeFile file(item.path);
                    if (!file.open()) {
                        out.why = text::couldNotBeWritten(file.errorString());
                    } else {
                        // An unknown size is read up to kNoLimit.
                        const qint64 limit = item.entry.size >= 0 ? item.entry.size : kNoLimit;
                        QElapsedTimer since;
                        since.start();
                        const SdTransferResult r = transferSdFile(
                            job.port(), item.command, limit, file, job.stop(),
                            [&](qint64 got, qint64 total) {
                                if (since.nsecsElapsed() < kProgressPeriod * 1e9 && got < total) return;
                                since.restart();
                                job.post(
                                    [this, i, n, got, total] { w_.saveProgress->setValue(percent(i, got, total, n)); });
                            },
                            bounds);
                        // The file takes its name only after every byte arrived and the commit
                        // succeeded.
                        if (r.complete() && file.commit()) {
                            out.saved = true;
                            out.bytes = r.received;
                            out.why = item.note;  // "saved as ..." when renamed
                        } else {
                            file.discard();  // the temporary file goes; no file of that name
                            // A complete transfer whose commit failed is a write error; otherwise
                            // the transfer problem is measured against the limit.
                            out.why = r.complete() ? text::couldNotBeWritten(file.errorString())
                                                   : sdTransferProblem(r, limit, QStringLiteral("listed at"));
                            // A cancelled file is counted neither as saved nor as a failure.
                            out.cancelled = r.outcome == SdTransferResult::Outcome::Cancelled;
                        }
                        if (r.lineBusy) *stillSending = item.entry.name;
                    }
                }
                outcomes->append(out);
                // Marks file i as done: e.g. i = 1 of n = 4 gives percent(2, 0, 0, 4) = 50.
                job.post([this, i, n] { w_.saveProgress->setValue(percent(i + 1, 0, 0, n)); });
                // After a busy line, every later file is recorded as unread and the loop ends.
                if (!stillSending->isEmpty()) {
                    // Every further read would get the rest of that file.
                    for (int j = i + 1; j < n; ++j) {
                        SaveOutcome rest;
                        rest.name = items[j].entry.name;
                        rest.why = QStringLiteral("not read: the instrument was still sending %1").arg(*stillSending);
                        outcomes->append(rest);
                    }
                    break;
                }
                // The stop flag is checked after each file; a stop during a transfer has already
                // ended that transfer through job.stop().
                if (job.stopped()) {
                    *cancelled = true;
                    break;
                }
            }
        },
        [this, outcomes, cancelled, stillSending, folder, n](const QString &error) {
            guarded("saving", [&] {
                savingEnded(*outcomes, n, folder, *cancelled, error);
                if (!stillSending->isEmpty()) {
                    // stillSending_ is set here on the callback side, not by the pool lambda.
                    stillSending_ = *stillSending;
                    tell(stillSendingText(*stillSending));
                }
            });
        });
    if (!started) info(QString());
}

// Saved files with a note add it to the summary. Failures that are not cancellations are listed
// and logged one by one; cancelled files appear in neither.
void SdCardBrowser::savingEnded(const QList<SaveOutcome> &outcomes, int total, const QString &folder, bool cancelled,
                                const QString &error) {
    int saved = 0;
    QStringList failures, notes;
    for (const SaveOutcome &o : outcomes) {
        if (o.saved) {
            ++saved;
            if (!o.why.isEmpty()) notes << QStringLiteral("%1 %2").arg(o.name, o.why);
        } else if (!o.cancelled) {
            failures << QStringLiteral("%1: %2").arg(o.name, o.why);
            logLine(QStringLiteral("SD card file %1 not saved: %2").arg(o.name, o.why));
        }
    }
    // An error from the job itself is added as one more failure.
    if (!error.isEmpty()) failures << QStringLiteral("the transfer failed: %1").arg(error);
    if (saved > 0) w_.downloadInfo->setText(folder);
    // With askForPath ticked, the folder is forgotten so the next save asks again.
    if (w_.askForPath->isChecked()) downloadFolder_.clear();

    // E.g. five files with three saved gives "Saved 3 of 5 files to <folder>"; total counts the
    // planned files, even those a cancel left unread.
    QString summary = total == 1 && saved == 1
                          ? QStringLiteral("Saved %1 to %2").arg(outcomes[0].name, folder)
                          : QStringLiteral("Saved %1 of %2 files to %3").arg(saved).arg(total).arg(folder);
    if (cancelled) summary = QStringLiteral("Cancelled. %1").arg(summary);
    if (!notes.isEmpty()) summary += QStringLiteral(" (%1)").arg(notes.join(QStringLiteral("; ")));
    if (failures.isEmpty()) {
        // The bar is set to 100 only for a save that was not cancelled.
        if (!cancelled) w_.saveProgress->setValue(100);
        tell(summary);
        return;
    }
    // Failures go to the label, the log and report, and also to a Critical pop-up on the dialog.
    tell(QStringLiteral("%1; not saved: %2").arg(summary, failures.join(QStringLiteral("; "))));
    popUp(w_.dialog, QStringLiteral("%1.\rNot saved:\r%2").arg(summary, failures.join(QLatin1Char('\r'))),
          PopUpButtons::Ok, PopUpIcon::Critical);
}

}  // namespace orvanta
