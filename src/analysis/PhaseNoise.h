#pragma once
// The phase noise window: one curve per sideband of the carrier at marker 1,
// against the offset from it on a logarithmic axis. Trace 1's data gives the
// lower sideband, trace 2's the upper one; each is referred to its own
// trace's level at the carrier. GUI thread only.
#include <QString>
#include <functional>

class QCPItemText;
class QCustomPlot;
class QWidget;

namespace orvanta {

class Trace;

// The phase noise window's controls; any may be null in tests.
struct PhaseNoiseWidgets {
    QWidget *phasenoise = nullptr;      // the window: computed only while it is shown
    QCustomPlot *plotWidget = nullptr;  // the noise plot; the traces' `noise` curves live on it

    // Looks the plot up in the phasenoise window (throws MissingControl).
    static PhaseNoiseWidgets find(QWidget *phasenoiseWindow);
};

// What the application shell provides.
struct PhaseNoiseHooks {
    std::function<QString()> rbwText;         // rbw_box text, kHz (also while RBW is automatic)
    std::function<int()> rbwX;                // settings rbw_x; 1 when unset
    std::function<double()> marker1Position;  // marker 1 line position, Hz
};

class PhaseNoise {
public:
    explicit PhaseNoise(const PhaseNoiseWidgets &widgets);

    PhaseNoiseWidgets widgets;
    PhaseNoiseHooks hooks;

    // Start-up plot set-up: y -120..-40 dBc/Hz, grids of opacity 0.5, a
    // logarithmic offset axis, axis labels with their units, the value table
    // in the top-right corner, zoom and drag on both axes.
    void setupPlot();
    bool shown() const;  // the phasenoise window is visible

    // One sideband from `trace`'s displayed data into its `noise` curve: lsb
    // true the lower, false the upper sideband. Shows trace1's box; the
    // lower-sideband call also writes marker 1's frequency into it. A trace
    // without data, an unreadable RBW or no marker position leave the curve
    // as it was.
    void phaseNoise(Trace &trace, bool lsb, Trace &trace1);
    // The per-sweep step: phaseNoise(T1, lower) then phaseNoise(T2, upper),
    // then both axes fitted to the curves (until the user zooms or drags; a
    // double click fits them again), the values at the decade offsets written
    // into the table, and one replot.
    void update(Trace &t1, Trace &t2);

    // Whether the axes follow the curves.
    bool autoRange() const { return autoRange_; }
    // The value table as shown: "Offset  Lower  Upper" and a row per decade.
    QString valuesText() const;

private:
    void fitOffsets(Trace &t1, Trace &t2);
    void fitLevels(Trace &t1, Trace &t2);
    void writeValues(Trace &t1, Trace &t2);

    bool autoRange_ = true;
    QCPItemText *values_ = nullptr;
};

}  // namespace orvanta
