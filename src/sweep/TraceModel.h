#pragma once
#include <QObject>
#include <QVector>
#include <array>

#include "sweep/SweepFrame.h"
#include "sweep/SweepHistory.h"
#include "sweep/TraceMath.h"

namespace orvanta {

// What a trace holds: where the graph plots each reading (keys: Hz, falling
// with an inverting mixer, or the point numbers 1..N in zero span) and the
// levels (dBm, NaN = no data), of equal length. Both are implicitly shared:
// copies are cheap, and a holder never sees them change.
struct TraceData {
    QVector<double> keys;
    QVector<double> levels;
    bool isEmpty() const { return levels.isEmpty(); }
};

// The traces T1..T4 as data, fed with the measurement job's frames on the GUI
// thread: the readings history and the holds of the current sweep
// configuration (built from every finished sweep), and what each trace shows
// by its type: "Normal" the sweep in progress, "Average" the mean of the
// newest averageRows() history rows, "Max" and "Min" the holds, "Freeze" what
// it showed when it was frozen (kept across restarts and runs). No widgets:
// the spectrum graph draws it; markers, the analysis windows and the
// exporters read it.
//
// Every finished sweep is announced once, in order, by sweepFinished, with
// its completion time; while that signal is being handled, traceAtSweep()
// gives each trace as it stood right after that sweep (so a receiver sees
// every sweep, not only those a display frame happens to show). Then the
// traces are computed from the frame's sweep in progress and `updated` is
// emitted, at most once per display frame.
//
// A type or averaging change takes effect with the next frame. A trace that
// has never had data is empty. GUI thread only.
class TraceModel : public QObject {
    Q_OBJECT
public:
    static constexpr int kTraces = 4;

    explicit TraceModel(QObject *parent = nullptr);

    // ---- settings (trace 0..3 = T1..T4) ----
    void setType(int trace, TraceType type);
    TraceType type(int trace) const;
    // Rows of the average (avgBox), limited to 1..depth() when used.
    void setAverageRows(int rows);
    int averageRows() const { return averageRows_; }
    // The mixer LO in Hz (0: none): decides whether the keys fall.
    void setMixerLO(double hz);

    // ---- feeding ----
    // A new sweep configuration: the run start or the job's restart
    // (`resetGUI`); empty history, holds NaN. The traces keep what they show
    // until the next frame. The restart that ends a run is ignored: what is
    // on show stays until the next run.
    void restart(const SweepFrame &frame);
    // A display update (`result`): every new sweep into the history (each
    // announced), then the traces, then `updated`. A frame of a
    // configuration not seen before restarts first.
    void takeFrame(const SweepFrame &frame);

    // ---- reading ----
    const TraceData &trace(int trace) const;
    // Changes whenever trace(trace) gets new data.
    quint64 revision(int trace) const;
    // While sweepFinished is handled: the trace as it stood right after that
    // sweep (Freeze: its frozen data); at any other time trace(trace).
    TraceData traceAtSweep(int trace) const;

    // The last frame (frequencies, sweep in progress, depth, elapsed time).
    const SweepFrame &frame() const { return frame_; }
    const QVector<qint64> &frequencies() const { return frame_.frequencies; }
    // Keys of the current configuration (see TraceData), and how they were made.
    const QVector<double> &keys() const { return keys_; }
    bool mirrored() const { return mirrored_; }
    bool zeroSpan() const { return zeroSpan_; }
    // The one frequency of a zero-span sweep, Hz; 0 otherwise.
    double zeroSpanFrequency() const;
    // History depth M of the current configuration.
    int depth() const { return history_.rows(); }
    const SweepHistory &history() const { return history_; }
    // History rows with the sweep in progress as row 0 (shared rows; the
    // waterfall and the 3D view draw them).
    QVector<SweepRow> historyRows() const { return history_.rowList(frame_.current); }
    quint64 configuration() const { return frame_.configuration; }

signals:
    // A new configuration began (not for the restart that ends a run).
    void restarted();
    // A finished sweep, oldest first; see traceAtSweep().
    void sweepFinished(const orvanta::FinishedSweep &sweep);
    // The traces were computed from a new frame.
    void updated();

private:
    void refreshKeys();
    QVector<double> levelsOf(TraceType type, const SweepRow &current) const;

    struct Slot {
        TraceType type = TraceType::Normal;
        TraceData data;
        quint64 revision = 0;
    };
    std::array<Slot, kTraces> traces_;
    int averageRows_ = 1;
    double mixerLO_ = 0;
    double keysLO_ = 0;
    QVector<qint64> keysOf_;  // frequencies the keys were made from
    QVector<double> keys_;
    bool mirrored_ = false, zeroSpan_ = false;
    SweepFrame frame_;
    SweepHistory history_;
    const FinishedSweep *announcing_ = nullptr;  // set while sweepFinished is emitted
};

}  // namespace orvanta
