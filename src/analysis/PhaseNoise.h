#pragma once
// The phase noise window: one curve per sideband of the carrier at marker 1,
// against the offset from it on a logarithmic axis. Trace 1's data gives the
// lower sideband, trace 2's the upper one; each is referred to its own
// trace's level at the carrier. The traces' data come from the trace model;
// the curves and the frequency box are the window's own. GUI thread only.
#include <QString>
#include <functional>
#include <memory>

#include "sweep/TraceModel.h"

class QCPGraph;
class QCPItemText;
class QCustomPlot;
class QWidget;

namespace orvanta {

class TextBox;

// The phase noise window's controls; any may be null in tests.
struct PhaseNoiseWidgets {
    QWidget *phasenoise = nullptr;      // the window: computed only while it is shown
    QCustomPlot *plotWidget = nullptr;  // the noise plot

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
    ~PhaseNoise();

    PhaseNoiseWidgets widgets;
    PhaseNoiseHooks hooks;

    // Start-up plot set-up: y -120..-40 dBc/Hz, grids of opacity 0.5, a
    // logarithmic offset axis, axis labels with their units, the value table
    // in the top-right corner, zoom and drag on both axes; the two sideband
    // curves (named "1" and "2" after their traces) and the frequency box,
    // hidden at first.
    void setupPlot();
    // The curves in the colours of traces 1 and 2.
    void setColours(const QString &lower, const QString &upper);
    bool shown() const;  // the phasenoise window is visible

    // One sideband from a trace's data into its curve: lsb true the lower
    // (from trace 1), false the upper (from trace 2). Shows the box; the
    // lower-sideband call also writes marker 1's frequency into it, in the
    // format of trace 1's readouts. A trace without data, an unreadable RBW
    // or no marker position leave the curve as it was.
    void phaseNoise(const TraceData &trace, bool lsb, const TraceData &trace1);
    // The step of a display update: phaseNoise(T1, lower) then
    // phaseNoise(T2, upper), then both axes fitted to the curves (until the
    // user zooms or drags; a double click fits them again), the values at the
    // decade offsets written into the table, and one replot.
    void update(const TraceData &t1, const TraceData &t2);

    QCPGraph *lower() const { return lower_; }
    QCPGraph *upper() const { return upper_; }
    TextBox *box() const { return box_.get(); }

    // Whether the axes follow the curves.
    bool autoRange() const { return autoRange_; }
    // The value table as shown: "Offset  Lower  Upper" and a row per decade.
    QString valuesText() const;

private:
    void fitOffsets();
    void fitLevels();
    void writeValues();

    bool autoRange_ = true;
    QCPItemText *values_ = nullptr;
    QCPGraph *lower_ = nullptr, *upper_ = nullptr;  // owned by the plot
    std::unique_ptr<TextBox> box_;
};

}  // namespace orvanta
