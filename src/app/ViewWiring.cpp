// The display side of the shell: creating the trace model, the traces, limit
// lines and plots at start-up and connecting them to the sweep engine, the
// markers, the analysis windows, the recording, the exporters and the
// controls. Part of Application; kept apart to keep the start-up readable.
#include <QAbstractButton>
#include <QAbstractSlider>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QSpinBox>
#include <QSqlRecord>
#include <QStackedWidget>
#include <algorithm>
#include <cmath>
#include <limits>
#include <qcustomplot.h>

#include "analysis/AntennaPattern.h"
#include "analysis/LevelMonitor.h"
#include "analysis/PhaseNoise.h"
#include "app/Application.h"
#include "app/RecordingControls.h"
#include "app/StatusPanel.h"
#include "configview/ConfigModels.h"
#include "config/CustomTableModel.h"
#include "config/ModelView.h"
#include "display/InfiniteLine.h"
#include "display/Limit.h"
#include "display/MarkerView.h"
#include "display/PlotExporter.h"
#include "display/PlotMenu.h"
#include "display/SpectrumMath.h"
#include "display/SpectrumView.h"
#include "display/TextBox.h"
#include "display/TimeSpectrum.h"
#include "display/Trace.h"
#include "display/Waterfall.h"
#include "export/ExportFile.h"
#include "export/MonitorCsvExporter.h"
#include "export/PatternCsvExporter.h"
#include "export/ScanExporters.h"
#include "export/SweepRecorder.h"
#include "export/TraceCsvExporter.h"
#include "markers/Marker.h"
#include "markers/MarkerActions.h"
#include "presets/BandSelection.h"
#include "app/SweepPanel.h"
#include "sweep/RunController.h"
#include "sweep/RunState.h"
#include "sweep/TraceModel.h"
#include "sweep/WorkerSignals.h"

namespace orvanta {

// Four traces, named "1" to "4" but stored at indexes 0 to 3, each bound to its checkbox "traceN"
// and type box "tN_type" found by object name; traceModel must already exist, since each Trace is
// given it here.
void Application::createTracesAndLimits() {
    QMainWindow *main = windows.main;
    auto *graph = control<QCustomPlot>(main, "graphWidget");
    for (int i = 0; i < 4; ++i) {
        const QByteArray box = "trace" + QByteArray::number(i + 1);
        const QByteArray type = "t" + QByteArray::number(i + 1) + "_type";
        traces[size_t(i)] =
            new Trace(QString::number(i + 1), graph, traceModel, control<QCheckBox>(main, box.constData()),
                      control<QComboBox>(main, type.constData()));
    }
    // The limit lines start from the Preferences threshold and the current start, stop and span
    // fields in MHz; later moves arrive through the moveEdgeLines hook and the threshold
    // connections in wireDisplay.
    limits = std::make_unique<LimitLines>(graph, control<QSpinBox>(windows.settings, "peakThreshold")->value(),
                                          control<QDoubleSpinBox>(main, "start_freq")->value(),
                                          control<QDoubleSpinBox>(main, "stop_freq")->value(),
                                          control<QDoubleSpinBox>(main, "span_freq")->value());
}

// Each registration stores a factory; the DataExporter it builds is tied to the plot given here,
// and its write callback reads the trace model only when a file is written, so an export holds the
// data of that moment.
void Application::registerPlotExporters() {
    QMainWindow *main = windows.main;
    auto *spectrumPlot = control<QCustomPlot>(main, "graphWidget");
    const QStringList csv{QStringLiteral("*.csv")};
    // The planners' formats: one trace, chosen in the dialog.
    for (const ScanExporter::Format format : {ScanExporter::Format::WWB, ScanExporter::Format::WSM}) {
        const QString name = ScanExporter::nameOf(format);
        registerExporter(name, [this, name, format, spectrumPlot] {
            return std::make_unique<DataExporter>(
                name, spectrumPlot, QStringList{QStringLiteral("*.csv"), QStringLiteral("*.tsv")},
                [this, format](const QString &file, const ExportValues &values) {
                    QVector<ScanExporter::Trace> all;
                    for (int i = 0; i < TraceModel::kTraces; ++i)
                        all.append({traceModel->trace(i).keys, traceModel->trace(i).levels});
                    // The "trace" parameter is one of "1" to "4" and defaults to "1"; its number
                    // is passed on as it stands, one-based.
                    ScanExporter::exportTo(format, all,
                                           values.value(QStringLiteral("trace"), QStringLiteral("1")).toInt(), file);
                },
                QList<ExportParam>{
                    ExportParam{QStringLiteral("trace"),
                                QStringLiteral("Export trace"),
                                {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")},
                                QStringLiteral("1")}});
        });
    }
    // The shown traces, each under its type.
    registerExporter(TraceCsvExporter::kName, [this, spectrumPlot, csv] {
        return std::make_unique<DataExporter>(
            TraceCsvExporter::kName, spectrumPlot, csv, [this](const QString &file, const ExportValues &) {
                QList<TraceColumn> shown;
                // Hidden traces and null entries are skipped; each shown trace is written under
                // its type name and its Trace name.
                for (Trace *t : traces) {
                    if (!t || !t->shown()) continue;
                    const TraceData &d = traceModel->trace(t->index());
                    shown.append({traceTypeName(traceModel->type(t->index())), t->name, d.keys, d.levels});
                }
                TraceCsvExporter::exportTo(shown, file);
            });
    });
    // The samples on the level monitor, bearings and levels on the pattern.
    auto *monitorPlot = control<QCustomPlot>(windows.fading, "grView");
    registerExporter(MonitorCsvExporter::kName, [this, monitorPlot, csv] {
        return std::make_unique<DataExporter>(MonitorCsvExporter::kName, monitorPlot, csv,
                                              [this](const QString &file, const ExportValues &) {
                                                  // The monitor samples depend on the markers, so they
                                                  // are collected at export time with the current
                                                  // markers.
                                                  MonitorCsvExporter::exportTo(levelMonitor->samples(markers), file);
                                              });
    });
    auto *patternPlot = control<QCustomPlot>(windows.pattern, "plotwidget");
    registerExporter(PatternCsvExporter::kName, [this, patternPlot, csv] {
        return std::make_unique<DataExporter>(PatternCsvExporter::kName, patternPlot, csv,
                                              [this](const QString &file, const ExportValues &) {
                                                  QList<BearingSeries> series;
                                                  // One series per pattern marker, carrying its
                                                  // bearings and levels.
                                                  for (const PatternPoints &p : pattern->patternPoints())
                                                      series.append({p.marker, p.bearings, p.levels});
                                                  PatternCsvExporter::exportTo(series, file);
                                              });
    });
    // Status messages from any exporter go to the status panel's report line.
    setExportNotifier([this](const QString &text) { status->report(text); });
}

void Application::setUpPlots() {
    QMainWindow *main = windows.main;
    WaterfallWidgets ww;
    ww.waterfall = control<QCustomPlot>(main, "waterfall");
    ww.histogram = control<QCustomPlot>(main, "histogram");
    ww.waterfall_size = control<QSpinBox>(main, "waterfall_size");
    ww.waterfall_auto = control<QCheckBox>(main, "waterfall_auto");
    waterfall = new Waterfall(ww, this);
    // The waterfall starts with the history depth the memBox holds at start-up.
    waterfall->setDepth(control<QSpinBox>(main, "memBox")->value());

    TimeSpectrumWidgets tw;
    tw.stackedWidget = control<QStackedWidget>(main, "stackedWidget");
    tw.viewNormal = control<QWidget>(main, "ViewNormal");
    tw.view3D = control<QWidget>(main, "View3D");
    tw.openGLWidget = control<QWidget>(main, "openGLWidget");
    tw.grid = control<QCheckBox>(main, "grid");
    tw.glNormals = control<QCheckBox>(main, "glNormals");
    tw.glSmooth = control<QCheckBox>(main, "glSmooth");
    tw.rMulti = control<QWidget>(main, "rMulti");
    tw.rConst = control<QWidget>(main, "rConst");
    tw.rExponent = control<QWidget>(main, "rExponent");
    tw.gMulti = control<QWidget>(main, "gMulti");
    tw.gConst = control<QWidget>(main, "gConst");
    tw.gExponent = control<QWidget>(main, "gExponent");
    tw.bMulti = control<QWidget>(main, "bMulti");
    tw.bConst = control<QWidget>(main, "bConst");
    tw.rotateBy = control<QWidget>(main, "rotateBy");
    tw.panBy = control<QWidget>(main, "panBy");
    tw.zoom = control<QAbstractSlider>(main, "zoom");
    timeSpectrum = new TimeSpectrum(tw, this);

    SpectrumWidgets sw;
    sw.graphWidget = control<QCustomPlot>(main, "graphWidget");
    sw.updates = control<QLabel>(main, "updates");
    sw.points_box = control<QSpinBox>(main, "points_box");
    sw.points_auto = control<QCheckBox>(main, "points_auto");
    sw.scan_button = control<QAbstractButton>(main, "scan_button");
    sw.run3D = control<QAbstractButton>(main, "run3D");
    SpectrumInputs in;
    // runState.sweeping is read with load(), so SpectrumView gets a plain bool each time it asks.
    in.sweeping = [this] { return runState.sweeping.load(); };
    auto *startFreq = control<QDoubleSpinBox>(main, "start_freq");
    auto *stopFreq = control<QDoubleSpinBox>(main, "stop_freq");
    // Read at each call and converted from MHz to Hz, so it follows later edits of the fields.
    in.sweepRange = [startFreq, stopFreq] { return std::make_pair(startFreq->value() * 1e6, stopFreq->value() * 1e6); };
    // SpectrumView is handed the waterfall and the time spectrum, so both must be built above it.
    spectrum = new SpectrumView(sw, in, *traceModel, traces, waterfall, timeSpectrum, this);

    phaseNoise->setupPlot();
    pattern->createPolarGrid(4, 40);

    // Every plot offers "Export..." and "Save image..." in its context menu.
    for (QCustomPlot *plot :
         {control<QCustomPlot>(main, "graphWidget"), control<QCustomPlot>(main, "waterfall"),
          control<QCustomPlot>(windows.phasenoise, "plotWidget"), control<QCustomPlot>(windows.fading, "grView"),
          control<QCustomPlot>(windows.pattern, "plotwidget")})
        PlotMenu::attach(plot);
    // Each exporter is offered where its data are shown.
    registerPlotExporters();
}

// Fills the SweepHooks that SweepPanel calls, then routes worker output through the trace model to
// the views, the recorder and the analysis windows.
void Application::wireDisplay() {
    auto *graph = control<QCustomPlot>(windows.main, "graphWidget");
    SweepHooks &h = runs->hooks;
    h.setGraphRange = [this, graph](double a, double b) {
        // Settings with a span: the axis is a frequency axis again at once
        // (stopped, no data of theirs will come to say so), and the markers
        // and their readouts with it.
        if (b > a && spectrum && spectrum->zeroSpan()) {
            spectrum->leaveZeroSpan();
            refreshMarkers(markers);
        }
        graph->xAxis->setRange(a, b);
        // rpQueuedReplot defers the repaint to the event loop, so several range changes in one
        // pass cost a single replot.
        graph->replot(QCustomPlot::rpQueuedReplot);
    };
    // Moves the low and high frequency limit lines to the Hz positions edgeLines computed in
    // SweepPanel::setGraphFreq.
    h.moveEdgeLines = [this](double low, double high) {
        limits->lowF.line->setPosition(low);
        limits->highF.line->setPosition(high);
    };
    // Returns the axis range in Hz; SweepPanel::mouseScaled divides it by 1e6 for the fields.
    h.visibleRange = [graph] { return std::make_pair(graph->xAxis->range().lower, graph->xAxis->range().upper); };
    // The LO is handed to the model before restart(f), so the restart sees the current LO.
    h.runStarts = [this](const SweepFrame &f) {
        traceModel->setMixerLO(sweep->mixerLO());
        traceModel->restart(f);
        spectrum->runStarts();
    };

    // What the job measures goes into the trace model; everything else reads it.
    WorkerSignals &ws = runs->workerSignals();
    // With traceModel as the context object, the lambda runs in traceModel's thread and is
    // disconnected when traceModel is destroyed; the LO is set again for each frame, so an LO
    // change during a run reaches the next frame.
    connect(&ws, &WorkerSignals::result, traceModel, [this](const SweepFrame &f) {
        traceModel->setMixerLO(sweep->mixerLO());
        traceModel->takeFrame(f);
    });
    connect(&ws, &WorkerSignals::resetGUI, traceModel, [this](const SweepFrame &f) {
        // The restart that ends a run keeps what is on show until the next run.
        if (f.runEnding) return;
        traceModel->restart(f);
        // The view resets after the model restart, so it resets against the restarted data.
        spectrum->resetGUI();
    });
    // A display update: the markers first, so that they share the graph's
    // repaint; then the analysis windows that are shown. In zero span too:
    // the command timer that refreshes them otherwise stands still during a
    // run, and the readouts would keep the values of the span before.
    spectrum->beforeRepaint = [this] {
        refreshMarkers(markers);
        placeReadouts();
    };
    // The plain spectrum always updates; the level monitor and phase noise are redrawn only while
    // shown. A marker's linked trace is one-based, hence linked - 1; phase noise compares traces 1
    // and 2.
    connect(traceModel, &TraceModel::updated, this, [this] {
        spectrum->updateGUI();
        if (levelMonitor->shown())
            levelMonitor->redraw(markers, [this](const Marker &m) { return traceModel->trace(m.linked - 1).keys; });
        if (phaseNoise->shown()) phaseNoise->update(traceModel->trace(0), traceModel->trace(1));
    });
    auto *timePoints = control<QSpinBox>(windows.settings, "timePoints");
    // A restart resets the level monitor to the timePoints value read at that moment and ends the
    // recorder's batch, so no batch runs on past a restart.
    connect(traceModel, &TraceModel::restarted, this, [this, timePoints] {
        levelMonitor->reset(timePoints->value());
        recorder->endBatch();
    });
    // Every finished sweep, however many a display update spans.
    connect(traceModel, &TraceModel::sweepFinished, this, [this](const FinishedSweep &s) {
        // The monitor records against the current markers; the recorder gets the frequency grid
        // and the depth with each sweep.
        levelMonitor->recordSweep(markers, *traceModel, s);
        recorder->takeSweep(traceModel->frequencies(), traceModel->depth(), s);
    });

    // The RBW text and the LO are read through callbacks when the recorder asks, not now; the LO
    // reads 0 while sweep is still null. The recorder works on the shared thread pool.
    recorder = new SweepRecorder(
        &threadpool, [rbw = control<QComboBox>(windows.main, "rbw_box")] { return rbw->currentText(); },
        [this] { return sweep ? sweep->mixerLO() : 0.0; }, this);
    recorder->showRecording = [this](const QString &text) { status->setRecording(text); };
    recorder->report = [this](const QString &text) { status->report(text); };
    // Connects the Preferences record button, folder field and folder chooser to the recorder.
    bindRecordingControls(*recorder, control<QAbstractButton>(windows.settings, "saveSweep"),
                          control<QLineEdit>(windows.settings, "recordFolder"),
                          control<QAbstractButton>(windows.settings, "recordFolderChoose"));
    // The recorder learns of each run's start and end directly from the RunController.
    connect(runs, &RunController::runStarting, recorder, &SweepRecorder::runStarted);
    connect(runs, &RunController::runEnded, recorder, &SweepRecorder::runEnded);

    // A trace's checkbox change is stored by submitting the checkboxes model's mapper.
    for (Trace *t : traces) t->submitCheckboxes = [this] { models->checkboxes->submitMapper(); };
    presets->moveThreshold = [this](double dBm) { limits->threshold.line->setPosition(dBm); };
    // One threshold: the Preferences spin box, stored with the other settings.
    // A drag of the line sets it in whole dB (the line snaps to it) and
    // stores it at once; a value typed there moves the line at once.
    auto *thresholdBox = control<QSpinBox>(windows.settings, "peakThreshold");
    connect(limits->threshold.line, &InfiniteLine::positionChanged, this, [this, thresholdBox](double dBm) {
        // Example: a drag to -47.6 dBm within the box's range rounds to -48; the box is set and
        // stored, then the line is placed at -48. Outside the range the value is clamped first, so
        // the line snaps to the box's limit. Storing happens only when the whole value changed.
        const int whole =
            int(std::lround(std::clamp(dBm, double(thresholdBox->minimum()), double(thresholdBox->maximum()))));
        if (thresholdBox->value() != whole) {
            thresholdBox->setValue(whole);
            models->checkboxes->submitMapper();
        }
        if (dBm != whole) limits->threshold.line->setPosition(whole);
    });
    // The box holds whole dB, so a typed value puts the line exactly on it.
    connect(thresholdBox, QOverload<int>::of(&QSpinBox::valueChanged), this,
            [this](int dBm) { limits->threshold.line->setPosition(dBm); });
    // Each flag shows or hides one reference line.
    presets->showLevelLines = [this](bool best, bool maximum, bool damage) {
        limits->best.visible(best);
        limits->maximum.visible(maximum);
        limits->damage.visible(damage);
    };
}

void Application::placeReadouts() {
    // The strongest point of the shown traces within the visible range: the
    // marker readouts move to the other top corner rather than hide it.
    QCustomPlot *graph = limits ? limits->threshold.line->plot() : nullptr;
    if (!graph) return;
    // Union of the visible marker boxes; with none shown there is nothing to move.
    QRectF covered;
    for (MarkerView *v : markerViews)
        if (v->markerBox->isVisible()) covered |= v->markerBox->rect();
    if (covered.isEmpty()) return;
    const QCPRange shown = graph->xAxis->range();
    // Scans the shown traces within the visible x range for the highest level; keys and levels are
    // paired only up to the shorter of the two. A NaN level never compares greater, so it is never
    // chosen.
    double best = -std::numeric_limits<double>::infinity(), bestKey = 0;
    for (Trace *t : traces) {
        if (!t || !t->shown()) continue;
        const TraceData &d = traceModel->trace(t->index());
        const int n = int(std::min(d.keys.size(), d.levels.size()));
        for (int i = 0; i < n; ++i)
            if (d.levels[i] > best && shown.contains(d.keys[i])) {
                best = d.levels[i];
                bestKey = d.keys[i];
            }
    }
    // best stays at minus infinity when no shown point lies in range, and nothing moves then.
    if (!std::isfinite(best)) return;
    // The peak goes to pixel coordinates to be compared with the box rectangles.
    const QPointF peak(graph->xAxis->coordToPixel(bestKey), graph->yAxis->coordToPixel(best));
    if (!readoutsGiveWay(covered, graph->axisRect()->rect(), peak)) return;
    // All readouts move together to the side opposite the first marker view's present side, so
    // they flip as a group.
    const bool right = !markerViews[0]->readoutOnRight();
    for (MarkerView *v : markerViews) v->setReadoutOnRight(right);
}

void Application::setUpTraces() {
    ModelView &colours = *models->tracecolours;
    colours.unlimited();
    // Colours come from rows 0 to 3 of the trace colour table; an empty entry falls back to
    // yellow.
    for (int i = 0; i < 4; ++i) {
        const QString colour = colours.tm->record(i).value(QStringLiteral("colour")).toString();
        traces[size_t(i)]->setup(colour.isEmpty() ? QStringLiteral("yellow") : colour);
    }
    // Phase noise draws with the pens of traces 1 and 2, which setup has just set.
    phaseNoise->setColours(traces[0]->pen, traces[1]->pen);
    auto *avgBox = control<QSpinBox>(windows.main, "avgBox");
    // Averaging starts with the Average box's start-up value; later changes arrive through
    // connectDisplayPassive.
    traceModel->setAverageRows(avgBox->value());
}

void Application::connectDisplayPassive() {
    for (Trace *t : traces) {
        // Each trace reacts to its own checkbox and type box; activated fires only for user
        // choices, not for setCurrentIndex from code.
        connect(t->checkBox(), &QCheckBox::stateChanged, this, [t] { t->enable(); });
        connect(t->typeBox(), QOverload<int>::of(&QComboBox::activated), this, [t] { t->typeChosen(); });
    }
    // Average feeds the trace model and the waterfall size feeds the waterfall directly, with no
    // handler in between.
    connect(control<QSpinBox>(windows.main, "avgBox"), QOverload<int>::of(&QSpinBox::valueChanged), traceModel,
            &TraceModel::setAverageRows);
    connect(control<QSpinBox>(windows.main, "waterfall_size"), QOverload<int>::of(&QSpinBox::valueChanged), waterfall,
            &Waterfall::setSize);
    // History and Average take a typed number when editing is finished, not
    // at every key: "20" typed into History must not pass through 2 (which
    // would pull Average down to 2 on the way).
    for (const char *name : {"memBox", "avgBox"}) control<QSpinBox>(windows.main, name)->setKeyboardTracking(false);
}

// The click helper finds each button by object name; paired buttons pass opposite signs, and the
// bool or axis letter chooses what moves.
void Application::connectDisplayActive() {
    QMainWindow *main = windows.main;
    auto click = [main](const char *name) { return control<QAbstractButton>(main, name); };
    TimeSpectrum *ts = timeSpectrum;
    connect(click("timeSpectrum"), &QAbstractButton::clicked, ts, &TimeSpectrum::showView3D);
    connect(click("analyser"), &QAbstractButton::clicked, ts, &TimeSpectrum::showViewNormal);
    connect(click("orbitL"), &QAbstractButton::clicked, ts, [ts] { ts->orbit3D(1, true); });
    connect(click("orbitR"), &QAbstractButton::clicked, ts, [ts] { ts->orbit3D(-1, true); });
    connect(click("orbitU"), &QAbstractButton::clicked, ts, [ts] { ts->orbit3D(-1, false); });
    connect(click("orbitD"), &QAbstractButton::clicked, ts, [ts] { ts->orbit3D(1, false); });
    connect(click("timeF"), &QAbstractButton::clicked, ts, [ts] { ts->axes3D(-1, QStringLiteral("X")); });
    connect(click("timeR"), &QAbstractButton::clicked, ts, [ts] { ts->axes3D(1, QStringLiteral("X")); });
    connect(click("freqR"), &QAbstractButton::clicked, ts, [ts] { ts->axes3D(-1, QStringLiteral("Y")); });
    connect(click("freqL"), &QAbstractButton::clicked, ts, [ts] { ts->axes3D(1, QStringLiteral("Y")); });
    connect(click("signalUp"), &QAbstractButton::clicked, ts, [ts] { ts->axes3D(-1, QStringLiteral("Z")); });
    connect(click("signalDown"), &QAbstractButton::clicked, ts, [ts] { ts->axes3D(1, QStringLiteral("Z")); });
    connect(click("gridF"), &QAbstractButton::clicked, ts, [ts] { ts->grid(1); });
    connect(click("gridR"), &QAbstractButton::clicked, ts, [ts] { ts->grid(-1); });
    // Every change of the slider (dragged, clicked, keys), not only drags.
    connect(control<QAbstractSlider>(main, "zoom"), &QAbstractSlider::valueChanged, ts, &TimeSpectrum::zoom3D);
    connect(click("reset3D"), &QAbstractButton::clicked, ts, &TimeSpectrum::reset3D);
}

}  // namespace orvanta
