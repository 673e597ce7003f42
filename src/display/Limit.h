#pragma once
#include <QString>
#include <memory>
#include <optional>

class QCustomPlot;

namespace orvanta {

class InfiniteLine;

// A limit line of the spectrum graph. GUI thread only; owns its line.
class Limit {
public:
    // x: frequency (Hz) of a vertical line; y: level (dBm) of a horizontal
    // one; exactly one of them is given.
    Limit(QCustomPlot *graph, const QString &pen, std::optional<double> x, std::optional<double> y, bool movable);
    ~Limit();
    Limit(const Limit &) = delete;
    Limit &operator=(const Limit &) = delete;

    QString pen;  // colour name
    std::optional<double> x;
    std::optional<double> y;  // follows the line when it is moved
    bool movable;
    InfiniteLine *line = nullptr;  // made by create()

    // Adds the line: label "{value:.1f}" for a level line, kept up to date
    // when the line moves (empty for a frequency line), at 0.98 of its
    // length, draggable; a glyph of 10 pixels
    // at `place`; a dashed pen of width 0.5 when `dash`.
    void create(bool dash = false, const QString &glyph = QString(), double place = 0.99);
    void visible(bool show = true);

    // The label text of a level line: the level with one decimal.
    static QString levelLabel(double level);

private:
    QCustomPlot *graph_;
    std::unique_ptr<InfiniteLine> owned_;
};

// The seven limit lines of the spectrum graph, made and created together
// when the main window is built.
struct LimitLines {
    // peakThreshold: dBm (settings dialog); start, stop, span: MHz (form).
    LimitLines(QCustomPlot *graph, double peakThreshold, double startMHz, double stopMHz, double spanMHz);

    Limit best, maximum, damage, threshold, lowF, highF, reference;

    // The graph-range step: moves lowF and highF one twentieth of the span
    // inside the edges; with zero span they stay where they are.
    void setFrequencyRange(double startMHz, double stopMHz, double spanMHz);
};

}  // namespace orvanta
