// Markers on the simulated instrument's scene: a "Max" marker sits on the
// strongest carrier inside the window, ranks 2 and 3 find the next distinct
// carriers, and the marker follows the carrier when the sweep moves.
#include <QtTest>

#include "TestSupport.h"
#include "markers/MarkerFixture.h"
#include "sim/lib/Scene.h"

using namespace orvanta;
using namespace orvanta::test;

class TestMarkerSim : public QObject {
    Q_OBJECT
private slots:
    void simulatedCarriers();

private:
    TempHome home_;
};

namespace {

// One sweep of the simulated Ultra's scene as the trace would show it.
void simulatedSweep(const sim::Scene &scene, double startHz, double stopHz, int points, int sweepNo, QVector<double> &f,
                    QVector<double> &l) {
    sim::Conditions c;
    c.rbwHz = 100e3;
    f.clear();
    l.clear();
    for (int i = 0; i < points; ++i) {
        const double hz = startHz + (stopHz - startHz) * i / (points - 1);
        f.append(hz);
        l.append(scene.measure(hz, c, sweepNo, i));
    }
}

}  // namespace

void TestMarkerSim::simulatedCarriers() {
    const sim::Scene scene(sim::Model::Ultra, 1);
    Fixture fx;
    fx.setSweep(88, 108);
    simulatedSweep(scene, 88e6, 108e6, 450, 0, fx.f[0], fx.l[0]);
    fx.window_.threshold = -95;
    fx.makeMarkers();
    for (int i = 0; i < 3; ++i) {
        fx.track[size_t(i)]->setValue(i + 1);
        fx.setType(i, "Max");
    }
    const double step = 20e6 / 449;
    refreshMarkers(fx.set());
    // FM carriers: 100.7 (-41), 92.4 (-45), 104.3 MHz (-49 dBm).
    QVERIFY(std::abs(fx.m[0]->frequency() - 100.7e6) <= step / 2);
    QVERIFY(std::abs(fx.m[1]->frequency() - 92.4e6) <= step / 2);
    QVERIFY(std::abs(fx.m[2]->frequency() - 104.3e6) <= step / 2);
    QVERIFY(fx.m[0]->dBm > -50);

    // The sweep moves: the carrier lands on other points, the marker follows.
    fx.setSweep(90, 110);
    simulatedSweep(scene, 90e6, 110e6, 290, 1, fx.f[0], fx.l[0]);
    fx.m[0]->refresh();
    QVERIFY(std::abs(fx.m[0]->frequency() - 100.7e6) <= 20e6 / 289 / 2);

    // A window below 100 MHz: the strongest carrier inside it is 92.4 MHz.
    fx.window_.lowF = 88e6;
    fx.window_.highF = 100e6;
    fx.m[0]->refresh();
    QVERIFY(std::abs(fx.m[0]->frequency() - 92.4e6) <= 20e6 / 289 / 2);

    // The intermittent 433.92 MHz transmitter: on it while it sends.
    fx.window_ = PeakWindow();
    fx.window_.threshold = -95;
    int on = 0, off = 0;
    while (!scene.transmitterOn(on)) ++on;
    while (scene.transmitterOn(off)) ++off;
    fx.setSweep(430, 440);
    simulatedSweep(scene, 430e6, 440e6, 450, on, fx.f[0], fx.l[0]);
    fx.m[0]->refresh();
    QVERIFY(std::abs(fx.m[0]->frequency() - 433.92e6) <= 10e6 / 449 / 2);
    simulatedSweep(scene, 430e6, 440e6, 450, off, fx.f[0], fx.l[0]);
    fx.m[0]->refresh();
    QVERIFY(std::abs(fx.m[0]->frequency() - 433.92e6) > 100e3);
}

QTEST_MAIN(TestMarkerSim)
#include "test_marker_sim.moc"
