/*
 * Data-driven Qt tests for the preset frequency helpers: whether a stored start/stop pair is a
 * band or a fixed marker, the tuning derived from it, why an editor row is refused, and which
 * stored preset a sweep corresponds to. Each slot reads the columns its _data twin adds, by the
 * same names and types, once per row. Frequencies go in as QVariants in Hz, the way stored rows
 * hold them, and come back in MHz. A Tuning gives start and stop for a band, and centre and span
 * otherwise.
 */
#include <QtTest>

#include "presets/PresetMath.h"

using namespace orvanta::presets;

class TestPresetsMath : public QObject {
    Q_OBJECT
private slots:
    // Columns a and b are start and stop in MHz for a band row, and centre and span otherwise. The
    // expected spans are a tenth of the centre in whole MHz, rounded down: 433.92 gives 43 and 7.1
    // gives 0.
    void tuning_data() {
        QTest::addColumn<QVariant>("startF");
        QTest::addColumn<QVariant>("stopF");
        QTest::addColumn<bool>("band");
        QTest::addColumn<bool>("fixed");
        QTest::addColumn<double>("a");  // start or centre, MHz
        QTest::addColumn<double>("b");  // stop or span, MHz
        QTest::newRow("band") << QVariant(87.5e6) << QVariant(108e6) << true << false << 87.5 << 108.0;
        QTest::newRow("fixed 433.92 MHz: span 43")
            << QVariant(433.92e6) << QVariant(0) << false << true << 433.92 << 43.0;
        // A null QVariant stop counts as fixed, the same as a stop of 0.
        QTest::newRow("fixed below 10 MHz: zero span") << QVariant(7.1e6) << QVariant() << false << true << 7.1 << 0.0;
        // This row is neither band nor fixed, since its stop is set. With no width, though, it
        // tunes like a marker: centre 145.5 MHz, span 14.
        QTest::newRow("stop equal start tunes like a marker, draws nothing")
            << QVariant(145.5e6) << QVariant(145.5e6) << false << false << 145.5 << 14.0;
        // An empty string, as a table cell gives, is treated like a missing stop.
        QTest::newRow("empty text stop is a marker")
            << QVariant(446.00625e6) << QVariant(QString("")) << false << true << 446.00625 << 44.0;
    }
    void tuning() {
        QFETCH(QVariant, startF);
        QFETCH(QVariant, stopF);
        QFETCH(bool, band);
        QFETCH(bool, fixed);
        QFETCH(double, a);
        QFETCH(double, b);
        // isBand and isFixed are checked on their own before tuningFor, so a row where stop equals
        // start can be false for both.
        QCOMPARE(isBand(startF, stopF), band);
        QCOMPARE(isFixed(stopF), fixed);
        const Tuning t = tuningFor(startF, stopF);
        QCOMPARE(t.band, band);
        QCOMPARE(band ? t.startMHz : t.centreMHz, a);
        QCOMPARE(band ? t.stopMHz : t.spanMHz, b);
    }

    // Which preset the band list names for the sweep the fields hold.
    // What the editor may store: a row that would tune the sweep to 0 Hz or
    // show up nameless in the band list is refused, saying why.
    void rowProblem_data() {
        // Rows give name, start and stop as a cell might hold them, and the refusal text. A
        // missing name is reported ahead of a missing start.
        QTest::addColumn<QVariant>("name");
        QTest::addColumn<QVariant>("startF");
        QTest::addColumn<QVariant>("stopF");
        QTest::addColumn<QString>("problem");  // empty: stored
        QTest::newRow("band") << QVariant("FM broadcast") << QVariant(87.5e6) << QVariant(108e6) << QString();
        QTest::newRow("fixed marker, stop 0") << QVariant("PMR") << QVariant(446.00625e6) << QVariant(0) << QString();
        QTest::newRow("fixed marker, no stop") << QVariant("AIS") << QVariant(161.975e6) << QVariant() << QString();
        // A start held as text is read as a number.
        QTest::newRow("frequency as text, from a cell")
            << QVariant("LPD") << QVariant(QString("433920000")) << QVariant(QString("")) << QString();
        QTest::newRow("the blank row of Add") << QVariant() << QVariant() << QVariant(0) << QString("it has no name");
        // A name of blanks only counts as no name.
        QTest::newRow("blank name") << QVariant("  ") << QVariant(7.1e6) << QVariant() << QString("it has no name");
        QTest::newRow("named, no frequency")
            << QVariant("Mine") << QVariant() << QVariant(0) << QString("it has no start frequency");
        QTest::newRow("named, start 0 Hz")
            << QVariant("Mine") << QVariant(0) << QVariant(0) << QString("its start frequency is not above 0 Hz");
        // Text that is not a number counts as not above 0 Hz, rather than as missing.
        QTest::newRow("named, start not a number") << QVariant("Mine") << QVariant(QString("abc")) << QVariant()
                                                   << QString("its start frequency is not above 0 Hz");
        // A negative stop is refused, while 0, null or empty mean a fixed marker.
        QTest::newRow("negative stop") << QVariant("Mine") << QVariant(10e6) << QVariant(-5e6)
                                       << QString("its stop frequency is not 0 (a fixed marker) or above 0 Hz");
    }
    void rowProblem() {
        QFETCH(QVariant, name);
        QFETCH(QVariant, startF);
        QFETCH(QVariant, stopF);
        QFETCH(QString, problem);
        // The call is qualified because the slot named rowProblem hides the free function inside
        // the class.
        QCOMPARE(orvanta::presets::rowProblem(name, startF, stopF), problem);
    }

    // Sweep values are in MHz. index is the position in the list below of the preset that matches,
    // or -1.
    void presetOfSweep_data() {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("stop");
        QTest::addColumn<double>("centre");
        QTest::addColumn<int>("index");
        QTest::newRow("the band's start and stop") << 87.5 << 108.0 << 97.75 << 1;
        // Each end is 0.0004 MHz off, inside the 0.0005 tolerance passed in the Sweep.
        QTest::newRow("within half the fields' last digit") << 87.5004 << 107.9996 << 97.75 << 1;
        // 0.001 MHz off is outside the tolerance, and the centre 97.7505 matches no marker either.
        QTest::newRow("a digit off") << 87.501 << 108.0 << 97.7505 << -1;
        // A marker is matched by the sweep centre alone; start and stop do not matter.
        QTest::newRow("a fixed marker at the centre") << 424.0 << 444.0 << 433.92 << 2;
        // Both the band 430 to 437.84 MHz and the marker at 433.92 fit, and the band is the one
        // chosen.
        QTest::newRow("a band wins over a marker at its centre") << 430.0 << 437.84 << 433.92 << 3;
        // A stop equal to the start is matched by the centre, like a marker.
        QTest::newRow("stop equal start is tuned like a marker") << 140.0 << 151.0 << 145.5 << 4;
        QTest::newRow("nothing") << 1.0 << 2.0 << 1.5 << -1;
    }
    void presetOfSweep() {
        QFETCH(double, start);
        QFETCH(double, stop);
        QFETCH(double, centre);
        QFETCH(int, index);
        // Stored values are in Hz, while the Sweep fields are in MHz.
        const QList<Stored> presets{
            {QVariant(), QVariant(0)},  // no frequency: never matches
            {QVariant(87500000), QVariant(108000000)},
            {QVariant(433920000), QVariant(0)},
            {QVariant(430000000), QVariant(437840000)},
            {QVariant(145500000), QVariant(145500000)},
        };
        // The fourth Sweep value, 0.0005, is the tolerance the rows above test. The call is
        // qualified for the same hiding reason as rowProblem.
        QCOMPARE(orvanta::presets::presetOfSweep(presets, Sweep{start, stop, centre, 0.0005}), index);
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication. The moc include supplies the
// Q_OBJECT code for a class defined in a .cpp file.
QTEST_GUILESS_MAIN(TestPresetsMath)
#include "test_presets_math.moc"
