#include <QtTest>

#include "presets/PresetMath.h"

using namespace orvanta::presets;

class TestPresetsMath : public QObject {
    Q_OBJECT
private slots:
    void tuning_data() {
        QTest::addColumn<QVariant>("startF");
        QTest::addColumn<QVariant>("stopF");
        QTest::addColumn<bool>("band");
        QTest::addColumn<bool>("fixed");
        QTest::addColumn<double>("a");  // start or centre, MHz
        QTest::addColumn<double>("b");  // stop or span, MHz
        QTest::newRow("band") << QVariant(87.5e6) << QVariant(108e6) << true << false << 87.5 << 108.0;
        QTest::newRow("fixed 433.92 MHz: span 43") << QVariant(433.92e6) << QVariant(0) << false << true << 433.92
                                                   << 43.0;
        QTest::newRow("fixed below 10 MHz: zero span") << QVariant(7.1e6) << QVariant() << false << true << 7.1
                                                       << 0.0;
        QTest::newRow("stop equal start tunes like a marker, draws nothing")
            << QVariant(145.5e6) << QVariant(145.5e6) << false << false << 145.5 << 14.0;
        QTest::newRow("empty text stop is a marker") << QVariant(446.00625e6) << QVariant(QString("")) << false
                                                     << true << 446.00625 << 44.0;
    }
    void tuning() {
        QFETCH(QVariant, startF);
        QFETCH(QVariant, stopF);
        QFETCH(bool, band);
        QFETCH(bool, fixed);
        QFETCH(double, a);
        QFETCH(double, b);
        QCOMPARE(isBand(startF, stopF), band);
        QCOMPARE(isFixed(stopF), fixed);
        const Tuning t = tuningFor(startF, stopF);
        QCOMPARE(t.band, band);
        QCOMPARE(band ? t.startMHz : t.centreMHz, a);
        QCOMPARE(band ? t.stopMHz : t.spanMHz, b);
    }
};

QTEST_GUILESS_MAIN(TestPresetsMath)
#include "test_presets_math.moc"
