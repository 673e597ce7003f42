#include "export/SweepRecorder.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QThreadPool>

#include "app/Log.h"
#include "export/SweepCsv.h"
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
      mixerLO_(std::move(mixerLO)) {}

SweepRecorder::~SweepRecorder() { waitForDone(); }

void SweepRecorder::saveFile(const QVector<qint64> &frequencies, const SweepHistory &history) {
    if (!saveSweep_ || !saveSweep_->isChecked()) return;
    Job job;
    job.stamp = sweepcsv::stamp(QDateTime::currentDateTime());
    job.rbw = rbwBox_ ? rbwBox_->currentText() : QString();
    job.frequencies = frequencies;
    job.history = history;
    const double lo = mixerLO_ ? mixerLO_() : 0;
    job.descending = !frequencies.isEmpty() && lo > double(frequencies.first());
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
    pool_->start(new Worker(QStringLiteral("writeSweep"), [this, job = queue_.dequeue()]() mutable {
        {
            // Released here, before the save counts as done, not when the pool
            // deletes the job later.
            const Job j = std::move(job);
            writeSweep(j.stamp, j.frequencies, j.history, j.rbw, j.descending);
        }
        std::lock_guard<std::mutex> lock(mutex_);
        startNextLocked();  // the next save only after this one: names and order stay deterministic
    }));
}

void SweepRecorder::waitForDone() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return !writing_; });
}

QString SweepRecorder::writeSweep(const QString &stamp, const QVector<qint64> &frequencies,
                                  const SweepHistory &history, const QString &rbw, bool descending,
                                  const QString &directory) {
    const QDir dir(directory.isEmpty() ? QDir::currentPath() : directory);
    const QByteArray text = sweepcsv::table(frequencies, history, descending);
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
    logLine(QStringLiteral("sweep recording %1 not written: %2").arg(name, lastError));
    return QString();
}

}  // namespace orvanta
