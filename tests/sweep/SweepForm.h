/*
 * Builds real Qt widgets for the main window's sweep controls and the settings dialog, and gives
 * them the ranges and starting values the forms would have after restore. Start, stop, centre and
 * span start at 100, 200, 150 and 100, which agree with each other. widgets() then gathers
 * pointers to every control into one SweepWidgets for the panel under test.
 */
#pragma once
// The sweep controls of the main window and the settings dialog as plain
// widgets, with the ranges and stored values of the forms.
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/SweepPanel.h"

namespace orvanta::test {

// The main window's sweep controls and the settings dialog's values, with
// the ranges of the forms, the stored values already restored.
struct SweepForm {
    QMainWindow window;
    QWidget *central = new QWidget;
    // Member initializers run in declaration order, so every control exists before the constructor
    // body fills and lays them out.
    QDoubleSpinBox *start = spin(), *stop = spin(), *centre = spin(), *span = spin();
    QComboBox *rbw = new QComboBox;
    QCheckBox *rbwAuto = new QCheckBox, *pointsAuto = new QCheckBox;
    QSpinBox *points = box(1, 100000, 450), *mem = box(1, 1000, 50), *avg = box(1, 1000, 10);
    QLabel *mixer = new QLabel(QStringLiteral("Mixer"));
    QLabel *updates = new QLabel;
    QPushButton *setRange = new QPushButton, *scanButton = new QPushButton(QStringLiteral("Run")),
                *run3D = new QPushButton(QStringLiteral("Run"));
    QComboBox *spur = new QComboBox;
    QSpinBox *rbwX = box(1, 100, 3), *minPoints = box(1, 100000, 450), *maxPoints = box(1, 100000, 30000),
             *timePoints = box(1, 10000, 500), *interval = box(1, 5000, 50);

    SweepForm() {
        auto *l = new QVBoxLayout(central);
        // Adding each widget to the layout reparents it under central, which setCentralWidget
        // hands to the window.
        for (QWidget *w : std::initializer_list<QWidget *>{start, stop, centre, span, rbw, rbwAuto, pointsAuto, points,
                                                           mem, avg, mixer, updates, setRange, scanButton, run3D, spur})
            l->addWidget(w);
        window.setCentralWidget(central);
        rbw->addItems({"3", "10", "30", "100", "300"});
        rbw->setCurrentText(QStringLiteral("100"));
        spur->addItems({"off", "on", "auto"});
        // Index 2 selects "auto" from the list just added.
        spur->setCurrentIndex(2);
        // Values are set here, before any panel connects to these widgets, so no handler fires.
        start->setValue(100);
        stop->setValue(200);
        centre->setValue(150);
        span->setValue(100);
        mixer->hide();
    }
    static QDoubleSpinBox *spin() {
        auto *s = new QDoubleSpinBox;
        s->setDecimals(6);
        s->setRange(0, 6000);
        return s;
    }
    // The range is set before the value: with QSpinBox's default 0 to 99, a value of 450 would be
    // clamped to 99.
    static QSpinBox *box(int lo, int hi, int v) {
        auto *s = new QSpinBox;
        s->setRange(lo, hi);
        s->setValue(v);
        return s;
    }
    // Hands out the form's own widgets, not copies, so the form must outlive whatever uses the
    // result.
    SweepWidgets widgets() {
        SweepWidgets w;
        w.mainWindow = &window;
        w.start_freq = start;
        w.stop_freq = stop;
        w.centre_freq = centre;
        w.span_freq = span;
        w.rbw_box = rbw;
        w.rbw_auto = rbwAuto;
        w.points_box = points;
        w.points_auto = pointsAuto;
        w.memBox = mem;
        w.avgBox = avg;
        w.mixerMode = mixer;
        w.setRange = setRange;
        w.scan_button = scanButton;
        w.run3D = run3D;
        w.spur_box = spur;
        w.rbw_x = rbwX;
        w.minPoints = minPoints;
        w.maxPoints = maxPoints;
        w.timePoints = timePoints;
        w.intervalBox = interval;
        w.updates = updates;
        return w;
    }
};

}  // namespace orvanta::test
