#pragma once
#include <QObject>
#include <QPointer>
#include <QVector>
#include <array>
#include <functional>
#include <memory>
#include <utility>

#include "display/HistoryView.h"

class QAbstractButton;
class QCheckBox;
class QCustomPlot;
class QLabel;
class QSpinBox;

namespace orvanta {

class PointerReadout;
class SiTicker;
class TextBox;
class TimeSpectrum;
class Trace;
class TraceModel;
class Waterfall;

// Controls of the main window the spectrum side of the display update writes.
struct SpectrumWidgets {
    QCustomPlot *graphWidget = nullptr;
    QLabel *updates = nullptr;
    QSpinBox *points_box = nullptr;
    QCheckBox *points_auto = nullptr;
    QAbstractButton *scan_button = nullptr;
    QAbstractButton *run3D = nullptr;
};

// Values the display reads from elsewhere, wired by the shell.
struct SpectrumInputs {
    std::function<double()> mixerLO;  // Hz, 0 without an external mixer (bandstype.freq)
    std::function<bool()> sweeping;   // false while a stop is pending
    // Start and stop of the sweep settings, Hz: where "View all" returns to.
    std::function<std::pair<double, double>()> sweepRange;
};

// The spectrum graph and the display update: it draws what the trace model
// holds after each frame (the frequency axis, mirrored with a mixer, "Time"
// in zero span; the four traces; the waterfall and the 3D surface from the
// history) and shows the points read-back, the update rate and the stop
// indication. The mouse wheel zooms the frequency axis (the level axis
// with Ctrl or Shift held); a double click or "View all" in the plot menu
// returns to the sweep range and the default levels; the frequency and level
// under the pointer show in the top-right corner. GUI thread only.
class SpectrumView : public QObject {
    Q_OBJECT
public:
    // Sets the graph up (y -112..-20 dBm, grids, x in Hz with SI prefixes).
    // traces: T1..T4 (null entries are skipped); waterfall and timeSpectrum
    // may be null. The model must outlive the view.
    SpectrumView(const SpectrumWidgets &w, const SpectrumInputs &in, const TraceModel &model,
                 std::array<Trace *, 4> traces, Waterfall *waterfall, TimeSpectrum *timeSpectrum,
                 QObject *parent = nullptr);
    ~SpectrumView() override;

    static void setupGraph(QCustomPlot *graph, SiTicker *ticker);
    // Level range of the graph when it is made and after "View all", dBm.
    static constexpr double kLevelLow = -112, kLevelHigh = -20;
    static const QString &levelAxisTitle();  // "Level (dBm)"

    // The display update, after the model took a frame in.
    void updateGUI();
    // A run starts (the model has restarted): a new waterfall and 3D surface
    // for its buffers, the 3D camera back at its start.
    void runStarts();
    // The worker's restart (the model has restarted): the waterfall is
    // emptied and the 3D surface made anew for the new buffers. (The restart
    // that ends a run is not one: the last data stay on show.)
    void resetGUI();
    // Called by every display update just before it asks for its repaint:
    // graph work waiting for the next frame (the markers' refresh) is done
    // now, so that it shares the update's repaint instead of adding one.
    std::function<void()> beforeRepaint;

    // The settings have a span again (the user left zero span while
    // stopped): the axis reads frequencies at once, before any data of the
    // new settings. The zero-span data stay in the model, off this axis.
    void leaveZeroSpan();

    // Back to the sweep range (point numbers 1..N in zero span) and the
    // default level range.
    void viewAll();
    // The level range that shows the shown traces (F on the graph, "Fit
    // levels" in its menu). The range is never changed otherwise: when no
    // level of the traces has been inside it for kHintAfterSweeps finished
    // sweeps, the graph says so instead (outOfRangeHint).
    void fitLevels();
    static constexpr int kHintAfterSweeps = 3;
    bool outOfRangeHintShown() const;
    QString outOfRangeHintText() const;

    bool zeroSpan() const { return zeroSpan_; }
    // The one frequency of a zero-span sweep, Hz (0 otherwise).
    double zeroSpanFrequency() const { return zeroSpanHz_; }
    bool mirrored() const { return mirrored_; }
    SiTicker *ticker() const { return ticker_; }

    PointerReadout *pointerReadout() const { return pointer_; }

    // Frequency ticks for a plot area `widthPixels` wide whose labels are
    // `labelPixels` wide at most, so that no two labels touch.
    static int tickCountFor(int widthPixels, int labelPixels);
    static constexpr int kMostTicks = 5;  // the ticker's own default: the look of a wide window

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitTickCount();
    void checkLevelsInRange();
    void hideOutOfRangeHint();
    const QVector<double> &frequencyDoubles();

    SpectrumWidgets w_;
    SpectrumInputs in_;
    const TraceModel &model_;
    std::array<Trace *, 4> traces_;
    Waterfall *waterfall_;
    TimeSpectrum *timeSpectrum_;
    SiTicker *ticker_;                   // owned by the axis (shared pointer)
    PointerReadout *pointer_ = nullptr;  // child of this view
    std::unique_ptr<TextBox> hint_;      // no level inside the range: says so
    qint64 outsideSince_ = -1;           // finished sweeps when no level was inside first; -1: some is
    bool zeroSpan_ = false, mirrored_ = false;
    double zeroSpanHz_ = 0;
    int points_ = 0;
    QVector<qint64> lastFreqs_;
    QVector<double> lastFreqDoubles_;
};

}  // namespace orvanta
