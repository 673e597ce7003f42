#pragma once
#include <QMetaType>
#include <QVector>
#include <QtGlobal>

namespace orvanta {

// One finished sweep: N levels in dBm (NaN = no data). Never written once it
// is made, so it is shared freely between threads (implicitly shared, the
// reference count is atomic): the job's spare rows, the history of the trace
// model, the display and the recording all hold the same row.
using SweepRow = QVector<double>;

// A sweep as it finished: its levels in scan order, its count in its sweep
// configuration and when it finished.
struct FinishedSweep {
    SweepRow levels;            // N levels, dBm, NaN = no data
    qint64 number = 0;          // 1 for the first sweep of its configuration
    qint64 completedUtcMs = 0;  // ms since 1970-01-01T00:00Z, read by the job when the last point arrived
};

// What the measurement job hands the window at a display update (`result`),
// a restart (`resetGUI`) and a run start.
//
// Every finished sweep reaches the window exactly once, in order, in the
// newSweeps of the next frame of its configuration, however many sweeps a
// display frame spans: the window wakes at most once per display frame and
// still sees every sweep (the trace model keeps the history and the holds
// from them). Nothing in a frame is written by the job afterwards: current is
// a copy, the finished rows are shared immutable rows. Making a frame costs
// O(N) (the copy of the sweep in progress) whatever the depth and the rate.
struct SweepFrame {
    QVector<qint64> frequencies;       // Hz, ascending, shared with the job's buffers
    SweepRow current;                  // the sweep in progress: its points so far, the newest finished sweep's beyond
    int rows = 0;                      // depth of the history, M
    qint64 completed = 0;              // sweeps finished in this configuration
    double elapsedNs = 0;              // since the previous display update (`result` only)
    QVector<FinishedSweep> newSweeps;  // finished since the previous frame of this configuration, oldest first
    quint64 configuration = 0;         // the sweep configuration (its buffers); a restart makes a new one
    bool runEnding = false;            // `resetGUI` of the restart that ends the run: nothing follows in it

    int points() const { return int(frequencies.size()); }
    bool isEmpty() const { return rows == 0 || current.isEmpty(); }
};

}  // namespace orvanta

Q_DECLARE_METATYPE(orvanta::SweepFrame)
Q_DECLARE_METATYPE(orvanta::FinishedSweep)
