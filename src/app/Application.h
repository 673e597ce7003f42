#pragma once
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QTimer>
#include <functional>
#include <memory>

#include <QSqlDatabase>
#include <array>

#include "base/Windows.h"
#include "config/ConfigPaths.h"
#include "link/PortInfo.h"
#include "markers/MarkerContext.h"
#include "sweep/RunState.h"
#include "sweep/SweepSettings.h"

class QApplication;

namespace orvanta {

class InstrumentController;
class InstrumentLink;
class RunController;
class StatusPanel;
class Marker;
class MarkerKeys;
class MarkerView;
class SweepPanel;
class BandSelection;
class PresetEditor;
class AntennaPattern;
class LevelMonitor;
class PhaseNoise;
class CorrectionTables;
class SdCardBrowser;
class SpectrumView;
class SweepRecorder;
class TimeSpectrum;
class Trace;
class TraceModel;
class Waterfall;
struct ConfigModels;
struct LimitLines;

class Application;

// What a caller of the application may change: the demo adds simulated
// instruments to the port enumeration; tests look inside after start-up.
struct AppOptions {
    // Ports offered in addition to the system's serial ports (the demo's
    // simulated instruments); replaceSystemPorts hides the system's own.
    PortEnumerator extraPorts;
    bool replaceSystemPorts = false;
    // Called by runApplication once start-up is through, before the event
    // loop (the demo wires its extras here).
    std::function<void(Application &)> started;
};

// The application shell: start-up sequence, the windows, both timers, the two
// wiring phases and the shutdown. One instance per process; GUI thread only.
class Application : public QObject {
    Q_OBJECT
public:
    explicit Application(AppOptions options = {});
    ~Application() override;

    // Start-up steps after the application object exists (forms to the start
    // of usbCheck). Throws FormError / MissingControl on a packaging fault and
    // DatabaseError when no configuration database can be had.
    void start();
    // The shutdown; runs once.
    void shutDown();

    // Operations of the shell.
    void setGUI();
    void connectPassive();
    void connectActive();
    void timerTasks();
    void about();
    void quit();  // actionQuit: closes every window
    // Start-up is through (start() returned).
    bool started() const { return started_; }
    const AppOptions &options() const { return options_; }

    // Long-lived objects, in creation order.
    QThreadPool threadpool;
    InstrumentLink *link = nullptr;              // the instrument: port, discovery, command queue
    RunState runState;                           // who holds the port for a run
    InstrumentController *instrument = nullptr;  // the instrument's controls and pop-ups
    Windows windows;
    StatusPanel *status = nullptr;     // the main window's status bar fields
    TraceModel *traceModel = nullptr;  // T1..T4 as data, fed by the sweep engine
    MarkerContext markerContext;
    std::array<Marker *, 4> markers{};          // M1..M4
    std::array<MarkerView *, 4> markerViews{};  // M1..M4 on the graph, with their controls
    MarkerKeys *markerKeys = nullptr;           // the selected marker and the arrow keys
    std::array<Trace *, 4> traces{};            // T1..T4
    std::unique_ptr<LimitLines> limits;         // best, maximum, damage, threshold, lowF, highF, reference
    Waterfall *waterfall = nullptr;
    TimeSpectrum *timeSpectrum = nullptr;
    SpectrumView *spectrum = nullptr;
    SweepRecorder *recorder = nullptr;
    QSqlDatabase config;  // connection "settings"
    std::unique_ptr<ConfigModels> models;
    SweepSettings sweepSettings;
    RunController *runs = nullptr;  // the run lifecycle
    SweepPanel *sweep = nullptr;    // the sweep settings and Run buttons
    BandSelection *presets = nullptr;
    PresetEditor *presetEditor = nullptr;
    SdCardBrowser *sdBrowser = nullptr;
    LevelMonitor *levelMonitor = nullptr;  // holds `multiplot`, the level-monitor plots
    AntennaPattern *pattern = nullptr;
    std::unique_ptr<PhaseNoise> phaseNoise;
    CorrectionTables *corrections = nullptr;
    QTimer *usbCheck = nullptr;
    QString iconPath;
    ConfigPaths configPaths;

private:
    void loadWindows();
    void createAnalysisWindows();
    void createMarkers();
    void createSweepEngine();
    void openConfiguration();
    void fillSpurBox();
    void wireReconnect();
    bool eventFilter(QObject *watched, QEvent *event) override;
    void onModelIdentified(bool ultra);
    void createPresets();
    // Display (ViewWiring.cpp): traces, limit lines, plots, and their wiring.
    void createTracesAndLimits();
    void setUpPlots();
    void registerPlotExporters();
    void wireDisplay();
    void connectDisplayPassive();
    void connectDisplayActive();
    void setUpTraces();
    void placeReadouts();  // the marker readouts away from the strongest signal
    QString configPath() const;

    AppOptions options_;
    bool shutDown_ = false;
    bool started_ = false;
};

// The entry of a list of numbers (RBW values in kHz) nearest to wanted: wanted
// itself when the list holds it; the first entry when wanted is no number;
// empty for an empty list.
QString nearestEntry(const QStringList &entries, const QString &wanted);

// Prepares the process (environment, OpenGL attribute, logging), creates the
// application object, runs start-up, the event loop and the shutdown. Returns
// the process exit status; a missing form ends start-up with a message on the
// error stream and status 1 before any window shows.
int runApplication(int argc, char **argv, AppOptions options);

}  // namespace orvanta
