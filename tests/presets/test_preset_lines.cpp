// Which stored presets draw preset marker lines, and which of those a view of
// a frequency range shows: tables of stored rows as the database holds them
// (hertz as numbers or hand-edited text, empty stops, hidden markers).
#include <QtTest>
#include <cmath>
#include <limits>

#include "presets/PresetLines.h"

using namespace orvanta::presets;
using Kind = PresetEdge::Kind;

// Tests the preset line functions with data-driven Qt tests. presetLines splits stored rows into
// two edge lists sorted by frequency and counts rows whose values could not be read. edgesWithin
// finds the index span of edges inside a frequency range, and edgesToDraw keeps at most one edge
// per pixel column. carryLabelPlaces copies dragged label places from an old table into a fresh
// one. Each _data function fills rows that its matching slot fetches by column name, and the
// metatype declaration lets a vector of stored rows be one of those columns.
Q_DECLARE_METATYPE(QVector<StoredPreset>)

namespace {

// Start and stop are QVariants so rows can hold numbers, text, empty or infinite values. The
// colour is always "green" and visible defaults to 1.
StoredPreset row(const QVariant &start, const QVariant &stop, const QString &name, const QVariant &visible = 1) {
    return {start, stop, QStringLiteral("green"), name, visible};
}

// Each edge prints as "name kind hz" with no decimals, for example 433920000.0 gives "ISM fixed
// 433920000". Whole lists then compare as readable strings.
QStringList described(const QVector<PresetEdge> &edges) {
    QStringList out;
    for (const PresetEdge &e : edges) {
        // Any kind other than Fixed or BandStart prints as "stop".
        const char *kind = e.kind == Kind::Fixed ? "fixed" : e.kind == Kind::BandStart ? "start" : "stop";
        out << QStringLiteral("%1 %2 %3").arg(e.name, QLatin1String(kind)).arg(e.hz, 0, 'f', 0);
    }
    return out;
}

// Makes one Fixed edge per frequency, in the order given and named by its own number, so the range
// and column tests work on plain positions.
QVector<PresetEdge> edgesAt(const QVector<double> &hz) {
    QVector<PresetEdge> out;
    for (double f : hz) out.append({f, Kind::Fixed, QString(), QString::number(f)});
    return out;
}

}  // namespace

class TestPresetLines : public QObject {
    Q_OBJECT
private slots:
    void linesOfStoredPresets_data() {
        QTest::addColumn<QVector<StoredPreset>>("stored");
        QTest::addColumn<QStringList>("first");   // marker 1: fixed markers and band starts
        QTest::addColumn<QStringList>("second");  // marker 2: band stops
        // Per the rows below, a row counted here draws nothing on either list.
        QTest::addColumn<int>("valueErrors");
        QTest::newRow("a fixed marker, stop 0") << QVector<StoredPreset>{row(433920000, 0, "ISM")}
                                                << QStringList{"ISM fixed 433920000"} << QStringList{} << 0;
        QTest::newRow("a fixed marker, stop empty") << QVector<StoredPreset>{row(446006250, QVariant(), "PMR 1")}
                                                    << QStringList{"PMR 1 fixed 446006250"} << QStringList{} << 0;
        // A visible value of 0 and an empty one both hide a fixed marker.
        QTest::newRow("a hidden fixed marker draws nothing")
            << QVector<StoredPreset>{row(433920000, 0, "ISM", 0), row(868e6, 0, "SRD", QVariant())} << QStringList{}
            << QStringList{} << 0;
        // Visibility does not hide a band: its start still goes to the first list and its stop to
        // the second.
        QTest::newRow("a band draws both edges, hidden or not")
            << QVector<StoredPreset>{row(87500000, 108000000, "FM", 0)} << QStringList{"FM start 87500000"}
            << QStringList{"FM stop 108000000"} << 0;
        // Equal start and stop gives neither a marker nor a band, and it is not counted as an
        // error.
        QTest::newRow("stop equal to start draws nothing")
            << QVector<StoredPreset>{row(145500000, 145500000, "S20")} << QStringList{} << QStringList{} << 0;
        QTest::newRow("hand-edited text numbers")
            << QVector<StoredPreset>{row(QString(" 7100000"), QString("7200000 "), "40 m")}
            << QStringList{"40 m start 7100000"} << QStringList{"40 m stop 7200000"} << 0;
        // Four errors: an empty start, text that is not a number, an infinite start, and the stop
        // "1e999", which is not finite. Only "good" survives.
        QTest::newRow("no frequency, not a number, not finite: value errors")
            << QVector<StoredPreset>{row(QVariant(), 0, "empty"), row(QString("abc"), 0, "text"),
                                     row(std::numeric_limits<double>::infinity(), 0, "inf"),
                                     row(100e6, QString("1e999"), "bad stop"), row(50e6, 0, "good")}
            << QStringList{"good fixed 50000000"} << QStringList{} << 4;
        // Equal starts keep table order, so "2 m" comes before "calling" at 144e6. Stops are
        // sorted on their own, so "sat" at 438e6 comes before "70 cm" at 440e6.
        QTest::newRow("by frequency, equal ones in table order; stops sorted apart")
            << QVector<StoredPreset>{row(430e6, 440e6, "70 cm"), row(144e6, 146e6, "2 m"), row(144e6, 0, "calling"),
                                     row(435e6, 438e6, "sat")}
            << QStringList{"2 m start 144000000", "calling fixed 144000000", "70 cm start 430000000",
                           "sat start 435000000"}
            << QStringList{"2 m stop 146000000", "sat stop 438000000", "70 cm stop 440000000"} << 0;
    }
    void linesOfStoredPresets() {
        QFETCH(QVector<StoredPreset>, stored);
        QFETCH(QStringList, first);
        QFETCH(QStringList, second);
        QFETCH(int, valueErrors);
        const PresetLineTable t = presetLines(stored);
        QCOMPARE(described(t.first), first);
        QCOMPARE(described(t.second), second);
        QCOMPARE(t.valueErrors, valueErrors);
    }

    // From the rows, first and last bound a half-open span that includes edges at either end. For
    // example, 20 to 30 gives indices 1 to 4, covering 20, 20 and 30.
    void edgesOfARange_data() {
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        // edges at 10, 20, 20, 30, 40
        QTest::newRow("both ends included") << 20.0 << 30.0 << 1 << 4;
        QTest::newRow("between two edges") << 21.0 << 29.0 << 3 << 3;
        QTest::newRow("below all") << 0.0 << 9.0 << 0 << 0;
        QTest::newRow("above all") << 41.0 << 50.0 << 5 << 5;
        QTest::newRow("all") << -1e12 << 1e12 << 0 << 5;
        QTest::newRow("a range of no width on an edge") << 40.0 << 40.0 << 4 << 5;
        // A reversed range gives an empty span at 0, not one at the search position.
        QTest::newRow("reversed") << 30.0 << 20.0 << 0 << 0;
    }
    void edgesOfARange() {
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(int, first);
        QFETCH(int, last);
        const EdgeRange r = edgesWithin(edgesAt({10, 20, 20, 30, 40}), low, high);
        QCOMPARE(r.first, first);
        QCOMPARE(r.last, last);
    }

    // Of several edges in one pixel column only the first is drawn; apart,
    // every one of them.
    void onePerColumn_data() {
        QTest::addColumn<QVector<double>>("hz");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QVector<int>>("drawn");
        // The view is 0-100 Hz.
        QTest::newRow("apart: all") << QVector<double>{5, 15, 25} << 10 << QVector<int>{0, 1, 2};
        // With 10 columns over 0–100 Hz, each column is 10 Hz wide. All four values fall in the
        // column from 10 to 20, so only index 0 is drawn.
        QTest::newRow("crowded into one column: the first")
            << QVector<double>{10, 11, 12, 19.9} << 10 << QVector<int>{0};
        // 1 and 2 share column 0, and 50 and 51 share column 5. 100 falls in the last column
        // together with 99, so only indices 0, 2 and 4 are drawn.
        QTest::newRow("crowded and apart") << QVector<double>{1, 2, 50, 51, 99, 100} << 10 << QVector<int>{0, 2, 4};
        QTest::newRow("outside the view: none") << QVector<double>{-5, 150} << 10 << QVector<int>{};
        // Four columns of 25 Hz keep 0, 25, 50 and 75. 100 lands in the last column after 75, so
        // it is not drawn.
        QTest::newRow("dense table, few columns: at most one per column, the end in the last") << [] {
            QVector<double> v;
            for (int i = 0; i <= 100; ++i) v << i;
            return v;
        }() << 4 << QVector<int>{0, 25, 50, 75};
    }
    void onePerColumn() {
        QFETCH(QVector<double>, hz);
        QFETCH(int, columns);
        QFETCH(QVector<int>, drawn);
        QCOMPARE(edgesToDraw(edgesAt(hz), 0, 100, columns), drawn);
    }

    // A table read again keeps the label places the user dragged.
    void labelPlacesCarriedOver() {
        PresetLineTable old = presetLines({row(100e6, 0, "a"), row(200e6, 300e6, "b")});
        old.first[1].labelPlace = 0.5;   // b's start
        old.second[0].labelPlace = 0.2;  // b's stop
        PresetLineTable fresh = presetLines({row(50e6, 0, "new"), row(100e6, 0, "a"), row(200e6, 300e6, "b")});
        carryLabelPlaces(old, &fresh);
        // An edge with no carried place reads -1. Here "a" keeps -1 even though it existed before,
        // because no place was dragged for it.
        QCOMPARE(fresh.first.at(0).labelPlace, -1.0);
        QCOMPARE(fresh.first.at(1).labelPlace, -1.0);
        // b's start moves from index 1 to index 2 and still gets 0.5, so edges are not matched by
        // position.
        QCOMPARE(fresh.first.at(2).labelPlace, 0.5);
        QCOMPARE(fresh.second.at(0).labelPlace, 0.2);
    }
};

// Runs the tests without a QApplication. The moc include is needed because the Q_OBJECT class is
// declared in this file.
QTEST_APPLESS_MAIN(TestPresetLines)
#include "test_preset_lines.moc"
