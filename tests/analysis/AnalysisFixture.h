#pragma once
// The level monitor and antenna pattern windows with real markers M1..M4 on
// a small main-window fixture (tests/markers), hung together as at start-up.
#include <QCheckBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QWidget>
#include <qcustomplot.h>

#include "analysis/AnalysisWiring.h"
#include "analysis/AntennaPattern.h"
#include "analysis/LevelMonitor.h"
#include "markers/MarkerFixture.h"
#include "analysis/MarkerTimeSeries.h"

namespace orvanta::test {

struct AnalysisFixture {
    QWidget fading;  // the level monitor window
    QCustomPlot *grView = new QCustomPlot(&fading);
    QWidget pattern;  // the antenna pattern window
    QCustomPlot *plotwidget = new QCustomPlot(&pattern);
    QProgressBar *progress = new QProgressBar(&pattern);
    QCheckBox *manual = new QCheckBox(&pattern);
    QCheckBox *clockwise = new QCheckBox(&pattern);
    QCheckBox *beamUp = new QCheckBox(&pattern);
    QSpinBox *scanCount = new QSpinBox(&pattern);
    QRadioButton *max = new QRadioButton(&pattern);
    QRadioButton *avg = new QRadioButton(&pattern);
    QRadioButton *min = new QRadioButton(&pattern);
    QSpinBox *heading = new QSpinBox(&pattern);
    QSpinBox *rotateTime = new QSpinBox(&pattern);
    QSpinBox *refdBm = new QSpinBox(&pattern);
    QPushButton *measure = new QPushButton(&pattern);

    Fixture fx;  // main window, traces and the markers
    LevelMonitor monitor{LevelMonitorWidgets{&fading, grView}};
    AntennaPattern antenna{PatternWidgets{&fx.window, &fading, plotwidget, progress, manual, clockwise, beamUp,
                                          scanCount, max, avg, min, heading, rotateTime, refdBm, measure}};
    MarkerTimeSeries &series = monitor.series();
    // Seconds since the start of a timed measurement, as the runTimer would tell.
    double elapsed = 0;

    AnalysisFixture() {
        progress->setRange(0, 100);
        scanCount->setRange(1, 1000);
        heading->setRange(0, 360);
        rotateTime->setRange(1, 3600);
        rotateTime->setValue(60);
        refdBm->setRange(-150, 20);
        refdBm->setValue(-20);
        avg->setChecked(true);
        clockwise->setChecked(true);
        grView->resize(600, 800);
        plotwidget->resize(500, 500);

        monitor.multiplot();
        monitor.reset(5);
        attachAnalysisWindows(fx.ctx, monitor, antenna);
        fx.makeMarkers();
        monitor.linkTimeAxes();
        antenna.markers = fx.set();
        antenna.createPolarGrid(4, 40);
        antenna.connectPassive();
        antenna.elapsedSeconds = [this](const Marker &) { return elapsed; };
    }

    Marker &m(int n) { return *fx.m[size_t(n - 1)]; }
    MarkerView &v(int n) { return *fx.v[size_t(n - 1)]; }
    QCPAxisRect *plot(int n) { return monitor.plotOf(m(n)); }

    // One finished sweep in which the markers read these four levels, at
    // time t; then the plots redrawn as at a display update.
    void sweep(double t, const std::array<double, 4> &levels) {
        monitor.recordSample(fx.set(), t,
                             [levels](const Marker &marker) { return levels[size_t(marker.number() - 1)]; });
        monitor.redraw(fx.set(), [](const Marker &) { return frequencies(); });
    }

    static QVector<double> frequencies() {
        QVector<double> f, l;
        flatSweep(f, l);
        return f;
    }
};

}  // namespace orvanta::test
