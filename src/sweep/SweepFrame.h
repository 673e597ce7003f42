#pragma once
#include <QMetaType>
#include <QVector>
#include <QtGlobal>

namespace orvanta {

// One finished sweep: N levels in dBm (NaN = no data). Never written once it
// is made, so it is shared freely between threads (implicitly shared, the
// reference count is atomic): the history, the display and the recording all
// hold the same row.
using SweepRow = QVector<double>;

// The readings history as the measurement job hands it to the window (the
// `result` display update, `resetGUI` and the views made at run start).
//
// Nothing in it is a copy of the history: the finished sweeps are the shared
// immutable rows the job's history holds, and every row without data is the
// one shared row of NaN. Only the sweep in progress and the holds are copied,
// one row each, so making a frame and handing it over costs O(N) whatever the
// depth M. The receiver may keep a frame (or rows of it) as long as it likes;
// the job never writes to what it handed out.
//
// Rows: row 0 is the sweep in progress, row 1 the newest finished sweep, ...,
// row rows-1 the oldest kept. `completed` counts the sweeps finished in this
// configuration: a view that keeps what it drew can draw only the rows that
// are new since the frame it saw last (completed minus the completed of that
// frame, at most rows-1; every row after a resetGUI).
struct SweepFrame {
    QVector<qint64> frequencies;  // Hz, shared with the job's buffers
    SweepRow current;             // row 0: a copy of the sweep in progress
    QVector<SweepRow> finished;   // rows 1.., newest first; fewer than rows-1 before the history is full
    SweepRow noData;              // N NaN: every row beyond `finished`
    int rows = 0;                 // depth of the history, M
    SweepRow maxima;              // max hold, dBm
    SweepRow minima;              // min hold, dBm
    qint64 completed = 0;         // sweeps finished in this configuration
    double elapsedNs = 0;         // since the previous display update (`result` only)

    int points() const { return int(frequencies.size()); }
    bool isEmpty() const { return rows == 0 || current.isEmpty(); }
    // Row r, 0 <= r < rows; N levels.
    const double *row(int r) const {
        if (r <= 0) return current.constData();
        return r - 1 < finished.size() ? finished[r - 1].constData() : noData.constData();
    }
    double at(int r, int p) const { return row(r)[p]; }
    // All rows, row 0 first, as shared rows (O(M) references, no levels copied).
    QVector<SweepRow> rowList() const {
        QVector<SweepRow> all;
        all.reserve(rows);
        for (int r = 0; r < rows; ++r)
            all.append(r == 0 ? current : r - 1 < finished.size() ? finished[r - 1] : noData);
        return all;
    }
};

}  // namespace orvanta

Q_DECLARE_METATYPE(orvanta::SweepFrame)
