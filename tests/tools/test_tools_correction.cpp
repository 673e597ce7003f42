// The level-correction tables against the simulated instruments (both
// models) over a pseudo-terminal and a private copy of the seed database:
// each model's own tables read into the display and the stored table with the
// over-write question, the mode filter, uploading after a question with
// progress, the answer check and a summary, the refusals, and scripted
// instruments that go silent, answer without end or are lost half-way.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlRecord>
#include <QTableWidget>
#include <QtTest>

#include "TestSupport.h"
#include "ToolsRig.h"
#include "base/Windows.h"
#include "configview/ConfigModels.h"
#include "config/ConfigTestDb.h"
#include "ScriptedStreams.h"
#include "sim/lib/CorrectionTables.h"
#include "tools/CorrectionTables.h"

using namespace orvanta;
using namespace orvanta::test;

// Registers sim::Model as a Qt meta-type, so the data-driven test can declare it as a column with
// QTest::addColumn and read it back with QFETCH.
Q_DECLARE_METATYPE(sim::Model)

namespace {

// The twelve Ultra table names, in the order the tool queries them. eachModelsOwnTables expects
// one "correction <mode>" command per name in this order. overwriteQuestion uses the order to find
// out_adf, the eleventh name (index 10), at display row 10 × 20 = 200.
const QStringList kModes{"low",  "lna",      "ultra", "ultra_lna",  "direct",  "direct_lna",
                         "harm", "harm_lna", "out",   "out_direct", "out_adf", "out_ultra"};
// The basic model's three tables. The data row gives 10 entries each, so the display holds 30
// rows.
const QStringList kBasicModes{"low", "high", "out"};
// Every qWaitFor and QTRY wait uses this bound. A passing test returns as soon as the tool is
// idle, so the full wait is spent only when a transfer hangs.
constexpr int kWait = 30000;  // ms: generous, the machine is shared
// Compared verbatim in two tests; the \r is the line break inside the message text.
const QString kOverwrite = QStringLiteral("OK to over-write config database table with\rcorrection data from tinySA?");

// The correction dialog on its form over a copy of the seed database.
struct TablesRig {
    // Members are built in declaration order (db, dialog, models, tables) and destroyed in
    // reverse. The tool, which holds the widgets and models, therefore goes before the dialog and
    // database it uses.
    explicit TablesRig(Link &link) : db(QStringLiteral("tools_correction")), dialog(loadForm("offset.ui")) {
        // Windows carries only the offset dialog here; ConfigModels::create builds the models over
        // the rig's own database copy.
        Windows windows;
        windows.offset = dialog.get();
        models = ConfigModels::create(db.db, windows);
        // The tool gets the link and its shared RunState, the widgets found by name in the loaded
        // form, and the two correction models.
        tables = std::make_unique<CorrectionTables>(link, link.state, CorrectionWidgets::find(dialog.get()),
                                                    *models->correction, *models->correctiontext);
        // Every report is collected in order, so tests compare the latest one through
        // reports.last().
        tables->report = [this](const QString &text) { reports << text; };
        // A half-second reply time keeps the tests with silent or scripted instruments short.
        tables->replySeconds = 0.5;
    }
    // Shortcut to the widgets the tool found in the form.
    const CorrectionWidgets &w() const { return tables->widgets(); }
    // Both read() and upload() poll this; it turns false while a transfer is running.
    bool idle() const { return !tables->busy(); }
    // Reads (or uploads) and waits for the end.
    bool read() {
        // read_tables returns before the transfer ends. qWaitFor keeps the event loop running, so
        // the tool's widget updates and pop-ups are delivered. It yields false if the tool is
        // still busy after kWait.
        tables->read_tables();
        return QTest::qWaitFor([this] { return idle(); }, kWait);
    }
    // Same wait as read(), around upload_correction.
    bool upload() {
        tables->upload_correction();
        return QTest::qWaitFor([this] { return idle(); }, kWait);
    }
    // All reports received since the rig was built.
    QStringList reports;
    // Without an argument this counts every row. For example, count("frequency IN (4, 5)") runs
    // "SELECT COUNT(*) FROM correction WHERE frequency IN (4, 5)".
    int count(const QString &where = QString()) const {
        return scalar(db.db, "SELECT COUNT(*) FROM correction" + (where.isEmpty() ? QString() : " WHERE " + where))
            .toInt();
    }
    // Stores rows given as "mode|entry|frequency|dB".
    void store(const QStringList &rows) {
        // For example, "low|0|5|1.5" splits into four fields. Only the mode is quoted; entry,
        // frequency and dB go in unquoted, so SQLite stores them as integer, integer and real.
        for (const QString &r : rows) {
            const QStringList f = r.split('|');
            // QVERIFY inside this void helper only returns from store on failure; the calling test
            // still reports the failure.
            QVERIFY(exec(db.db, QStringLiteral("INSERT INTO correction (mode, entry, frequency, dB) VALUES "
                                               "('%1', %2, %3, %4)")
                                    .arg(f[0], f[1], f[2], f[3])));
        }
        // The table model is reselected so it sees rows inserted past it through plain SQL.
        models->correction->tm->select();
    }
    // Stored rows of a mode as "entry|frequency|dB", in key order.
    QStringList stored(const QString &mode) const {
        QSqlQuery q(db.db);
        // Ordering by ID gives insertion order, so rows come back as they were stored or read.
        q.prepare("SELECT entry, frequency, dB FROM correction WHERE mode = ? ORDER BY ID");
        q.addBindValue(mode);
        q.exec();
        QStringList out;
        // dB is formatted with one decimal, so a stored 0.5 reads "0.5" and a stored 1 would read
        // "1.0".
        while (q.next())
            out << QStringLiteral("%1|%2|%3")
                       .arg(q.value(0).toString(), q.value(1).toString(),
                            QString::number(q.value(2).toDouble(), 'f', 1));
        return out;
    }
    TestDb db;
    std::unique_ptr<QWidget> dialog;
    std::unique_ptr<ConfigModels> models;
    std::unique_ptr<CorrectionTables> tables;
};

// Joins the four cells of rows first to first+n-1 with '|', using an empty text for a missing
// item. For example, displayRows(t, 20, 20) yields the second table of 20 entries.
QStringList displayRows(QTableWidget *t, int first, int n) {
    QStringList out;
    for (int r = first; r < first + n; ++r) {
        QStringList cells;
        for (int c = 0; c < 4; ++c) cells << (t->item(r, c) ? t->item(r, c)->text() : QString());
        out << cells.join('|');
    }
    return out;
}

// Takes the first argument of each valueChanged emission in order, which is the progress history,
// e.g. {0, 25, 50, 75, 100} for four rows.
QList<int> values(const QSignalSpy &spy) {
    QList<int> out;
    for (const auto &args : spy) out << args.at(0).toInt();
    return out;
}

// An identified Ultra behind a scripted stream.
FakeStream *scriptedPort(Link &link) {
    // The stream is marked open and handed to the link, and the model is set directly, so no
    // identification exchange is written to it.
    auto stream = std::make_unique<FakeStream>();
    stream->opened = true;
    FakeStream *port = stream.get();
    // The link owns the stream from here on; the returned pointer stays valid only as long as the
    // link lives.
    link.port = std::move(stream);
    link.model = Model::Ultra;
    return port;
}

}  // namespace

// home_ lives as long as the test object, so every test slot runs under it.
class TestToolsCorrection : public QObject {
    Q_OBJECT
    TempHome home_;

private slots:
    void windowResetsProgress();
    void eachModelsOwnTables_data();
    void eachModelsOwnTables();
    void readingWithoutSavingLeavesTheDatabase();
    void overwriteQuestion_data();
    void overwriteQuestion();
    void modeFilter();
    void buttonsWiring();
    void restoredFilterAppliesAtWiring();
    void upload_data();
    void upload();
    void uploadOnTheBasicModel();
    void declinedUploadSendsNothing();
    void refusedUpdatesAreReported();
    void answerCheck_data();
    void answerCheck();
    void silentInstrumentEndsTheUpload();
    void endlessReplyIsCut();
    void refusals_data();
    void refusals();
    void instrumentLostWhileReading();
};

// No instrument is opened: correction_window only touches the dialog.
void TestToolsCorrection::windowResetsProgress() {
    Link link;
    TablesRig rig(link);
    rig.w().progress->setValue(75);
    // Progress is first set to 75 so that a reset to 0 is visible.
    rig.tables->correction_window();
    QCOMPARE(rig.w().progress->value(), 0);
    QVERIFY(rig.dialog->isVisible());
}

// Each row gives the model, its build, the tables it should hold and the entries per table. Build
// 120 has ten tables, without harm and harm_lna.
void TestToolsCorrection::eachModelsOwnTables_data() {
    QTest::addColumn<sim::Model>("model");
    QTest::addColumn<int>("build");
    QTest::addColumn<QStringList>("modes");
    QTest::addColumn<int>("entries");
    QTest::newRow("Ultra: 12 tables of 20") << sim::Model::Ultra << 240 << kModes << 20;
    QStringList old = kModes;
    old.removeAll("harm");
    old.removeAll("harm_lna");
    QTest::newRow("Ultra before build 121: 10 tables") << sim::Model::Ultra << 120 << old << 20;
    QTest::newRow("basic: low high out of 10") << sim::Model::Basic << 240 << kBasicModes << 10;
}

// Every table of the model is read, shown and stored, and nothing else.
void TestToolsCorrection::eachModelsOwnTables() {
    QFETCH(sim::Model, model);
    QFETCH(int, build);
    QFETCH(QStringList, modes);
    QFETCH(int, entries);
    PopUpRecorder popups;
    sim::Options options;
    options.model = model;
    options.build = build;
    SimInstrument sim(options);
    QVERIFY(sim.open());
    TablesRig rig(sim.link);
    rig.w().save_box->setChecked(true);
    QSignalSpy progress(rig.w().progress, &QProgressBar::valueChanged);
    // Discards the identification commands, so the later comparison sees only the table queries.
    sim.newCommands();

    QVERIFY(rig.read());

    QStringList queries;
    for (const QString &m : modes) queries << "correction " + m;
    // Exactly one query per table, in the model's order, and nothing else.
    QCOMPARE(sim.newCommands(), queries);
    QTableWidget *t = rig.w().tsa_table;
    QCOMPARE(t->rowCount(), modes.size() * entries);
    QCOMPARE(t->columnCount(), 4);
    QStringList headers;
    for (int c = 0; c < 4; ++c) headers << t->horizontalHeaderItem(c)->text();
    QCOMPARE(headers, (QStringList{"mode", "entry", "frequency", "dB"}));
    // The simulator's own tables for the same model and build, formatted with its dB format. This
    // is the source of the expected display text.
    const sim::CorrectionTables instrument(model, build);
    for (int i = 0; i < modes.size(); ++i) {
        QStringList expected;
        int e = 0;
        for (const auto &entry : instrument.table(modes[i].toLatin1()))
            expected << QStringLiteral("%1|%2|%3|%4")
                            .arg(modes[i])
                            .arg(e++)
                            .arg(entry.hz)
                            .arg(QString::fromLatin1(sim::CorrectionTables::formatDb(entry.dB)));
        // Checks that the simulator's table length matches the data row before comparing display
        // rows.
        QCOMPARE(expected.size(), entries);
        // Table i fills rows entries*i onward; on the basic model, for example, out fills rows 20
        // to 29.
        QCOMPARE(displayRows(t, entries * i, entries), expected);
        QCOMPARE(rig.count(QStringLiteral("mode = '%1'").arg(modes[i])), entries);
    }
    // Ultra: 12 × 20 = 240 rows; basic: 3 × 10 = 30.
    QCOMPARE(rig.count(), modes.size() * entries);
    // Numbers are stored as numbers, so that they upload in the instrument's form.
    QCOMPARE(
        scalar(rig.db.db, "SELECT typeof(entry) || typeof(frequency) || typeof(dB) FROM correction LIMIT 1").toString(),
        QStringLiteral("integerintegerreal"));
    // The mode list is the model's.
    QStringList listed;
    // The mode combo box is filled from the tables read, so it lists exactly the model's modes.
    for (int i = 0; i < rig.w().correction_mode->count(); ++i) listed << rig.w().correction_mode->itemText(i);
    QCOMPARE(listed, modes);
    // The progress bar ends at 100.
    QCOMPARE(values(progress).last(), 100);
    QCOMPARE(rig.reports.last(), QStringLiteral("Read %1 tables (%2 entries); stored in the configuration")
                                     .arg(modes.size())
                                     .arg(modes.size() * entries));
    QCOMPARE(rig.w().correctionInfo->text(), rig.reports.last());
    // The database started empty, so there is nothing to over-write and no question is asked.
    QVERIFY(popups.requests.isEmpty());  // nothing to over-write: no question
}

void TestToolsCorrection::readingWithoutSavingLeavesTheDatabase() {
    PopUpRecorder popups;
    SimInstrument sim;
    QVERIFY(sim.open());
    TablesRig rig(sim.link);
    // One stored row; with saving off it must survive the read.
    rig.store({"low|0|5|1.5"});
    rig.w().save_box->setChecked(false);

    QVERIFY(rig.read());

    QVERIFY(popups.requests.isEmpty());
    QCOMPARE(rig.count(), 1);
    // The default simulator is the Ultra: 240 rows shown.
    QCOMPARE(rig.w().tsa_table->rowCount(), 240);
    // Without saving, the report lacks the "stored in the configuration" suffix.
    QCOMPARE(rig.reports.last(), QStringLiteral("Read 12 tables (240 entries)"));
}

void TestToolsCorrection::overwriteQuestion_data() {
    QTest::addColumn<bool>("filter");
    QTest::addColumn<PopUpAnswer>("answer");
    QTest::addColumn<int>("oldLow");  // stored rows left of each mode
    QTest::addColumn<int>("oldLna");
    QTest::addColumn<int>("total");
    // With the filter on low and Ok, only the three low rows are deleted; both lna rows stay, and
    // all 240 rows read are stored: 2 + 240.
    QTest::newRow("filter on low, Ok: only low replaced") << true << PopUpAnswer::Ok << 0 << 2 << 2 + 240;
    QTest::newRow("no filter, Ok: all replaced") << false << PopUpAnswer::Ok << 0 << 0 << 240;
    // Cancel keeps the 3 low and 2 lna rows and stores nothing: 5 in all.
    QTest::newRow("Cancel: nothing deleted or stored") << false << PopUpAnswer::Cancel << 3 << 2 << 5;
    QTest::newRow("filter on low, Cancel") << true << PopUpAnswer::Cancel << 3 << 2 << 5;
}

void TestToolsCorrection::overwriteQuestion() {
    QFETCH(bool, filter);
    QFETCH(PopUpAnswer, answer);
    QFETCH(int, oldLow);
    QFETCH(int, oldLna);
    QFETCH(int, total);
    PopUpRecorder popups{answer};
    SimInstrument sim;
    QVERIFY(sim.open());
    TablesRig rig(sim.link);
    // The frequencies 1 to 5 mark the old rows, so count can tell them from the rows read.
    rig.store({"low|0|1|0.5", "low|1|2|0.5", "low|2|3|0.5", "lna|0|4|0.5", "lna|1|5|0.5"});
    rig.tables->connectActive();
    // The box is set to the opposite state first, so the final setChecked always changes it and
    // emits its signal to the wired tool.
    rig.w().filter_box->setChecked(!filter);  // the stored state of the box may be either
    rig.w().correction_mode->setCurrentText("low");
    rig.w().filter_box->setChecked(filter);
    rig.w().save_box->setChecked(true);

    QVERIFY(rig.read());

    // One question with Ok and Cancel and the question icon, parented to the dialog.
    QCOMPARE(popups.requests.size(), 1);
    QCOMPARE(popups.requests[0].message, kOverwrite);
    QCOMPARE(popups.requests[0].buttons, PopUpButtons::OkCancel);
    QCOMPARE(popups.requests[0].icon, PopUpIcon::Question);
    QCOMPARE(popups.requests[0].window, rig.dialog.get());
    QCOMPARE(rig.count("frequency IN (1, 2, 3)"), oldLow);
    QCOMPARE(rig.count("frequency IN (4, 5)"), oldLna);
    QCOMPARE(rig.count(), total);
    // The tables are read and shown whatever the answer, all twelve.
    QCOMPARE(rig.w().tsa_table->item(0, 0)->text(), QStringLiteral("low"));
    // out_adf is the eleventh table: 10 × 20 = 200. out_ultra ends at row 239.
    QCOMPARE(rig.w().tsa_table->item(200, 0)->text(), QStringLiteral("out_adf"));
    QCOMPARE(rig.w().tsa_table->item(239, 0)->text(), QStringLiteral("out_ultra"));
}

// Only the database filter is exercised here; the link is never opened.
void TestToolsCorrection::modeFilter() {
    Link link;
    TablesRig rig(link);
    rig.store({"low|0|1|0.5", "low|1|2|0.5", "lna|0|4|0.5"});
    rig.tables->connectActive();
    rig.w().filter_box->setChecked(false);  // the stored state of the box may be either
    // Counts the rows the filtered table model holds after unlimited().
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
    // Quote-laden texts match no mode, giving zero rows rather than all three.
    rig.w().correction_mode->setEditText("low' OR '1'='1");
    QCOMPARE(rows(), 0);
    rig.w().correction_mode->setEditText("it's");
    QCOMPARE(rows(), 0);
    // Filtering deleted nothing: all three rows are still stored.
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
    TablesRig rig(sim.link);
    rig.store({"low|0|10000|0.5", "lna|0|20000|1.5"});
    rig.w().correction_mode->setCurrentText("lna");
    // The box is checked before connectActive, so only the wiring can apply the filter.
    rig.w().filter_box->setChecked(true);  // as the mapper restores it, before the wiring
    rig.tables->connectActive();
    sim.newCommands();

    QVERIFY(rig.upload());

    // The low row is left out: only the lna row is sent.
    QCOMPARE(sim.newCommands(), QStringList{"correction lna 0 20000 1.5"});
}

void TestToolsCorrection::buttonsWiring() {
    PopUpRecorder popups;
    SimInstrument sim;
    QVERIFY(sim.open());
    TablesRig rig(sim.link);
    rig.store({"low|5|30000000|2.5"});
    rig.w().save_box->setChecked(false);
    rig.tables->connectActive();
    sim.newCommands();

    // While the upload runs, the read button is disabled.
    rig.w().upload_button->click();
    QVERIFY(!rig.w().read_button->isEnabled());  // one transfer at a time
    QTRY_VERIFY_WITH_TIMEOUT(rig.idle(), kWait);
    QCOMPARE(sim.newCommands(), QStringList{"correction low 5 30000000 2.5"});
    // After the upload, progress is 100 and reading is possible again.
    QCOMPARE(rig.w().progress->value(), 100);
    QVERIFY(rig.w().read_button->isEnabled());

    rig.w().read_button->click();
    QTRY_VERIFY_WITH_TIMEOUT(rig.idle(), kWait);
    QCOMPARE(sim.newCommands().size(), kModes.size());
    // Row 5, column 3 is low entry 5's dB, showing that the simulator holds the uploaded 2.5.
    QCOMPARE(rig.w().tsa_table->item(5, 3)->text(), QStringLiteral("2.5"));
    // Saving is off, so the read asks nothing; the only message is the upload's question.
    QCOMPARE(popups.messages().size(), 1);  // the upload's question
}

void TestToolsCorrection::upload_data() {
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QList<int>>("progress");
    // One row gives progress 0 and then 100.
    QTest::newRow("one row") << QStringList{"low|0|10000|-1.5"} << QString()
                             << QStringList{"correction low 0 10000 -1.5"} << QList<int>{0, 100};
    // 0.25 is stored by the instrument and answered with one decimal: a success.
    QTest::newRow("four rows, a value with two decimals")
        << QStringList{"low|0|10000|0.0", "low|1|30000|0.5", "low|2|100000|1", "low|3|200000|0.25"} << QString()
        << QStringList{"correction low 0 10000 0.0", "correction low 1 30000 0.5", "correction low 2 100000 1.0",
                       "correction low 3 200000 0.25"}
        << QList<int>{0, 25, 50, 75, 100};
    // Only the lna row is sent, even though low rows come before and after it.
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
    TablesRig rig(sim.link);
    rig.store(rows);
    // connectActive is not called in this test, so the filter is applied by calling
    // correction_filter directly.
    if (!filter.isEmpty()) {
        rig.w().correction_mode->setCurrentText(filter);
        rig.w().filter_box->setChecked(true);
        rig.tables->correction_filter();
    }
    // Progress starts at 60, so the reset to 0 emits valueChanged and is the first value the spy
    // records.
    rig.w().progress->setValue(60);
    QSignalSpy spy(rig.w().progress, &QProgressBar::valueChanged);
    sim.newCommands();

    QVERIFY(rig.upload());

    // Stored numbers are sent in the form the data rows give. For example, a stored 1 goes out as
    // "1.0", while 0.25 keeps both decimals.
    QCOMPARE(sim.newCommands(), commands);
    QCOMPARE(values(spy), progress);
    QCOMPARE(popups.requests.size(), 1);
    QCOMPARE(popups.requests[0].buttons, PopUpButtons::OkCancel);
    QVERIFY2(popups.requests[0].message.startsWith(QStringLiteral("Upload %1 correction entries").arg(commands.size())),
             qPrintable(popups.requests[0].message));
    QCOMPARE(log.lines().filter("Update failure: ").size(), 0);
    QCOMPARE(rig.reports.last(), QStringLiteral("Updated %1 of %1 correction entries").arg(commands.size()));
    // The instrument holds the uploaded values (with one decimal).
    const QString listing = sim.link.serialQuery("correction " + commands[0].split(' ')[1] + "\r");
    // The listing must hold the command without its value, e.g. "correction low 0 10000", because
    // the instrument answers with one decimal.
    QVERIFY2(listing.contains(commands[0].left(commands[0].lastIndexOf(' '))), qPrintable(listing));
}

// Rows of the Ultra's tables, or beyond the basic model's 10 entries, are
// left out on the basic model; the question says so.
void TestToolsCorrection::uploadOnTheBasicModel() {
    PopUpRecorder popups;
    sim::Options options;
    options.model = sim::Model::Basic;
    SimInstrument sim(options);
    QVERIFY(sim.open());
    TablesRig rig(sim.link);
    // high 9 fits the basic model's 10 entries and out 0 exists. The basic model has no lna table,
    // and low 12 is past its last entry, so these two are left out.
    rig.store({"high|9|960000000|5", "lna|0|1000|1.0", "low|12|1000|1.0", "out|0|30000000|0.3"});
    sim.newCommands();

    QVERIFY(rig.upload());

    // The stored 5 is sent as "5.0".
    QCOMPARE(sim.newCommands(), (QStringList{"correction high 9 960000000 5.0", "correction out 0 30000000 0.3"}));
    QCOMPARE(popups.requests.size(), 1);
    const QString question = popups.requests[0].message;
    QVERIFY2(question.startsWith(
                 QStringLiteral("Upload 2 correction entries (high, out) to the tinySA?\r2 stored rows are left out")),
             qPrintable(question));
    QVERIFY2(question.contains(QStringLiteral("the instrument has no table \"lna\"")), qPrintable(question));
    // The report repeats the count of rows left out.
    QCOMPARE(rig.reports.last(), QStringLiteral("Updated 2 of 2 correction entries; 2 stored rows left out"));
}

void TestToolsCorrection::declinedUploadSendsNothing() {
    PopUpRecorder popups{PopUpAnswer::Cancel};
    SimInstrument sim;
    QVERIFY(sim.open());
    TablesRig rig(sim.link);
    rig.store({"low|0|10000|0.5"});
    rig.w().progress->setValue(40);
    sim.newCommands();

    QVERIFY(rig.upload());

    QCOMPARE(popups.requests.size(), 1);
    QVERIFY(sim.newCommands().isEmpty());
}

void TestToolsCorrection::refusedUpdatesAreReported() {
    PopUpRecorder popups;
    LogCapture log;
    sim::Options options;
    // The simulator is set to fault on "correction"; both commands are refused.
    options.fault = QStringLiteral("correction");
    SimInstrument sim(options);
    QVERIFY(sim.open());
    TablesRig rig(sim.link);
    rig.store({"low|0|10000|0.0", "low|1|30000|0.5"});

    QVERIFY(rig.upload());

    // Both rows are still sent after the first refusal.
    QCOMPARE(sim.newCommands().filter("correction low ").size(), 2);  // a failure does not stop the upload
    // Each failed command is logged with its trailing \r.
    QCOMPARE(log.lines().filter("Update failure: "), (QStringList{"Update failure: correction low 0 10000 0.0\r",
                                                                  "Update failure: correction low 1 30000 0.5\r"}));
    QCOMPARE(popups.requests.size(), 2);  // the question, then the failure
    // The failure message counts the updates and lists the failed rows as "mode entry".
    QCOMPARE(
        popups.requests[1].message,
        QStringLiteral("One or more of the updates failed.\rUpdated 0 of 2 correction entries.\rFailed: low 0, low 1"));
    QCOMPARE(popups.requests[1].icon, PopUpIcon::Critical);
    QCOMPARE(popups.requests[1].window, rig.dialog.get());
    // Progress drops back to 0 after a failed upload.
    QCOMPARE(rig.w().progress->value(), 0);
}

void TestToolsCorrection::answerCheck_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("confirmed");
    // The command is sent as 0.25, so both 0.3 and 0.2 count as the instrument's one-decimal form
    // of the value; 0.4 does not.
    QTest::newRow("exact") << QByteArray("updated 4 to 30000000 0.3") << true;
    QTest::newRow("one decimal the other way") << QByteArray("updated 4 to 30000000 0.2") << true;
    QTest::newRow("another value") << QByteArray("updated 4 to 30000000 0.4") << false;
    // Only the exact single line counts: a trailing blank, capital letter, second line, usage text
    // or empty answer all fail.
    QTest::newRow("trailing blank") << QByteArray("updated 4 to 30000000 0.3 ") << false;
    QTest::newRow("letter case") << QByteArray("Updated 4 to 30000000 0.3") << false;
    QTest::newRow("a second line") << QByteArray("updated 4 to 30000000 0.3\r\nupdated 5 to 1 0.0") << false;
    QTest::newRow("usage text") << QByteArray("usage: correction <list> 0-19 frequency(Hz) value(dB)") << false;
    QTest::newRow("no answer") << QByteArray() << false;
}

void TestToolsCorrection::answerCheck() {
    QFETCH(QByteArray, answer);
    QFETCH(bool, confirmed);
    PopUpRecorder popups;
    LogCapture log;
    Link link;
    FakeStream *port = scriptedPort(link);
    // test::shell wraps a responder that gives this row's answer to every command.
    port->responder = test::shell([answer](const QByteArray &) { return answer; });
    TablesRig rig(link);
    rig.store({"ultra|4|30000000|0.25"});

    QVERIFY(rig.upload());

    // The command keeps the stored two decimals.
    QCOMPARE(port->writtenTexts(), QStringList{"correction ultra 4 30000000 0.25\r"});
    // A confirmed update leaves progress at 100 with only the question asked. An unconfirmed one
    // logs the failure, adds a failure pop-up and resets progress to 0.
    QCOMPARE(rig.w().progress->value(), confirmed ? 100 : 0);
    QCOMPARE(log.contains("Update failure: correction ultra 4 30000000 0.25\r"), !confirmed);
    QCOMPARE(popups.requests.size(), confirmed ? 1 : 2);
    QCOMPARE(rig.reports.last().startsWith(QStringLiteral("Updated 1 of 1")), confirmed);
}

// An instrument that stops answering costs a few waits, not one per row.
void TestToolsCorrection::silentInstrumentEndsTheUpload() {
    PopUpRecorder popups;
    LogCapture log;
    Link link;
    // This FakeStream has no responder, so no command gets an answer.
    FakeStream *port = scriptedPort(link);
    TablesRig rig(link);
    QStringList rows;
    // 20 rows at 10000, 20000 and so on up to 200000 Hz.
    for (int i = 0; i < 20; ++i) rows << QStringLiteral("low|%1|%2|0.0").arg(i).arg(10000 * (i + 1));
    rig.store(rows);

    QVERIFY(rig.upload());

    // Writing stops after kMaxSilentExchanges unanswered commands rather than after all 20.
    QCOMPARE(port->writes.size(), CorrectionTables::kMaxSilentExchanges);
    // Rows never sent are logged as failures too: 20 lines in all.
    QCOMPARE(log.lines().filter("Update failure: ").size(), 20);  // every row not updated is logged
    QVERIFY2(popups.requests.last().message.contains(QStringLiteral("The instrument stopped answering.")),
             qPrintable(popups.requests.last().message));
}

void TestToolsCorrection::endlessReplyIsCut() {
    PopUpRecorder popups;
    Link link;
    auto stream = std::make_unique<EndlessStream>();
    stream->opened = true;
    // The head echoes the first query and its column header; the pattern then repeats one row
    // without end.
    stream->head = "correction low\r\nindex frequency value\r\n";
    stream->pattern = QByteArray("correction low 0 10000 0.0\r\n");
    link.port = std::move(stream);
    link.model = Model::Ultra;
    TablesRig rig(link);
    rig.w().save_box->setChecked(true);

    QVERIFY(rig.read());

    // The first table is cut at its bound; the stored table is left alone.
    QVERIFY2(rig.reports.last().contains(
                 QStringLiteral("low: the reply was cut at %1 bytes").arg(CorrectionTables::kMaxReplyBytes)),
             qPrintable(rig.reports.last()));
    QVERIFY(rig.reports.last().contains(QStringLiteral("the stored table was not changed")));
    // Nothing was stored before and the cut read stores nothing, so the table stays empty.
    QCOMPARE(rig.count(), 0);
    // The database was empty, so there is no over-write question; the one pop-up is the read
    // failure.
    QCOMPARE(popups.requests.size(), 1);
    QVERIFY(popups.requests[0].message.startsWith(QStringLiteral("Not every correction table could be read.")));
    QCOMPARE(rig.w().tsa_table->item(0, 0)->text(), QStringLiteral("low"));  // what was read is shown
}

// State "noport" leaves the simulator closed, "running" sets threadRunning, and "other" holds the
// port with a second PortJob.
void TestToolsCorrection::refusals_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("message");
    QTest::addColumn<PopUpIcon>("icon");
    QTest::newRow("read, no port") << "read"
                                   << "noport"
                                   << "TinySA not found" << PopUpIcon::Critical;
    QTest::newRow("read, scan running") << "read"
                                        << "running"
                                        << "Cannot read from tinySA whilst a scan is running" << PopUpIcon::Info;
    QTest::newRow("read, SD transfer") << "read"
                                       << "other"
                                       << "Cannot use the tinySA whilst an SD card transfer is running"
                                       << PopUpIcon::Info;
    QTest::newRow("upload, no port") << "upload"
                                     << "noport"
                                     << "TinySA not found" << PopUpIcon::Critical;
    QTest::newRow("upload, scan running") << "upload"
                                          << "running"
                                          << "Cannot update tinySA whilst a scan is running" << PopUpIcon::Info;
    QTest::newRow("upload, SD transfer") << "upload"
                                         << "other"
                                         << "Cannot use the tinySA whilst an SD card transfer is running"
                                         << PopUpIcon::Info;
}

void TestToolsCorrection::refusals() {
    QFETCH(QString, operation);
    QFETCH(QString, state);
    QFETCH(QString, message);
    QFETCH(PopUpIcon, icon);
    PopUpRecorder popups;
    SimInstrument sim;
    // For "noport" the link is never opened.
    if (state != QLatin1String("noport")) QVERIFY(sim.open());
    if (state == QLatin1String("running")) sim.link.state.threadRunning = true;
    std::atomic<bool> release{false};
    // The job is built in every row but started only for "other". Its body spins until release is
    // set, keeping the port busy for the whole check.
    PortJob other(sim.link, sim.link.state, nullptr, QStringLiteral("an SD card transfer"));
    if (state == QLatin1String("other"))
        QVERIFY(other.start(
            [&release](PortJob &) {
                while (!release) QThread::msleep(5);
            },
            {}));
    TablesRig rig(sim.link);
    rig.store({"low|0|1|0.5"});
    rig.w().save_box->setChecked(true);
    rig.w().progress->setValue(40);
    sim.newCommands();

    // Refusals come before any transfer starts, so the pop-ups are checked without waiting.
    if (operation == QLatin1String("read")) rig.tables->read_tables();
    else rig.tables->upload_correction();

    // One message with only Ok, parented to the dialog.
    QCOMPARE(popups.messages(), QStringList{message});
    QCOMPARE(popups.requests[0].icon, icon);
    QCOMPARE(popups.requests[0].buttons, PopUpButtons::Ok);
    QCOMPARE(popups.requests[0].window, rig.dialog.get());
    QVERIFY(rig.idle());
    // Nothing is sent, the stored row and the 40 on the progress bar are untouched, and nothing is
    // shown.
    QVERIFY(sim.newCommands().isEmpty());
    QCOMPARE(rig.count(), 1);
    QCOMPARE(rig.w().progress->value(), 40);
    QCOMPARE(rig.w().tsa_table->rowCount(), 0);
    // The job is released and allowed to finish before sim and the link are destroyed;
    // threadRunning is reset for the same teardown.
    release = true;
    QTRY_VERIFY_WITH_TIMEOUT(!other.busy(), kWait);
    sim.link.state.threadRunning = false;
}

// The instrument vanishes after two tables: the answer to the over-write
// question must not cost the stored table.
void TestToolsCorrection::instrumentLostWhileReading() {
    PopUpRecorder popups;
    LogCapture log;
    Link link;
    FakeStream *port = scriptedPort(link);
    std::atomic<int> queries{0};
    // The first two queries get the echoed command without its trailing \r, a header, 20 rows and
    // the prompt. The third marks the stream vanished, so the next read throws SerialError.
    port->responder = [&](const QByteArray &w, QByteArray &reply) {
        if (++queries > 2) {
            port->vanished = true;
            return;
        }
        reply += w.chopped(1) + "\r\nindex frequency value\r\n";
        for (int i = 0; i < 20; ++i) reply += "correction x " + QByteArray::number(i) + " 1000 0.0\r\n";
        reply += "ch> ";
    };
    TablesRig rig(link);
    // Saving is on and rows are stored, so the question is asked. The instrument is then lost
    // before the tables are stored.
    rig.store({"low|0|1|0.5", "lna|0|4|0.5"});
    rig.w().save_box->setChecked(true);

    QVERIFY(rig.read());

    // The question comes first, then the serial-port failure.
    QCOMPARE(popups.messages(), (QStringList{kOverwrite, QStringLiteral("Serial port exception")}));
    QVERIFY(log.contains("serial port exception"));
    // Both old rows survive; the low row keeps its values.
    QCOMPARE(rig.count(), 2);
    QCOMPARE(rig.stored("low"), QStringList{"0|1|0.5"});
    // Column 1 of row 20 is the entry of the second table's first row.
    QCOMPARE(rig.w().tsa_table->item(20, 1)->text(), QStringLiteral("0"));  // what was read is shown
}

// QTEST_MAIN supplies main with an application object and runs each private slot as a test.
QTEST_MAIN(TestToolsCorrection)
#include "test_tools_correction.moc"
