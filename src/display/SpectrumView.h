#pragma once
#include <QObject>
#include <QPointer>
#include <QVector>
#include <array>
#include <functional>

#include "display/HistoryView.h"

class QAbstractButton;
class QCheckBox;
class QCustomPlot;
class QLabel;
class QSpinBox;

namespace orvanta {

class SiTicker;
class TimeSpectrum;
class Trace;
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

// Values the display update reads from elsewhere, wired by the shell.
struct SpectrumInputs {
    std::function<double()> mixerLO;  // Hz, 0 without an external mixer (bandstype.freq)
    std::function<bool()> sweeping;   // false while a stop is pending
    std::function<int()> avgRows;     // value of avgBox
};

// The spectrum graph and the display update of every `result`: the frequency
// axis (mirrored with a mixer, "Time" in zero span), the four traces, the
// waterfall and the 3D surface, the points read-back, the update rate and the
// stop indication. GUI thread only.
class SpectrumView : public QObject {
    Q_OBJECT
public:
    // Sets the graph up (y -112..-20 dBm, grids, x in Hz with SI prefixes).
    // traces: T1..T4 (null entries are skipped); waterfall and timeSpectrum
    // may be null.
    SpectrumView(const SpectrumWidgets &w, const SpectrumInputs &in, std::array<Trace *, 4> traces,
                 Waterfall *waterfall, TimeSpectrum *timeSpectrum, QObject *parent = nullptr);

    static void setupGraph(QCustomPlot *graph, SiTicker *ticker);

    void updateGUI(const QVector<qint64> &frequencies, const HistoryView &history, const QVector<double> &maxima,
                   const QVector<double> &minima, double elapsedNs);
    void updateGUI(const QVector<double> &frequencies, const HistoryView &history, const QVector<double> &maxima,
                   const QVector<double> &minima, double elapsedNs);
    // The worker's restart: the waterfall is emptied and the 3D surface made
    // anew for the new buffers; then onReset (the marker-level time series).
    void resetGUI(const QVector<qint64> &frequencies, const HistoryView &history);
    std::function<void()> onReset;

    bool zeroSpan() const { return zeroSpan_; }
    bool mirrored() const { return mirrored_; }
    SiTicker *ticker() const { return ticker_; }

private:
    const QVector<double> &frequencyDoubles(const QVector<qint64> &frequencies);
    void alignWaterfall();

    SpectrumWidgets w_;
    SpectrumInputs in_;
    std::array<Trace *, 4> traces_;
    Waterfall *waterfall_;
    TimeSpectrum *timeSpectrum_;
    SiTicker *ticker_;  // owned by the axis (shared pointer)
    bool zeroSpan_ = false, mirrored_ = false;
    QVector<qint64> lastFreqs_;
    QVector<double> lastFreqDoubles_;
};

}  // namespace orvanta
