// The exporters: the planners' scan files (measured points only, distinct
// frequencies exact to 100 Hz, each format's numbers and header), the plain
// CSV files of the shown traces, the level monitor and the antenna pattern,
// which plot offers which exporter, the ".csv" suffix, the report of what was
// written, and the errors that leave no file.
#include <QDateTime>
#include <QtTest>
#include <cmath>
#include <limits>
#include <qcustomplot.h>

#include "display/FullDataGraph.h"
#include "display/PlotExporter.h"
#include "export/ExportFile.h"
#include "export/Exporters.h"
#include "export/MonitorCsvExporter.h"
#include "export/PatternCsvExporter.h"
#include "export/ScanExporters.h"
#include "export/ScanFormat.h"
#include "export/TraceCsvExporter.h"

using namespace orvanta;
namespace sf = orvanta::scanformat;

namespace {

// A plot with `curves` full-data curves: curve n holds levels -80 - n - 0.5 i
// at 98 MHz + 500 kHz i.
struct Plot {
    QCustomPlot plot;
    explicit Plot(int curves, int points = 3) {
        for (int n = 1; n <= curves; ++n) {
            auto *g = new FullDataGraph(plot.xAxis, plot.yAxis);
            g->setName(QString::number(n));
            QVector<double> x, y;
            for (int i = 0; i < points; ++i) {
                x << 98e6 + i * 500e3;
                y << -80.0 - n - i * 0.5;
            }
            g->setFullData(x, y);
        }
    }
    FullDataGraph *curve(int n) { return static_cast<FullDataGraph *>(plot.plottable(n - 1)); }
};

// Catches what the exporters tell the user.
struct Told {
    QStringList errors, notices;
    Told() {
        ScanExporter::reportError() = [this](const QString &m) { errors << m; };
        setExportNotifier([this](const QString &m) { notices << m; });
    }
    ~Told() { setExportNotifier({}); }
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
        Plot p(4);
        WWBExporter e;
        // Choice 4 reads columns 6 and 7 of 8: the fourth curve.
        QCOMPARE(e.content(&p.plot, 4), QByteArray("98.0000,-84.0000\r\n98.5000,-84.5000\r\n99.0000,-85.0000\r\n"));
    }

    void wsmFile() {
        Plot p(2);
        WSMExporter e;
        const QList<QByteArray> lines = e.content(&p.plot, 1).split('\n');
        QCOMPARE(lines.size(), 15 + 3 + 1);  // header, rows, the empty tail after the last CR LF
        QCOMPARE(lines.at(0), QByteArray("Receiver;\r"));
        QCOMPARE(lines.at(2), QByteArray("RFUnit;dBm\r"));
        QCOMPARE(lines.at(13), QByteArray("Frequency Range [kHz];98000;99000;3\r"));
        QCOMPARE(lines.at(14), QByteArray("Frequency;RF level (%);RF level\r"));
        QCOMPARE(lines.at(15), QByteArray("98000;;-81.\r"));
        QCOMPARE(lines.at(16), QByteArray("98500;;-81.5\r"));
    }

    // Points the display holds without a measurement (NaN, or -200 after a
    // Stop in the first sweep) are no signal level: they are left out.
    void unmeasuredPointsLeftOut() {
        Plot p(1, 6);
        p.curve(1)->setFullData({98e6, 98.5e6, 99e6, 99.5e6, 100e6, 100.5e6}, {-81, -82, -200, NAN, -200, -200});
        QCOMPARE(WWBExporter().content(&p.plot, 1), QByteArray("98.0000,-81.0000\r\n98.5000,-82.0000\r\n"));
        const QList<QByteArray> wsm = WSMExporter().content(&p.plot, 1).split('\n');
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
        Plot p(1);
        p.curve(1)->setFullData(x, y);
        const QList<QByteArray> rows = WWBExporter().content(&p.plot, 1).split('\n');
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
        Plot p(1, 3);
        p.curve(1)->setFullData({98e6, 99e6, 100e6}, {-200, -200, NAN});
        const QString file = dir.filePath("nothing.csv");
        WWBExporter().exportTo(&p.plot, file, {{"trace", "1"}});
        QCOMPARE(told.errors, QStringList{"Nothing measured to export: trace 1 holds no measured point yet."});
        QVERIFY(!QFile::exists(file));
        QVERIFY(told.notices.isEmpty());
    }

    void errorsWriteNothing_data() {
        QTest::addColumn<int>("curves");
        QTest::addColumn<int>("trace");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty graph") << 0 << 1 << "No column data to export / empty graph!";
        QTest::newRow("trace 3 of two curves") << 2 << 3 << "Missing column data for selected trace - can't export!";
    }
    void errorsWriteNothing() {
        QFETCH(int, curves);
        QFETCH(int, trace);
        QFETCH(QString, message);
        Told told;
        Plot p(curves);
        for (auto *e : std::initializer_list<ScanExporter *>{new WWBExporter, new WSMExporter}) {
            const QString file = dir.filePath(QStringLiteral("err-%1.csv").arg(e->name().left(7)));
            e->exportTo(&p.plot, file, {{"trace", QString::number(trace)}});
            QVERIFY(!QFile::exists(file));
            delete e;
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
        Plot p(1);
        WWBExporter().exportTo(&p.plot, dir.filePath(typed), {{"trace", "1"}});
        QCOMPARE(fileBytes(dir.filePath(written)),
                 QByteArray("98.0000,-81.0000\r\n98.5000,-81.5000\r\n99.0000,-82.0000\r\n"));
        QCOMPARE(told.notices, QStringList{QStringLiteral("Wrote 3 rows to %1").arg(dir.filePath(written))});
        QVERIFY(told.errors.isEmpty());
        QFile::remove(dir.filePath(written));
    }

    void unwritableFileIsReported() {
        Told told;
        Plot p(1);
        const QString file = dir.filePath("no/such/folder/scan.csv");
        WSMExporter().exportTo(&p.plot, file, {{"trace", "1"}});
        QCOMPARE(told.errors.size(), 1);
        QVERIFY2(told.errors[0].startsWith(QStringLiteral("Cannot write %1: ").arg(file)), qPrintable(told.errors[0]));
        QVERIFY(told.notices.isEmpty());
    }

    void secondExportStartsAfresh() {
        Told told;
        Plot p(1);
        WWBExporter e;
        const QString first = dir.filePath("first.csv"), second = dir.filePath("second.tsv");
        e.exportTo(&p.plot, first, {{"trace", "1"}});
        e.exportTo(&p.plot, second, {{"trace", "1"}});
        QCOMPARE(fileBytes(first), fileBytes(second));  // same data, nothing carried over
        QVERIFY(told.errors.isEmpty());
    }

    // The shown traces, frequency first, one column per trace named by its
    // type; a hidden trace is not written, an unmeasured point leaves its
    // field empty, a row with nothing measured goes.
    void shownTraces() {
        Plot p(4, 3);
        p.curve(1)->setFullData({98e6, 98.5e6, 99e6}, {-81, -200, -82});
        p.curve(2)->setFullData({98e6, 98.5e6, 99e6}, {-90.5, -200, -91});
        p.curve(3)->setVisible(false);
        p.curve(4)->setFullData({98e6, 98.5e6, 99e6}, {-70.03125, -200, NAN});
        const QMap<QString, QString> types{{"1", "Normal"}, {"2", "Max"}, {"3", "Min"}, {"4", "Max"}};
        TraceCsvExporter e(&p.plot, [&](const QCPAbstractPlottable *c) { return types.value(c->name()); });
        QCOMPARE(e.content(&p.plot), QByteArray("Frequency (Hz),Normal (dBm),Max T2 (dBm),Max T4 (dBm)\r\n"
                                                "98000000,-81,-90.5,-70.03125\r\n"
                                                "99000000,-82,-91,\r\n"));
    }

    void shownTracesWithNothingMeasured() {
        Told told;
        Plot p(1, 2);
        p.curve(1)->setFullData({98e6, 99e6}, {-200, -200});
        TraceCsvExporter e(&p.plot);
        e.exportTo(&p.plot, dir.filePath("traces"), {});
        QCOMPARE(told.errors, QStringList{"Nothing measured to export: the shown traces hold no measured point yet."});
        QVERIFY(!QFile::exists(dir.filePath("traces.csv")));
    }

    // The level monitor's samples: local time, then each shown marker.
    void markerLevelsOverTime() {
        Told told;
        QCustomPlot plot;
        auto *rect2 = new QCPAxisRect(&plot);
        plot.plotLayout()->addElement(1, 0, rect2);
        const double t0 = QDateTime(QDate(2026, 12, 16), QTime(8, 0, 1, 250)).toMSecsSinceEpoch() / 1000.0;
        QCPGraph *m1 = plot.addGraph(plot.xAxis, plot.yAxis);
        m1->setName("1");
        m1->setData({t0, t0 + 0.5}, {-40, -40.5});
        QCPGraph *m2 = plot.addGraph(rect2->axis(QCPAxis::atBottom), rect2->axis(QCPAxis::atLeft));
        m2->setName("2");
        m2->setData({t0 + 0.5}, {-60.25});
        QCPGraph *off = plot.addGraph(plot.xAxis, plot.yAxis);  // an Off marker: no data
        off->setName("3");
        MonitorCsvExporter e(&plot);
        const QString file = dir.filePath("monitor");
        e.exportTo(&plot, file, {});
        QCOMPARE(fileBytes(file + ".csv"), QByteArray("Time,Marker 1 (dBm),Marker 2 (dBm)\r\n"
                                                      "2026-12-16 08:00:01.250,-40,\r\n"
                                                      "2026-12-16 08:00:01.750,-40.5,-60.25\r\n"));
        QCOMPARE(told.notices, QStringList{QStringLiteral("Wrote 2 rows to %1.csv").arg(file)});
    }

    void bearingsAndLevels() {
        Told told;
        QCustomPlot plot;
        PatternCsvExporter e(&plot, [] {
            return QList<BearingSeries>{{"1", {0, 90, 337.5}, {-40, -45.5, -200}}, {"2", {180}, {-60}}};
        });
        QCOMPARE(e.content(&plot),
                 QByteArray("Marker,Bearing (deg),Level (dBm)\r\n1,0.0,-40\r\n1,90.0,-45.5\r\n2,180.0,-60\r\n"));
        PatternCsvExporter empty(&plot, [] { return QList<BearingSeries>{}; });
        empty.exportTo(&plot, dir.filePath("pattern.csv"), {});
        QCOMPARE(told.errors, QStringList{"Nothing measured to export: the pattern holds no point yet."});
        QVERIFY(!QFile::exists(dir.filePath("pattern.csv")));
    }

    // Each plot's export dialog lists only what makes sense for it: the
    // planners' formats write a trace's frequencies, not a monitor's times.
    void offeredWhereTheyMakeSense() {
        QCustomPlot spectrum, monitor, pattern, phaseNoise;
        ExportTargets t;
        t.spectrum = &spectrum;
        t.levelMonitor = &monitor;
        t.pattern = &pattern;
        registerExporters(t);
        QCOMPARE(exporterNamesFor(&spectrum),
                 (QStringList{WWBExporter::kName, WSMExporter::kName, TraceCsvExporter::kName}));
        QCOMPARE(exporterNamesFor(&monitor), QStringList{MonitorCsvExporter::kName});
        QCOMPARE(exporterNamesFor(&pattern), QStringList{PatternCsvExporter::kName});
        QCOMPARE(exporterNamesFor(&phaseNoise), QStringList{});
        for (const QString &name : exporterNames()) unregisterExporter(name);
    }
};

QTEST_MAIN(TestExportScan)
#include "test_export_scan.moc"
