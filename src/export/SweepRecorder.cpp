/*
 * Collects streamed sweeps into batches on the GUI thread and writes each batch as a CSV file on a
 * thread pool, one file at a time. takeSweep() and runEnded() close batches through endBatch().
 * saveFile() then snapshots the stamp, RBW, LO direction and folder into a Job. startNextLocked()
 * hands queued jobs to Workers one after another under mutex_, and waitForDone() blocks until
 * writing_ is false. asked_ limits the automatic folder prompt to once.
 */
#include "export/SweepRecorder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QThreadPool>

#include "base/Log.h"
#include "base/SafeFile.h"
#include "export/SweepCsv.h"
#include "link/Firmware.h"
#include "sweep/Worker.h"

namespace orvanta {

namespace {
// Enough for every save of one second; beyond that the clock is not moving.
constexpr int kMaxSuffix = 1000;
}  // namespace

// A null pool falls back to Qt's global pool.
SweepRecorder::SweepRecorder(QThreadPool *pool, std::function<QString()> rbwText, std::function<double()> mixerLO,
                             QObject *parent)
    : QObject(parent),
      pool_(pool ? pool : QThreadPool::globalInstance()),
      rbwText_(std::move(rbwText)),
      mixerLO_(std::move(mixerLO)) {
    // A file not written is reported on the GUI thread, whichever thread found it.
    connect(
        this, &SweepRecorder::notWritten, this,
        [this](const QString &m) {
            if (report) report(m);
        },
        Qt::QueuedConnection);
}

// Queued jobs capture this, so none may still run once the object is gone.
SweepRecorder::~SweepRecorder() { waitForDone(); }

void SweepRecorder::setFolder(const QString &text) {
    folderText_ = text;
    updateStatus();
}

QString SweepRecorder::folder() const {
    const QString set = folderText_.trimmed();
    // A blank or whitespace-only field means the working directory; the result is always an
    // absolute path.
    return QDir(set.isEmpty() ? QDir::currentPath() : set).absolutePath();
}

void SweepRecorder::chooseFolder() {
    if (!askFolder) return;
    const QString chosen = askFolder(folder());
    // Set even when the user cancels, so askOnce() never prompts again after one prompt.
    asked_ = true;
    if (chosen.isEmpty()) return;
    const QString shown = QDir::toNativeSeparators(chosen);
    if (folderChosen) folderChosen(shown);
    setFolder(shown);
}

void SweepRecorder::askOnce() {
    if (asked_ || !folderText_.trimmed().isEmpty()) return;
    chooseFolder();
}

void SweepRecorder::setRecording(bool on) {
    recording_ = on;
    updateStatus();
}

void SweepRecorder::turnedOnByUser() {
    setRecording(true);
    askOnce();
}

void SweepRecorder::runStarted(bool streaming) {
    running_ = true;
    streaming_ = streaming;
    // A new run starts with an empty batch.
    batch_.clear();
    if (recording_) askOnce();
    updateStatus();
}

void SweepRecorder::runEnded(RunEnd) {
    endBatch();
    running_ = false;
    updateStatus();
}

void SweepRecorder::takeSweep(const QVector<qint64> &frequencies, int depth, const FinishedSweep &sweep) {
    if (!streaming_) return;  // one sweep per command: not recorded
    // The configuration is compared by shared data pointer and size, not by contents. A new
    // frequencies vector with equal values still ends the batch.
    if (!batch_.isEmpty() &&
        (frequencies.constData() != batchFrequencies_.constData() || frequencies.size() != batchFrequencies_.size()))
        endBatch();  // another configuration
    batchFrequencies_ = frequencies;
    batch_.append(sweep.levels);
    // A depth of 0 or less counts as 1, so then each sweep becomes its own file.
    if (batch_.size() >= std::max(depth, 1)) endBatch();
}

void SweepRecorder::endBatch() {
    if (batch_.isEmpty()) return;
    // Moving out and then clearing leaves batch_ empty before the save starts.
    const QVector<SweepRow> sweeps = std::move(batch_);
    batch_.clear();
    saveFile(batchFrequencies_, sweeps);
}

void SweepRecorder::updateStatus() {
    if (!showRecording) return;
    if (!recording_) {
        showRecording(QString());
    } else if (running_ && !streaming_) {
        showRecording(QStringLiteral("Not recording: this firmware cannot stream sweeps (%1 or later can)")
                          .arg(firmware::streamingVersion()));
    } else {
        showRecording((running_ ? QStringLiteral("Recording to ") : QStringLiteral("Recording on: files go to ")) +
                      QDir::toNativeSeparators(folder()));
    }
}

void SweepRecorder::saveFile(const QVector<qint64> &frequencies, const QVector<SweepRow> &sweeps) {
    if (!recording_ || sweeps.isEmpty()) return;
    Job job;
    job.stamp = sweepcsv::stamp(QDateTime::currentDateTime());
    job.rbw = rbwText_ ? rbwText_() : QString();
    job.frequencies = frequencies;
    job.sweeps = sweeps;
    // Example: with frequencies starting at 100000000 Hz and an LO of 150000000 Hz, the LO lies
    // above, so the file lists frequencies highest first. An LO of 0 never lies above positive
    // frequencies.
    const double lo = mixerLO_ ? mixerLO_() : 0;
    job.descending = !frequencies.isEmpty() && lo > double(frequencies.first());
    // Read now on the GUI thread, so a later folder change affects only later batches.
    job.directory = folder();
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.enqueue(std::move(job));
    // A write already running starts this job itself when it finishes.
    if (!writing_) startNextLocked();
}

void SweepRecorder::startNextLocked() {
    if (queue_.isEmpty()) {
        writing_ = false;
        // Wakes waitForDone() once the queue is drained.
        idle_.notify_all();
        return;
    }
    writing_ = true;
    // Copied before the dequeue, so the error handler can still name the folder.
    const QString directory = queue_.head().directory;
    pool_->start(new Worker(
        QStringLiteral("writeSweep"),
        [this, job = queue_.dequeue()]() mutable {
            {
                // Released here, before the save counts as done, not when the pool
                // deletes the job later.
                const Job j = std::move(job);
                QString error;
                if (writeSweep(j.stamp, j.frequencies, j.sweeps, j.rbw, j.descending, j.directory, &error).isEmpty())
                    emit notWritten(error);
            }
            // writing_ stays true from one job to the next, so a concurrent saveFile() only
            // enqueues and starts no second writer.
            std::lock_guard<std::mutex> lock(mutex_);
            startNextLocked();  // the next save only after this one: names and order stay deterministic
        },
        [this, directory](const QString &error) {
            // A save that threw (out of memory) is a file not written like any
            // other, and the saves after it go ahead: nobody waits forever.
            emit notWritten(QStringLiteral("Sweep recording not written to %1: %2").arg(directory, error));
            std::lock_guard<std::mutex> lock(mutex_);
            startNextLocked();
        }));
}

void SweepRecorder::waitForDone() {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate guards against spurious wakeups and returns at once when nothing is being
    // written.
    idle_.wait(lock, [this] { return !writing_; });
}

QString SweepRecorder::writeSweep(const QString &stamp, const QVector<qint64> &frequencies,
                                  const QVector<SweepRow> &sweeps, const QString &rbw, bool descending,
                                  const QString &directory, QString *error) {
    const QDir dir(directory.isEmpty() ? QDir::currentPath() : directory);
    const QByteArray text = sweepcsv::table(frequencies, sweeps, descending);
    QString lastError;
    QString name;
    for (int suffix = 0; suffix < kMaxSuffix; ++suffix) {
        name = sweepcsv::fileName(stamp, rbw, suffix);
        // KeepOld: an earlier recording of the same second is never
        // overwritten; a full disk leaves no half-written recording behind.
        SafeFile file(dir.filePath(name), SafeFile::Target::KeepOld);
        // Success returns the final path. A name already taken moves on to the next suffix; any
        // other failure stops trying.
        if (file.open() && file.write(text) == text.size() && file.commit()) return file.fileName();
        if (file.targetExists()) continue;
        lastError = file.errorString();
        break;
    }
    // Empty here only when all 1000 suffixes were already taken.
    if (lastError.isEmpty()) lastError = QStringLiteral("too many recordings with this name");
    const QString message = QStringLiteral("sweep recording %1 not written: %2").arg(name, lastError);
    logLine(message);
    // The log line names only the file, while the user message also names the folder.
    if (error)
        *error = QStringLiteral("Sweep recording %1 not written to %2: %3")
                     .arg(name, QDir::toNativeSeparators(dir.absolutePath()), lastError);
    return QString();
}

}  // namespace orvanta
