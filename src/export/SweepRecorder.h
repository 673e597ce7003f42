#pragma once
#include <QObject>
#include <QQueue>
#include <QString>
#include <QVector>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "sweep/RunEnd.h"
#include "sweep/SweepFrame.h"

class QThreadPool;

namespace orvanta {

// Sweep recording: while recording is on (the preferences' saveSweep box),
// the finished sweeps of a run, every one of them in order (the trace model
// hands each over once), go into batches as deep as the history; each batch
// goes to "{stamp}_RBW{rbw}.csv" in the recording folder, written by a
// `writeSweep` Worker on the thread pool: one line per point, the frequency
// and then one level per sweep, oldest first. A batch ends when it holds as
// many sweeps as the history is deep, when the sweep configuration changes
// and when the run ends; so every sweep is in exactly one file. Files are
// written one at a time in the order of their batches; a name already taken
// (two in the same second) gets "_1", "_2", ... before ".csv".
//
// The folder is the preferences' `recordFolder` field (set with setFolder);
// empty means the working directory. Turning recording on with no folder set,
// or the first run that records without one, asks for a folder once
// (askFolder; cancelled: the working directory). The window shows whether
// recording is on and where files go (showRecording), and a file that cannot
// be written (report); the run goes on either way. Firmware that cannot
// stream sweeps records nothing: the window says that recording needs a newer
// firmware instead.
//
// No widgets: the application binds the controls. GUI thread, except
// writeSweep (any thread).
class SweepRecorder : public QObject {
    Q_OBJECT
public:
    // rbwText: the RBW of the file names (rbw_box); mixerLO: the mixer LO
    // frequency in Hz (0 = none). Both read at each save.
    SweepRecorder(QThreadPool *pool, std::function<QString()> rbwText, std::function<double()> mixerLO,
                  QObject *parent = nullptr);
    // Waits for the writes still queued: they refer to this object.
    ~SweepRecorder() override;

    // What the window shows: the recording state (empty: nothing to show), and
    // an event such as a file not written.
    std::function<void(const QString &)> showRecording;
    std::function<void(const QString &)> report;
    // Asks the user for a folder, starting at `start`; empty when cancelled
    // (unset: never asked).
    std::function<QString(const QString &start)> askFolder;
    // A folder was chosen: the folder field shows it (then calls setFolder).
    std::function<void(const QString &folder)> folderChosen;

    // Recording on or off (saveSweep's state, also as stored at start-up).
    void setRecording(bool on);
    // The user turned recording on (saveSweep clicked): asks for a folder
    // once when none is set.
    void turnedOnByUser();
    bool recording() const { return recording_; }
    // The folder field's text (empty: the working directory).
    void setFolder(const QString &text);
    // Asks for a folder now ("choose").
    void chooseFolder();
    // The folder files go to now: the field's folder, or the working directory.
    QString folder() const;

    // A finished sweep of a configuration of `depth` rows over `frequencies`
    // (the trace model's sweepFinished).
    void takeSweep(const QVector<qint64> &frequencies, int depth, const FinishedSweep &sweep);
    // The sweep configuration ended (a restart, the run's end): the batch is
    // written as it is.
    void endBatch();
    // Writes one batch, oldest first, when recording is on.
    void saveFile(const QVector<qint64> &frequencies, const QVector<SweepRow> &sweeps);
    // A run starts (streaming: the firmware streams sweep after sweep, which
    // recording needs) / has ended (its last batch is written).
    void runStarted(bool streaming);
    void runEnded(RunEnd why = RunEnd::Stopped);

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
    // Asks for a folder when none is set and none was asked for yet.
    void askOnce();
    void updateStatus();

    QThreadPool *pool_;
    std::function<QString()> rbwText_;
    std::function<double()> mixerLO_;
    bool recording_ = false;
    QString folderText_;
    QVector<qint64> batchFrequencies_;
    QVector<SweepRow> batch_;  // finished sweeps not yet written, oldest first
    bool asked_ = false;
    bool running_ = false;
    bool streaming_ = true;
    std::mutex mutex_;
    std::condition_variable idle_;
    QQueue<Job> queue_;
    bool writing_ = false;
};

}  // namespace orvanta
