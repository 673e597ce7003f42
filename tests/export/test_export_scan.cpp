// The exporters, plain writers of the models' data: the planners' scan files
// (measured points only, distinct frequencies exact to 100 Hz, each format's
// numbers and header), the plain CSV files of the shown traces, the level
// monitor and the antenna pattern, the ".csv" suffix, the report of what was
// written, and the errors that leave no file.
#include <QDateTime>
#include <QtTest>
#include <cmath>
#include <limits>

#include "export/ExportFile.h"
#include "export/MonitorCsvExporter.h"
#include "export/PatternCsvExporter.h"
#include "export/ScanExporters.h"
#include "export/ScanFormat.h"
#include "export/TraceCsvExporter.h"

using namespace orvanta;
namespace sf = orvanta::scanformat;

namespace {

using Format = ScanExporter::Format;

// T1..T4 as the trace model holds them, the first `withData` with data:
// trace n holds levels -80 - n - 0.5 i at 98 MHz + 500 kHz i.
struct Traces {
    QVector<ScanExporter::Trace> t{4};
    explicit Traces(int withData, int points = 3) {
        for (int n = 1; n <= withData; ++n)
            for (int i = 0; i < points; ++i) {
                t[n - 1].keys << 98e6 + i * 500e3;
                t[n - 1].levels << -80.0 - n - i * 0.5;
            }
    }
    void set(int n, const QVector<double> &keys, const QVector<double> &levels) { t[n - 1] = {keys, levels}; }
};

// Catches what the exporters tell the user.
struct Told {
    QStringList errors, notices;
    std::function<void(const QString &)> before = exportErrorReporter();
    Told() {
        exportErrorReporter() = [this](const QString &m) { errors << m; };
        setExportNotifier([this](const QString &m) { notices << m; });
    }
    ~Told() {
        setExportNotifier({});
        exportErrorReporter() = before;
    }
};

QByteArray fileBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A sweep as the instrument streams it: scanraw start..stop in `points`
// points with the integer step (stop - start) / points.
void scanrawSweep(qint64 start, qint64 stop, int points, QVector<double> &x, QVector<double> &y) {
    const qint64 step = (stop - start) / points;
    x.clear();
    y.clear();
    for (int i = 0; i < points; ++i) {
        x << double(start + step * i);
        y << -100.0 + (i % 7) / 32.0;
    }
}

}  // namespace

class TestExportScan : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void numbers_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("wwb whole MHz") << sf::mhz4(980000) << "98.0000";
        QTest::newRow("wwb 100 Hz") << sf::mhz4(980001) << "98.0001";
        QTest::newRow("wwb below 1 MHz") << sf::mhz4(12) << "0.0012";
        QTest::newRow("wsm whole kHz") << sf::khz(980000) << "98000";
        QTest::newRow("wsm 100 Hz") << sf::khz(980001) << "98000.1";
        QTest::newRow("wwb level whole") << sf::fixed(-85, 4) << "-85.0000";
        QTest::newRow("wwb level half") << sf::fixed(-85.5, 4) << "-85.5000";
        QTest::newRow("wwb tie to even") << sf::fixed(0.125, 2) << "0.12";
        QTest::newRow("wwb tie to even up") << sf::fixed(0.375, 2) << "0.38";
        QTest::newRow("wsm whole keeps its point") << sf::shortest5(-85) << "-85.";
        QTest::newRow("wsm half") << sf::shortest5(-85.5) << "-85.5";
        QTest::newRow("wsm 1/32 dB steps") << sf::shortest5(-85.03125) << "-85.03125";
        QTest::newRow("wsm rounded to five digits") << sf::shortest5(-85.123456) << "-85.12346";
        QTest::newRow("wsm no trailing zeros") << sf::shortest5(-85.1) << "-85.1";
        QTest::newRow("plain level") << plainLevel(-85) << "-85";
    }
    void numbers() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(text, expected);
    }

    // A level no instrument gives is still written in full, never cut at
    // the length of a fixed text buffer.
    void hugeLevelsReadBack_data() {
        QTest::addColumn<double>("level");
        QTest::newRow("1e64 dBm") << 1e64;
        QTest::newRow("-1e300 dBm") << -1e300;
        QTest::newRow("largest double") << std::numeric_limits<double>::max();
    }
    void hugeLevelsReadBack() {
        QFETCH(double, level);
        const QString wwbLevel = QString::fromLatin1(sf::wwb({{980000, level}}).trimmed().split(',').last());
        QVERIFY2(wwbLevel.endsWith(QLatin1String(".0000")), qPrintable(wwbLevel));
        QCOMPARE(wwbLevel.toDouble(), level);
        const QString wsmLevel = QString::fromLatin1(sf::wsm({{980000, level}}).trimmed().split(';').last());
        QVERIFY2(wsmLevel.endsWith(QLatin1Char('.')) && !wsmLevel.contains(QLatin1Char('e')), qPrintable(wsmLevel));
        QCOMPARE(wsmLevel.toDouble(), level);
    }

    void quoting() {
        QCOMPARE(sf::row({"a;b", "c\"d", "e"}, QLatin1Char(';')), QByteArray("\"a;b\";\"c\"\"d\";e\r\n"));
        QCOMPARE(sf::row({"a;b"}, QLatin1Char(',')), QByteArray("a;b\r\n"));
    }

    void wwbFile() {
        Traces p(4);
        // Choice 4: trace T4.
        QCOMPARE(ScanExporter::content(Format::WWB, p.t, 4),
                 QByteArray("98.0000,-84.0000\r\n98.5000,-84.5000\r\n99.0000,-85.0000\r\n"));
    }

    void wsmFile() {
        Traces p(2);
        const QList<QByteArray> lines = ScanExporter::content(Format::WSM, p.t, 1).split('\n');
        QCOMPARE(lines.size(), 15 + 3 + 1);  // header, rows, the empty tail after the last CR LF
        QCOMPARE(lines.at(0), QByteArray("Receiver;\r"));
        QCOMPARE(lines.at(2), QByteArray("RFUnit;dBm\r"));
        QCOMPARE(lines.at(13), QByteArray("Frequency Range [kHz];98000;99000;3\r"));
        QCOMPARE(lines.at(14), QByteArray("Frequency;RF level (%);RF level\r"));
        QCOMPARE(lines.at(15), QByteArray("98000;;-81.\r"));
        QCOMPARE(lines.at(16), QByteArray("98500;;-81.5\r"));
    }

    // Points a trace holds without a measurement (NaN: a Stop in the first
    // sweep, a hold no sweep reached; or a level no reading reaches) are no
    // signal level: they are left out.
    void unmeasuredPointsLeftOut() {
        Traces p(1, 6);
        p.set(1, {98e6, 98.5e6, 99e6, 99.5e6, 100e6, 100.5e6}, {-81, -82, -200, NAN, NAN, NAN});
        QCOMPARE(ScanExporter::content(Format::WWB, p.t, 1), QByteArray("98.0000,-81.0000\r\n98.5000,-82.0000\r\n"));
        const QList<QByteArray> wsm = ScanExporter::content(Format::WSM, p.t, 1).split('\n');
        QCOMPARE(wsm.at(13), QByteArray("Frequency Range [kHz];98000;98500;2\r"));
        QCOMPARE(wsm.size(), 15 + 2 + 1);
    }

    // 15 000 points over 1 MHz are 66 Hz apart (with three decimals in MHz
    // they gave 1 001 frequencies, most repeated): exact to 100 Hz, every
    // written frequency is distinct, and points sharing one keep the highest
    // level (what a planner must stay clear of).
    void closePointsGiveDistinctFrequencies() {
        QVector<double> x, y;
        scanrawSweep(433000000, 434000000, 15000, x, y);
        Traces p(0);
        p.set(1, x, y);
        const QList<QByteArray> rows = ScanExporter::content(Format::WWB, p.t, 1).split('\n');
        QSet<QByteArray> frequencies;
        QByteArray previous;
        for (const QByteArray &r : rows) {
            if (r.isEmpty()) continue;
            const QByteArray f = r.split(',').first();
            QVERIFY2(previous.isEmpty() || previous < f, f.constData());  // increasing (same width)
            frequencies.insert(f);
            previous = f;
        }
        QCOMPARE(frequencies.size(), rows.size() - 1);
        // The step is 66 Hz, the last point 433.989934 MHz: 433.0000 .. 433.9899.
        QCOMPARE(frequencies.size(), 9900);
        QVERIFY(frequencies.contains("433.0001") && frequencies.contains("433.9899"));
        const QVector<sf::ScanPoint> points = sf::scanPoints(x, y);
        // 433 000 066 Hz and 433 000 133 Hz fall on 433.0001 MHz: the higher level stays.
        QCOMPARE(points[1].hz100, qint64(4330001));
        QCOMPARE(points[1].level, std::max(y[1], y[2]));
    }

    void nothingMeasuredIsRefused() {
        Told told;
        Traces p(0);
        p.set(1, {98e6, 99e6, 100e6}, {NAN, NAN, NAN});
        const QString file = dir.filePath("nothing.csv");
        ScanExporter::exportTo(Format::WWB, p.t, 1, file);
        QCOMPARE(told.errors, QStringList{"Nothing measured to export: trace 1 holds no measured point yet."});
        QVERIFY(!QFile::exists(file));
        QVERIFY(told.notices.isEmpty());
    }

    void errorsWriteNothing_data() {
        QTest::addColumn<int>("withData");
        QTest::addColumn<int>("trace");
        QTest::addColumn<QString>("message");
        QTest::newRow("no trace holds data") << 0 << 1 << "No column data to export / empty graph!";
        QTest::newRow("trace 3, only T1 and T2 hold data")
            << 2 << 3 << "Missing column data for selected trace - can't export!";
        QTest::newRow("no trace 5") << 4 << 5 << "Missing column data for selected trace - can't export!";
    }
    void errorsWriteNothing() {
        QFETCH(int, withData);
        QFETCH(int, trace);
        QFETCH(QString, message);
        Told told;
        Traces p(withData);
        for (const Format f : {Format::WWB, Format::WSM}) {
            const QString file = dir.filePath(QStringLiteral("err-%1.csv").arg(ScanExporter::nameOf(f).left(7)));
            ScanExporter::exportTo(f, p.t, trace, file);
            QVERIFY(!QFile::exists(file));
        }
        QCOMPARE(told.errors, (QStringList{message, message}));
    }

    // A name without a suffix gets ".csv"; the user is told what was written.
    void suffixAndReport_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::newRow("no suffix") << "scan"
                                   << "scan.csv";
        QTest::newRow("csv") << "scan.csv"
                             << "scan.csv";
        QTest::newRow("tsv kept, still comma separated") << "scan.tsv"
                                                         << "scan.tsv";
        QTest::newRow("dot in a folder name") << "v1.2/scan"
                                              << "v1.2/scan.csv";
    }
    void suffixAndReport() {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        Told told;
        QVERIFY(QDir(dir.path()).mkpath("v1.2"));
        Traces p(1);
        ScanExporter::exportTo(Format::WWB, p.t, 1, dir.filePath(typed));
        QCOMPARE(fileBytes(dir.filePath(written)),
                 QByteArray("98.0000,-81.0000\r\n98.5000,-81.5000\r\n99.0000,-82.0000\r\n"));
        QCOMPARE(told.notices, QStringList{QStringLiteral("Wrote 3 rows to %1").arg(dir.filePath(written))});
        QVERIFY(told.errors.isEmpty());
        QFile::remove(dir.filePath(written));
    }

    void unwritableFileIsReported() {
        Told told;
        Traces p(1);
        const QString file = dir.filePath("no/such/folder/scan.csv");
        ScanExporter::exportTo(Format::WSM, p.t, 1, file);
        QCOMPARE(told.errors.size(), 1);
        QVERIFY2(told.errors[0].startsWith(QStringLiteral("Cannot write %1: ").arg(file)), qPrintable(told.errors[0]));
        QVERIFY(told.notices.isEmpty());
    }

    void secondExportStartsAfresh() {
        Told told;
        Traces p(1);
        const QString first = dir.filePath("first.csv"), second = dir.filePath("second.tsv");
        ScanExporter::exportTo(Format::WWB, p.t, 1, first);
        ScanExporter::exportTo(Format::WWB, p.t, 1, second);
        QCOMPARE(fileBytes(first), fileBytes(second));  // same data, nothing carried over
        QVERIFY(told.errors.isEmpty());
    }

    // The shown traces (the window passes those whose box is ticked),
    // frequency first, one column per trace named by its type; a trace
    // without data is not written, an unmeasured point leaves its field
    // empty, a row with nothing measured goes.
    void shownTraces() {
        const QList<TraceColumn> shown{{"Normal", "1", {98e6, 98.5e6, 99e6}, {-81, NAN, -82}},
                                       {"Max", "2", {98e6, 98.5e6, 99e6}, {-90.5, NAN, -91}},
                                       {"Min", "3", {}, {}},
                                       {"Max", "4", {98e6, 98.5e6, 99e6}, {-70.03125, NAN, NAN}}};
        QCOMPARE(csvContent(TraceCsvExporter::table(shown)).bytes,
                 QByteArray("Frequency (Hz),Normal (dBm),Max T2 (dBm),Max T4 (dBm)\r\n"
                            "98000000,-81,-90.5,-70.03125\r\n"
                            "99000000,-82,-91,\r\n"));
    }

    // A Stop within the first sweep: the holds reached no point (NaN), the
    // sweep in progress two of them. The file holds those two, nothing at 0 dBm.
    void shownTracesAfterAStopInTheFirstSweep() {
        Told told;
        const QVector<double> keys{98e6, 98.5e6, 99e6};
        const QList<TraceColumn> shown{{"Normal", "1", keys, {-81, -82, NAN}},
                                       {"Max", "3", keys, {NAN, NAN, NAN}},
                                       {"Min", "4", keys, {NAN, NAN, NAN}}};
        const QString file = dir.filePath("first-sweep");
        TraceCsvExporter::exportTo(shown, file);
        QCOMPARE(fileBytes(file + ".csv"), QByteArray("Frequency (Hz),Normal (dBm),Max (dBm),Min (dBm)\r\n"
                                                      "98000000,-81,,\r\n"
                                                      "98500000,-82,,\r\n"));
        QVERIFY(told.errors.isEmpty());
    }

    void shownTracesWithNothingMeasured() {
        Told told;
        TraceCsvExporter::exportTo({{"Normal", "1", {98e6, 99e6}, {NAN, NAN}}}, dir.filePath("traces"));
        QCOMPARE(told.errors, QStringList{"Nothing measured to export: the shown traces hold no measured point yet."});
        QVERIFY(!QFile::exists(dir.filePath("traces.csv")));
    }

    // The level monitor's samples: local time, then each marker with samples.
    void markerLevelsOverTime() {
        Told told;
        const double t0 = QDateTime(QDate(2026, 12, 16), QTime(8, 0, 1, 250)).toMSecsSinceEpoch() / 1000.0;
        const QList<LevelSeries> markers{{"1", {t0, t0 + 0.5}, {-40, -40.5}},
                                         {"2", {t0 + 0.5}, {-60.25}},
                                         {"3", {}, {}}};  // no sample: no column
        const QString file = dir.filePath("monitor");
        MonitorCsvExporter::exportTo(markers, file);
        QCOMPARE(fileBytes(file + ".csv"), QByteArray("Time,Marker 1 (dBm),Marker 2 (dBm)\r\n"
                                                      "2026-12-16 08:00:01.250,-40,\r\n"
                                                      "2026-12-16 08:00:01.750,-40.5,-60.25\r\n"));
        QCOMPARE(told.notices, QStringList{QStringLiteral("Wrote 2 rows to %1.csv").arg(file)});
    }

    void bearingsAndLevels() {
        Told told;
        const QList<BearingSeries> series{{"1", {0, 90, 337.5}, {-40, -45.5, NAN}}, {"2", {180}, {-60}}};
        QCOMPARE(csvContent(PatternCsvExporter::table(series)).bytes,
                 QByteArray("Marker,Bearing (deg),Level (dBm)\r\n1,0.0,-40\r\n1,90.0,-45.5\r\n2,180.0,-60\r\n"));
        PatternCsvExporter::exportTo({}, dir.filePath("pattern.csv"));
        QCOMPARE(told.errors, QStringList{"Nothing measured to export: the pattern holds no point yet."});
        QVERIFY(!QFile::exists(dir.filePath("pattern.csv")));
    }
};

QTEST_GUILESS_MAIN(TestExportScan)
#include "test_export_scan.moc"
