// Mask width from the RBW setting and the nine-pick peak search of "Max" and
// "Min" markers.
#include <QtTest>
#include <cmath>
#include <limits>

#include "markers/PeakSearch.h"

using namespace orvanta;

namespace {

// kNaN fills levels that the search must skip, and kInf makes a window with no frequency bound.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Picks given up to the last distinct one; the remaining entries are the
// first point of the data, as the search returns for ranks it cannot fill.
QVector<double> padded(QVector<double> given, double firstF) {
    while (given.size() < kPeakPicks) given.append(firstF);
    // Fills up to kPeakPicks entries, so padded({110}, 100) gives 110 followed by 100 in every
    // later rank. A list that already holds kPeakPicks or more entries is returned unchanged.
    return given;
}

// Turns the fixed-size pick array into a QVector so that QCOMPARE and mid() can work on it.
QVector<double> toVector(const std::array<double, kPeakPicks> &a) { return QVector<double>(a.begin(), a.end()); }

// The list entries are read as kHz: "30" with a multiple of 3 yields 90000 Hz, and "0.2" yields
// 200 Hz.
const QStringList wideList{"0.2", "1", "3", "10", "30", "100", "300", "600", "850"};
const QStringList ultraList{"3", "10", "30", "100", "300", "600"};

}  // namespace

// Registering PeakWindow lets addColumn<PeakWindow> and QFETCH carry it in the data table.
Q_DECLARE_METATYPE(orvanta::PeakWindow)

class TestPeakSearch : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs each *_data() first and then calls the matching test once for every row it
    // added.
    void maskWidth_data();
    void maskWidth();
    void picks_data();
    void picks();
};

void TestPeakSearch::maskWidth_data() {
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<QString>("manualText");
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<double>("multiple");
    QTest::addColumn<double>("span");
    QTest::addColumn<double>("maskHz");

    QTest::newRow("auto 10 MHz: estimate 70 -> 100") << true << "" << wideList << 1.0 << 10e6 << 100e3;
    QTest::newRow("auto 100 MHz: last row never taken -> 600") << true << "" << wideList << 1.0 << 100e6 << 600e3;
    QTest::newRow("auto 100 MHz, Ultra list -> 300") << true << "" << ultraList << 1.0 << 100e6 << 300e3;
    QTest::newRow("auto with rbw_x 3") << true << "" << wideList << 3.0 << 10e6 << 300e3;
    QTest::newRow("auto estimate equal to a row")
        << true << "" << QStringList{"0.2", "1", "3", "10", "35", "100"} << 1.0 << 5e6 << 35e3;
    QTest::newRow("auto zero span takes row 0") << true << "" << wideList << 1.0 << 0.0 << 200.0;
    QTest::newRow("auto unordered list: first qualifying row")
        << true << "" << QStringList{"30", "10", "100", "3"} << 1.0 << 1e6 << 30e3;
    QTest::newRow("auto only the last row large enough")
        << true << "" << QStringList{"1", "3", "850"} << 1.0 << 100e6 << 3e3;
    // Lists too short for the walk: the only row, or the estimate itself.
    QTest::newRow("auto one-row list") << true << "" << QStringList{"100"} << 2.0 << 100e6 << 200e3;
    // With no rows to walk, the result is the automatic estimate itself: 70 kHz for a 10 MHz span,
    // as in the first row.
    QTest::newRow("auto empty list") << true << "" << QStringList{} << 1.0 << 10e6 << 70e3;
    QTest::newRow("manual 30 kHz x 3") << false << "30" << wideList << 3.0 << 10e6 << 90000.0;
    QTest::newRow("manual 0.2 kHz") << false << " 0.2 " << QStringList{} << 1.0 << 10e6 << 200.0;
    // Text that cannot be read as a number yields a zero mask, whatever the multiple is.
    QTest::newRow("manual unreadable text") << false << "auto" << wideList << 3.0 << 10e6 << 0.0;
}

void TestPeakSearch::maskWidth() {
    QFETCH(bool, automatic);
    QFETCH(QString, manualText);
    QFETCH(QStringList, list);
    QFETCH(double, multiple);
    QFETCH(double, span);
    QFETCH(double, maskHz);

    RbwSetting rbw;
    rbw.automatic = automatic;
    rbw.manualText = manualText;
    rbw.listValues = list;
    rbw.multiple = multiple;
    // The sweep starts at 50 MHz, so only the span column changes the automatic estimate.
    QCOMPARE(calcMaskFreq(rbw, 50e6, 50e6 + span), maskHz);
}

void TestPeakSearch::picks_data() {
    QTest::addColumn<QVector<double>>("f");
    QTest::addColumn<QVector<double>>("l");
    QTest::addColumn<PeakWindow>("window");
    QTest::addColumn<double>("mask");
    QTest::addColumn<QVector<double>>("maxima");  // a shorter list compares the prefix only
    QTest::addColumn<QVector<double>>("minima");

    // The points are 10 Hz apart, so a 1 Hz mask hides no neighbour in the rows that use f6.
    const QVector<double> f6{100, 110, 120, 130, 140, 150};
    const PeakWindow all;

    // Maxima: 110 and 120 tie at -20 and the lower index wins, then 150 (-40), 100 (-50), 130 and
    // 140. Ranks seven to nine fall back to the first point, 100.
    QTest::newRow("ties: lower index first; ranks beyond the points give the first point")
        << f6 << QVector<double>{-50, -20, -20, -70, -70, -40} << all << 1.0
        << padded({110, 120, 150, 100, 130, 140}, 100) << padded({130, 140, 100, 150, 110, 120}, 100);

    PeakWindow edges;
    edges.lowF = 110;
    edges.highF = 140;
    QTest::newRow("points on lowF and highF are in, beyond them out")
        << f6 << QVector<double>{-10, -30, -40, -35, -45, -5} << edges << 1.0 << padded({110, 130, 120, 140}, 100)
        << padded({140, 120, 130, 110}, 100);

    PeakWindow thr;
    thr.threshold = -50;
    // Only 120 (-40) lies above -50, so it is both the only maximum and the only minimum.
    QTest::newRow("a level equal to the threshold is out") << f6 << QVector<double>{-60, -50, -40, -50, -60, -70} << thr
                                                           << 1.0 << padded({120}, 100) << padded({120}, 100);

    // Maxima: 1050 (-10) hides 1000 and 1100, which are 50 Hz away, but not 1150, which is exactly
    // 100 Hz away. Minima: 1200 (-40) hides 1150, then 1100 (-35) hides 1050, and 1000 is exactly
    // 100 Hz from 1100, so it stays in.
    QTest::newRow("a point exactly one mask width away stays in")
        << QVector<double>{1000, 1050, 1100, 1150, 1200} << QVector<double>{-30, -10, -35, -20, -40} << all << 100.0
        << padded({1050, 1150}, 1000) << padded({1200, 1100, 1000}, 1000);

    PeakWindow high;
    high.threshold = 0;
    QTest::newRow("threshold above the trace: every pick is the first point")
        << f6 << QVector<double>{-50, -20, -20, -70, -70, -40} << high << 1.0 << padded({}, 100) << padded({}, 100);

    PeakWindow away;
    away.lowF = 2000;
    away.highF = 3000;
    QTest::newRow("window holding no point")
        << f6 << QVector<double>{-50, -20, -20, -70, -70, -40} << away << 1.0 << padded({}, 100) << padded({}, 100);

    // With no first point to fall back on, every unfilled rank is 0.
    QTest::newRow("no data") << QVector<double>{} << QVector<double>{} << all << 1.0 << padded({}, 0) << padded({}, 0);

    QTest::newRow("NaN levels are never picked") << QVector<double>{100, 110, 120} << QVector<double>{kNaN, -50, kNaN}
                                                 << all << 1.0 << padded({110}, 100) << padded({110}, 100);

    // Only the first two points have levels, so the search sees 100 (-50) and 110 (-20) alone.
    QTest::newRow("unequal lengths use the common part")
        << QVector<double>{100, 110, 120, 130} << QVector<double>{-50, -20} << all << 1.0 << padded({110, 100}, 100)
        << padded({100, 110}, 100);

    // Even with a zero-width mask, a picked point is never picked again.
    QTest::newRow("zero mask still gives distinct points")
        << QVector<double>{100, 110, 120} << QVector<double>{-30, -10, -20} << all << 0.0
        << padded({110, 120, 100}, 100) << padded({100, 120, 110}, 100);

    // 100.0 .. 100.4 MHz in 10 kHz steps, noise at -90 dBm; carriers at 100.1
    // (-20), 100.18 (-30, 80 kHz beside the first) and 100.3 MHz (-40).
    // Manual RBW 30 kHz x 3 masks 90 kHz: the 100.18 MHz signal is hidden
    // behind the first pick; the noise point 100.19 MHz, exactly 90 kHz away,
    // is not.
    QVector<double> fr, lr;
    // 41 points: index i lies at 100 MHz + i × 10 kHz, so index 10 is 100.1 MHz.
    for (int i = 0; i <= 40; ++i) {
        fr.append(100e6 + i * 10e3);
        lr.append(-90);
    }
    lr[10] = -20;
    lr[18] = -30;
    lr[30] = -40;
    RbwSetting manual;
    manual.automatic = false;
    manual.manualText = "30";
    manual.multiple = 3;
    // Maxima: 100.1 MHz first, then 100.3 MHz, which is 200 kHz away. Then 100.0 MHz, the
    // lowest-index noise point, which is 100 kHz from the first. Then 100.19 MHz, exactly 90 kHz
    // away. The minima check only the first rank.
    QTest::newRow("manual RBW mask hides a neighbour 80 kHz away")
        << fr << lr << all << calcMaskFreq(manual, fr.first(), fr.last())
        << QVector<double>{100.1e6, 100.3e6, 100.0e6, 100.19e6} << QVector<double>{100.0e6};

    PeakWindow wide;
    wide.lowF = -kInf;
    wide.highF = kInf;
    // The threshold sits below the -90 noise floor. A 10 kHz mask equals the point spacing, and a
    // point exactly one mask width away stays in, so no neighbour is hidden.
    wide.threshold = -95;
    QTest::newRow("without a mask the neighbour is the second pick")
        << fr << lr << wide << 10e3 << QVector<double>{100.1e6, 100.18e6, 100.3e6} << QVector<double>{};
}

void TestPeakSearch::picks() {
    QFETCH(QVector<double>, f);
    QFETCH(QVector<double>, l);
    QFETCH(PeakWindow, window);
    QFETCH(double, mask);
    QFETCH(QVector<double>, maxima);
    QFETCH(QVector<double>, minima);

    const PeakPicks p = maxMin(f, l, window, mask);
    // Only the first maxima.size() ranks are compared, so an empty expected list checks nothing.
    QCOMPARE(toVector(p.maxima).mid(0, maxima.size()), maxima);
    QCOMPARE(toVector(p.minima).mid(0, minima.size()), minima);
}

QTEST_APPLESS_MAIN(TestPeakSearch)
#include "test_peak_search.moc"
