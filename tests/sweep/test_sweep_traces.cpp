// The trace model: the history and the holds it keeps from the finished
// sweeps, what each trace type shows, Freeze, the keys with a mixer and in
// zero span, every finished sweep announced once with the traces as they
// stood after it, and "no data" (NaN) wherever nothing was measured. Sweeps
// are laid out as the firmware sends them: levels raw/32 - 174 dBm (the
// Ultra), at the frequencies the sweep settings ask for.
#include <QSignalSpy>
#include <QtTest>
#include <cmath>
#include <limits>

#include "sweep/SweepBuffers.h"
#include "sweep/SweepHistory.h"
#include "sweep/SweepMath.h"
#include "sweep/TraceMath.h"
#include "sweep/TraceModel.h"

using namespace orvanta;

Q_DECLARE_METATYPE(QVector<QVector<double>>)

namespace {
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// A level as the Ultra reports it: raw / 32 - 174 dBm.
double ultra(unsigned raw) { return sweepmath::level(raw, 174); }

bool sameWithNaN(const QVector<double> &a, const QVector<double> &b) {
    if (a.size() != b.size()) return false;
    for (int i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i])))) return false;
    return true;
}
QByteArray text(const QVector<double> &v) {
    QStringList parts;
    for (double x : v) parts << QString::number(x);
    return parts.join(QLatin1Char(' ')).toLatin1();
}
#define COMPARE_NAN(a, b) QVERIFY2(sameWithNaN(a, b), text(a) + " != " + text(b))

// The measurement job's side: buffers of one configuration that finish
// sweeps and make frames as the job does.
struct Job {
    SweepBuffers buffers;
    QVector<FinishedSweep> waiting;
    qint64 clockMs = 1'700'000'000'000;

    Job(double startHz, double stopHz, int n, int depth) : buffers(sweepmath::frequencies(startHz, stopHz, n), depth) {}
    // A whole sweep of raw readings.
    void sweep(const QVector<unsigned> &raw) {
        double *r = buffers.row0();
        for (int p = 0; p < buffers.points(); ++p) r[p] = ultra(raw.value(p));
        FinishedSweep s;
        s.levels = buffers.completeSweep();
        s.number = buffers.completed();
        s.completedUtcMs = clockMs += 25;
        waiting.append(s);
    }
    // The first `written` points of the next sweep.
    void partial(const QVector<unsigned> &raw, int written) {
        double *r = buffers.row0();
        for (int p = 0; p < written; ++p) r[p] = ultra(raw.value(p));
    }
    SweepFrame frame(int written = 0) {
        SweepFrame f = buffers.frame(written);
        f.newSweeps.swap(waiting);
        return f;
    }
};

}  // namespace

class TestSweepTraces : public QObject {
    Q_OBJECT
private slots:
    // ---- arithmetic ----
    void averageRows_data() {
        QTest::addColumn<QVector<QVector<double>>>("history");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QVector<double>>("want");
        QTest::newRow("first sweep: others NaN, average is row 0")
            << QVector<QVector<double>>{{-50, -60}, {NaN, NaN}, {NaN, NaN}} << 3 << QVector<double>{-50, -60};
        QTest::newRow("just after a sweep end: rows 0 and 1 equal")
            << QVector<QVector<double>>{{-40, -70}, {-40, -70}, {-80, -80}} << 2 << QVector<double>{-40, -70};
        QTest::newRow("three rows") << QVector<QVector<double>>{{-40, -70}, {-50, -80}, {-60, -90}} << 3
                                    << QVector<double>{-50, -80};
        QTest::newRow("more rows asked than kept")
            << QVector<QVector<double>>{{-40, -70}, {-50, -80}, {-60, -90}} << 9 << QVector<double>{-50, -80};
        QTest::newRow("zero rows asked counts as one")
            << QVector<QVector<double>>{{-40, -70}, {-50, -80}, {-60, -90}} << 0 << QVector<double>{-40, -70};
        QTest::newRow("column without data")
            << QVector<QVector<double>>{{NaN, -70}, {NaN, -80}, {NaN, -90}} << 3 << QVector<double>{NaN, -80};
    }
    void averageRows() {
        QFETCH(QVector<QVector<double>>, history);
        QFETCH(int, rows);
        QFETCH(QVector<double>, want);
        COMPARE_NAN(orvanta::averageRows(history, rows), want);
    }

    void displayAxis_data() {
        QTest::addColumn<QVector<double>>("frequencies");
        QTest::addColumn<double>("mixerLO");
        QTest::addColumn<QVector<double>>("wantX");
        QTest::addColumn<bool>("mirrored");
        QTest::addColumn<bool>("zeroSpan");
        QTest::newRow("plain") << QVector<double>{1e6, 2e6, 3e6} << 0.0 << QVector<double>{1e6, 2e6, 3e6} << false
                               << false;
        QTest::newRow("LO below the scan: not mirrored")
            << QVector<double>{1e6, 2e6, 3e6} << 0.5e6 << QVector<double>{1e6, 2e6, 3e6} << false << false;
        QTest::newRow("LO above the scan: reversed")
            << QVector<double>{1e6, 2e6, 3e6} << 5e6 << QVector<double>{3e6, 2e6, 1e6} << true << false;
        QTest::newRow("zero span: point numbers")
            << QVector<double>{7e6, 7e6, 7e6, 7e6} << 0.0 << QVector<double>{1, 2, 3, 4} << false << true;
        QTest::newRow("zero span with mixer")
            << QVector<double>{7e6, 7e6} << 9e6 << QVector<double>{1, 2} << true << true;
    }
    void displayAxis() {
        QFETCH(QVector<double>, frequencies);
        QFETCH(double, mixerLO);
        QFETCH(QVector<double>, wantX);
        QFETCH(bool, mirrored);
        QFETCH(bool, zeroSpan);
        const DisplayAxis a = orvanta::displayAxis(frequencies, mixerLO);
        QCOMPARE(a.x, wantX);
        QCOMPARE(a.mirrored, mirrored);
        QCOMPARE(a.zeroSpan, zeroSpan);
    }

    void typeNames_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("name");
        QTest::newRow("Normal") << "Normal" << int(TraceType::Normal) << "Normal";
        QTest::newRow("Average") << "Average" << int(TraceType::Average) << "Average";
        QTest::newRow("Max") << "Max" << int(TraceType::Max) << "Max";
        QTest::newRow("Min") << "Min" << int(TraceType::Min) << "Min";
        QTest::newRow("Freeze") << "Freeze" << int(TraceType::Freeze) << "Freeze";
        QTest::newRow("unknown shows the sweep") << "Other" << int(TraceType::Normal) << "Normal";
    }
    void typeNames() {
        QFETCH(QString, text);
        QFETCH(int, type);
        QFETCH(QString, name);
        QCOMPARE(int(traceTypeOf(text)), type);
        QCOMPARE(traceTypeName(traceTypeOf(text)), name);
    }

    // ---- the history ----
    void historyKeepsNewestTwiceAndDropsOldest() {
        SweepHistory h;
        h.reset(3, 2);
        h.add({-10, -11});
        h.add({-20, -21});
        QVector<SweepRow> rows = h.rowList({-20, -21});  // just after the sweep end
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[1], (SweepRow{-20, -21}));
        QCOMPARE(rows[2], (SweepRow{-10, -11}));
        h.add({-30, -31});
        rows = h.rowList({-99, -31});  // the next sweep at its first point
        QCOMPARE(rows[0], (SweepRow{-99, -31}));
        QCOMPARE(rows[1], (SweepRow{-30, -31}));
        QCOMPARE(rows[2], (SweepRow{-20, -21}));  // -10 is gone
        QCOMPARE(h.completed(), qint64(3));
        h.add({-1});  // another length: another configuration, left out
        QCOMPARE(h.completed(), qint64(3));
    }

    void historyOfDepthOneIsTheSweepInProgress() {
        SweepHistory h;
        h.reset(1, 2);
        h.add({-10, -11});
        QCOMPARE(h.rowList({-5, -11}), (QVector<SweepRow>{{-5, -11}}));
        QCOMPARE(h.newest(), (SweepRow{-10, -11}));
    }

    void rowsWithoutDataShareOneRow() {
        SweepHistory h;
        h.reset(50, 3);
        const QVector<SweepRow> rows = h.rowList(SweepRow(3, NaN));
        for (int r = 2; r < rows.size(); ++r) QCOMPARE(rows[r].constData(), rows[1].constData());
        COMPARE_NAN(rows[1], (QVector<double>{NaN, NaN, NaN}));
    }

    // Max and min hold over the finished sweeps of a configuration. A point
    // no sweep reached, or reached only with NaN, holds NaN: never a level
    // that was not measured (0 dBm, -200 dBm).
    void holds_data() {
        QTest::addColumn<QVector<QVector<double>>>("sweeps");
        QTest::addColumn<QVector<double>>("maxima");
        QTest::addColumn<QVector<double>>("minima");
        QTest::newRow("no sweep yet: nothing held")
            << QVector<QVector<double>>{} << QVector<double>{NaN, NaN} << QVector<double>{NaN, NaN};
        QTest::newRow("levels below 0 dBm") << QVector<QVector<double>>{{-50, -60}, {-40, -70}}
                                            << QVector<double>{-40, -60} << QVector<double>{-50, -70};
        QTest::newRow("levels above 0 dBm: the min holds them too")
            << QVector<QVector<double>>{{5, 7}, {3, 9}} << QVector<double>{5, 9} << QVector<double>{3, 7};
        QTest::newRow("the Ultra's lowest reading")
            << QVector<QVector<double>>{{ultra(0), -50}} << QVector<double>{-174, -50} << QVector<double>{-174, -50};
        QTest::newRow("NaN readings are ignored") << QVector<QVector<double>>{{NaN, -30}, {-40, NaN}}
                                                  << QVector<double>{-40, -30} << QVector<double>{-40, -30};
        QTest::newRow("a point never read stays NaN") << QVector<QVector<double>>{{-40, NaN}, {-45, NaN}}
                                                      << QVector<double>{-40, NaN} << QVector<double>{-45, NaN};
    }
    void holds() {
        QFETCH(QVector<QVector<double>>, sweeps);
        QFETCH(QVector<double>, maxima);
        QFETCH(QVector<double>, minima);
        SweepHistory h;
        h.reset(3, 2);
        for (const auto &s : sweeps) h.add(s);
        COMPARE_NAN(h.maxima(), maxima);
        COMPARE_NAN(h.minima(), minima);
    }

    void holdsSurviveHistoryTurnover() {
        SweepHistory h;
        h.reset(2, 1);
        h.add({-10});
        for (int i = 0; i < 5; ++i) h.add({-80});
        QCOMPARE(h.maxima(), QVector<double>{-10});
        QCOMPARE(h.minima(), QVector<double>{-80});
        QCOMPARE(h.finished(1), SweepRow{-80});
    }

    // ---- the model ----
    // 100..104 MHz in 5 points; each trace by its type, fed as the job feeds it.
    void traceShowsTheLevelsOfItsType_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("avgRows");
        QTest::addColumn<QVector<double>>("want");
        // Sweeps of raw 3072 (-78 dBm) and 2880 (-84 dBm), then 1920 (-114 dBm)
        // at the first two points of the next, the rest of the sweep before it.
        QTest::newRow("Normal: the sweep in progress")
            << int(TraceType::Normal) << 2 << QVector<double>{-114, -114, -84, -84, -84};
        QTest::newRow("Average of 2 rows") << int(TraceType::Average) << 2 << QVector<double>{-99, -99, -84, -84, -84};
        QTest::newRow("Average of 3 rows") << int(TraceType::Average) << 3 << QVector<double>{-92, -92, -82, -82, -82};
        QTest::newRow("Average beyond the rows with data")
            << int(TraceType::Average) << 9 << QVector<double>{-92, -92, -82, -82, -82};
        QTest::newRow("Max") << int(TraceType::Max) << 2 << QVector<double>{-78, -78, -78, -78, -78};
        QTest::newRow("Min") << int(TraceType::Min) << 2 << QVector<double>{-84, -84, -84, -84, -84};
    }
    void traceShowsTheLevelsOfItsType() {
        QFETCH(int, type);
        QFETCH(int, avgRows);
        QFETCH(QVector<double>, want);
        TraceModel model;
        model.setType(2, TraceType(type));
        model.setAverageRows(avgRows);
        Job job(100e6, 104e6, 5, 4);
        model.restart(job.frame());
        job.sweep(QVector<unsigned>(5, 3072));
        job.sweep(QVector<unsigned>(5, 2880));
        job.partial(QVector<unsigned>(5, 1920), 2);
        model.takeFrame(job.frame(2));
        const TraceData &t = model.trace(2);
        COMPARE_NAN(t.levels, want);
        QCOMPARE(t.keys, (QVector<double>{100e6, 101e6, 102e6, 103e6, 104e6}));
    }

    // The issue that started the model: a Stop within the first sweep. No
    // sweep finished, so Max and Min hold nothing, and Normal holds the
    // points measured so far: "no data" everywhere else, not 0 or -200 dBm.
    void stopWithinTheFirstSweepHoldsNoData() {
        TraceModel model;
        for (int t = 0; t < 4; ++t)
            model.setType(
                t, std::array<TraceType, 4>{TraceType::Normal, TraceType::Average, TraceType::Max, TraceType::Min}[t]);
        Job job(100e6, 104e6, 5, 4);
        model.restart(job.frame());
        job.partial({2400, 2432}, 2);
        model.takeFrame(job.frame(2));
        COMPARE_NAN(model.trace(0).levels, (QVector<double>{-99, -98, NaN, NaN, NaN}));
        COMPARE_NAN(model.trace(1).levels, (QVector<double>{-99, -98, NaN, NaN, NaN}));
        COMPARE_NAN(model.trace(2).levels, (QVector<double>(5, NaN)));
        COMPARE_NAN(model.trace(3).levels, (QVector<double>(5, NaN)));
        // The restart that ends the run changes nothing on show.
        SweepFrame ending = SweepBuffers(job.buffers.frequencies(), 4).frame(0);
        ending.runEnding = true;
        QSignalSpy restarted(&model, &TraceModel::restarted);
        model.restart(ending);
        QCOMPARE(restarted.count(), 0);
        COMPARE_NAN(model.trace(0).levels, (QVector<double>{-99, -98, NaN, NaN, NaN}));
    }

    // A restart (new buffers) empties the history and the holds; the traces
    // keep what they show until the next frame.
    void restartStartsHoldsAfresh() {
        TraceModel model;
        model.setType(0, TraceType::Max);
        Job first(100e6, 104e6, 5, 3);
        model.restart(first.frame());
        first.sweep(QVector<unsigned>(5, 4000));
        model.takeFrame(first.frame());
        QCOMPARE(model.trace(0).levels, QVector<double>(5, -49));
        Job second(100e6, 104e6, 5, 3);
        QSignalSpy restarted(&model, &TraceModel::restarted);
        model.restart(second.frame());
        QCOMPARE(restarted.count(), 1);
        QCOMPARE(model.trace(0).levels, QVector<double>(5, -49));
        second.sweep(QVector<unsigned>(5, 3200));
        model.takeFrame(second.frame());
        QCOMPARE(model.trace(0).levels, QVector<double>(5, -74));
        QCOMPARE(model.history().completed(), qint64(1));
    }

    // A frame of a configuration the model has not seen (its restart was
    // not handed to it) restarts it first.
    void frameOfAnotherConfigurationRestarts() {
        TraceModel model;
        model.setType(0, TraceType::Min);
        Job first(100e6, 104e6, 5, 3);
        first.sweep(QVector<unsigned>(5, 2000));
        model.takeFrame(first.frame());
        Job second(200e6, 210e6, 3, 3);
        second.sweep(QVector<unsigned>(3, 4000));
        QSignalSpy restarted(&model, &TraceModel::restarted);
        model.takeFrame(second.frame());
        QCOMPARE(restarted.count(), 1);
        QCOMPARE(model.trace(0).levels, QVector<double>(3, -49));
        QCOMPARE(model.trace(0).keys, (QVector<double>{200e6, 205e6, 210e6}));
    }

    void freezeKeepsItsDataAcrossRestartsAndRuns() {
        TraceModel model;
        Job job(100e6, 104e6, 5, 2);
        model.restart(job.frame());
        job.sweep(QVector<unsigned>(5, 3000));
        model.takeFrame(job.frame());
        const TraceData frozen = model.trace(0);
        const quint64 revision = model.revision(0);
        model.setType(0, TraceType::Freeze);
        job.sweep(QVector<unsigned>(5, 3500));
        model.takeFrame(job.frame());
        QCOMPARE(model.trace(0).levels, frozen.levels);
        QCOMPARE(model.revision(0), revision);
        Job other(50e6, 60e6, 11, 3);
        model.restart(other.frame());
        other.sweep(QVector<unsigned>(11, 3200));
        model.takeFrame(other.frame());
        QCOMPARE(model.trace(0).levels, frozen.levels);
        QCOMPARE(model.trace(0).keys.size(), 5);
        // Another type shows live data from the next frame on.
        model.setType(0, TraceType::Normal);
        QCOMPARE(model.trace(0).levels, frozen.levels);
        model.takeFrame(other.frame());
        QCOMPARE(model.trace(0).levels, QVector<double>(11, -74));
    }

    // With an external mixer's LO above the range the sides are inverted:
    // reading j is the radio frequency of point N-1-j, so the keys fall.
    // In zero span the keys are the point numbers.
    void keys_data() {
        QTest::addColumn<double>("startHz");
        QTest::addColumn<double>("stopHz");
        QTest::addColumn<double>("mixerLO");
        QTest::addColumn<QVector<double>>("keys");
        QTest::addColumn<bool>("zeroSpan");
        QTest::newRow("plain") << 100e6 << 102e6 << 0.0 << QVector<double>{100e6, 101e6, 102e6} << false;
        QTest::newRow("LO above: falling") << 100e6 << 102e6 << 500e6 << QVector<double>{102e6, 101e6, 100e6} << false;
        QTest::newRow("zero span") << 433.92e6 << 433.92e6 << 0.0 << QVector<double>{1, 2, 3} << true;
    }
    void keys() {
        QFETCH(double, startHz);
        QFETCH(double, stopHz);
        QFETCH(double, mixerLO);
        QFETCH(QVector<double>, keys);
        QFETCH(bool, zeroSpan);
        TraceModel model;
        model.setMixerLO(mixerLO);
        Job job(startHz, stopHz, 3, 2);
        job.sweep({3200, 3232, 3264});
        model.takeFrame(job.frame());
        QCOMPARE(model.trace(0).keys, keys);
        QCOMPARE(model.trace(0).levels, (QVector<double>{-74, -73, -72}));  // the readings keep their order
        QCOMPARE(model.zeroSpan(), zeroSpan);
        QCOMPARE(model.zeroSpanFrequency(), zeroSpan ? startHz : 0.0);
    }

    // Every finished sweep is announced once, in order, with its completion
    // time; while it is, each trace reads as it stood right after that
    // sweep, however many sweeps the frame brings.
    void everySweepAnnouncedWithTheTracesAfterIt() {
        TraceModel model;
        model.setType(0, TraceType::Normal);
        model.setType(1, TraceType::Max);
        model.setType(2, TraceType::Min);
        model.setType(3, TraceType::Average);
        model.setAverageRows(2);
        Job job(100e6, 101e6, 2, 10);
        model.restart(job.frame());
        const QVector<unsigned> raws{3200, 4000, 2400, 3600};  // -74, -49, -99, -61.5 dBm
        for (unsigned r : raws) job.sweep({r, r});
        struct Seen {
            qint64 number, ms;
            double normal, max, min, average;
        };
        QList<Seen> seen;
        connect(&model, &TraceModel::sweepFinished, this, [&](const FinishedSweep &s) {
            seen.append({s.number, s.completedUtcMs, model.traceAtSweep(0).levels[0], model.traceAtSweep(1).levels[0],
                         model.traceAtSweep(2).levels[0], model.traceAtSweep(3).levels[0]});
        });
        QSignalSpy updated(&model, &TraceModel::updated);
        model.takeFrame(job.frame());
        QCOMPARE(updated.count(), 1);
        QCOMPARE(seen.size(), 4);
        const double normal[4] = {-74, -49, -99, -61.5};
        const double max[4] = {-74, -49, -49, -49};
        const double min[4] = {-74, -74, -99, -99};
        // Just after a sweep end rows 0 and 1 are the same sweep.
        const double average[4] = {-74, -49, -99, -61.5};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(seen[i].number, qint64(i + 1));
            QCOMPARE(seen[i].ms, 1'700'000'000'000 + 25 * (i + 1));
            QCOMPARE(seen[i].normal, normal[i]);
            QCOMPARE(seen[i].max, max[i]);
            QCOMPARE(seen[i].min, min[i]);
            QCOMPARE(seen[i].average, average[i]);
        }
        // Outside the announcement: the traces of the frame.
        QCOMPARE(model.traceAtSweep(1).levels, (QVector<double>{-49, -49}));
        // And none is announced twice.
        model.takeFrame(job.frame());
        QCOMPARE(seen.size(), 4);
    }

    void historyRowsForTheViews() {
        TraceModel model;
        Job job(100e6, 101e6, 2, 3);
        model.restart(job.frame());
        job.sweep({3200, 3200});
        job.partial({2400}, 1);
        model.takeFrame(job.frame(1));
        const QVector<SweepRow> rows = model.historyRows();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0], (SweepRow{-99, -74}));
        QCOMPARE(rows[1], (SweepRow{-74, -74}));
        COMPARE_NAN(rows[2], (QVector<double>{NaN, NaN}));
        QCOMPARE(model.depth(), 3);
    }
};

QTEST_MAIN(TestSweepTraces)
#include "test_sweep_traces.moc"
