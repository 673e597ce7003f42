#pragma once
// The signal level monitor window: the level of each marker against wall
// clock time, one plot per marker stacked M1 (top) to M4 in the grView plot.
// While the window is shown, every finished sweep gives one sample of every
// marker (the level it reads on its trace as the trace stood right after
// that sweep), stamped with the sweep's completion time, into the
// marker-level time series; the plots are redrawn from it once per display
// update. GUI thread only.
#include <QHash>
#include <QObject>
#include <QString>
#include <QVector>
#include <functional>

#include "analysis/MarkerTimeSeries.h"
#include "export/MonitorCsvExporter.h"
#include "markers/MarkerActions.h"

class QCPAxisRect;
class QCPGraph;
class QCPLayoutGrid;
class QCPMarginGroup;
class QCPTextElement;
class QCustomPlot;
class QWidget;

namespace orvanta {

class Marker;
class TraceModel;
struct FinishedSweep;

// The level monitor window's controls; any may be null in tests.
struct LevelMonitorWidgets {
    QWidget *fading = nullptr;  // the window: recording only while it is shown
    QCustomPlot *grView = nullptr;

    static LevelMonitorWidgets find(QWidget *fadingWindow);  // throws MissingControl
};

class LevelMonitor : public QObject {
    Q_OBJECT
public:
    // The level a marker reads for the sample being taken.
    using LevelOf = std::function<double(const Marker &)>;
    // The frequencies that set a marker's title precision (its trace's).
    using FrequenciesOf = std::function<QVector<double>(const Marker &)>;

    explicit LevelMonitor(const LevelMonitorWidgets &widgets, QObject *parent = nullptr);

    LevelMonitorWidgets widgets;
    // Called with each sample of a marker that is not "Off": the antenna
    // pattern's per-sweep step (it ignores markers it is not measuring).
    std::function<void(Marker &, double level)> polarStep;
    // Called for a marker found "Off" when a sample is taken: its pattern
    // measurement ends.
    std::function<void(Marker &)> markerOff;
    // Called after each sample of the four markers.
    std::function<void()> afterStep;

    // Start-up: empties grView's layout so that the markers' plots fill it,
    // one row each. Call before the markers are made.
    void multiplot();
    bool shown() const;  // the fading window is visible

    // Marker construction hook: adds the marker's plot in the next row,
    // titled "Marker {n}", with a local date-time axis, grids and one empty
    // curve.
    void createMarkerTimePlot(Marker &marker);
    // Pans and zooms of the time axis of any marker's plot move the others.
    void linkTimeAxes();

    // The time series: `rows` samples (timePoints), emptied.
    void reset(int rows);
    MarkerTimeSeries &series() { return series_; }

    // One sample of M1..M4 at timeNow (seconds since the epoch) in the
    // series' write row, then the series advanced (rotating when full). An
    // "Off" marker writes nothing and its pattern measurement ends. The
    // plots follow at the next redraw().
    void recordSample(const MarkerSet &markers, double timeNow, const LevelOf &levelOf);
    // The step of one finished sweep (a receiver of the trace model's
    // sweepFinished): nothing in zero span or while the window is hidden;
    // else recordSample at the sweep's completion time, each marker reading
    // its trace as it stood after that sweep.
    void recordSweep(const MarkerSet &markers, const TraceModel &model, const FinishedSweep &sweep);
    // The plots from the series: titles ("Marker {n} = {frequency}", its
    // precision from frequenciesOf, the marker's own unit), curves in their
    // trace's colours, "Off" markers' plots out of the way, the time axes
    // following the samples unless the user took them over; one replot.
    // Nothing when no sample came since the last redraw, unless `always`.
    void redraw(const MarkerSet &markers, const FrequenciesOf &frequenciesOf, bool always = false);

    // The samples of the markers that are not "Off", by marker, oldest
    // first (what the export writes).
    QList<LevelSeries> samples(const MarkerSet &markers) const;

    // The title text of a marker's plot ("" for a marker without one).
    QString title(const Marker &marker) const;
    // The marker's plot and curve (null for a marker without a plot).
    QCPAxisRect *plotOf(const Marker &marker) const;
    QCPGraph *curve(const Marker &marker) const;

    // Whether the time axes follow the data (true until the user drags or
    // zooms a plot; a double click turns it back on).
    bool autoRange() const { return autoRange_; }

private:
    struct Plot {
        int row = 0;                    // row of the layout, M1 at the top
        QCPLayoutGrid *cell = nullptr;  // title above the axis rect
        QCPTextElement *title = nullptr;
        QCPAxisRect *rect = nullptr;
        QCPGraph *curve = nullptr;
    };
    void connectMouse();
    void setPlotShown(Plot &plot, bool shown);
    void redrawPlot(Marker &marker, Plot &plot, const QVector<double> &frequencies);

    QHash<const Marker *, Plot> plots_;
    MarkerTimeSeries series_;
    QCPMarginGroup *margins_ = nullptr;
    bool autoRange_ = true;
    bool mouseConnected_ = false;
    bool dirty_ = false;  // samples since the last redraw
};

}  // namespace orvanta
