// Sweep recording: number format, line layout with and without a mixer, file
// names, the batches of finished sweeps, the recorder's order and collisions,
// the folder and what the window shows (with the preferences' controls bound
// as the window binds them), and a recording that cannot be written.
#include <QtTest>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QToolButton>
#include <QTemporaryDir>
#include <QThreadPool>
#include <cmath>
#include <limits>

#include "TestSupport.h"
#include "app/RecordingControls.h"
#include "export/SweepCsv.h"
#include "export/SweepRecorder.h"

using namespace orvanta;

namespace {
// A quiet NaN is how a sweep marks a point with no reading; value() writes it as "nan", and the
// table rows below use a whole sweep of them as a column.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

using Sweeps = QVector<SweepRow>;

// Returns an empty array when the file cannot be opened, so a missing file fails the comparison
// with any expected content instead of stopping the helper.
QByteArray readAll(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// Runs a test body with a temporary current directory.
struct InTempDir {
    QTemporaryDir dir;
    // Captured as a member initializer, before the constructor body switches directory, so it
    // holds the directory that was current when the test started.
    QString old = QDir::currentPath();
    InTempDir() { QDir::setCurrent(dir.path()); }
    // Runs before the member QTemporaryDir is destroyed, so the process has already left the
    // temporary directory when it is removed.
    ~InTempDir() { QDir::setCurrent(old); }
    // Sorted by name: for files stamped in the same second this puts the unsuffixed file before
    // "_1", "_2" and so on, because '.' sorts before '_'.
    QStringList csvFiles() const { return QDir(dir.path()).entryList({"*.csv"}, QDir::Files, QDir::Name); }
};
}  // namespace

class TestExportRecording : public QObject {
    Q_OBJECT
private slots:
    // The rows fix the number format: at most two decimals, ties on exact binary halves go to the
    // even digit (-85.125 gives -85.12, -85.375 gives -85.38), trailing zeros are dropped but a
    // whole value keeps ".0", and anything that rounds to zero prints as "0.0".
    void value_data() {
        QTest::addColumn<double>("v");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("frequency") << 100000000.0 << QByteArray("100000000.0");
        QTest::newRow("433.92 MHz") << 433920000.0 << QByteArray("433920000.0");
        QTest::newRow("two decimals") << -85.34 << QByteArray("-85.34");
        QTest::newRow("whole level") << -120.0 << QByteArray("-120.0");
        QTest::newRow("no data") << NaN << QByteArray("nan");
        QTest::newRow("half goes down to even") << -85.125 << QByteArray("-85.12");
        QTest::newRow("half goes up to even") << -85.375 << QByteArray("-85.38");
        QTest::newRow("1/32 dB step") << -85.03125 << QByteArray("-85.03");
        QTest::newRow("one decimal kept short") << -85.5 << QByteArray("-85.5");
        QTest::newRow("six GHz") << 6000000000.0 << QByteArray("6000000000.0");
        QTest::newRow("tiny value rounds to zero") << 0.004 << QByteArray("0.0");
    }
    void value() {
        QFETCH(double, v);
        QFETCH(QByteArray, text);
        // Compared byte for byte, so any change of decimals, exponent or NaN spelling shows up
        // here.
        QCOMPARE(sweepcsv::value(v), text);
    }

    // Values no instrument gives, but a number written must still read back
    // as itself: beyond 2^52 there is nothing to round, and the text is long.
    void valueOfHugeNumbersReadsBack_data() {
        QTest::addColumn<double>("v");
        // 2^53 + 2 is an exact double, and above 2^52 every double is a whole number, so the text
        // can only be the full integer digits followed by ".0".
        QTest::newRow("2^53 + 2") << 9007199254740994.0;
        QTest::newRow("1e20 Hz") << 1e20;
        QTest::newRow("-1e64") << -1e64;
        QTest::newRow("1e300") << 1e300;
        QTest::newRow("largest double") << std::numeric_limits<double>::max();
    }
    void valueOfHugeNumbersReadsBack() {
        QFETCH(double, v);
        const QByteArray text = sweepcsv::value(v);
        // The written text is the failure message, so a failing row shows what was produced.
        QVERIFY2(text.endsWith(".0") && !text.contains('e'), text.constData());
        bool ok = false;
        QCOMPARE(text.toDouble(&ok), v);
        QVERIFY(ok);
    }

    void table_data() {
        QTest::addColumn<bool>("descending");
        QTest::addColumn<QByteArray>("expected");
        // Three sweeps, oldest first, one column each.
        QTest::newRow("ascending") << false
                                   << QByteArray(
                                          "100000000.0,-85.12,-85.0,nan\r\n"
                                          "150000000.0,-120.0,-121.0,nan\r\n"
                                          "200000000.0,-85.38,-86.0,nan\r\n");
        // Only the frequency column is reversed: the first row pairs 200 MHz with each sweep's
        // first level, so levels keep their index order.
        QTest::newRow("mixer LO above: frequencies descending") << true
                                                                << QByteArray(
                                                                       "200000000.0,-85.12,-85.0,nan\r\n"
                                                                       "150000000.0,-120.0,-121.0,nan\r\n"
                                                                       "100000000.0,-85.38,-86.0,nan\r\n");
    }
    void table() {
        QFETCH(bool, descending);
        QFETCH(QByteArray, expected);
        // Each inner vector is one sweep and becomes one column; the third sweep, all NaN, gives
        // the trailing "nan" field on every row.
        const Sweeps sweeps{{-85.125, -120, -85.375}, {-85, -121, -86}, {NaN, NaN, NaN}};
        QCOMPARE(sweepcsv::table({100000000, 150000000, 200000000}, sweeps, descending), expected);
    }

    void oneSweep() {
        QCOMPARE(sweepcsv::table({1000000, 2000000}, Sweeps{{-50.25, -60.0}}, false),
                 QByteArray("1000000.0,-50.25\r\n2000000.0,-60.0\r\n"));
        // A sweep of another length is left out, never read past its end.
        QCOMPARE(sweepcsv::table({1000000, 2000000}, Sweeps{{-50.25}, {-1, -2}}, false),
                 QByteArray("1000000.0,-1.0\r\n2000000.0,-2.0\r\n"));
    }

    void names() {
        QCOMPARE(sweepcsv::stamp(QDateTime(QDate(2024, 5, 1), QTime(13, 45, 1))), QStringLiteral("2024-05-01-134501"));
        QCOMPARE(sweepcsv::fileName("2024-05-01-134501", "10"), QStringLiteral("2024-05-01-134501_RBW10.csv"));
        // The third argument adds "_2" after the RBW text; without it no counter is appended.
        QCOMPARE(sweepcsv::fileName("2024-05-01-134501", "0.2", 2), QStringLiteral("2024-05-01-134501_RBW0.2_2.csv"));
    }

    void sameSecondGetsSuffix() {
        InTempDir tmp;
        const Sweeps a{{-10}};
        const Sweeps b{{-20}};
        const QString first = SweepRecorder::writeSweep("2024-05-01-134501", {5000000}, a, "100", false);
        // Same stamp and RBW as the first call, so the name collides and the recorder picks "_1"
        // rather than overwriting.
        const QString second = SweepRecorder::writeSweep("2024-05-01-134501", {5000000}, b, "100", false);
        QCOMPARE(QFileInfo(first).fileName(), QStringLiteral("2024-05-01-134501_RBW100.csv"));
        QCOMPARE(QFileInfo(second).fileName(), QStringLiteral("2024-05-01-134501_RBW100_1.csv"));
        QCOMPARE(readAll(first), QByteArray("5000000.0,-10.0\r\n"));  // the earlier file is intact
        QCOMPARE(readAll(second), QByteArray("5000000.0,-20.0\r\n"));
    }

    void unwritableIsLoggedAndReturnsEmpty() {
        test::LogCapture log;
        QString error;
        // The folder does not exist, so the write fails: the returned path is empty, the error
        // text is for the user, and exactly one lower-case line goes to the log.
        const QString path = SweepRecorder::writeSweep("2024-05-01-134501", {1}, Sweeps{{0}}, "100", false,
                                                       QStringLiteral("/nonexistent-orvanta-dir/sub"), &error);
        QVERIFY(path.isEmpty());
        QVERIFY2(error.startsWith(QStringLiteral("Sweep recording 2024-05-01-134501_RBW100.csv not written to ")),
                 qPrintable(error));
        QCOMPARE(log.lines().size(), 1);
        QVERIFY(log.lines().first().startsWith(
            QStringLiteral("sweep recording 2024-05-01-134501_RBW100.csv not written: ")));
    }

    // The finished sweeps of a run, each in exactly one file, in order: a file
    // per history depth of sweeps, and what is left when the configuration
    // changes (its frequencies) or the run ends. Firmware that cannot stream
    // records nothing.
    void batches_data() {
        QTest::addColumn<bool>("streaming");
        QTest::addColumn<int>("depth");
        QTest::addColumn<int>("sweeps");
        QTest::addColumn<int>("newDepth");  // after three sweeps, a new configuration; 0: none
        QTest::addColumn<QList<int>>("fileSizes");
        // Each row gives the sweep count of each file written: a batch is flushed when it holds
        // the current depth, and runEnded writes the rest, so 7 sweeps at depth 3 give 3, 3 and 1.
        QTest::newRow("depth 1: every sweep") << true << 1 << 3 << 0 << QList<int>{1, 1, 1};
        QTest::newRow("depth 3, the run ends mid-batch") << true << 3 << 7 << 0 << QList<int>{3, 3, 1};
        QTest::newRow("depth 2") << true << 2 << 2 << 0 << QList<int>{2};
        // The change at sweep 3 flushes the 3 waiting sweeps; the 5 left at depth 2 give 2, 2 and
        // then 1 when the run ends, 8 in all.
        QTest::newRow("depth 5 lowered to 2 after 3 sweeps") << true << 5 << 8 << 2 << QList<int>{3, 2, 2, 1};
        QTest::newRow("a command per sweep: nothing") << false << 2 << 4 << 0 << QList<int>{};
    }
    void batches() {
        QFETCH(bool, streaming);
        QFETCH(int, depth);
        QFETCH(int, sweeps);
        QFETCH(int, newDepth);
        QFETCH(QList<int>, fileSizes);
        InTempDir tmp;
        QThreadPool pool;
        // The second callback supplies the RBW text used in file names; the third is left empty
        // here, and other tests give it 0.0 (ascending rows) or a value above the frequencies
        // (descending rows).
        SweepRecorder rec(&pool, [] { return QStringLiteral("100"); }, {});
        rec.setRecording(true);
        rec.runStarted(streaming);
        QVector<qint64> frequencies{1000000, 2000000};
        for (int s = 0; s < sweeps; ++s) {
            if (newDepth && s == 3) {
                // The values are equal but the vector is new; the expected sizes {3, 2, 2, 1} only
                // hold if this counts as a new configuration.
                frequencies = QVector<qint64>{1000000, 2000000};  // the restart's new buffers
                depth = newDepth;
            }
            // The first level, -1 - s, encodes the sweep's index, so the columns read back below
            // prove both order and that no sweep is written twice.
            rec.takeSweep(frequencies, depth, FinishedSweep{{-1.0 - s, -2.0}, s + 1, 0});
        }
        rec.runEnded(RunEnd::Stopped);
        // runEnded only queues the last batch; waitForDone lets the pool's writes finish before
        // the folder is listed.
        rec.waitForDone();
        const QStringList files = tmp.csvFiles();
        QCOMPARE(files.size(), fileSizes.size());
        // In the order written (the suffix counts up within a second), each
        // file's columns the next sweeps, oldest first.
        QStringList ordered = files;
        std::sort(ordered.begin(), ordered.end(), [](const QString &a, const QString &b) {
            auto key = [](const QString &n) {
                // A name without a counter yields an empty second capture, which toInt turns into
                // 0, so it sorts first; numeric counters keep "_10" after "_2", which a plain name
                // sort would not.
                const QRegularExpressionMatch m = QRegularExpression("^(.*_RBW[^_]*)(?:_(\\d+))?\\.csv$").match(n);
                return qMakePair(m.captured(1), m.captured(2).toInt());
            };
            return key(a) < key(b);
        });
        int next = 0;
        for (int f = 0; f < ordered.size(); ++f) {
            // Only the first row is read: splitting at '\r' ends it, and every field after the
            // frequency is one sweep's level at 1 MHz.
            const QList<QByteArray> fields = readAll(tmp.dir.filePath(ordered[f])).split('\r').first().split(',');
            QCOMPARE(fields.size() - 1, fileSizes[f]);
            for (int c = 1; c < fields.size(); ++c) QCOMPARE(fields[c], sweepcsv::value(-1.0 - next++));
        }
        // Without streaming no file exists, so the loop never runs and the counter stays at 0.
        QCOMPARE(next, streaming ? sweeps : 0);
    }

    void recorderWritesInOrderOnlyWhenTicked() {
        InTempDir tmp;
        test::LogCapture log;
        QThreadPool pool;
        SweepRecorder rec(
            &pool, [] { return QStringLiteral("10"); }, [] { return 0.0; });
        // Recording is not switched on yet, so this save must leave no file.
        rec.saveFile({1000000}, Sweeps{{-1}});
        rec.waitForDone();
        QVERIFY(tmp.csvFiles().isEmpty());  // not ticked: nothing

        rec.setRecording(true);
        // Sweep i puts its index into the first level of column one and the second level of column
        // two, so each file can be matched to the call that made it.
        for (int i = 0; i < 5; ++i) rec.saveFile({1000000, 2000000}, Sweeps{{-1.0 * i, -2}, {-3, -4.0 * i}});
        rec.waitForDone();
        pool.waitForDone();  // the jobs' last log lines come after their files
        const QStringList files = tmp.csvFiles();
        QCOMPARE(files.size(), 5);
        for (int i = 0; i < 5; ++i) {
            QVERIFY2(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d-\\d{6}_RBW10(_\\d+)?\\.csv$").match(files[i]).hasMatch(),
                     qPrintable(files[i]));
            // files[i] is matched with the i-th save, so this relies on the name order above
            // matching the order of the calls.
            QCOMPARE(readAll(tmp.dir.filePath(files[i])),
                     QByteArray("1000000.0," + sweepcsv::value(-1.0 * i) + ",-3.0\r\n2000000.0,-2.0," +
                                sweepcsv::value(-4.0 * i) + "\r\n"));
        }
        QCOMPARE(log.lines().count(QStringLiteral("writeSweep thread running")), 5);
        QCOMPARE(log.lines().count(QStringLiteral("writeSweep thread stopped")), 5);
    }

    void recorderUsesMixerOrder() {
        InTempDir tmp;
        QThreadPool pool;
        SweepRecorder rec(
            &pool, [] { return QStringLiteral("30"); }, [] { return 1e9; });
        rec.setRecording(true);
        rec.saveFile({900000000, 950000000}, Sweeps{{-1, -2}});
        rec.waitForDone();
        const QStringList files = tmp.csvFiles();
        QCOMPARE(files.size(), 1);
        QCOMPARE(readAll(tmp.dir.filePath(files[0])), QByteArray("950000000.0,-1.0\r\n900000000.0,-2.0\r\n"));
    }

    void recorderGoesOnAfterAFailure() {
        test::LogCapture log;
        QThreadPool pool;
        SweepRecorder rec(&pool, [] { return QStringLiteral("100"); }, {});
        rec.setRecording(true);
        QStringList reports;
        rec.report = [&](const QString &t) { reports << t; };
        {
            InTempDir gone;
            // The working directory is deleted under the recorder, so the next write has nowhere
            // to go; the guard then restores the previous directory.
            QVERIFY(QDir(gone.dir.path()).removeRecursively());  // the current directory vanishes
            rec.saveFile({1}, Sweeps{{0}});
            rec.waitForDone();
        }
        QVERIFY(log.lines().filter(QStringLiteral("not written")).size() == 1);
        // The window is told, on its own thread.
        QTRY_COMPARE(reports.size(), 1);
        QVERIFY(reports.first().contains(QStringLiteral("not written")));
        InTempDir tmp;
        rec.saveFile({1}, Sweeps{{0}});
        rec.waitForDone();
        QCOMPARE(tmp.csvFiles().size(), 1);
        QCoreApplication::processEvents();
        // The successful write after the failure adds no further report once pending events have
        // been handled.
        QCOMPARE(reports.size(), 1);
    }

    // The folder: the preferences' field, else the working directory; asked
    // for once when recording is switched on without one; shown in the window.
    void folderAndWhatTheWindowShows() {
        InTempDir work;
        QTemporaryDir chosen;
        QThreadPool pool;
        QCheckBox saveSweep;
        QLineEdit folder;
        QToolButton choose;
        SweepRecorder rec(&pool, [] { return QStringLiteral("100"); }, {});
        QString shown = QStringLiteral("(nothing yet)");
        QStringList asked;
        // An empty answer stands for a cancelled folder dialog.
        QString answer;  // cancelled
        rec.showRecording = [&](const QString &t) { shown = t; };
        rec.askFolder = [&](const QString &start) {
            asked << start;
            return answer;
        };
        // Binding calls showRecording at once, which is why shown changes from its placeholder to
        // empty before any click.
        bindRecordingControls(rec, &saveSweep, &folder, &choose);
        QCOMPARE(shown, QString());  // not recording: nothing shown
        QCOMPARE(rec.folder(), QDir(work.dir.path()).absolutePath());

        saveSweep.click();  // on, no folder set: asked once, cancelled: the working directory
        QCOMPARE(asked, QStringList{QDir(work.dir.path()).absolutePath()});
        QCOMPARE(shown, QStringLiteral("Recording on: files go to ") + QDir::toNativeSeparators(rec.folder()));
        saveSweep.click();
        QCOMPARE(shown, QString());
        saveSweep.click();
        rec.runStarted(true);
        // The third switch-on, like the second, does not open the folder dialog again.
        QCOMPARE(asked.size(), 1);  // not again
        QCOMPARE(shown, QStringLiteral("Recording to ") + QDir::toNativeSeparators(rec.folder()));

        answer = chosen.path();
        // The chosen path goes into the field with native separators, and the shown text follows
        // it.
        choose.click();
        QCOMPARE(folder.text(), QDir::toNativeSeparators(chosen.path()));
        QCOMPARE(shown, QStringLiteral("Recording to ") + QDir::toNativeSeparators(chosen.path()));
        rec.saveFile({5000000}, Sweeps{{-7}});
        rec.waitForDone();
        QCOMPARE(QDir(chosen.path()).entryList({"*.csv"}).size(), 1);
        // The save lands in the chosen folder only; the working directory stays empty.
        QVERIFY(work.csvFiles().isEmpty());

        rec.runEnded();
        QCOMPARE(shown, QStringLiteral("Recording on: files go to ") + QDir::toNativeSeparators(chosen.path()));
        // Firmware that cannot stream gives no batches: the window says so.
        rec.runStarted(false);
        // A non-streaming run changes the text to a "Not recording" message that includes this
        // version text.
        QVERIFY2(shown.startsWith(QStringLiteral("Not recording: ")) && shown.contains(QStringLiteral("v1.4-177")),
                 qPrintable(shown));
    }
};

// QTEST_MAIN creates a full application object, which the check box, line edit and tool button
// above require.
QTEST_MAIN(TestExportRecording)
#include "test_export_recording.moc"
