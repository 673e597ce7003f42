#pragma once
#include <QString>
#include <QVector>
#include <functional>
#include <mutex>

#include "sweep/SweepBuffers.h"
#include "sweep/SweepMath.h"

namespace orvanta {

// The control values the measurement worker needs, copied from the widgets on
// the GUI thread. Units as in the controls: MHz, kHz as text, ms.
struct SweepSnapshot {
    double startMHz = 100;                      // start_freq
    double stopMHz = 200;                       // stop_freq
    double spanMHz = 100;                       // span_freq
    int pointsBox = 450;                        // points_box
    bool pointsAuto = false;                    // points_auto
    QString rbwText = QStringLiteral("100");    // rbw_box text
    bool rbwAuto = false;                       // rbw_auto
    int rbwX = 3;                               // rbw_x
    int minPoints = 450;                        // minPoints
    int maxPoints = 30000;                      // maxPoints
    int timePoints = 500;                       // timePoints
    QString spurMode = QStringLiteral("auto");  // spur_box text
    int scanMemory = 50;                        // memBox: sweeps kept in the readings history
    double loHz = 0;                            // mixer LO frequency, 0 = no external mixer
    int intervalMs = 50;                        // intervalBox
};

// The mutex-guarded sweep settings snapshot. The GUI thread writes it whenever
// one of its controls changes; the measurement worker reads it (set_arrays,
// sweepTimeout, freqOffset, the RBW command) and never touches a widget.
class SweepSettings {
public:
    SweepSnapshot get() const;
    void set(const SweepSnapshot &s);
    // Changes some fields under the lock: settings.update([](SweepSnapshot &s) { s.scanMemory = 5; });
    void update(const std::function<void(SweepSnapshot &)> &change);

    // The history depth (sweeps kept in the readings history). The snapshot
    // is the one place it is kept; the GUI thread writes it from memBox.
    int historyDepth() const { return get().scanMemory; }

    // Worker-side operations, reading the snapshot.
    QString rbwCommand() const;       // "rbw {value}\r"
    int setPoints() const;            // N, 1..sweepmath::kMaxPoints
    SweepBuffers set_arrays() const;  // fresh buffers of the current configuration
    double sweepTimeout(const QVector<qint64> &frequencies) const;
    // Scan range for the displayed frequencies with the current mixer LO
    // (error and the 88..108 MHz fallback when it would be negative).
    sweepmath::ScanRange freqOffset(const QVector<qint64> &frequencies) const;

    // Pure forms of the above, for callers that already hold a snapshot.
    static int setPoints(const SweepSnapshot &s);
    static SweepBuffers set_arrays(const SweepSnapshot &s);
    static double sweepTimeout(const SweepSnapshot &s, const QVector<qint64> &frequencies);

private:
    mutable std::mutex mutex_;
    SweepSnapshot s_;
};

}  // namespace orvanta
