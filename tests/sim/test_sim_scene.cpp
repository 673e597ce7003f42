// The scene the simulated instrument sees: noise floor per receiver setting,
// carriers through the RBW filter, the intermittent transmitter, the noise.
#include <QtTest>
#include <cmath>

#include "sim/lib/Scene.h"

using sim::Conditions;
using sim::Model;
using sim::Scene;

// Lets sim::Model serve as a QTest data column type in noiseFloor_data.
Q_DECLARE_METATYPE(sim::Model)

namespace {
// Defaults give no LNA, no attenuation and one reading per point, so most rows vary only the RBW.
Conditions cond(double rbwHz, bool lna = false, double atten = 0, int repeat = 1) {
    Conditions c;
    c.rbwHz = rbwHz;
    c.lna = lna;
    c.attenuationDb = atten;
    c.repeat = repeat;
    return c;
}
// A frequency far from every carrier.
constexpr double kQuietHz = 30e6;
}  // namespace

class TestSimScene : public QObject {
    Q_OBJECT
private slots:
    void noiseFloor_data();
    void noiseFloor();
    void quietLevelIsTheFloor();
    void carrierShowsRbwShape_data();
    void carrierShowsRbwShape();
    void wideEmissionLosesLevelInNarrowRbw();
    void fmStationsAndWifi_data();
    void fmStationsAndWifi();
    void transmitterComesAndGoes();
    void measureStaysWithinNoise_data();
    void measureStaysWithinNoise();
    void basicSeesNothingAbove960MHz();
};

void TestSimScene::noiseFloor_data() {
    QTest::addColumn<Model>("model");
    QTest::addColumn<double>("rbwHz");
    QTest::addColumn<bool>("lna");
    QTest::addColumn<double>("atten");
    QTest::addColumn<double>("floor");
    // Floors step with the filter width; the geometric mean of 30 kHz and 100 kHz reading -107.5,
    // halfway between -110 and -105, shows the floor is interpolated over the logarithm of the
    // RBW.
    QTest::newRow("850k") << Model::Ultra << 850e3 << false << 0.0 << -90.0;
    QTest::newRow("600k") << Model::Ultra << 600e3 << false << 0.0 << -95.0;
    QTest::newRow("300k") << Model::Ultra << 300e3 << false << 0.0 << -95.0;
    QTest::newRow("100k") << Model::Ultra << 100e3 << false << 0.0 << -105.0;
    QTest::newRow("30k") << Model::Ultra << 30e3 << false << 0.0 << -110.0;
    QTest::newRow("10k") << Model::Ultra << 10e3 << false << 0.0 << -115.0;
    QTest::newRow("3k") << Model::Ultra << 3e3 << false << 0.0 << -120.0;
    QTest::newRow("1k") << Model::Ultra << 1e3 << false << 0.0 << -122.0;
    QTest::newRow("0.2k") << Model::Ultra << 200.0 << false << 0.0 << -125.0;
    QTest::newRow("lna 20 dB lower") << Model::Ultra << 30e3 << true << 0.0 << -130.0;
    QTest::newRow("attenuation raises it") << Model::Ultra << 30e3 << false << 10.0 << -100.0;
    QTest::newRow("between filters, log scale") << Model::Ultra << std::sqrt(30e3 * 100e3) << false << 0.0 << -107.5;
    QTest::newRow("basic 7 dB less sensitive") << Model::Basic << 30e3 << false << 0.0 << -103.0;
    QTest::newRow("basic has no lna") << Model::Basic << 30e3 << true << 0.0 << -103.0;
}

void TestSimScene::noiseFloor() {
    QFETCH(Model, model);
    QFETCH(double, rbwHz);
    QFETCH(bool, lna);
    QFETCH(double, atten);
    QFETCH(double, floor);
    const Scene scene(model, 1);
    // A tolerance of 1e-9 requires the exact table values, not approximations.
    QVERIFY2(qAbs(scene.noiseFloor(cond(rbwHz, lna, atten)) - floor) < 1e-9,
             qPrintable(QString::number(scene.noiseFloor(cond(rbwHz, lna, atten)))));
}

void TestSimScene::quietLevelIsTheFloor() {
    const Scene scene(Model::Ultra, 1);
    for (double rbw : {200.0, 3e3, 100e3, 850e3})
        QVERIFY(qAbs(scene.levelAt(kQuietHz, cond(rbw)) - scene.noiseFloor(cond(rbw))) < 0.01);
}

void TestSimScene::carrierShowsRbwShape_data() {
    QTest::addColumn<double>("rbwHz");
    QTest::newRow("10k") << 10e3;
    QTest::newRow("100k") << 100e3;
    QTest::newRow("850k") << 850e3;
}

void TestSimScene::carrierShowsRbwShape() {
    // The 2 m carrier is much narrower than any filter: its full level at the
    // centre, 3 dB down half an RBW away, far down two RBWs away.
    QFETCH(double, rbwHz);
    const Scene scene(Model::Ultra, 1);
    const double f = 145.5e6;
    // E.g. with a 100 kHz RBW: about -30 dBm at 145.5 MHz, about -33 dBm at ±50 kHz, and below -70
    // dBm at +200 kHz.
    const double peak = scene.levelAt(f, cond(rbwHz));
    QVERIFY(qAbs(peak - (-30.0)) < 0.1);
    QVERIFY(qAbs(scene.levelAt(f + rbwHz / 2, cond(rbwHz)) - (peak - 3.0)) < 0.2);
    QVERIFY(qAbs(scene.levelAt(f - rbwHz / 2, cond(rbwHz)) - (peak - 3.0)) < 0.2);
    QVERIFY(scene.levelAt(f + 2 * rbwHz, cond(rbwHz)) < peak - 40.0);
}

void TestSimScene::wideEmissionLosesLevelInNarrowRbw() {
    // A 20 MHz wide Wi-Fi signal through 100 kHz shows about 10*log(100k/18M)
    // below its total power; through 850 kHz about 9 dB more.
    const Scene scene(Model::Ultra, 1);
    const double narrow = scene.levelAt(2437e6, cond(100e3));
    const double wide = scene.levelAt(2437e6, cond(850e3));
    // 10·log10(100e3/18e6) ≈ -22.6 dB, so the 100 kHz reading is about -52.6 dBm; widening to 850
    // kHz adds 10·log10(8.5) ≈ 9.3 dB.
    QVERIFY2(qAbs(narrow - (-30.0 + 10 * std::log10(100e3 / 18e6))) < 0.5, qPrintable(QString::number(narrow)));
    QVERIFY(qAbs((wide - narrow) - 10 * std::log10(8.5)) < 0.5);
}

void TestSimScene::fmStationsAndWifi_data() {
    QTest::addColumn<double>("hz");
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    // Through 300 kHz: FM stations near their level, Wi-Fi a wide hump.
    QTest::newRow("88.8") << 88.8e6 << -53.0 << -51.0;
    QTest::newRow("92.4") << 92.4e6 << -46.0 << -44.0;
    QTest::newRow("96.1") << 96.1e6 << -59.0 << -57.0;
    QTest::newRow("100.7") << 100.7e6 << -42.0 << -40.0;
    QTest::newRow("104.3") << 104.3e6 << -50.0 << -48.0;
    // These ranges straddle the -95 dBm floor that 300 kHz gives, so no signal may show between
    // stations or above the Wi-Fi channel.
    QTest::newRow("between stations") << 98.4e6 << -96.0 << -94.0;
    QTest::newRow("wifi centre") << 2437e6 << -50.0 << -45.0;
    QTest::newRow("wifi edge") << 2447e6 << -56.0 << -50.0;
    QTest::newRow("above wifi") << 2480e6 << -96.0 << -94.0;
}

void TestSimScene::fmStationsAndWifi() {
    QFETCH(double, hz);
    QFETCH(double, low);
    QFETCH(double, high);
    const Scene scene(Model::Ultra, 1);
    const double level = scene.levelAt(hz, cond(300e3));
    QVERIFY2(level >= low && level <= high, qPrintable(QString::number(level)));
}

void TestSimScene::transmitterComesAndGoes() {
    for (quint32 seed : {1u, 2u, 77u}) {
        const Scene scene(Model::Ultra, seed);
        int on = 0;
        for (int sweep = 0; sweep < 200; ++sweep) {
            // The third argument is the sweep number; the level must be above -60 dBm exactly when
            // transmitterOn says so, so the transmitter is never marginal.
            const double level = scene.levelAt(Scene::kIsmHz, cond(30e3), sweep);
            QCOMPARE(level > -60.0, scene.transmitterOn(sweep));
            if (scene.transmitterOn(sweep)) ++on;
        }
        // Between 21 and 179 of 200 sweeps: the transmitter must come and go, neither always on
        // nor always off.
        QVERIFY2(on > 20 && on < 180, qPrintable(QString::number(on)));
        // The same seed gives the same pattern.
        const Scene again(Model::Ultra, seed);
        for (int sweep = 0; sweep < 50; ++sweep) QCOMPARE(again.transmitterOn(sweep), scene.transmitterOn(sweep));
    }
}

void TestSimScene::measureStaysWithinNoise_data() {
    QTest::addColumn<int>("repeat");
    QTest::addColumn<double>("spread");
    QTest::newRow("single reading") << 1 << Scene::kNoiseSpreadDb;
    QTest::newRow("4 repeats halve the spread") << 4 << Scene::kNoiseSpreadDb / 2;
}

void TestSimScene::measureStaysWithinNoise() {
    QFETCH(int, repeat);
    QFETCH(double, spread);
    const Scene scene(Model::Ultra, 5);
    double lowest = 0, highest = -1000;
    for (int point = 0; point < 2000; ++point) {
        const Conditions c = cond(30e3, false, 0, repeat);
        // Point / 100 gives 20 sweeps of 100 points and the point index picks the noise sample; d
        // is the noise added to the noiseless level.
        const double d = scene.measure(kQuietHz, c, point / 100, point) - scene.levelAt(kQuietHz, c, point / 100);
        QVERIFY(qAbs(d) <= spread + 1e-9);
        lowest = std::min(lowest, d);
        highest = std::max(highest, d);
    }
    // It is noise: it uses most of its range both ways.
    QVERIFY(lowest < -spread * 0.8 && highest > spread * 0.8);
    // A strong carrier hardly moves.
    const double carrier = scene.measure(145.5e6, cond(30e3), 3, 17);
    // A -30 dBm carrier must move less than 0.01 dB from its noiseless level.
    QVERIFY(qAbs(carrier - scene.levelAt(145.5e6, cond(30e3), 3)) < 0.01);
}

void TestSimScene::basicSeesNothingAbove960MHz() {
    const Scene basic(Model::Basic, 1);
    // Above 960 MHz the basic model gives exactly its floor, while the 145.5 MHz carrier stays
    // near -30 dBm.
    QVERIFY(qAbs(basic.levelAt(2437e6, cond(300e3)) - basic.noiseFloor(cond(300e3))) < 1e-9);
    QVERIFY(basic.levelAt(145.5e6, cond(300e3)) > -31.0);
}

QTEST_GUILESS_MAIN(TestSimScene)
#include "test_sim_scene.moc"
