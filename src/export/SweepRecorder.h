#pragma once
#include <QObject>
#include <QQueue>
#include <QString>
#include <QVector>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "sweep/SweepHistory.h"

class QAbstractButton;
class QComboBox;
class QThreadPool;

namespace orvanta {

// Sweep recording: on each save notification (while `saveSweep` is ticked)
// the readings history goes to "{stamp}_RBW{rbw}.csv" in the current
// directory, written by a `writeSweep` Worker on the thread pool. Saves are
// written one at a time in the order of their notifications; a save whose
// name is taken (two in the same second) gets "_1", "_2", ... before ".csv";
// a file that cannot be written is logged and skipped, the run goes on.
class SweepRecorder : public QObject {
    Q_OBJECT
public:
    // mixerLO: the mixer LO frequency in Hz (0 = none), read at each save.
    SweepRecorder(QThreadPool *pool, QAbstractButton *saveSweep, QComboBox *rbw_box,
                  std::function<double()> mixerLO, QObject *parent = nullptr);
    // Waits for the writes still queued: they refer to this object.
    ~SweepRecorder() override;

    // GUI thread: the saveResults handler.
    void saveFile(const QVector<qint64> &frequencies, const SweepHistory &history);

    // Any thread: writes one recording into directory (empty: the current
    // directory). Returns the path written, or an empty string after logging
    // why it could not be written.
    static QString writeSweep(const QString &stamp, const QVector<qint64> &frequencies,
                              const SweepHistory &history, const QString &rbw, bool descending,
                              const QString &directory = QString());

    // Blocks until every queued recording is written (tests, shutdown).
    void waitForDone();

private:
    struct Job {
        QString stamp;
        QVector<qint64> frequencies;
        SweepHistory history;
        QString rbw;
        bool descending = false;
    };
    void startNextLocked();  // mutex_ held

    QThreadPool *pool_;
    QAbstractButton *saveSweep_;
    QComboBox *rbwBox_;
    std::function<double()> mixerLO_;
    std::mutex mutex_;
    std::condition_variable idle_;
    QQueue<Job> queue_;
    bool writing_ = false;
};

}  // namespace orvanta
