// The display side of the shell: creating the traces, limit lines and plots at
// start-up and connecting them to the sweep engine, the markers and the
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
#include <limits>
#include <qcustomplot.h>

#include "app/Application.h"
#include "app/StatusPanel.h"
#include "analysis/AntennaPattern.h"
#include "analysis/PhaseNoise.h"
#include "configview/ConfigModels.h"
#include "config/CustomTableModel.h"
#include "config/ModelView.h"
#include "display/InfiniteLine.h"
#include "display/Limit.h"
#include "display/PlotMenu.h"
#include "display/SpectrumView.h"
#include "display/FullDataGraph.h"
#include "display/TimeSpectrum.h"
#include "display/Trace.h"
#include "display/Waterfall.h"
#include "export/ExportFile.h"
#include "export/Exporters.h"
#include "export/SweepRecorder.h"
#include "link/Analyser.h"
#include "markers/Marker.h"
#include "markers/MarkerActions.h"
#include "presets/BandSelection.h"
#include "sweep/SweepControls.h"
#include "sweep/WorkerSignals.h"

namespace orvanta {

namespace {
QVector<double> asDoubles(const QVector<qint64> &f) {
    QVector<double> out(f.size());
    for (int i = 0; i < f.size(); ++i) out[i] = double(f[i]);
    return out;
}
// The history of a frame as the display reads it: the frame's shared rows,
// referenced, not copied.
HistoryView view(const SweepFrame &f) { return HistoryView(f.rowList()); }
}  // namespace

void Application::createTracesAndLimits() {
    QMainWindow *main = windows.main;
    auto *graph = control<QCustomPlot>(main, "graphWidget");
    auto *noisePlot = control<QCustomPlot>(windows.phasenoise, "plotWidget");
    for (int i = 0; i < 4; ++i) {
        const QByteArray box = "trace" + QByteArray::number(i + 1);
        const QByteArray type = "t" + QByteArray::number(i + 1) + "_type";
        auto *t = new Trace(QString::number(i + 1), graph, noisePlot, control<QCheckBox>(main, box.constData()),
                            control<QComboBox>(main, type.constData()));
        traces[size_t(i)] = t;
        markerContext.traces[size_t(i)] = MarkerTrace{[t](QVector<double> &f, QVector<double> &l) {
                                                          const auto d = t->fetchData();
                                                          if (!d) return false;
                                                          f = d->frequencies;
                                                          l = d->levels;
                                                          return true;
                                                      },
                                                      [t] { return t->pen; }, [t] { return t->traceType; }};
    }
    limits = std::make_unique<LimitLines>(graph, control<QSpinBox>(windows.settings, "peakThreshold")->value(),
                                          control<QDoubleSpinBox>(main, "start_freq")->value(),
                                          control<QDoubleSpinBox>(main, "stop_freq")->value(),
                                          control<QDoubleSpinBox>(main, "span_freq")->value());
    markerContext.searchWindow = [this] {
        PeakWindow w;
        w.lowF = limits->lowF.line->position();
        w.highF = limits->highF.line->position();
        w.threshold = limits->threshold.line->position();
        return w;
    };
}

void Application::setUpPlots() {
    QMainWindow *main = windows.main;
    WaterfallWidgets ww;
    ww.waterfall = control<QCustomPlot>(main, "waterfall");
    ww.histogram = control<QCustomPlot>(main, "histogram");
    ww.waterfall_size = control<QSpinBox>(main, "waterfall_size");
    ww.waterfall_auto = control<QCheckBox>(main, "waterfall_auto");
    ww.memBox = control<QSpinBox>(main, "memBox");
    waterfall = new Waterfall(ww, this);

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
    in.mixerLO = [this] { return sweep ? sweep->mixerLO() : 0.0; };
    in.sweeping = [this] { return tinySA->sweeping.load(); };
    auto *avgBox = control<QSpinBox>(main, "avgBox");
    in.avgRows = [avgBox] { return avgBox->value(); };
    auto *startFreq = control<QDoubleSpinBox>(main, "start_freq");
    auto *stopFreq = control<QDoubleSpinBox>(main, "stop_freq");
    in.sweepRange = [startFreq, stopFreq] { return std::make_pair(startFreq->value() * 1e6, stopFreq->value() * 1e6); };
    spectrum = new SpectrumView(sw, in, traces, waterfall, timeSpectrum, this);

    phaseNoise->setupPlot();
    pattern->createPolarGrid(4, 40);

    // Every plot offers "Export..." and "Save image..." in its context menu.
    for (QCustomPlot *plot :
         {control<QCustomPlot>(main, "graphWidget"), control<QCustomPlot>(main, "waterfall"),
          control<QCustomPlot>(windows.phasenoise, "plotWidget"), control<QCustomPlot>(windows.fading, "grView"),
          control<QCustomPlot>(windows.pattern, "plotwidget")})
        PlotMenu::attach(plot);
    // Each exporter is offered where its data are: the planners' formats and
    // the shown traces on the spectrum graph, the samples on the level
    // monitor, bearings and levels on the pattern.
    ExportTargets targets;
    targets.spectrum = control<QCustomPlot>(main, "graphWidget");
    targets.traceType = [this](const QCPAbstractPlottable *curve) {
        for (Trace *t : traces)
            if (t && static_cast<const QCPAbstractPlottable *>(t->trace) == curve) return t->traceType;
        return curve->name();
    };
    targets.levelMonitor = control<QCustomPlot>(windows.fading, "grView");
    targets.pattern = control<QCustomPlot>(windows.pattern, "plotwidget");
    targets.patternSeries = [this] {
        QList<BearingSeries> out;
        for (const PatternPoints &p : pattern->patternPoints()) out.append({p.marker, p.bearings, p.levels});
        return out;
    };
    registerExporters(targets);
    setExportNotifier([this](const QString &text) { status->report(text); });
}

void Application::wireDisplay() {
    auto *graph = control<QCustomPlot>(windows.main, "graphWidget");
    SweepHooks &h = sweep->hooks;
    h.setGraphRange = [graph](double a, double b) {
        graph->xAxis->setRange(a, b);
        graph->replot(QCustomPlot::rpQueuedReplot);
    };
    h.moveEdgeLines = [this](double low, double high) {
        limits->lowF.line->setPosition(low);
        limits->highF.line->setPosition(high);
    };
    h.visibleRange = [graph] { return std::make_pair(graph->xAxis->range().lower, graph->xAxis->range().upper); };
    h.createWaterfall = [this](const SweepFrame &f) { waterfall->createWaterfall(asDoubles(f.frequencies), view(f)); };
    h.createTimeSpectrum = [this](const SweepFrame &f) {
        timeSpectrum->createTimeSpectrum(asDoubles(f.frequencies), view(f));
    };
    h.reset3D = [this] { timeSpectrum->reset3D(); };

    WorkerSignals &ws = sweep->workerSignals();
    connect(&ws, &WorkerSignals::result, spectrum, [this](const SweepFrame &f) {
        spectrum->updateGUI(f.frequencies, view(f), f.maxima, f.minima, f.elapsedNs);
    });
    connect(&ws, &WorkerSignals::resetGUI, spectrum,
            [this](const SweepFrame &f) { spectrum->resetGUI(f.frequencies, view(f)); });

    recorder = new SweepRecorder(
        &threadpool, control<QAbstractButton>(windows.settings, "saveSweep"),
        control<QComboBox>(windows.main, "rbw_box"), [this] { return sweep ? sweep->mixerLO() : 0.0; }, this);
    recorder->showRecording = [this](const QString &text) { status->setRecording(text); };
    recorder->report = [this](const QString &text) { status->report(text); };
    recorder->setFolderControls(control<QLineEdit>(windows.settings, "recordFolder"),
                                control<QAbstractButton>(windows.settings, "recordFolderChoose"));
    connect(&ws, &WorkerSignals::saveResults, recorder, &SweepRecorder::saveFile);
    connect(sweep, &SweepControls::runStarting, recorder, &SweepRecorder::runStarted);
    connect(sweep, &SweepControls::runEnded, recorder, &SweepRecorder::runEnded);

    for (Trace *t : traces) t->submitCheckboxes = [this] { models->checkboxes->submitMapper(); };
    markerContext.zeroSpanFrequency = [this] {
        return spectrum->zeroSpan() ? spectrum->zeroSpanFrequency() : std::numeric_limits<double>::quiet_NaN();
    };
    presets->moveThreshold = [this](double dBm) { limits->threshold.line->setPosition(dBm); };
    presets->showLevelLines = [this](bool best, bool maximum, bool damage) {
        limits->best.visible(best);
        limits->maximum.visible(maximum);
        limits->damage.visible(damage);
    };
}

void Application::setUpTraces() {
    ModelView &colours = *models->tracecolours;
    colours.unlimited();
    for (int i = 0; i < 4; ++i) {
        const QString colour = colours.tm->record(i).value(QStringLiteral("colour")).toString();
        traces[size_t(i)]->setup(colour.isEmpty() ? QStringLiteral("yellow") : colour);
    }
}

void Application::connectDisplayPassive() {
    for (Trace *t : traces) {
        connect(t->checkBox(), &QCheckBox::stateChanged, this, [t] { t->enable(); });
        connect(t->typeBox(), QOverload<int>::of(&QComboBox::activated), this, [t] { t->tType(); });
    }
    connect(control<QSpinBox>(windows.main, "waterfall_size"), QOverload<int>::of(&QSpinBox::valueChanged), waterfall,
            &Waterfall::setSize);
    // History and Average take a typed number when editing is finished, not
    // at every key: "20" typed into History must not pass through 2 (which
    // would pull Average down to 2 on the way).
    for (const char *name : {"memBox", "avgBox"}) control<QSpinBox>(windows.main, name)->setKeyboardTracking(false);
}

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
