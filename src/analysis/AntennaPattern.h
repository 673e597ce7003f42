#pragma once
// The antenna pattern window: a polar radiation pattern per marker, built
// from the marker levels of successive sweeps while the antenna turns, either
// at a constant rate (timed rotation) or heading by heading by hand. Samples
// arrive through the level monitor's per-sweep step, so that window must be
// open while measuring. GUI thread only.
#include <QObject>
#include <QVector>
#include <functional>

#include "markers/MarkerActions.h"

class QAbstractButton;
class QCPAbstractItem;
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
    QWidget *mainWindow = nullptr;     // parent of the "window not open" pop-up
    QWidget *fading = nullptr;         // the level monitor window: must be shown to measure
    QCustomPlot *plotwidget = nullptr; // the polar plot
    QProgressBar *progress = nullptr;  // 0..100
    QCheckBox *manual = nullptr;       // manual headings (checked) / timed rotation
    QCheckBox *clockwise = nullptr;
    QCheckBox *beamUp = nullptr;
    QSpinBox *scanCount = nullptr;     // sweeps per manual heading, >= 1
    QAbstractButton *max = nullptr;    // statistic of a heading: exclusive options
    QAbstractButton *avg = nullptr;
    QAbstractButton *min = nullptr;
    QSpinBox *heading = nullptr;       // degrees: entered (manual), shown (timed)
    QSpinBox *rotateTime = nullptr;    // seconds per turn, > 0
    QSpinBox *refdBm = nullptr;        // reference level of the outer ring
    QAbstractButton *measure = nullptr;

    // Looks the controls up (throws MissingControl).
    static PatternWidgets find(QWidget *patternWindow, QWidget *mainWindow, QWidget *fadingWindow);
};

class AntennaPattern : public QObject {
    Q_OBJECT
public:
    static const QString kNeedsLevelMonitor;  // "Measurement requires Signal Level Monitor window to be open"
    static constexpr int kRings = 4;

    explicit AntennaPattern(const PatternWidgets &widgets, QObject *parent = nullptr);

    PatternWidgets widgets;
    // M1..M4, for startPolarPlot. Set by the application once they exist.
    MarkerSet markers{};
    // Seconds since the marker's runTimer started. Unset: the runTimer itself.
    // Tests replace it to drive a timed rotation without waiting.
    std::function<double(const Marker &)> elapsedSeconds;

    // Start-up: rings at radius i * radius / rings, a red ring 1/3 of a ring
    // step inside the outer one, 24 spokes every 15 degrees, a 1:1 aspect and
    // hidden axes. Drawn below the pattern curves.
    void createPolarGrid(int rings = kRings, double radius = 40.0);
    // Marker construction hook: the marker's pattern curve (`polar`).
    void createPolarCurve(Marker &marker);
    // `measure` clicked: startPolarPlot.
    void connectPassive();

    // Starts a measurement of every marker that is not "Off"; refused with a
    // pop-up on the main window while the level monitor is not shown.
    void startPolarPlot();
    void setPolarPlot(Marker &marker);
    // One completed sweep of a running measurement of this marker.
    void updatePolarPlot(Marker &marker);
    // The finished timed pattern redrawn with its peak up.
    void rotatePolarPlot(Marker &marker, const QVector<double> &r, const QVector<double> &theta);

    bool levelMonitorShown() const;
    // Number of grid items drawn by createPolarGrid (rings, red ring, spokes).
    int gridItemCount() const { return grid_.size(); }

private:
    bool checked(QCheckBox *box) const;
    void draw(Marker &marker, const QVector<QPointF> &points);
    void setProgress(int percent);

    QVector<QCPAbstractItem *> grid_;
};

}  // namespace orvanta
