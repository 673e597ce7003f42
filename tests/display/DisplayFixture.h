#pragma once
// A main window built in code with the controls the display uses, wired to
// the display classes and the trace model as the application shell wires
// them.
#include <QtTest>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <qcustomplot.h>

#include "display/HistoryView.h"
#include "display/Limit.h"
#include "display/Plot.h"
#include "display/SpectrumMath.h"
#include "display/SpectrumView.h"
#include "display/TimeSpectrum.h"
#include "display/Trace.h"
#include "display/Waterfall.h"
#include "sweep/TraceModel.h"

namespace orvanta::test {

// One sweep configuration's history as the trace model holds it: row 0 the
// sweep in progress, rows 1.. the finished sweeps, newest first (a row of
// NaN: no sweep there yet).
struct SweepData {
    QVector<qint64> frequencies;
    int rows = 0;
    QVector<double> history;  // rows x N, row-major

    SweepData(qint64 start, qint64 stop, int n, int rows_, double fill = std::nan(""))
        : rows(rows_), history(rows_ * n, fill) {
        frequencies.resize(n);
        for (int i = 0; i < n; ++i) frequencies[i] = n > 1 ? start + (stop - start) * i / (n - 1) : start;
    }
    // The frequencies of the readings as the instrument lays them out for
    // "scanraw start stop n": step (stop - start) / n (integer division),
    // reading i at start + i * step, so the last one is stop - step.
    static SweepData instrument(qint64 start, qint64 stop, int n, int rows, double fill = std::nan("")) {
        SweepData d(start, stop, n, rows, fill);
        const qint64 step = (stop - start) / n;
        for (int i = 0; i < n; ++i) d.frequencies[i] = start + step * i;
        return d;
    }
    int n() const { return frequencies.size(); }
    double *row(int r) { return history.data() + r * n(); }
    void fillRow(int r, double v) { std::fill(row(r), row(r) + n(), v); }
    const double *row(int r) const { return history.constData() + r * n(); }
    QVector<double> rowVector(int r) const { return QVector<double>(row(r), row(r) + n()); }
    HistoryView view() const { return HistoryView(history, rows, n()); }
    // Rotation at a sweep end: every row moves down, row 0 keeps the sweep.
    void rotate() {
        for (int r = rows - 1; r >= 1; --r) std::copy(row(r - 1), row(r - 1) + n(), row(r));
    }
    // An empty configuration of these buffers (a run start or a restart).
    SweepFrame emptyFrame(quint64 configuration) const {
        SweepFrame f;
        f.frequencies = frequencies;
        f.rows = rows;
        f.current = SweepRow(n(), std::nan(""));
        f.configuration = configuration;
        return f;
    }
    // A frame that brings the trace model to exactly this history: a
    // configuration of its own whose finished sweeps are rows rows-1..1 (those
    // with data), oldest first, and row 0 the sweep in progress.
    SweepFrame frame(quint64 configuration, double elapsedNs) const {
        SweepFrame f = emptyFrame(configuration);
        f.current = rowVector(0);
        f.elapsedNs = elapsedNs;
        for (int r = rows - 1; r >= 1; --r) {
            const QVector<double> v = rowVector(r);
            if (std::all_of(v.begin(), v.end(), [](double x) { return std::isnan(x); })) continue;
            f.newSweeps.append(FinishedSweep{v, f.newSweeps.size() + 1, 0});
        }
        f.completed = f.newSweeps.size();
        return f;
    }
};

struct DisplayFixture {
    QMainWindow main;
    QStackedWidget *stackedWidget;
    QWidget *viewNormal, *view3D;
    QCustomPlot *graphWidget, *waterfall, *histogram;
    QWidget *openGLWidget;
    QLabel *updates;
    QSpinBox *points_box, *memBox, *avgBox, *waterfall_size, *rotateBy, *panBy;
    QCheckBox *points_auto, *waterfall_auto, *grid, *glNormals, *glSmooth;
    QPushButton *scan_button, *run3D;
    QSlider *zoom;
    std::array<QCheckBox *, 4> checks;
    std::array<QComboBox *, 4> types;
    QDoubleSpinBox *coeff[8];
    TraceModel model;
    std::array<std::unique_ptr<Trace>, 4> traces;
    std::unique_ptr<LimitLines> limits;
    Waterfall *waterfallView = nullptr;
    TimeSpectrum *timeSpectrum = nullptr;
    SpectrumView *view = nullptr;
    double mixerLO = 0;
    bool sweeping = true;
    quint64 configuration = 1'000'000;                  // the fixture's own, apart from any buffers
    std::pair<double, double> sweepRange{88e6, 108e6};  // start_freq, stop_freq in Hz
    int submits = 0;

    // Shows the window and waits until it is on screen.
    bool show() {
        main.show();
        return QTest::qWaitForWindowExposed(&main);
    }

    explicit DisplayFixture(bool with3D = true) {
        auto *central = new QWidget;
        auto *outer = new QHBoxLayout(central);
        stackedWidget = new QStackedWidget;
        viewNormal = new QWidget;
        view3D = new QWidget;
        auto *normal = new QVBoxLayout(viewNormal);
        graphWidget = new Plot;
        waterfall = new Plot;
        histogram = new Plot;
        graphWidget->setMinimumSize(900, 420);
        auto *wfRow = new QHBoxLayout;
        wfRow->addWidget(waterfall, 1);
        histogram->setFixedWidth(90);
        wfRow->addWidget(histogram);
        normal->addWidget(graphWidget, 2);
        normal->addLayout(wfRow, 1);
        auto *v3 = new QVBoxLayout(view3D);
        openGLWidget = new QWidget;
        openGLWidget->setMinimumSize(600, 400);
        v3->addWidget(openGLWidget);
        stackedWidget->addWidget(viewNormal);
        stackedWidget->addWidget(view3D);
        outer->addWidget(stackedWidget, 1);

        auto *side = new QVBoxLayout;
        outer->addLayout(side);
        auto add = [&](QWidget *wid) {
            side->addWidget(wid);
            return wid;
        };
        updates = static_cast<QLabel *>(add(new QLabel));
        points_box = static_cast<QSpinBox *>(add(new QSpinBox));
        points_box->setRange(1, 100000);
        points_box->setValue(450);
        points_auto = static_cast<QCheckBox *>(add(new QCheckBox));
        memBox = static_cast<QSpinBox *>(add(new QSpinBox));
        memBox->setRange(1, 1000);
        memBox->setValue(50);
        avgBox = static_cast<QSpinBox *>(add(new QSpinBox));
        avgBox->setRange(1, 1000);
        avgBox->setValue(5);
        waterfall_size = static_cast<QSpinBox *>(add(new QSpinBox));
        waterfall_size->setRange(0, 2000);
        waterfall_size->setValue(200);
        waterfall_auto = static_cast<QCheckBox *>(add(new QCheckBox));
        scan_button = static_cast<QPushButton *>(add(new QPushButton(QStringLiteral("Run"))));
        run3D = new QPushButton(QStringLiteral("Run"));
        v3->addWidget(run3D);
        grid = static_cast<QCheckBox *>(add(new QCheckBox));
        grid->setChecked(true);
        glNormals = static_cast<QCheckBox *>(add(new QCheckBox));
        glSmooth = static_cast<QCheckBox *>(add(new QCheckBox));
        rotateBy = static_cast<QSpinBox *>(add(new QSpinBox));
        rotateBy->setRange(1, 90);
        rotateBy->setValue(5);
        panBy = static_cast<QSpinBox *>(add(new QSpinBox));
        panBy->setRange(1, 50);
        panBy->setValue(1);
        zoom = static_cast<QSlider *>(add(new QSlider(Qt::Horizontal)));
        zoom->setRange(1, 100);
        zoom->setValue(30);
        // The colour coefficients in a grid, three to a row, as on the form.
        const double defaults[8] = {0.02, -30, 1, 0.025, -60, 1, -0.025, -70};
        auto *colours = new QGroupBox(QStringLiteral("Surface colours"));
        auto *colourGrid = new QGridLayout(colours);
        for (int i = 0; i < 8; ++i) {
            coeff[i] = new QDoubleSpinBox;
            coeff[i]->setRange(-1000, 1000);
            coeff[i]->setDecimals(3);
            coeff[i]->setValue(defaults[i]);
            colourGrid->addWidget(coeff[i], i / 3, i % 3);
        }
        add(colours);
        for (int i = 0; i < 4; ++i) {
            checks[i] = static_cast<QCheckBox *>(add(new QCheckBox));
            checks[i]->setChecked(true);
            types[i] = static_cast<QComboBox *>(add(new QComboBox));
            types[i]->addItems({"Normal", "Average", "Max", "Min", "Freeze"});
        }
        types[0]->setCurrentText("Normal");
        types[1]->setCurrentText("Average");
        types[2]->setCurrentText("Max");
        types[3]->setCurrentText("Min");
        main.setCentralWidget(central);
        main.resize(1300, 900);

        for (int i = 0; i < 4; ++i) {
            traces[i] = std::make_unique<Trace>(QString::number(i + 1), graphWidget, &model, checks[i], types[i]);
            traces[i]->submitCheckboxes = [this] { ++submits; };
        }
        limits = std::make_unique<LimitLines>(graphWidget, -90, 88, 108, 20);
        waterfallView = new Waterfall({waterfall, histogram, waterfall_size, waterfall_auto}, &main);
        waterfallView->setDepth(memBox->value());
        if (with3D) {
            TimeSpectrumWidgets t;
            t.stackedWidget = stackedWidget;
            t.viewNormal = viewNormal;
            t.view3D = view3D;
            t.openGLWidget = openGLWidget;
            t.grid = grid;
            t.glNormals = glNormals;
            t.glSmooth = glSmooth;
            t.rMulti = coeff[0];
            t.rConst = coeff[1];
            t.rExponent = coeff[2];
            t.gMulti = coeff[3];
            t.gConst = coeff[4];
            t.gExponent = coeff[5];
            t.bMulti = coeff[6];
            t.bConst = coeff[7];
            t.rotateBy = rotateBy;
            t.panBy = panBy;
            t.zoom = zoom;
            timeSpectrum = new TimeSpectrum(t, &main);
        }
        SpectrumInputs in;
        in.sweeping = [this] { return sweeping; };
        in.sweepRange = [this] { return sweepRange; };
        view = new SpectrumView({graphWidget, updates, points_box, points_auto, scan_button, run3D}, in, model,
                                {traces[0].get(), traces[1].get(), traces[2].get(), traces[3].get()}, waterfallView,
                                timeSpectrum, &main);
        QObject::connect(&model, &TraceModel::updated, view, &SpectrumView::updateGUI);
        static const QString traceColours[4] = {"yellow", "cyan", "red", "lime"};
        for (int i = 0; i < 4; ++i) traces[i]->setup(traceColours[i]);
        waterfallView->setSize();
    }

    // Run start as the shell does it: the model and the views start afresh.
    // The graph shows the sweep range (the settings' start and stop).
    void runStart(const SweepData &d) {
        const QVector<double> f = toDoubles(d.frequencies);
        if (d.n() > 1 && d.frequencies.first() != d.frequencies.last())
            graphWidget->xAxis->setRange(sweepRange.first = f.first(), sweepRange.second = f.last());
        model.setMixerLO(mixerLO);
        model.restart(d.emptyFrame(++configuration));
        view->runStarts();
    }
    // A restart during the run (a setting changed): new, empty buffers.
    void restart(const SweepData &d) {
        model.restart(d.emptyFrame(++configuration));
        view->resetGUI();
    }
    // The restart the worker gives after a stop: it ends the run.
    void stopRun(const SweepData &d) {
        sweeping = false;
        SweepFrame ending = d.emptyFrame(++configuration);
        ending.runEnding = true;
        model.restart(ending);
    }
    // A display update that shows exactly the history of d.
    void update(const SweepData &d, double elapsedNs = 33e6) {
        model.setMixerLO(mixerLO);
        model.setAverageRows(avgBox->value());
        model.takeFrame(d.frame(++configuration, elapsedNs));
    }
};

}  // namespace orvanta::test
