#include "export/SweepRecorder.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QThreadPool>

#include "base/Log.h"
#include "export/SweepCsv.h"
#include "link/Firmware.h"
#include "sweep/Worker.h"

namespace orvanta {

namespace {
// Enough for every save of one second; beyond that the clock is not moving.
constexpr int kMaxSuffix = 1000;
}  // namespace

SweepRecorder::SweepRecorder(QThreadPool *pool, QAbstractButton *saveSweep, QComboBox *rbw_box,
                             std::function<double()> mixerLO, QObject *parent)
    : QObject(parent),
      pool_(pool ? pool : QThreadPool::globalInstance()),
      saveSweep_(saveSweep),
      rbwBox_(rbw_box),
      mixerLO_(std::move(mixerLO)) {
    askFolder = [this](const QString &start) {
        QWidget *over = saveSweep_ ? saveSweep_->window() : nullptr;
        return QFileDialog::getExistingDirectory(over, QStringLiteral("Folder for the sweep recordings"), start);
    };
    if (saveSweep_) {
        connect(saveSweep_, &QAbstractButton::clicked, this, &SweepRecorder::saveSweepClicked);
        connect(saveSweep_, &QAbstractButton::toggled, this, &SweepRecorder::updateStatus);
    }
    // A file not written is reported on the GUI thread, whichever thread found it.
    connect(
        this, &SweepRecorder::notWritten, this,
        [this](const QString &m) {
            if (report) report(m);
        },
        Qt::QueuedConnection);
}

SweepRecorder::~SweepRecorder() { waitForDone(); }

void SweepRecorder::setFolderControls(QLineEdit *folder, QAbstractButton *choose) {
    folder_ = folder;
    if (folder_) connect(folder_, &QLineEdit::textChanged, this, &SweepRecorder::updateStatus);
    if (choose) connect(choose, &QAbstractButton::clicked, this, &SweepRecorder::chooseFolder);
    updateStatus();
}

QString SweepRecorder::folder() const {
    const QString set = folder_ ? folder_->text().trimmed() : QString();
    return QDir(set.isEmpty() ? QDir::currentPath() : set).absolutePath();
}

void SweepRecorder::chooseFolder() {
    if (!askFolder) return;
    const QString chosen = askFolder(folder());
    if (!chosen.isEmpty() && folder_) folder_->setText(QDir::toNativeSeparators(chosen));
    asked_ = true;
}

void SweepRecorder::askOnce() {
    if (asked_ || !folder_ || !folder_->text().trimmed().isEmpty()) return;
    chooseFolder();
}

void SweepRecorder::saveSweepClicked(bool on) {
    if (on) askOnce();
    updateStatus();
}

void SweepRecorder::runStarted(bool streaming) {
    running_ = true;
    streaming_ = streaming;
    if (saveSweep_ && saveSweep_->isChecked()) askOnce();
    updateStatus();
}

void SweepRecorder::runEnded() {
    running_ = false;
    updateStatus();
}

void SweepRecorder::updateStatus() {
    if (!showRecording) return;
    if (!saveSweep_ || !saveSweep_->isChecked()) {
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
    if (!saveSweep_ || !saveSweep_->isChecked() || sweeps.isEmpty()) return;
    Job job;
    job.stamp = sweepcsv::stamp(QDateTime::currentDateTime());
    job.rbw = rbwBox_ ? rbwBox_->currentText() : QString();
    job.frequencies = frequencies;
    job.sweeps = sweeps;
    const double lo = mixerLO_ ? mixerLO_() : 0;
    job.descending = !frequencies.isEmpty() && lo > double(frequencies.first());
    job.directory = folder();
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.enqueue(std::move(job));
    if (!writing_) startNextLocked();
}

void SweepRecorder::startNextLocked() {
    if (queue_.isEmpty()) {
        writing_ = false;
        idle_.notify_all();
        return;
    }
    writing_ = true;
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
        QFile file(dir.filePath(name));
        // NewOnly: an earlier recording of the same second is never overwritten.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (file.exists()) continue;
            lastError = file.errorString();
            break;
        }
        if (file.write(text) != text.size() || !file.flush()) {
            lastError = file.errorString();
            file.close();
            file.remove();  // no half-written recording is left behind
            break;
        }
        file.close();
        return file.fileName();
    }
    if (lastError.isEmpty()) lastError = QStringLiteral("too many recordings with this name");
    const QString message = QStringLiteral("sweep recording %1 not written: %2").arg(name, lastError);
    logLine(message);
    if (error)
        *error = QStringLiteral("Sweep recording %1 not written to %2: %3")
                     .arg(name, QDir::toNativeSeparators(dir.absolutePath()), lastError);
    return QString();
}

}  // namespace orvanta
