#pragma once
// The antenna pattern window: a polar radiation pattern per marker, built
// from the marker levels of successive sweeps while the antenna turns, either
// at a constant rate (timed rotation) or heading by heading by hand. Samples
// arrive through the level monitor's per-sweep step, so Measure opens that
// window. GUI thread only.
//
// A timed turn is timed from its first sample (the first sweep after the
// click), which lies at bearing 0. A measurement keeps the way it was started
// (manual or timed, direction and turn time) until it ends, and a marker's points are all of one kind: a
// manual start after a timed pattern (or the other way round) begins afresh.
// Manual points are drawn in bearing order; a finished timed turn and three or
// more headings are drawn as a closed curve. The rings carry their level
// relative to the outer ring, the spokes their bearing.
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>
#include <QVector>
#include <functional>

#include "markers/MarkerActions.h"

class QAbstractButton;
class QCPAbstractItem;
class QCPCurve;
class QCPItemText;
class QCheckBox;
class QCustomPlot;
class QProgressBar;
class QSpinBox;
class QWidget;

namespace orvanta {

class Marker;

// The pattern window's controls (and the windows it consults); any may be
// null in tests, a missing check box counting as unchecked.
struct PatternWidgets {
    QWidget *mainWindow = nullptr;      // parent of pop-ups
    QWidget *fading = nullptr;          // the level monitor window: opened by Measure
    QCustomPlot *plotwidget = nullptr;  // the polar plot
    QProgressBar *progress = nullptr;   // 0..100
    QCheckBox *manual = nullptr;        // manual headings (checked) / timed rotation
    QCheckBox *clockwise = nullptr;
    QCheckBox *beamUp = nullptr;
    QSpinBox *scanCount = nullptr;   // sweeps per manual heading, >= 1
    QAbstractButton *max = nullptr;  // statistic of a heading: exclusive options
    QAbstractButton *avg = nullptr;
    QAbstractButton *min = nullptr;
    QSpinBox *heading = nullptr;         // degrees: entered (manual), shown (timed)
    QSpinBox *rotateTime = nullptr;      // seconds per turn, > 0
    QSpinBox *refdBm = nullptr;          // reference level of the outer ring
    QAbstractButton *measure = nullptr;  // Measure / Stop
    QAbstractButton *clear = nullptr;    // forget every point

    // Looks the controls up (throws MissingControl).
    static PatternWidgets find(QWidget *patternWindow, QWidget *mainWindow, QWidget *fadingWindow);
};

// One marker's points as bearings in degrees (0 up to 360, clockwise) and levels.
struct PatternPoints {
    QString marker;
    QVector<double> bearings;
    QVector<double> levels;
};

class AntennaPattern : public QObject {
    Q_OBJECT
public:
    static constexpr int kRings = 4;
    static const QString kMeasure;  // "Measure"
    static const QString kStop;     // "Stop"

    explicit AntennaPattern(const PatternWidgets &widgets, QObject *parent = nullptr);

    PatternWidgets widgets;
    // M1..M4, for startPolarPlot. Set by the application once they exist.
    MarkerSet markers{};
    // What the window keeps per marker: its pattern curve, and its
    // measurement (running while runTimer is valid; the points as turn times
    // in s or headings in degrees, their levels, and the samples of the
    // current manual heading).
    struct Track {
        QCPCurve *polar = nullptr;  // owned by the plot
        QElapsedTimer runTimer;
        QVector<double> sweeptime;
        QVector<double> amplitude;
        QVector<double> samples;
    };
    Track &track(const Marker &marker);
    const Track &track(const Marker &marker) const;
    bool running(const Marker &marker) const;
    // Ends the marker's measurement (it was set "Off"); its points stay.
    void endMeasurement(Marker &marker);

    // Seconds since the marker's runTimer started. Unset: the runTimer itself.
    // Tests replace it to drive a timed rotation without waiting.
    std::function<double(const Marker &)> elapsedSeconds;

    // Start-up: rings at radius i * radius / rings with their dB labels, a
    // red ring 1/3 of a ring step inside the outer one, 24 spokes every 15
    // degrees with bearing labels every 30, a 1:1 aspect and hidden axes.
    // Drawn below the pattern curves.
    void createPolarGrid(int rings = kRings, double radius = 40.0);
    // Marker construction hook: the marker's pattern curve (track().polar).
    void createPolarCurve(Marker &marker);
    // `measure` clicked: start, or stop while measuring; `clear` clicked: clear.
    void connectPassive();

    // Starts a measurement of every marker that is not "Off", opening the
    // level monitor window when it is closed.
    void startPolarPlot();
    // Ends every running measurement; the points stay.
    void stopPolarPlot();
    // Forgets every marker's points and ends every measurement.
    void clearPattern();
    bool measuring() const;
    // The measure button reads Stop while a measurement runs, else Measure.
    void refreshMeasureButton();

    void setPolarPlot(Marker &marker);
    // One completed sweep of a running measurement of this marker: the
    // level the marker read in it.
    void updatePolarPlot(Marker &marker, double level);
    // The finished timed pattern redrawn with its peak up.
    void rotatePolarPlot(Marker &marker, const QVector<double> &r, const QVector<double> &theta);

    bool levelMonitorShown() const;
    // Number of grid items drawn by createPolarGrid (rings, red ring, spokes, labels).
    int gridItemCount() const { return grid_.size(); }
    // The points of every marker that has some, as bearings and levels.
    QList<PatternPoints> patternPoints() const;
    // The text that says which level the outer ring stands for.
    QString referenceText() const;

private:
    // How a marker's measurement was started; its points follow it.
    struct Run {
        bool manual = false;
        bool clockwise = true;
        double rotateTime = 60;  // s per turn
    };
    bool checked(QCheckBox *box) const;
    Run runOf(const Marker &marker) const;
    double peakOf(const Marker &marker) const;
    void draw(Marker &marker, const QVector<double> &r, const QVector<double> &theta, bool closed);
    void setProgress(int percent);
    void updateReference();

    QVector<QCPAbstractItem *> grid_;
    QCPItemText *reference_ = nullptr;
    QHash<const Marker *, Track> tracks_;
    QHash<const Marker *, Run> runs_;          // the run that made each marker's points
    QHash<const Marker *, double> turnStart_;  // s after the click when a timed turn's first point came
};

}  // namespace orvanta
