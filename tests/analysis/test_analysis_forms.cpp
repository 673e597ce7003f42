// The analysis windows on their real forms: every control they look up is
// there with the kind they use, and the start-up set-ups run on them.
#include <QCheckBox>
#include <QProgressBar>
#include <QSpinBox>
#include <QtTest>
#include <memory>
#include <qcustomplot.h>

#include "TestSupport.h"
#include "analysis/AntennaPattern.h"
#include "analysis/LevelMonitor.h"
#include "analysis/PhaseNoise.h"
#include "app/FormLoader.h"
#include "base/Windows.h"

using namespace orvanta;

// Loads each analysis form from the source tree and checks that the find functions locate its
// controls and that the start-up set-up calls run on them.
class TestAnalysisForms : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void phaseNoiseForm();
    void levelMonitorForm();
    void patternForm();
    void missingControlIsReported();

private:
    QWidget *load(const char *file);
    test::TempHome home_;
    // Each loaded window is owned here, so the raw pointers that load returns stay valid until the
    // test object is destroyed.
    std::vector<std::unique_ptr<QWidget>> windows_;
};

// Resolves the file under forms/ in the source tree, loads it with a fresh FormLoader, hands
// ownership to windows_ and returns the raw widget.
QWidget *TestAnalysisForms::load(const char *file) {
    FormLoader loader;
    windows_.emplace_back(loader.loadFile(test::sourcePath(QStringLiteral("forms/") + file)));
    return windows_.back().get();
}

// Stops the run before any form test if the forms cannot be reached from the source path, using
// pattern.ui as the sample.
void TestAnalysisForms::initTestCase() { QVERIFY(QFile::exists(test::sourcePath("forms/pattern.ui"))); }

void TestAnalysisForms::phaseNoiseForm() {
    QWidget *w = load("phasenoise.ui");
    PhaseNoise noise(PhaseNoiseWidgets::find(w));
    QVERIFY(noise.widgets.plotWidget);
    noise.setupPlot();
    QCOMPARE(noise.widgets.plotWidget->xAxis->scaleType(), QCPAxis::stLogarithmic);
    // The window was never shown, so shown() must report false; the level monitor case checks the
    // opposite after exposure.
    QVERIFY(!noise.shown());
}

void TestAnalysisForms::levelMonitorForm() {
    QWidget *w = load("fading.ui");
    LevelMonitor monitor(LevelMonitorWidgets::find(w));
    QVERIFY(monitor.widgets.grView);
    monitor.multiplot();
    // On a freshly loaded form, multiplot leaves the graph view with no axis rects.
    QCOMPARE(monitor.widgets.grView->axisRectCount(), 0);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // shown() is checked only after the window has been exposed, the reverse of the phase noise
    // case.
    QVERIFY(monitor.shown());
}

void TestAnalysisForms::patternForm() {
    QWidget *w = load("pattern.ui");
    QWidget main, fading;
    // Local empty widgets fill the main and fading window arguments of find.
    const PatternWidgets pw = PatternWidgets::find(w, &main, &fading);
    for (QObject *o : std::initializer_list<QObject *>{pw.plotwidget, pw.progress, pw.manual, pw.clockwise, pw.beamUp,
                                                       pw.scanCount, pw.max, pw.avg, pw.min, pw.heading, pw.rotateTime,
                                                       pw.refdBm, pw.measure, pw.clear})
        QVERIFY(o);
    // A timed anticlockwise turn starts at 360 and the bar runs to 100.
    QVERIFY(pw.heading->maximum() >= 360);
    QCOMPARE(pw.progress->maximum(), 100);
    // Neither spin box accepts zero, so a manual heading needs at least one scan and a timed turn
    // at least one second.
    QVERIFY(pw.scanCount->minimum() >= 1 && pw.rotateTime->minimum() >= 1);
}

void TestAnalysisForms::missingControlIsReported() {
    QWidget empty;
    // A bare widget has no child controls, so each of the three find functions must throw
    // MissingControl.
    QVERIFY_EXCEPTION_THROWN(PatternWidgets::find(&empty, nullptr, nullptr), MissingControl);
    QVERIFY_EXCEPTION_THROWN(LevelMonitorWidgets::find(&empty), MissingControl);
    QVERIFY_EXCEPTION_THROWN(PhaseNoiseWidgets::find(&empty), MissingControl);
}

QTEST_MAIN(TestAnalysisForms)
#include "test_analysis_forms.moc"
