#pragma once
// A main window as the markers see it: graph, sweep and RBW controls, the
// marker controls and four traces fed from arrays; the markers M1..M4 with
// their views on the graph, wired as the application wires them.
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

#include "display/MarkerView.h"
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

    // Trace data T1..T4 (keys and levels); a trace without data is empty.
    std::array<QVector<double>, 4> f, l;
    std::array<int, 4> fetches{};
    MarkerContext ctx;
    PeakWindow window_;
    int submits = 0;
    int centred = 0;
    QHash<QString, double> saved;
    // The markers, then their views (destroyed first).
    std::array<std::unique_ptr<Marker>, 4> m;
    std::array<std::unique_ptr<MarkerView>, 4> v;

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
        for (int i = 0; i < 4; ++i) {
            type[i] = new QComboBox(&window);
            type[i]->addItems({"Normal", "Max", "Min", "Off"});
            trace[i] = new QSpinBox(&window);
            trace[i]->setRange(1, 4);
            track[i] = new QSpinBox(&window);
            track[i]->setRange(1, 9);
        }
        ctx.traceData = [this](int n) {
            const size_t i = size_t(n - 1);
            ++fetches[i];
            return f[i].isEmpty() ? TraceData() : TraceData{f[i], l[i]};
        };
        ctx.traceColour = [](int n) { return QStringList{"yellow", "cyan", "magenta", "white"}.value(n - 1); };
        ctx.traceType = [](int) { return QStringLiteral("Normal"); };
        ctx.sweepRange = [this] { return SweepRange{start->value(), stop->value(), span->value()}; };
        ctx.rbw = [this] {
            RbwSetting rbw;
            rbw.automatic = rbwAuto->isChecked();
            rbw.manualText = rbwBox->currentText();
            for (int i = 0; i < rbwBox->count(); ++i) rbw.listValues << rbwBox->itemText(i);
            rbw.multiple = rbwX->value();
            return rbw;
        };
        ctx.searchWindow = [this] { return window_; };
        ctx.centreSweepOn = [this](double mhz) {
            centre->setValue(mhz);
            ++centred;
        };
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
        for (int i = 0; i < 4; ++i) {
            m[size_t(i)] = std::make_unique<Marker>(QString::number(i + 1), &ctx);
            v[size_t(i)] = std::make_unique<MarkerView>(*m[size_t(i)], graph, offsets[i],
                                                        MarkerControls{type[i], trace[i], track[i]});
        }
        for (auto &view : v) view->connectControls();
        for (auto &view : v) view->setup("yellow");
        for (auto &view : v) view->connectPositionChanges();
    }

    MarkerSet set() const { return {m[0].get(), m[1].get(), m[2].get(), m[3].get()}; }

    // The type list set and chosen, as the user does it.
    void setType(int i, const QString &text) {
        type[size_t(i)]->setCurrentText(text);
        emit type[size_t(i)]->activated(type[size_t(i)]->currentIndex());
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
