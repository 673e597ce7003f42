#include <QtTest>
#include <qcustomplot.h>

#include "display/FullDataGraph.h"
#include "export/ScanExporters.h"
#include "export/ScanFormat.h"

using namespace orvanta;
namespace sf = orvanta::scanformat;

namespace {
// A plot with `curves` full-data curves: curve n holds levels -80 - n.
struct Plot {
    QCustomPlot plot;
    explicit Plot(int curves, int points = 3) {
        for (int n = 1; n <= curves; ++n) {
            auto *g = new FullDataGraph(plot.xAxis, plot.yAxis);
            QVector<double> x, y;
            for (int i = 0; i < points; ++i) {
                x << 98e6 + i * 500e3;
                y << -80.0 - n - i * 0.5;
            }
            g->setFullData(x, y);
        }
    }
};

struct Errors {
    QStringList messages;
    Errors() {
        ScanExporter::reportError() = [this](const QString &m) { messages << m; };
    }
};
}  // namespace

class TestExportScan : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void numbers_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("wwb whole MHz") << sf::fixed(98e6 / 1e6, 3) << "98.000";
        QTest::newRow("wwb level whole") << sf::fixed(-85, 4) << "-85.0000";
        QTest::newRow("wwb level half") << sf::fixed(-85.5, 4) << "-85.5000";
        QTest::newRow("wwb tie to even") << sf::fixed(0.125, 2) << "0.12";
        QTest::newRow("wwb tie to even up") << sf::fixed(0.375, 2) << "0.38";
        QTest::newRow("wsm whole keeps its point") << sf::shortest5(-85) << "-85.";
        QTest::newRow("wsm half") << sf::shortest5(-85.5) << "-85.5";
        QTest::newRow("wsm 1/32 dB steps") << sf::shortest5(-85.03125) << "-85.03125";
        QTest::newRow("wsm rounded to five digits") << sf::shortest5(-85.123456) << "-85.12346";
        QTest::newRow("wsm no trailing zeros") << sf::shortest5(-85.1) << "-85.1";
    }
    void numbers() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(text, expected);
    }

    void quoting() {
        QCOMPARE(sf::row({"a;b", "c\"d", "e"}, QLatin1Char(';')), QByteArray("\"a;b\";\"c\"\"d\";e\r\n"));
        QCOMPARE(sf::row({"a;b"}, QLatin1Char(',')), QByteArray("a;b\r\n"));
    }

    void wwbFile() {
        Plot p(4);
        WWBExporter e;
        // Choice 4 reads columns 6 and 7 of 8: the fourth curve.
        QCOMPARE(e.content(&p.plot, 4), QByteArray("98.000,-84.0000\r\n98.500,-84.5000\r\n99.000,-85.0000\r\n"));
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

    void shorterColumnsGiveEmptyFields() {
        QCustomPlot plot;
        auto *a = new FullDataGraph(plot.xAxis, plot.yAxis);
        a->setFullData({1e6}, {-50});
        auto *b = new FullDataGraph(plot.xAxis, plot.yAxis);
        b->setFullData({1e6, 2e6}, {-60, -61});
        QCOMPARE(WWBExporter().content(&plot, 1), QByteArray("1.000,-50.0000\r\n,\r\n"));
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
        Errors errors;
        Plot p(curves);
        for (auto *e : std::initializer_list<ScanExporter *>{new WWBExporter, new WSMExporter}) {
            const QString file = dir.filePath(QStringLiteral("err-%1.csv").arg(e->name().left(7)));
            e->exportTo(&p.plot, file, {{"trace", QString::number(trace)}});
            QVERIFY(!QFile::exists(file));
            delete e;
        }
        QCOMPARE(errors.messages, (QStringList{message, message}));
    }

    void secondExportStartsAfresh() {
        Errors errors;
        Plot p(1);
        WWBExporter e;
        const QString first = dir.filePath("first.csv"), second = dir.filePath("second.tsv");
        e.exportTo(&p.plot, first, {{"trace", "1"}});
        e.exportTo(&p.plot, second, {{"trace", "1"}});
        QFile a(first), b(second);
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        QCOMPARE(a.readAll(), b.readAll());  // same data, nothing carried over; still comma separated
        QVERIFY(errors.messages.isEmpty());
    }

    void registeredInOrder() {
        registerScanExporters();
        const QStringList names = exporterNames();
        QVERIFY(names.indexOf(WWBExporter::kName) >= 0);
        QVERIFY(names.indexOf(WWBExporter::kName) < names.indexOf(WSMExporter::kName));
    }
};

QTEST_MAIN(TestExportScan)
#include "test_export_scan.moc"
