#pragma once
// The SD-card browser of the tinySA Ultra: lists the card's files with their
// sizes, shows a BMP picture or a CSV file's text, and saves one file or all
// files into a folder on the PC.
//
// Every exchange with the instrument runs as a PortJob on the thread pool, so
// the window answers during every transfer: saveProgress follows the bytes,
// cancelTransfer stops the transfer, transferInfo says what happens. A file is
// written under a temporary name as it arrives and takes its own name only
// when every announced byte is there; a transfer that fails leaves no file.
//
// Threads: the operations and callbacks on the GUI thread; the transfers on
// the pool. No exception leaves an operation.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

#include "tools/PortJob.h"
#include "tools/SdListing.h"
#include "tools/SdTransfer.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QThreadPool;
class QWidget;

namespace orvanta {

class InstrumentLink;
struct RunState;

// Controls of the dialog filebrowse (not owned; they live for the whole run).
struct SdBrowserWidgets {
    QWidget *mainWindow = nullptr;  // refusals are shown here
    QWidget *dialog = nullptr;      // filebrowse: questions and summaries are shown here
    QListWidget *listWidget = nullptr;
    QLabel *picture = nullptr;
    QPushButton *download = nullptr;
    QPushButton *saveAll = nullptr;
    QProgressBar *saveProgress = nullptr;
    QLabel *downloadInfo = nullptr;
    QCheckBox *askForPath = nullptr;
    QPushButton *cancelTransfer = nullptr;
    QLabel *transferInfo = nullptr;

    // Looks the controls up by name in the dialog; throws MissingControl.
    static SdBrowserWidgets find(QWidget *mainWindow, QWidget *filebrowse);
};

class SdCardBrowser : public QObject {
    Q_OBJECT
public:
    // A picture larger than this is not decoded (pixels, and per side).
    static constexpr qint64 kMaxImagePixels = 16 * 1024 * 1024;
    static constexpr int kMaxImageSide = 8192;
    // The listing reply is cut at this length.
    static constexpr int kMaxListingBytes = 1024 * 1024;

    // pool: where transfers run (null: the global pool).
    SdCardBrowser(InstrumentLink &link, RunState &state, const SdBrowserWidgets &widgets, QThreadPool *pool = nullptr,
                  QObject *parent = nullptr);

    // Asks for the download folder (caption given); an empty answer means
    // cancelled. Defaults to a folder dialog on the main window; tests replace it.
    std::function<QString(QWidget *parent, const QString &caption)> chooseFolder;
    // What the user should see in the status bar (a save ended, a listing
    // failed). Unset: log only.
    std::function<void(const QString &text)> report;
    // Bounds of a transfer (tests shorten the waits).
    SdTransferLimits limits;
    // Largest file read for the preview (bytes); larger files can be saved.
    qint64 previewLimit = 16 * 1024 * 1024;

    // Menu action actionBrowse_TinySA: refuses a basic model, a running
    // measurement, another transfer or a missing port (pop-ups on the main
    // window); otherwise shows the dialog and lists the card into it.
    void dialogBrowse();
    // Lists the card again (a PortJob); then(ok) follows on the GUI thread.
    void refreshList(std::function<void(bool ok)> then = {});
    // Reads the selected file (at most previewLimit) into shownFile() and
    // shows it: a BMP as a picture when its size is sane, a CSV or text file
    // as text.
    void fileShow();
    // The chosen (selected) file shown, unless it is on show already; while
    // a transfer runs, after it.
    void previewChosen();
    // Saves the selected file (single), or every file of a fresh listing into
    // one folder asked for once. Asks before replacing files; ends with a
    // summary of what was saved and what was not, and why.
    void saveFile(bool single);
    // Stops the running transfer (cancelTransfer).
    void cancel();
    bool busy() const { return job_.busy(); }

    // The files of the last listing, in listing order (the list's rows).
    const QList<SdEntry> &entries() const { return entries_; }
    // The content of the file shown last (empty when none is).
    const QByteArray &shownFile() const { return shownFile_; }
    // The folder files are saved into, once chosen; empty until then, and
    // after each save when the folder is asked for every time.
    const QString &downloadFolder() const { return downloadFolder_; }

    // Active wiring: download, saveAll, cancelTransfer clicks, listWidget item clicks.
    void connectActive();

    const SdBrowserWidgets &widgets() const { return w_; }

private:
    struct SaveItem {
        SdEntry entry;
        QByteArray command;  // empty: cannot be read over the shell
        QString path;        // empty: no safe local name
        QString note;        // why it cannot be saved, or under which name it is saved
    };
    struct SaveOutcome {
        QString name;
        bool saved = false;
        bool cancelled = false;  // stopped by Cancel (not a failure)
        QString why;             // empty when saved
        qint64 bytes = 0;
    };

    // False (with the pop-up) when the port cannot be used now.
    bool portUsable();
    void showEntries();
    int previewIndex_ = -1;    // entry last asked for by the choice in the list
    bool previewDue_ = false;  // a choice made while a transfer ran
    const SdEntry *selectedEntry() const;
    void setBusy(bool busy);
    void info(const QString &text);
    void tell(const QString &text);  // transferInfo, status bar and log
    SaveItem saveItem(const SdEntry &entry, const QString &folder) const;
    void startSaving(const QList<SaveItem> &items, const QString &folder);
    void savingEnded(const QList<SaveOutcome> &outcomes, int total, const QString &folder, bool cancelled,
                     const QString &error);
    void showPreview(const SdEntry &entry, const SdTransferResult &result, const QString &error);
    void guarded(const char *what, const std::function<void()> &body);

    InstrumentLink &link_;
    RunState &state_;
    SdBrowserWidgets w_;
    PortJob job_;
    QList<SdEntry> entries_;
    // The file a failed transfer left the instrument sending (the discard gave
    // up), until a listing ends at its prompt again; empty when the line is clean.
    QString stillSending_;
    QByteArray shownFile_;
    QString downloadFolder_;
};

}  // namespace orvanta
