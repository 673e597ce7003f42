// The level-correction tables against the simulated Ultra over a
// pseudo-terminal and a private copy of the seed database: reading into the
// display and the stored table with the over-write question, the mode
// filter, uploading with progress and the exact answer check, the refusals,
// and an instrument lost half-way through a reading.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlRecord>
#include <QTableWidget>
#include <QtTest>

#include "TestSupport.h"
#include "ToolsRig.h"
#include "app/Windows.h"
#include "config/ConfigModels.h"
#include "config/ConfigTestDb.h"
#include "link/FakeStream.h"
#include "sim/lib/CorrectionTables.h"
#include "tools/CorrectionTables.h"

using namespace orvanta;
using namespace orvanta::test;

namespace {

const QStringList kModes{"low", "lna", "ultra", "ultra_lna", "direct", "direct_lna",
                         "harm", "harm_lna", "out", "out_direct", "out_adf", "out_ultra"};
const QString kOverwrite = QStringLiteral("OK to over-write config database table with\rcorrection data from tinySA?");

// The correction dialog on its form over a copy of the seed database.
struct TablesRig {
    explicit TablesRig(Analyser &tinySA) : db(QStringLiteral("tools_correction")), dialog(loadForm("offset.ui")) {
        Windows windows;
        windows.offset = dialog.get();
        models = ConfigModels::create(db.db, windows);
        tables = std::make_unique<CorrectionTables>(tinySA, CorrectionWidgets::find(dialog.get()),
                                                    *models->correction, *models->correctiontext);
    }
    const CorrectionWidgets &w() const { return tables->widgets(); }
    int count(const QString &where = QString()) const {
        return scalar(db.db, "SELECT COUNT(*) FROM correction" + (where.isEmpty() ? QString() : " WHERE " + where))
            .toInt();
    }
    // Stores rows given as "mode|entry|frequency|dB".
    void store(const QStringList &rows) {
        for (const QString &r : rows) {
            const QStringList f = r.split('|');
            QVERIFY(exec(db.db, QStringLiteral("INSERT INTO correction (mode, entry, frequency, dB) VALUES "
                                               "('%1', %2, %3, %4)").arg(f[0], f[1], f[2], f[3])));
        }
        models->correction->tm->select();
    }
    // Stored rows of a mode as "entry|frequency|dB", in key order.
    QStringList stored(const QString &mode) const {
        QSqlQuery q(db.db);
        q.prepare("SELECT entry, frequency, dB FROM correction WHERE mode = ? ORDER BY ID");
        q.addBindValue(mode);
        q.exec();
        QStringList out;
        while (q.next())
            out << QStringLiteral("%1|%2|%3")
                       .arg(q.value(0).toString(), q.value(1).toString(), QString::number(q.value(2).toDouble(), 'f', 1));
        return out;
    }
    TestDb db;
    std::unique_ptr<QWidget> dialog;
    std::unique_ptr<ConfigModels> models;
    std::unique_ptr<CorrectionTables> tables;
};

// The simulator's factory table of a mode as the instrument prints it.
QStringList factoryTable(const QString &mode) {
    const sim::CorrectionTables t(sim::Model::Ultra, sim::Options{}.build);
    QStringList out;
    int i = 0;
    for (const auto &e : t.table(mode.toLatin1()))
        out << QStringLiteral("%1|%2|%3").arg(i++).arg(e.hz).arg(QString::fromLatin1(sim::CorrectionTables::formatDb(e.dB)));
    return out;
}

QStringList displayRows(QTableWidget *t, int first, int n) {
    QStringList out;
    for (int r = first; r < first + n; ++r) {
        QStringList cells;
        for (int c = 0; c < 4; ++c) cells << (t->item(r, c) ? t->item(r, c)->text() : QString());
        out << cells.join('|');
    }
    return out;
}

QList<int> values(const QSignalSpy &spy) {
    QList<int> out;
    for (const auto &args : spy) out << args.at(0).toInt();
    return out;
}

// An identified Ultra behind a scripted stream.
FakeStream *scriptedPort(Analyser &tinySA) {
    auto stream = std::make_unique<FakeStream>();
    stream->opened = true;
    FakeStream *port = stream.get();
    tinySA.usb = std::move(stream);
    tinySA.tinySA4 = ModelFlag::Ultra;
    return port;
}

}  // namespace

class TestToolsCorrection : public QObject {
    Q_OBJECT
    TempHome home_;

private slots:
    void windowResetsProgress();
    void readingWithoutSavingLeavesTheDatabase();
    void readingIntoAnEmptyTableStoresEveryMode();
    void overwriteQuestion_data();
    void overwriteQuestion();
    void modeFilter();
    void buttonsWiring();
    void restoredFilterAppliesAtWiring();
    void upload_data();
    void upload();
    void refusedUpdatesAreReported();
    void answerMustMatchExactly_data();
    void answerMustMatchExactly();
    void refusals_data();
    void refusals();
    void instrumentLostWhileReading();
};

void TestToolsCorrection::windowResetsProgress() {
    Analyser tinySA;
    TablesRig rig(tinySA);
    rig.w().progress->setValue(75);
    rig.tables->correction_window();
    QCOMPARE(rig.w().progress->value(), 0);
    QVERIFY(rig.dialog->isVisible());
}

void TestToolsCorrection::readingWithoutSavingLeavesTheDatabase() {
    PopUpRecorder popups;
    SimInstrument sim;
    QVERIFY(sim.open());
    TablesRig rig(sim.tinySA);
    rig.store({"low|0|5|1.5"});
    rig.w().save_box->setChecked(false);
    sim.newCommands();

    rig.tables->read_tables();

    QVERIFY(popups.requests.isEmpty());
    QCOMPARE(rig.count(), 1);
    QStringList queries;
    for (const QString &m : kModes) queries << "correction " + m;
    QCOMPARE(sim.newCommands(), queries);
    QTableWidget *t = rig.w().tsa_table;
    QCOMPARE(t->rowCount(), 200);
    QCOMPARE(t->columnCount(), 4);
    QStringList headers;
    for (int c = 0; c < 4; ++c) headers << t->horizontalHeaderItem(c)->text();
    QCOMPARE(headers, (QStringList{"mode", "entry", "frequency", "dB"}));
    // Mode i fills rows 20 i .. 20 i + 19, as long as the table has rows.
    for (int i = 0; i < 10; ++i) {
        QStringList expected;
        for (const QString &e : factoryTable(kModes[i])) expected << kModes[i] + '|' + e;
        QCOMPARE(displayRows(t, 20 * i, 20), expected);
    }
}

void TestToolsCorrection::readingIntoAnEmptyTableStoresEveryMode() {
    PopUpRecorder popups;
    SimInstrument sim;
    QVERIFY(sim.open());
    TablesRig rig(sim.tinySA);
    QCOMPARE(rig.count(), 0);
    rig.w().save_box->setChecked(true);

    rig.tables->read_tables();

    QVERIFY(popups.requests.isEmpty());  // nothing to over-write: no question
    QCOMPARE(rig.count(), 20 * kModes.size());
    for (const QString &m : kModes) QCOMPARE(rig.stored(m), factoryTable(m));
    // Numbers are stored as numbers, so that they upload in the instrument's form.
    QCOMPARE(scalar(rig.db.db, "SELECT typeof(entry) || typeof(frequency) || typeof(dB) FROM correction LIMIT 1")
                 .toString(),
             QStringLiteral("integerintegerreal"));
}

void TestToolsCorrection::overwriteQuestion_data() {
    QTest::addColumn<bool>("filter");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("oldLow");  // stored rows left of each mode
    QTest::addColumn<int>("oldLna");
    QTest::addColumn<int>("total");
    QTest::newRow("filter on low, Ok: only low replaced") << true << int(QMessageBox::Ok) << 0 << 2 << 2 + 240;
    QTest::newRow("no filter, Ok: all replaced") << false << int(QMessageBox::Ok) << 0 << 0 << 240;
    QTest::newRow("Cancel: nothing deleted or stored") << false << int(QMessageBox::Cancel) << 3 << 2 << 5;
    QTest::newRow("filter on low, Cancel") << true << int(QMessageBox::Cancel) << 3 << 2 << 5;
}

void TestToolsCorrection::overwriteQuestion() {
    QFETCH(bool, filter);
    QFETCH(int, answer);
    QFETCH(int, oldLow);
    QFETCH(int, oldLna);
    QFETCH(int, total);
    PopUpRecorder popups{QMessageBox::StandardButton(answer)};
    SimInstrument sim;
    QVERIFY(sim.open());
    TablesRig rig(sim.tinySA);
    rig.store({"low|0|1|0.5", "low|1|2|0.5", "low|2|3|0.5", "lna|0|4|0.5", "lna|1|5|0.5"});
    rig.tables->connectActive();
    rig.w().filter_box->setChecked(!filter);  // the stored state of the box may be either
    rig.w().correction_mode->setCurrentText("low");
    rig.w().filter_box->setChecked(filter);
    rig.w().save_box->setChecked(true);

    rig.tables->read_tables();

    QCOMPARE(popups.requests.size(), 1);
    QCOMPARE(popups.requests[0].message, kOverwrite);
    QCOMPARE(popups.requests[0].button, QStringLiteral("OkC"));
    QCOMPARE(popups.requests[0].icon, QStringLiteral("Question"));
    QCOMPARE(popups.requests[0].window, rig.dialog.get());
    QCOMPARE(rig.count("frequency IN (1, 2, 3)"), oldLow);
    QCOMPARE(rig.count("frequency IN (4, 5)"), oldLna);
    QCOMPARE(rig.count(), total);
    // The tables are read and shown whatever the answer.
    QCOMPARE(rig.w().tsa_table->item(0, 0)->text(), QStringLiteral("low"));
    QCOMPARE(rig.w().tsa_table->item(199, 0)->text(), QStringLiteral("out_direct"));
}

void TestToolsCorrection::modeFilter() {
    Analyser tinySA;
    TablesRig rig(tinySA);
    rig.store({"low|0|1|0.5", "low|1|2|0.5", "lna|0|4|0.5"});
    rig.tables->connectActive();
    rig.w().filter_box->setChecked(false);  // the stored state of the box may be either
    auto rows = [&] {
        rig.models->correction->unlimited();
        return rig.models->correction->tm->rowCount();
    };
    QCOMPARE(rows(), 3);
    rig.w().correction_mode->setCurrentText("low");
    rig.w().filter_box->setChecked(true);
    QCOMPARE(rows(), 2);
    rig.w().correction_mode->setCurrentText("lna");
    QCOMPARE(rows(), 1);
    // A mode text that tries to widen the filter is only a literal.
    rig.w().correction_mode->setEditable(true);
    rig.w().correction_mode->setEditText("low' OR '1'='1");
    QCOMPARE(rows(), 0);
    rig.w().correction_mode->setEditText("it's");
    QCOMPARE(rows(), 0);
    QCOMPARE(rig.count(), 3);
    rig.w().filter_box->setChecked(false);
    QCOMPARE(rows(), 3);
}

// A filter_box restored as checked at start-up filters the stored table as
// soon as the dialog is wired, so an upload sends only that mode.
void TestToolsCorrection::restoredFilterAppliesAtWiring() {
    PopUpRecorder popups;
    SimInstrument sim;
    QVERIFY(sim.open());
    TablesRig rig(sim.tinySA);
    rig.store({"low|0|10000|0.5", "lna|0|20000|1.5"});
    rig.w().correction_mode->setCurrentText("lna");
    rig.w().filter_box->setChecked(true);  // as the mapper restores it, before the wiring
    rig.tables->connectActive();
    sim.newCommands();

    rig.tables->upload_correction();

    QCOMPARE(sim.newCommands(), QStringList{"correction lna 0 20000 1.5"});
}

void TestToolsCorrection::buttonsWiring() {
    PopUpRecorder popups;
    SimInstrument sim;
    QVERIFY(sim.open());
    TablesRig rig(sim.tinySA);
    rig.store({"low|5|30000000|2.5"});
    rig.w().save_box->setChecked(false);
    rig.tables->connectActive();
    sim.newCommands();

    rig.w().upload_button->click();
    QCOMPARE(sim.newCommands(), QStringList{"correction low 5 30000000 2.5"});
    QCOMPARE(rig.w().progress->value(), 100);

    rig.w().read_button->click();
    QCOMPARE(sim.newCommands().size(), kModes.size());
    QCOMPARE(rig.w().tsa_table->item(5, 3)->text(), QStringLiteral("2.5"));
    QVERIFY(popups.requests.isEmpty());
}

void TestToolsCorrection::upload_data() {
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QList<int>>("progress");
    QTest::newRow("one row") << QStringList{"low|0|10000|-1.5"} << QString()
                             << QStringList{"correction low 0 10000 -1.5"} << QList<int>{0, 100};
    QTest::newRow("four rows") << QStringList{"low|0|10000|0.0", "low|1|30000|0.5", "low|2|100000|1", "low|3|200000|-0.25"}
                               << QString()
                               << QStringList{"correction low 0 10000 0.0", "correction low 1 30000 0.5",
                                              "correction low 2 100000 1.0", "correction low 3 200000 -0.25"}
                               << QList<int>{0, 25, 50, 75}; // the last answer gives -0.2/-0.3: a failure
    QTest::newRow("four rows, all confirmed")
        << QStringList{"ultra|0|30000000|0.0", "ultra|1|700000000|1.5", "ultra|2|1000000000|-2.0", "ultra|3|1300000000|12.2"}
        << QString()
        << QStringList{"correction ultra 0 30000000 0.0", "correction ultra 1 700000000 1.5",
                       "correction ultra 2 1000000000 -2.0", "correction ultra 3 1300000000 12.2"}
        << QList<int>{0, 25, 50, 75, 100};
    QTest::newRow("filter: only the chosen mode")
        << QStringList{"low|0|10000|0.5", "lna|0|20000|1.5", "low|1|30000|2.5"} << "lna"
        << QStringList{"correction lna 0 20000 1.5"} << QList<int>{0, 100};
}

void TestToolsCorrection::upload() {
    QFETCH(QStringList, rows);
    QFETCH(QString, filter);
    QFETCH(QStringList, commands);
    QFETCH(QList<int>, progress);
    PopUpRecorder popups;
    LogCapture log;
    SimInstrument sim;
    QVERIFY(sim.open());
    TablesRig rig(sim.tinySA);
    rig.store(rows);
    if (!filter.isEmpty()) {
        rig.w().correction_mode->setCurrentText(filter);
        rig.w().filter_box->setChecked(true);
        rig.tables->correction_filter();
    }
    rig.w().progress->setValue(60);
    QSignalSpy spy(rig.w().progress, &QProgressBar::valueChanged);
    sim.newCommands();

    rig.tables->upload_correction();

    QCOMPARE(sim.newCommands(), commands);
    QCOMPARE(values(spy), progress);
    const bool allConfirmed = progress.last() == 100;
    QCOMPARE(popups.messages(),
             allConfirmed ? QStringList{} : QStringList{QStringLiteral("One or more of the updates failed.")});
    QCOMPARE(log.lines().filter("Update failure: ").size(), allConfirmed ? 0 : 1);
    // The instrument holds the uploaded values.
    const QString listing = sim.tinySA.serialQuery("correction " + commands[0].split(' ')[1] + "\r");
    QVERIFY2(listing.contains(commands[0]), qPrintable(listing));
}

void TestToolsCorrection::refusedUpdatesAreReported() {
    PopUpRecorder popups;
    LogCapture log;
    sim::Options options;
    options.fault = QStringLiteral("correction");
    SimInstrument sim(options);
    QVERIFY(sim.open());
    TablesRig rig(sim.tinySA);
    rig.store({"low|0|10000|0.0", "low|1|30000|0.5"});

    rig.tables->upload_correction();

    QCOMPARE(sim.newCommands().filter("correction low ").size(), 2);  // a failure does not stop the upload
    QCOMPARE(log.lines().filter("Update failure: "),
             (QStringList{"Update failure: correction low 0 10000 0.0\r", "Update failure: correction low 1 30000 0.5\r"}));
    QCOMPARE(popups.requests.size(), 1);
    QCOMPARE(popups.requests[0].message, QStringLiteral("One or more of the updates failed."));
    QCOMPARE(popups.requests[0].icon, QStringLiteral("Critical"));
    QCOMPARE(popups.requests[0].window, rig.dialog.get());
    QCOMPARE(rig.w().progress->value(), 0);
}

void TestToolsCorrection::answerMustMatchExactly_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("exact") << QByteArray("updated 4 to 30000000 0.0") << true;
    QTest::newRow("trailing blank") << QByteArray("updated 4 to 30000000 0.0 ") << false;
    QTest::newRow("letter case") << QByteArray("Updated 4 to 30000000 0.0") << false;
    QTest::newRow("dB without decimal") << QByteArray("updated 4 to 30000000 0") << false;
    QTest::newRow("usage text") << QByteArray("usage: correction <list> 0-19 frequency(Hz) value(dB)") << false;
    QTest::newRow("no answer") << QByteArray() << false;
}

void TestToolsCorrection::answerMustMatchExactly() {
    QFETCH(QByteArray, answer);
    QFETCH(bool, confirmed);
    PopUpRecorder popups;
    LogCapture log;
    Analyser tinySA;
    FakeStream *port = scriptedPort(tinySA);
    port->responder = shell([answer](const QByteArray &) { return answer; });
    TablesRig rig(tinySA);
    rig.store({"ultra|4|30000000|0.0"});

    rig.tables->upload_correction();

    QCOMPARE(port->writtenTexts(), QStringList{"correction ultra 4 30000000 0.0\r"});
    QCOMPARE(rig.w().progress->value(), confirmed ? 100 : 0);
    QCOMPARE(log.contains("Update failure: correction ultra 4 30000000 0.0\r"), !confirmed);
    QCOMPARE(popups.messages(),
             confirmed ? QStringList{} : QStringList{QStringLiteral("One or more of the updates failed.")});
}

void TestToolsCorrection::refusals_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("icon");
    QTest::newRow("read, no port") << "read" << "noport" << "TinySA not found" << "Critical";
    QTest::newRow("read, scan running") << "read" << "running" << "Cannot read from tinySA whilst a scan is running"
                                        << "Info";
    QTest::newRow("upload, no port") << "upload" << "noport" << "TinySA not found" << "Critical";
    QTest::newRow("upload, scan running") << "upload" << "running" << "Cannot update tinySA whilst a scan is running"
                                          << "Info";
}

void TestToolsCorrection::refusals() {
    QFETCH(QString, operation);
    QFETCH(QString, state);
    QFETCH(QString, message);
    QFETCH(QString, icon);
    PopUpRecorder popups;
    SimInstrument sim;
    if (state == QLatin1String("running")) {
        QVERIFY(sim.open());
        sim.tinySA.threadRunning = true;
    }
    TablesRig rig(sim.tinySA);
    rig.store({"low|0|1|0.5"});
    rig.w().save_box->setChecked(true);
    rig.w().progress->setValue(40);
    sim.newCommands();

    if (operation == QLatin1String("read")) rig.tables->read_tables();
    else rig.tables->upload_correction();

    QCOMPARE(popups.requests.size(), 1);
    QCOMPARE(popups.requests[0].message, message);
    QCOMPARE(popups.requests[0].icon, icon);
    QCOMPARE(popups.requests[0].button, QStringLiteral("Ok"));
    QCOMPARE(popups.requests[0].window, rig.dialog.get());
    QVERIFY(sim.newCommands().isEmpty());
    QCOMPARE(rig.count(), 1);
    QCOMPARE(rig.w().progress->value(), 40);
    QCOMPARE(rig.w().tsa_table->rowCount(), 0);
    sim.tinySA.threadRunning = false;
}

// The instrument vanishes after two modes: the answer to the over-write
// question must not cost the stored table.
void TestToolsCorrection::instrumentLostWhileReading() {
    PopUpRecorder popups;
    LogCapture log;
    Analyser tinySA;
    FakeStream *port = scriptedPort(tinySA);
    int queries = 0;
    port->responder = [&](const QByteArray &w, QByteArray &reply) {
        if (++queries > 2) {
            port->vanished = true;
            return;
        }
        reply += w.chopped(1) + "\r\nindex frequency value\r\n";
        for (int i = 0; i < 20; ++i) reply += "correction x " + QByteArray::number(i) + " 1000 0.0\r\n";
        reply += "ch> ";
    };
    TablesRig rig(tinySA);
    rig.store({"low|0|1|0.5", "lna|0|4|0.5"});
    rig.w().save_box->setChecked(true);

    rig.tables->read_tables();

    QCOMPARE(popups.messages(), (QStringList{kOverwrite, QStringLiteral("Serial port exception")}));
    QVERIFY(log.contains("serial port exception"));
    QCOMPARE(rig.count(), 2);
    QCOMPARE(rig.stored("low"), QStringList{"0|1|0.5"});
    QCOMPARE(rig.w().tsa_table->item(20, 1)->text(), QStringLiteral("0"));  // what was read is shown
}

QTEST_MAIN(TestToolsCorrection)
#include "test_tools_correction.moc"
