#pragma once
#include <QObject>
#include <QQueue>
#include <QString>
#include <QVector>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "sweep/SweepFrame.h"

class QAbstractButton;
class QComboBox;
class QLineEdit;
class QThreadPool;

namespace orvanta {

// Sweep recording: while `saveSweep` is ticked, each batch of finished sweeps
// the measurement job gives (saveResults: every sweep in exactly one batch, in
// order) goes to "{stamp}_RBW{rbw}.csv" in the recording folder, written by a
// `writeSweep` Worker on the thread pool: one line per point, the frequency
// and then one level per sweep, oldest first. Files are written one at a time
// in the order of their batches; a name already taken (two in the same
// second) gets "_1", "_2", ... before ".csv".
//
// The folder is the preferences' `recordFolder` field; empty means the working
// directory. Ticking `saveSweep` with no folder set, or the first run that
// records without one, asks for a folder once (cancelled: the working
// directory). The window shows whether recording is on and where files go
// (showRecording), and a file that cannot be written (report); the run goes
// on either way. Firmware that cannot stream gives no batches: the window says
// that recording needs a newer firmware instead.
//
// GUI thread, except writeSweep (any thread).
class SweepRecorder : public QObject {
    Q_OBJECT
public:
    // mixerLO: the mixer LO frequency in Hz (0 = none), read at each save.
    SweepRecorder(QThreadPool *pool, QAbstractButton *saveSweep, QComboBox *rbw_box, std::function<double()> mixerLO,
                  QObject *parent = nullptr);
    // Waits for the writes still queued: they refer to this object.
    ~SweepRecorder() override;

    // The preferences' folder field and its "choose" button (either may be null).
    void setFolderControls(QLineEdit *folder, QAbstractButton *choose);
    // What the window shows: the recording state (empty: nothing to show), and
    // an event such as a file not written.
    std::function<void(const QString &)> showRecording;
    std::function<void(const QString &)> report;
    // Asks the user for a folder, starting at `start`; empty when cancelled.
    // Defaults to a folder dialog.
    std::function<QString(const QString &start)> askFolder;

    // The folder files go to now: the field's folder, or the working directory.
    QString folder() const;

    // The saveResults handler.
    void saveFile(const QVector<qint64> &frequencies, const QVector<SweepRow> &sweeps);
    // A run starts (streaming: the firmware streams, so it gives batches) / has ended.
    void runStarted(bool streaming);
    void runEnded();

    // Any thread: writes one recording into directory (empty: the current
    // directory). Returns the path written, or an empty string and, in *error,
    // the message saying which file was not written and why (also logged).
    static QString writeSweep(const QString &stamp, const QVector<qint64> &frequencies, const QVector<SweepRow> &sweeps,
                              const QString &rbw, bool descending, const QString &directory = QString(),
                              QString *error = nullptr);

    // Blocks until every queued recording is written (tests, shutdown).
    void waitForDone();

signals:
    // From the writing thread: a recording could not be written (the message).
    void notWritten(const QString &message);

private:
    struct Job {
        QString stamp;
        QVector<qint64> frequencies;
        QVector<SweepRow> sweeps;
        QString rbw;
        bool descending = false;
        QString directory;
    };
    void startNextLocked();  // mutex_ held
    void saveSweepClicked(bool on);
    void chooseFolder();
    // Asks for a folder when none is set and none was asked for yet.
    void askOnce();
    void updateStatus();

    QThreadPool *pool_;
    QAbstractButton *saveSweep_;
    QComboBox *rbwBox_;
    QLineEdit *folder_ = nullptr;
    std::function<double()> mixerLO_;
    bool asked_ = false;
    bool running_ = false;
    bool streaming_ = true;
    std::mutex mutex_;
    std::condition_variable idle_;
    QQueue<Job> queue_;
    bool writing_ = false;
};

}  // namespace orvanta
