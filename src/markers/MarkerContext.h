#pragma once
// What a marker is connected to: the traces it reads, the controls shared by
// the four markers, and its own controls. Plain structs filled by the
// application (or by a test fixture).
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <functional>

#include "markers/PeakSearch.h"

class QCheckBox;
class QComboBox;
class QCustomPlot;
class QDoubleSpinBox;
class QSpinBox;
class QWidget;

namespace orvanta {

class Marker;

// A trace as the markers read it.
struct MarkerTrace {
    // The trace's displayed data (hertz, dBm); false while it holds none.
    std::function<bool(QVector<double> &frequencies, QVector<double> &levels)> fetch;
    std::function<QString()> colour;  // the trace's colour name (its pen)
    std::function<QString()> type;    // "Normal", "Average", ... (debug log only)
};

// What the four markers share: the main graph, the sweep and RBW controls,
// the traces and the stored frequencies. Owned by the application; it must
// outlive the markers. Every member may stay empty (null) in tests; the
// markers then use neutral defaults (automatic RBW, an unbounded window...).
struct MarkerContext {
    QCustomPlot *graph = nullptr;  // graphWidget; required

    // Main window, megahertz. Setting centreFreq re-centres the sweep.
    QDoubleSpinBox *startFreq = nullptr;
    QDoubleSpinBox *stopFreq = nullptr;
    QDoubleSpinBox *spanFreq = nullptr;
    QDoubleSpinBox *centreFreq = nullptr;
    QCheckBox *rbwAuto = nullptr;  // rbw_auto
    QComboBox *rbwBox = nullptr;   // rbw_box, kHz
    QSpinBox *rbwX = nullptr;      // settings dialog rbw_x

    // The `value` column of the rbwtext list model in row order (kHz).
    // Unset: the items of rbwBox.
    std::function<QStringList()> rbwValues;
    // Positions of the limit lines lowF, highF (Hz) and threshold (dBm).
    std::function<PeakWindow()> searchWindow;
    // T1..T4, filled in when the traces exist (after the markers).
    std::array<MarkerTrace, 4> traces;
    // Submit of the checkboxes mapper (after a trace link change).
    std::function<void()> submitCheckboxes;
    // Column m1f..m4f of the first row of `numbers`, hertz; NaN when absent.
    std::function<double(const QString &column)> savedFrequency;
    // Called after centreToMarker set centreFreq, for the re-centring of the
    // sweep when that is not wired to the spin box's own signal.
    std::function<void()> centreChanged;
    // The frequency of a zero-span sweep on the graph (Hz), NaN while the
    // graph shows a frequency axis. In zero span the x axis holds point
    // numbers: the markers then sit on points and keep their frequencies.
    std::function<double()> zeroSpanFrequency;
    // Called at the end of every Marker constructor: the analysis windows
    // attach the marker's level-monitor plot (tplot) and pattern curve (polar).
    std::function<void(Marker &)> created;

    // Fills the widget pointers from the forms by object name.
    void findControls(QWidget *mainWindow, QWidget *settingsDialog);
};

// The marker's own controls on the main window.
struct MarkerControls {
    QComboBox *type = nullptr;  // m{n}_type
    QSpinBox *trace = nullptr;  // m{n}trace, 1..4
    QSpinBox *track = nullptr;  // m{n}track, rank 1..9

    static MarkerControls find(QWidget *mainWindow, int n);
};

}  // namespace orvanta
