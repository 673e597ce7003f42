/*
 * Finds, by object name, the widgets the markers read; findChild searches all descendants of the
 * given window. A name that is not found yields a null pointer.
 */
#include "markers/MarkerContext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QWidget>
#include <qcustomplot.h>

namespace orvanta {

void MarkerContext::findControls(QWidget *mainWindow, QWidget *settingsDialog) {
    // With no main window, the existing pointers are left as they were.
    if (mainWindow) {
        graph = mainWindow->findChild<QCustomPlot *>(QStringLiteral("graphWidget"));
        startFreq = mainWindow->findChild<QDoubleSpinBox *>(QStringLiteral("start_freq"));
        stopFreq = mainWindow->findChild<QDoubleSpinBox *>(QStringLiteral("stop_freq"));
        spanFreq = mainWindow->findChild<QDoubleSpinBox *>(QStringLiteral("span_freq"));
        centreFreq = mainWindow->findChild<QDoubleSpinBox *>(QStringLiteral("centre_freq"));
        rbwAuto = mainWindow->findChild<QCheckBox *>(QStringLiteral("rbw_auto"));
        rbwBox = mainWindow->findChild<QComboBox *>(QStringLiteral("rbw_box"));
    }
    // rbw_x sits in the settings dialog, not in the main window, so it is looked up there on its
    // own.
    if (settingsDialog) rbwX = settingsDialog->findChild<QSpinBox *>(QStringLiteral("rbw_x"));
}

MarkerControls MarkerControls::find(QWidget *mainWindow, int n) {
    MarkerControls c;
    // With no window, all three pointers stay as a default MarkerControls holds them.
    if (!mainWindow) return c;
    // Each name carries the marker number: n = 2 looks up m2_type, m2trace and m2track.
    c.type = mainWindow->findChild<QComboBox *>(QStringLiteral("m%1_type").arg(n));
    c.trace = mainWindow->findChild<QSpinBox *>(QStringLiteral("m%1trace").arg(n));
    c.track = mainWindow->findChild<QSpinBox *>(QStringLiteral("m%1track").arg(n));
    return c;
}

}  // namespace orvanta
