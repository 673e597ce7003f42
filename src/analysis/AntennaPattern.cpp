/*
 * Draws one polar curve per marker and turns level samples into antenna patterns in two modes.
 * Samples reach updatePolarPlot from the level monitor's per-sweep step. In manual mode each
 * heading collects scanCount samples and keeps one statistic of them at that heading; in timed
 * mode each sample is placed by its time into a turn of rotateTime seconds. Per-marker state is
 * kept by marker address in tracks_ (curve, run timer, positions, levels, pending samples), runs_
 * (settings captured at start) and turnStart_. The buttons act on the markers list through
 * connectPassive.
 */
#include "analysis/AntennaPattern.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QProgressBar>
#include <QSpinBox>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <numeric>
#include <qcustomplot.h>

#include "analysis/PatternMath.h"
#include "analysis/PlotStyle.h"
#include "base/Windows.h"
#include "markers/Marker.h"

namespace orvanta {

// These are the measure button's two captions. refreshMeasureButton picks one from measuring(),
// and the click handler decides by the same test, so caption and action agree.
const QString AntennaPattern::kMeasure = QStringLiteral("Measure");
const QString AntennaPattern::kStop = QStringLiteral("Stop");

namespace {

// A marker without a trace colour draws in yellow, the same colour a new curve starts with.
QPen markerPen(const Marker &marker) {
    const QString colour = marker.traceColour();
    return QPen(colour.isEmpty() ? QColor(Qt::yellow) : QColor(colour), 1);
}

// Labels sit on the grid layer under the curves and never take mouse selection. Their font is one
// point smaller than the default, but not below 6 points.
QCPItemText *label(QCustomPlot *p, const QString &text, const QPointF &at) {
    auto *t = new QCPItemText(p);
    t->setLayer(QStringLiteral("grid"));
    t->position->setCoords(at);
    t->setText(text);
    t->setColor(analysisTextColour());
    t->setSelectable(false);
    QFont f = t->font();
    f.setPointSizeF(std::max(6.0, f.pointSizeF() - 1));
    t->setFont(f);
    return t;
}

}  // namespace

// Any of these pointers may be null. Each use in the class tests it first, so a window lacking a
// control just loses that feature.
PatternWidgets PatternWidgets::find(QWidget *patternWindow, QWidget *mainWindow, QWidget *fadingWindow) {
    PatternWidgets w;
    w.mainWindow = mainWindow;
    w.fading = fadingWindow;
    w.plotwidget = control<QCustomPlot>(patternWindow, "plotwidget");
    w.progress = control<QProgressBar>(patternWindow, "progress");
    w.manual = control<QCheckBox>(patternWindow, "manual");
    w.clockwise = control<QCheckBox>(patternWindow, "clockwise");
    w.beamUp = control<QCheckBox>(patternWindow, "beamUp");
    w.scanCount = control<QSpinBox>(patternWindow, "scanCount");
    w.max = control<QAbstractButton>(patternWindow, "max");
    w.avg = control<QAbstractButton>(patternWindow, "avg");
    w.min = control<QAbstractButton>(patternWindow, "min");
    w.heading = control<QSpinBox>(patternWindow, "heading");
    w.rotateTime = control<QSpinBox>(patternWindow, "rotateTime");
    w.refdBm = control<QSpinBox>(patternWindow, "refdBm");
    w.measure = control<QAbstractButton>(patternWindow, "measure");
    w.clear = control<QAbstractButton>(patternWindow, "clear");
    return w;
}

AntennaPattern::AntennaPattern(const PatternWidgets &w, QObject *parent) : QObject(parent), widgets(w) {}

// Returns unchanged when there is no plot, fewer than one ring, or a radius that is not positive;
// the negated test also rejects NaN. A repeated call deletes the earlier grid items, the reference
// text included, so grids never stack.
void AntennaPattern::createPolarGrid(int rings, double radius) {
    QCustomPlot *p = widgets.plotwidget;
    if (!p || rings < 1 || !(radius > 0)) return;
    for (QCPAbstractItem *item : grid_) p->removeItem(item);
    grid_.clear();

    darkPlot(p);
    p->axisRect()->setBackground(Qt::black);
    p->xAxis->setVisible(false);
    p->yAxis->setVisible(false);
    // Room for the bearing labels outside the outer ring.
    const double edge = radius * 1.22;
    // Both axes span ±1.22 × radius. For radius 40 that is ±48.8, which leaves room for the
    // bearing labels at 1.1 × 40 = 44.
    p->xAxis->setRange(-edge, edge);
    p->yAxis->setRange(-edge, edge);
    // 1:1 aspect at every size: the x range follows the plot area's shape.
    // After the layout step, which sizes the area (before it, at the first
    // paint of a new size, the ratio would be taken from the old size and
    // the rings drawn as ellipses until the next replot).
    connect(
        p, &QCustomPlot::afterLayout, this, [p] { p->xAxis->setScaleRatio(p->yAxis, 1.0); }, Qt::UniqueConnection);

    auto circle = [&](double r, const QPen &pen) {
        auto *ring = new QCPItemEllipse(p);
        ring->setLayer(QStringLiteral("grid"));  // under the pattern curves
        ring->topLeft->setCoords(-r, r);
        ring->bottomRight->setCoords(r, -r);
        ring->setPen(pen);
        ring->setSelectable(false);
        grid_.append(ring);
    };
    const QPen grey(QColor(Qt::gray), 0.3);
    // Rings sit at even fractions of the radius: 4 rings of radius 40 give circles at 10, 20, 30
    // and 40.
    for (int i = 1; i <= rings; ++i) circle(i * radius / rings, grey);
    // 3 1/3 dB below the reference for 4 rings of 10 dB.
    circle(radius - radius / (rings * 3.0), QPen(QColor(Qt::red), 0.3));

    const QPen spokePen(QColor(Qt::gray), 0.5);
    // Draws 24 spokes, one every 15 degrees, from the centre to the outer ring.
    for (int deg = 0; deg < 360; deg += 15) {
        auto *spoke = new QCPItemLine(p);
        spoke->setLayer(QStringLiteral("grid"));
        spoke->start->setCoords(0, 0);
        const QPointF end = polarPoint(radius, headingAngle(deg));
        spoke->end->setCoords(end.x(), end.y());
        spoke->setPen(spokePen);
        spoke->setSelectable(false);
        grid_.append(spoke);
    }
    // Bearings outside the outer ring; each ring's level below the outer
    // one (one unit of radius is 1 dB) beside the 97.5 degree direction,
    // between two spokes.
    for (int deg = 0; deg < 360; deg += 30)
        grid_.append(label(p, QStringLiteral("%1°").arg(deg), polarPoint(radius * 1.1, headingAngle(deg))));
    // Each ring label is r minus radius, rounded. With radius 40 and 4 rings the labels read -30,
    // -20, -10 and 0 dB.
    for (int i = 1; i <= rings; ++i) {
        const double r = i * radius / rings;
        grid_.append(label(p, QStringLiteral("%1 dB").arg(std::lround(r - radius)), polarPoint(r, headingAngle(97.5))));
    }
    // The reference text is placed as a fraction of the axis rect, 1% in from the top-left corner,
    // so it stays put whatever the axis ranges are. It is kept in grid_, so a rebuilt grid
    // replaces it too.
    reference_ = new QCPItemText(p);
    reference_->setLayer(QStringLiteral("grid"));
    reference_->position->setType(QCPItemPosition::ptAxisRectRatio);
    reference_->position->setCoords(0.01, 0.01);
    reference_->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
    reference_->setTextAlignment(Qt::AlignLeft);
    reference_->setColor(analysisTextColour());
    reference_->setSelectable(false);
    grid_.append(reference_);
    updateReference();
    p->replot(QCustomPlot::rpQueuedReplot);
}

// Called through the marker construction hook. The curve stays yellow until draw applies the
// marker's colour, and track(marker) creates the marker's entry here.
void AntennaPattern::createPolarCurve(Marker &marker) {
    QCustomPlot *p = widgets.plotwidget;
    if (!p) return;
    auto *curve = new QCPCurve(p->xAxis, p->yAxis);
    curve->setName(marker.name);
    curve->setPen(QPen(Qt::yellow, 1));
    track(marker).polar = curve;
    // When the marker is deleted, its entries are dropped from all three maps. A later marker at
    // the same address therefore starts with no old points.
    connect(&marker, &QObject::destroyed, this, [this, m = &marker] {
        tracks_.remove(m);
        runs_.remove(m);
        turnStart_.remove(m);
    });
}

// The non-const form inserts a default Track on first use.
AntennaPattern::Track &AntennaPattern::track(const Marker &marker) { return tracks_[&marker]; }

// The const form never inserts: an unknown marker gets one shared empty Track, so running and
// peakOf see no timer and no points.
const AntennaPattern::Track &AntennaPattern::track(const Marker &marker) const {
    static const Track none;
    const auto it = tracks_.constFind(&marker);
    return it == tracks_.constEnd() ? none : *it;
}

// A valid run timer is the only running flag, and every stop path invalidates it.
bool AntennaPattern::running(const Marker &marker) const { return track(marker).runTimer.isValid(); }

// Reached through the level monitor's marker-off hook. The run stops, but its points stay drawn.
void AntennaPattern::endMeasurement(Marker &marker) {
    track(marker).runTimer.invalidate();
    refreshMeasureButton();
}

void AntennaPattern::connectPassive() {
    if (widgets.measure)
        connect(widgets.measure, &QAbstractButton::clicked, this, [this] {
            if (measuring()) stopPolarPlot();
            else startPolarPlot();
        });
    if (widgets.clear) connect(widgets.clear, &QAbstractButton::clicked, this, &AntennaPattern::clearPattern);
}

// The level monitor counts as shown only when its window exists and is visible.
bool AntennaPattern::levelMonitorShown() const { return widgets.fading && widgets.fading->isVisible(); }

bool AntennaPattern::checked(QCheckBox *box) const { return box && box->isChecked(); }

void AntennaPattern::setProgress(int percent) {
    if (widgets.progress) widgets.progress->setValue(std::clamp(percent, 0, 100));
}

// True while any marker in the list has a valid run timer; null entries are skipped.
bool AntennaPattern::measuring() const {
    return std::any_of(markers.begin(), markers.end(), [this](const Marker *m) { return m && running(*m); });
}

void AntennaPattern::refreshMeasureButton() {
    if (widgets.measure) widgets.measure->setText(measuring() ? kStop : kMeasure);
}

// A marker that was never started is read with the current manual, clockwise and rotate-time
// controls. Rotate time is at least 1 second, and 60 without that control.
AntennaPattern::Run AntennaPattern::runOf(const Marker &marker) const {
    return runs_.value(&marker, Run{checked(widgets.manual), checked(widgets.clockwise),
                                    widgets.rotateTime ? double(std::max(widgets.rotateTime->value(), 1)) : 60.0});
}

void AntennaPattern::startPolarPlot() {
    // The samples come from the level monitor's per-sweep step: open it, and
    // keep the pattern in front, where the user is.
    if (!levelMonitorShown() && widgets.fading) {
        widgets.fading->show();
        // The pattern window is raised only when it is not the level monitor window that was just
        // shown.
        if (widgets.plotwidget && widgets.plotwidget->window() != widgets.fading) {
            widgets.plotwidget->window()->raise();
            widgets.plotwidget->window()->activateWindow();
        }
    }
    // Every listed marker that is not off starts its own run with the same settings.
    for (Marker *m : markers)
        if (m) setPolarPlot(*m);
    refreshMeasureButton();
}

void AntennaPattern::stopPolarPlot() {
    for (Marker *m : markers)
        if (m) track(*m).runTimer.invalidate();
    refreshMeasureButton();
}

// Clears points, pending samples, curves and captured settings for every marker, so the next start
// begins a new pattern in either mode.
void AntennaPattern::clearPattern() {
    for (Marker *m : markers) {
        if (!m) continue;
        track(*m).runTimer.invalidate();
        track(*m).sweeptime.clear();
        track(*m).amplitude.clear();
        track(*m).samples.clear();
        if (track(*m).polar) track(*m).polar->data()->clear();
    }
    runs_.clear();
    turnStart_.clear();
    setProgress(0);
    refreshMeasureButton();
    updateReference();
    if (widgets.plotwidget) widgets.plotwidget->replot(QCustomPlot::rpQueuedReplot);
}

// Settings are captured here and stored in runs_, and runOf returns them later. Checkbox changes
// during a run therefore do not change how its points are read.
void AntennaPattern::setPolarPlot(Marker &marker) {
    if (marker.isOff()) return;
    setProgress(0);
    const Run run{checked(widgets.manual), checked(widgets.clockwise),
                  widgets.rotateTime ? double(std::max(widgets.rotateTime->value(), 1)) : 60.0};
    const auto earlier = runs_.constFind(&marker);
    // Only a manual start after a manual run keeps earlier headings. A timed start, or a switch
    // between kinds in either direction, resets everything.
    const bool sameKind = earlier != runs_.constEnd() && earlier->manual && run.manual;
    if (run.manual && sameKind) {
        track(marker).samples.clear();  // the points of earlier headings stay
    } else {
        // A timed start, or the first manual heading after timed points: a
        // new pattern (seconds are not degrees).
        track(marker).sweeptime.clear();
        track(marker).amplitude.clear();
        track(marker).samples.clear();
        if (track(marker).polar) track(marker).polar->data()->clear();
    }
    runs_.insert(&marker, run);
    // The timer marks the run as active. For a timed run it is also the clock, unless
    // elapsedSeconds is set.
    track(marker).runTimer.start();
}

void AntennaPattern::updatePolarPlot(Marker &marker, double level) {
    // Only a running measurement has a start time to measure from.
    if (!track(marker).runTimer.isValid()) return;
    const Run run = runOf(marker);
    QVector<double> theta;
    bool closed = false;
    if (run.manual) {
        // Worked case with scanCount 3: the first three calls store their samples and return with
        // progress. The fourth computes the statistic over those three, records it at the heading
        // and ends the run; its own level is not used.
        const int scanCount = widgets.scanCount ? std::max(widgets.scanCount->value(), 1) : 1;
        if (track(marker).samples.size() < scanCount) {
            track(marker).samples.append(level);
            setProgress(sampleProgress(track(marker).samples.size(), scanCount));
            return;
        }
        // Max takes precedence over min. With neither checked, or neither control present, the
        // average is used.
        const PatternStatistic which = widgets.max && widgets.max->isChecked()   ? PatternStatistic::Maximum
                                       : widgets.min && widgets.min->isChecked() ? PatternStatistic::Minimum
                                                                                 : PatternStatistic::Average;
        const double value = statistic(track(marker).samples, which);
        // Headings come from an integer spin box, so the exact double comparison in indexOf finds
        // a repeated heading.
        const double heading = widgets.heading ? widgets.heading->value() : 0;
        // The same heading measured again replaces its point.
        const int same = track(marker).sweeptime.indexOf(heading);
        if (same >= 0) {
            track(marker).amplitude[same] = value;
        } else {
            track(marker).amplitude.append(value);
            track(marker).sweeptime.append(heading);
        }
        track(marker).runTimer.invalidate();  // this heading is done
        for (double degrees : track(marker).sweeptime) theta.append(headingAngle(degrees));
        // A manual curve closes only once it has three or more headings.
        closed = track(marker).sweeptime.size() >= 3;
    } else {
        // When elapsedSeconds is set, it replaces the run timer as the clock.
        const double elapsed = elapsedSeconds ? elapsedSeconds(marker) : track(marker).runTimer.elapsed() / 1000.0;
        // The first point is the start of the turn, whenever it arrives, and
        // the turn is timed from it: a point taken t seconds later lies t
        // seconds into the turn (not t plus the wait for the first sweep).
        if (track(marker).sweeptime.isEmpty()) turnStart_.insert(&marker, elapsed);
        // Example: the first sweep arrives at 2.5 s and is stored as 0, so a sweep at 17.5 s is
        // stored as 15 s.
        track(marker).sweeptime.append(elapsed - turnStart_.value(&marker, elapsed));
        track(marker).amplitude.append(level);
        for (double t : track(marker).sweeptime) theta.append(timedAngle(t, run.rotateTime, run.clockwise));
        // During a timed turn the heading control follows the current angle through timedHeading.
        if (widgets.heading) widgets.heading->setValue(timedHeading(theta.last(), run.clockwise));
        setProgress(turnProgress(theta.last()));
        // The turn closes once the latest time reaches rotateTime; with rotateTime 60, the first
        // point at 60 s or later closes it.
        closed = track(marker).sweeptime.last() >= run.rotateTime;
    }

    // Radii for all points are recomputed on every call against peakOf, which uses refdBm, or -20
    // without that control.
    const QVector<double> r = patternRadii(track(marker).amplitude, peakOf(marker));
    draw(marker, r, theta, closed);

    if (!run.manual && closed) {
        track(marker).runTimer.invalidate();  // the turn is complete
        // Beam-up rotation runs after draw and replaces the curve just drawn.
        if (checked(widgets.beamUp)) rotatePolarPlot(marker, r, theta);
    }
    refreshMeasureButton();
}

double AntennaPattern::peakOf(const Marker &marker) const {
    return patternPeak(track(marker).amplitude, widgets.refdBm ? widgets.refdBm->value() : -20);
}

void AntennaPattern::rotatePolarPlot(Marker &marker, const QVector<double> &r, const QVector<double> &theta) {
    // Any negative angle is taken to mean the turn ran anticlockwise.
    const bool anticlockwise = std::any_of(theta.begin(), theta.end(), [](double t) { return t < 0; });
    QVector<QPointF> points = rotatedPattern(r, theta, peakUpBearing(track(marker).amplitude), !anticlockwise);
    if (!track(marker).polar) return;
    QVector<double> x, y;
    for (const QPointF &pt : points) {
        x.append(pt.x());
        y.append(pt.y());
    }
    // The first point is repeated at the end so the rotated curve closes.
    if (!x.isEmpty()) {
        x.append(x.first());
        y.append(y.first());
    }
    track(marker).polar->setData(x, y);
    if (widgets.plotwidget) widgets.plotwidget->replot(QCustomPlot::rpQueuedReplot);
}

void AntennaPattern::draw(Marker &marker, const QVector<double> &r, const QVector<double> &theta, bool closed) {
    if (!track(marker).polar) return;
    const Run run = runOf(marker);
    // Only indices present in both lists are drawn.
    QVector<int> order(std::min(r.size(), theta.size()));
    std::iota(order.begin(), order.end(), 0);
    // Headings entered in any order are drawn round the compass.
    if (run.manual)
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            // The double fmod maps any angle into [0, 2π): -π/2 stays -π/2 after the first fmod,
            // becomes 3π/2 after adding 2π, and stays 3π/2, so it sorts after π. stable_sort keeps
            // entry order for equal angles.
            return std::fmod(std::fmod(theta[a], 2 * M_PI) + 2 * M_PI, 2 * M_PI) <
                   std::fmod(std::fmod(theta[b], 2 * M_PI) + 2 * M_PI, 2 * M_PI);
        });
    QVector<double> x, y;
    for (int i : order) {
        // Points whose radius is NaN are left out of the curve.
        if (std::isnan(r[i])) continue;
        const QPointF pt = polarPoint(r[i], theta[i]);
        x.append(pt.x());
        y.append(pt.y());
    }
    // A closed curve repeats its first drawn point, and a single point is never closed.
    if (closed && x.size() >= 2) {
        x.append(x.first());
        y.append(y.first());
    }
    track(marker).polar->setData(x, y);
    track(marker).polar->setPen(markerPen(marker));
    // The reference text is refreshed because the peak can change with each point.
    updateReference();
    if (widgets.plotwidget) widgets.plotwidget->replot(QCustomPlot::rpQueuedReplot);
}

// Yields text such as "0 dB ring: M1 -23.4 dBm, M2 -30.0 dBm". Markers without points are omitted,
// and the text is empty when no marker has any.
QString AntennaPattern::referenceText() const {
    QStringList parts;
    for (const Marker *m : markers) {
        if (!m || track(*m).amplitude.isEmpty()) continue;
        parts << QStringLiteral("M%1 %2 dBm").arg(m->number()).arg(peakOf(*m), 0, 'f', 1);
    }
    return parts.isEmpty() ? QString() : QStringLiteral("0 dB ring: ") + parts.join(QStringLiteral(", "));
}

void AntennaPattern::updateReference() {
    if (reference_) reference_->setText(referenceText());
}

// Exports each marker's points as compass bearings in [0, 360) with their levels; markers without
// points are skipped.
QList<PatternPoints> AntennaPattern::patternPoints() const {
    QList<PatternPoints> out;
    for (const Marker *m : markers) {
        if (!m || track(*m).amplitude.isEmpty()) continue;
        const Run run = runOf(*m);
        PatternPoints p;
        p.marker = m->name;
        for (int i = 0; i < track(*m).amplitude.size() && i < track(*m).sweeptime.size(); ++i) {
            // Manual positions are already degrees; timed times become 360 × t / rotateTime. With
            // rotateTime 60, t = 15 gives 90, or 360 - 90 = 270 anticlockwise, and t = 60 gives
            // 360, which folds to 0.
            double degrees = run.manual ? track(*m).sweeptime[i] : 360.0 * track(*m).sweeptime[i] / run.rotateTime;
            if (!run.manual && !run.clockwise) degrees = 360.0 - degrees;
            degrees = std::fmod(std::fmod(degrees, 360.0) + 360.0, 360.0);
            p.bearings.append(degrees);
            p.levels.append(track(*m).amplitude[i]);
        }
        out.append(p);
    }
    return out;
}

}  // namespace orvanta
