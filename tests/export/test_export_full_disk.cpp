// Every file the exports and the recorder write, on a disk that fills before
// the file is whole: the user is told what was not written and why, nothing
// says it worked, and no file (not even a truncated one) appears.
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>

#include "TestSupport.h"
#include "base/SafeFile.h"
#include "export/ExportFile.h"
#include "export/SweepRecorder.h"

using namespace orvanta;

namespace {

// The pretended disk is restored whatever a case does.
struct FullDisk {
    explicit FullDisk(qint64 spaceLeft) {
        SafeFile::Faults f;
        f.spaceLeft = spaceLeft;
        SafeFile::setFaultsForTesting(f);
    }
    ~FullDisk() { SafeFile::setFaultsForTesting({}); }
};

QStringList entries(const QString &folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

}  // namespace

class TestExportFullDisk : public QObject {
    Q_OBJECT
private slots:
    void init() { SafeFile::setFaultsForTesting({}); }

    // An export the user started: the error reporter gets the file and the
    // disk's reason, the "Wrote ... rows" notice never comes.
    void exportOnAFullDisk_data() {
        QTest::addColumn<qint64>("spaceLeft");
        QTest::newRow("nothing left") << qint64(0);
        QTest::newRow("room for the header") << qint64(24);
        QTest::newRow("all but the last byte") << qint64(-2);  // -2: the file's size less one
    }
    void exportOnAFullDisk() {
        QFETCH(qint64, spaceLeft);
        QTemporaryDir dir;
        const QString name = dir.filePath("scan");  // ".csv" is added
        const QList<QStringList> table{{"Frequency (Hz)", "Level (dBm)"},
                                       {"433920000", "-41.5"},
                                       {"434000000", "-87.0"},
                                       {"434080000", "-86.5"}};
        const ExportContent content = csvContent(table);
        if (spaceLeft == -2) spaceLeft = content.bytes.size() - 1;
        QStringList errors, notices;
        const auto oldReporter = exportErrorReporter();
        exportErrorReporter() = [&errors](const QString &m) { errors << m; };
        setExportNotifier([&notices](const QString &m) { notices << m; });
        {
            FullDisk full(spaceLeft);
            exportFile(name, [&] { return content; });
        }
        exportErrorReporter() = oldReporter;
        setExportNotifier({});
        QCOMPARE(notices, QStringList{});
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().contains(name + ".csv") && errors.first().contains(qt_error_string(ENOSPC)),
                 qPrintable(errors.first()));
        QCOMPARE(entries(dir.path()), QStringList{});

        // The same export with room: written whole, and said so.
        exportErrorReporter() = [&errors](const QString &m) { errors << m; };
        setExportNotifier([&notices](const QString &m) { notices << m; });
        exportFile(name, [&] { return content; });
        exportErrorReporter() = oldReporter;
        setExportNotifier({});
        QCOMPARE(notices, QStringList{"Wrote 3 rows to " + name + ".csv"});
        QFile written(name + ".csv");
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), content.bytes);
    }

    // A recording (written off the GUI thread, reported through the
    // recorder's message): no file of the recording's name, nor of its
    // next free name, and the reason is the disk's.
    void recordingOnAFullDisk() {
        QTemporaryDir dir;
        const QVector<qint64> hz{433920000, 434000000, 434080000};
        const QVector<SweepRow> sweeps{{-41.5, -87.0, -86.5}, {-42.0, -86.0, -88.5}};
        QString error;
        QString path;
        {
            FullDisk full(20);
            path = SweepRecorder::writeSweep("2024-05-01-134501", hz, sweeps, "3", false, dir.path(), &error);
        }
        QVERIFY(path.isEmpty());
        QVERIFY2(error.startsWith("Sweep recording 2024-05-01-134501_RBW3.csv not written to ") &&
                     error.endsWith(qt_error_string(ENOSPC)),
                 qPrintable(error));
        QCOMPARE(entries(dir.path()), QStringList{});
    }
};

QTEST_GUILESS_MAIN(TestExportFullDisk)
#include "test_export_full_disk.moc"
