#pragma once
// The signal level monitor window: the level of each marker against wall
// clock time, one plot per marker stacked M1 (top) to M4 in the grView plot.
// Samples are written into the marker-level time series (owned by the sweep
// engine) once per completed sweep while the window is shown. GUI thread only.
#include <QHash>
#include <QObject>
#include <QVector>
#include <functional>

#include "markers/MarkerActions.h"

class QCPGraph;
class QCPLayoutGrid;
class QCPMarginGroup;
class QCPTextElement;
class QCustomPlot;
class QWidget;

namespace orvanta {

class Marker;
class MarkerTimeSeries;

// The level monitor window's controls; any may be null in tests.
struct LevelMonitorWidgets {
    QWidget *fading = nullptr;  // the window: recording only while it is shown
    QCustomPlot *grView = nullptr;

    static LevelMonitorWidgets find(QWidget *fadingWindow);  // throws MissingControl
};

class LevelMonitor : public QObject {
    Q_OBJECT
public:
    explicit LevelMonitor(const LevelMonitorWidgets &widgets, QObject *parent = nullptr);

    LevelMonitorWidgets widgets;
    // Called for a marker whose pattern measurement is running (runTimer
    // valid), after its sample was written: the antenna pattern's updatePolarPlot.
    std::function<void(Marker &)> polarStep;
    // Called after each per-sweep step of the four markers (a marker found
    // "Off" may have ended its pattern measurement there).
    std::function<void()> afterStep;

    // Start-up: empties grView's layout so that the markers' plots fill it,
    // one row each. Call before the markers are made.
    void multiplot();
    bool shown() const;  // the fading window is visible

    // Marker construction hook: adds the marker's plot (tplot) in the next
    // row, titled "Marker {n}", with a local date-time axis, grids and one
    // empty curve.
    void createMarkerTimePlot(Marker &marker);

    // One sample of one marker at timeNow (seconds since the epoch) into row
    // timeIndex of the series, and its plot redrawn. An "Off" marker gets its
    // plot hidden and its pattern measurement ended, and writes nothing.
    void updateMarkerTimePlot(Marker &marker, const QVector<double> &frequencies, double timeNow,
                              MarkerTimeSeries &timeMarkVals);
    // updateMarkerTimePlot of M1..M4 at one time stamp, then one replot. The
    // series is not advanced (the sweep engine's end-of-sweep step does that).
    void updateMarkerTimePlots(const MarkerSet &markers, const QVector<double> &frequencies, double timeNow,
                               MarkerTimeSeries &timeMarkVals);
    // The same for a caller that has the time stamp but not the sweep's
    // frequencies (the sweep engine's end-of-sweep hook): each marker's title
    // precision then comes from its linked trace's displayed frequencies,
    // the data its readout uses.
    void updateMarkerTimePlots(const MarkerSet &markers, double timeNow, MarkerTimeSeries &timeMarkVals);
    // The whole per-sweep step for callers that do not advance the series
    // themselves: nothing in zero span or while the window is hidden; else the
    // current time once, M1..M4, and the series advanced (rotating when full).
    void recordSweep(const MarkerSet &markers, const QVector<double> &frequencies, MarkerTimeSeries &timeMarkVals);

    // The title text of a marker's plot ("" for a marker without one).
    QString title(const Marker &marker) const;
    // The marker's curve (null for a marker without a plot).
    QCPGraph *curve(const Marker &marker) const;

    // Whether the time axes follow the data (true until the user drags or
    // zooms a plot; a double click turns it back on).
    bool autoRange() const { return autoRange_; }

private:
    struct Plot {
        int row = 0;                    // row of the layout, M1 at the top
        QCPLayoutGrid *cell = nullptr;  // title above the axis rect
        QCPTextElement *title = nullptr;
        QCPGraph *curve = nullptr;
    };
    void connectMouse();
    void setPlotShown(Marker &marker, Plot &plot, bool shown);

    QHash<const Marker *, Plot> plots_;
    QCPMarginGroup *margins_ = nullptr;
    bool autoRange_ = true;
    bool mouseConnected_ = false;
};

}  // namespace orvanta
