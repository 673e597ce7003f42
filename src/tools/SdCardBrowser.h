#pragma once
// The SD-card browser of the tinySA Ultra: lists the card's files through the
// instrument's shell, shows a BMP file, and saves one file or all files into
// a folder on the PC.
//
// Threads: GUI thread only. Every operation talks to the serial port directly
// (outside the command queue) and refuses while the measurement worker runs,
// since the worker then owns the port. Serial errors are caught here: an
// operation that fails reports it and leaves the application running.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>

class QCheckBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QWidget;

namespace orvanta {

class Analyser;
struct Windows;

// Controls of the dialog filebrowse (not owned; they live for the whole run).
struct SdBrowserWidgets {
    QWidget *mainWindow = nullptr;  // refusals and errors are shown here
    QWidget *dialog = nullptr;      // filebrowse
    QListWidget *listWidget = nullptr;
    QLabel *picture = nullptr;
    QPushButton *download = nullptr;
    QPushButton *saveAll = nullptr;
    QProgressBar *saveProgress = nullptr;
    QLabel *downloadInfo = nullptr;
    QCheckBox *askForPath = nullptr;

    // Looks the controls up by name in the dialog; throws MissingControl.
    static SdBrowserWidgets find(QWidget *mainWindow, QWidget *filebrowse);
};

class SdCardBrowser : public QObject {
    Q_OBJECT
public:
    SdCardBrowser(Analyser &tinySA, const SdBrowserWidgets &widgets, QObject *parent = nullptr);

    // Asks for the download folder (caption given); an empty answer means
    // cancelled. Defaults to a folder dialog on the main window; tests replace it.
    std::function<QString(QWidget *parent, const QString &caption)> chooseFolder;

    // Menu action actionBrowse_TinySA: refuses a basic model, a running
    // measurement or a missing port (pop-ups on the main window), otherwise
    // lists the card into listWidget and shows the dialog.
    void dialogBrowse();
    // The reply to "sd_list" after draining the input; empty when no port is
    // open. May throw SerialError.
    QString listSD();
    // Transfers one file: "sd_read {name}", the echo line, a 4-byte length and
    // that many bytes. Each part is waited for at most sdTransferBound of its
    // size; *complete (when given) tells whether every announced byte arrived
    // (false also for a refused read). Returns what arrived; the port's read
    // time-out is 1 s afterwards. May throw SerialError.
    QByteArray readSD(const QString &fileName, bool *complete = nullptr);
    // Saves the selected file (single) or every file of a fresh listing into
    // the download folder, with saveProgress following the files.
    void saveFile(bool single);
    // Transfers the selected file into tinySA.memF and shows it in picture
    // when its name ends in "bmp".
    void fileShow();

    // Active wiring: download and saveAll clicks, listWidget item clicks.
    void connectActive();

    const SdBrowserWidgets &widgets() const { return w_; }

private:
    // False (with the pop-up) when the port cannot be used now.
    bool portUsable();
    // Reports a transfer that ended early; false when `complete` is false.
    bool reportIncomplete(const QString &fileName, qint64 got, bool complete);
    void reportSerialError(const char *where);

    Analyser &tinySA_;
    SdBrowserWidgets w_;
    qint32 lastLength_ = 0;  // announced length of the last transfer, -1 when refused
    QString lastRefusal_;    // the instrument's text when it refused the last read
};

}  // namespace orvanta
