// The occupancy CSV from a run laid out by hand as the Ultra sends it: one
// row per measured frequency with the share above the threshold, the highest
// level and the UTC time it was first reached; cells of several points and a
// run with nothing measured yet.
#include <QtTest>

#include "longterm/LongTermFixture.h"
#include "export/ExportFile.h"
#include "export/OccupancyCsvExporter.h"
#include "longterm/Occupancy.h"

using namespace orvanta;
using orvanta::test::Night;
using orvanta::test::utcMs;

class TestExportOccupancy : public QObject {
    Q_OBJECT
private slots:
    // 461 points from 470 to 700 MHz (500 kHz apart); a carrier at 606.5 MHz
    // in 30 of 100 sweeps, one a minute from 01:00 UTC, highest at 01:42.
    void rowsPerFrequency() {
        const Night night(461, 470e6, 700e6);
        const int p = night.pointNear(606.5e6);
        QCOMPARE(night.frequencies[p], qint64(606500000));
        Occupancy occ(night.frequencies);
        for (int k = 0; k < 100; ++k) {
            const bool on = k >= 20 && k < 50;
            const double level = k == 42 ? -61.25 : -70.03125;
            occ.add(on ? night.withCarrier(k, p, level) : night.quiet(k), utcMs(1, 0) + qint64(k) * 60000);
        }
        const QList<QStringList> t = OccupancyCsvExporter::table(occ, -85);
        QCOMPARE(t.first(), (QStringList{"Frequency (Hz)", "Occupancy above -85 dBm (%)", "Max level (dBm)",
                                         "Time of max (UTC)"}));
        QCOMPARE(t.size(), 462);
        QCOMPARE(t.at(1).at(0), QString("470000000"));
        QCOMPARE(t.at(1).at(1), QString("0"));
        QCOMPARE(t.at(p + 1), (QStringList{"606500000", "30", "-61.25", "2026-12-16T01:42:00.000Z"}));
        QCOMPARE(t.last().at(0), QString("700000000"));
        // A threshold above the carrier's usual level: only its highest sweep.
        QCOMPARE(OccupancyCsvExporter::table(occ, -65).at(p + 1).at(1), QString("1"));
        // A third of the sweeps: to the hundredth of a per cent.
        Occupancy third(night.frequencies);
        for (int k = 0; k < 3; ++k) third.add(k == 0 ? night.withCarrier(k, p, -50) : night.quiet(k), utcMs(2, k));
        QCOMPARE(OccupancyCsvExporter::table(third, -85).at(p + 1).at(1), QString("33.33"));
    }

    // Cells of several points are written once, at the middle of their range.
    void cellsOfSeveralPoints() {
        const Night night(20000, 100e6, 6000e6);
        Occupancy occ(night.frequencies);
        occ.add(night.quiet(0), utcMs(3, 0));
        const QList<QStringList> t = OccupancyCsvExporter::table(occ, -85);
        QCOMPARE(t.size() - 1, occ.cells().cells());
        const qint64 first = (occ.cells().lowHz(0) + occ.cells().highHz(0)) / 2;
        QCOMPARE(t.at(1).at(0), QString::number(first));
    }

    void nothingMeasuredYet() {
        const Occupancy empty(Night().frequencies);
        QVERIFY_EXCEPTION_THROWN(OccupancyCsvExporter::table(empty, -85), OrvantaExportException);
    }
};

QTEST_APPLESS_MAIN(TestExportOccupancy)
#include "test_export_occupancy.moc"
