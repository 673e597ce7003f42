#pragma once
// A main window as the markers see it: graph, sweep and RBW controls, the
// marker controls and four traces fed from arrays.
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHash>
#include <QSpinBox>
#include <QWidget>
#include <array>
#include <cmath>
#include <memory>
#include <qcustomplot.h>

#include "markers/Marker.h"
#include "markers/MarkerActions.h"

namespace orvanta::test {

// Main window, settings and traces as the markers see them.
struct Fixture {
    QWidget window;
    QCustomPlot *graph = new QCustomPlot(&window);
    QDoubleSpinBox *start = spin(), *stop = spin(), *span = spin(), *centre = spin();
    QCheckBox *rbwAuto = new QCheckBox(&window);
    QComboBox *rbwBox = new QComboBox(&window);
    QSpinBox *rbwX = new QSpinBox(&window);
    std::array<QComboBox *, 4> type{};
    std::array<QSpinBox *, 4> trace{}, track{};

    // Trace data T1..T4; a trace without data answers false.
    std::array<QVector<double>, 4> f, l;
    std::array<int, 4> fetches{};
    MarkerContext ctx;
    PeakWindow window_;
    int submits = 0;
    QHash<QString, double> saved;
    std::array<std::unique_ptr<Marker>, 4> m;

    QDoubleSpinBox *spin() {
        auto *s = new QDoubleSpinBox(&window);
        s->setDecimals(6);
        s->setRange(0, 100000);
        return s;
    }

    Fixture() {
        rbwBox->addItems({"3", "10", "30", "100", "300", "600"});
        rbwX->setRange(1, 10);
        rbwX->setValue(1);
        rbwAuto->setChecked(true);
        const QStringList colours{"yellow", "cyan", "magenta", "white"};
        for (int i = 0; i < 4; ++i) {
            type[i] = new QComboBox(&window);
            type[i]->addItems({"Normal", "Max", "Min", "Off"});
            trace[i] = new QSpinBox(&window);
            trace[i]->setRange(1, 4);
            track[i] = new QSpinBox(&window);
            track[i]->setRange(1, 9);
            ctx.traces[size_t(i)].fetch = [this, i](QVector<double> &fr, QVector<double> &lv) {
                ++fetches[size_t(i)];
                if (f[size_t(i)].isEmpty()) return false;
                fr = f[size_t(i)];
                lv = l[size_t(i)];
                return true;
            };
            ctx.traces[size_t(i)].colour = [colours, i] { return colours[i]; };
            ctx.traces[size_t(i)].type = [] { return QStringLiteral("Normal"); };
        }
        ctx.graph = graph;
        ctx.startFreq = start;
        ctx.stopFreq = stop;
        ctx.spanFreq = span;
        ctx.centreFreq = centre;
        ctx.rbwAuto = rbwAuto;
        ctx.rbwBox = rbwBox;
        ctx.rbwX = rbwX;
        ctx.searchWindow = [this] { return window_; };
        ctx.submitCheckboxes = [this] { ++submits; };
        ctx.savedFrequency = [this](const QString &column) { return saved.value(column, qQNaN()); };
        setSweep(100, 120);
        graph->resize(800, 500);
        graph->xAxis->setRange(100e6, 120e6);
        graph->yAxis->setRange(-120, 0);
    }

    void setSweep(double startMHz, double stopMHz) {
        start->setValue(startMHz);
        stop->setValue(stopMHz);
        span->setValue(stopMHz - startMHz);
        centre->setValue((startMHz + stopMHz) / 2);
    }

    // Markers M1..M4 made and set up as at start-up, with the active wiring.
    void makeMarkers() {
        const double offsets[4] = {0.1, 0.9, 1.7, 2.5};
        for (int i = 0; i < 4; ++i)
            m[size_t(i)] = std::make_unique<Marker>(QString::number(i + 1), offsets[i], &ctx,
                                                    MarkerControls{type[i], trace[i], track[i]});
        for (auto &mk : m) mk->connectControls();
        for (auto &mk : m) mk->setup("yellow");
        for (auto &mk : m) mk->connectPositionChanges();
    }

    MarkerSet set() const { return {m[0].get(), m[1].get(), m[2].get(), m[3].get()}; }

    void setType(int i, const QString &text) {
        type[size_t(i)]->setCurrentText(text);
        m[size_t(i)]->mType();
    }
};

// 100.0 .. 120.0 MHz in 10 kHz steps (2001 points, exact in doubles) with a
// -100 dBm floor. 9995 Hz per point: frequencies in MHz show 4 decimals,
// offsets in kHz 2.
inline void flatSweep(QVector<double> &f, QVector<double> &l) {
    f.clear();
    l.clear();
    for (int i = 0; i <= 2000; ++i) {
        f.append(100e6 + i * 10e3);
        l.append(-100);
    }
}

inline int indexOf(double hz) { return int(std::lround((hz - 100e6) / 10e3)); }

}  // namespace orvanta::test
