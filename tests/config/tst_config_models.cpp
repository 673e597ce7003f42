// The table models over the seed database: relations, row operations,
// lookups, filters with hostile names, CSV export/import and the widget
// mappers that restore and store the persisted controls.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QMainWindow>
#include <QSpinBox>
#include <QSqlRecord>
#include <QSqlRelationalTableModel>
#include <QTableView>
#include <QUiLoader>
#include <QtTest>

#include "ConfigTestDb.h"
#include "TestSupport.h"
#include "base/Windows.h"
#include "configview/ConfigModels.h"
#include "configview/ControlMapper.h"
#include "configview/TableTransfer.h"
#include "config/Csv.h"
#include "config/TableImport.h"

using namespace orvanta;
using namespace orvanta::test;

namespace {

// Calls unlimited() on the model before reading, then walks every row rowCount() reports. The name
// column is found by its header, so the helper fits any table with a "name" field; without one,
// indexOf gives -1, each index is invalid and each entry is an empty string.
QStringList namesOf(ModelView &mv) {
    mv.unlimited();
    QStringList out;
    const int c = mv.tm->record().indexOf("name");
    for (int r = 0; r < mv.tm->rowCount(); ++r) out << mv.tm->data(mv.tm->index(r, c)).toString();
    return out;
}

// Keeps the record's own column order, so a QCOMPARE against a literal list checks both the names
// and where each column sits.
QStringList fieldNames(const QSqlRecord &rec) {
    QStringList out;
    for (int i = 0; i < rec.count(); ++i) out << rec.fieldName(i);
    return out;
}

// Presets added after `afterId` as "name|type name|startF|stopF|visible|colour name".
QStringList presetsAfter(const QSqlDatabase &db, qint64 afterId) {
    // Joins freqtype and SVGColour so type and colour keys read as their names, as in "by
    // type|Amateur|1000|2000|1|green". LEFT JOIN keeps rows whose keys match nothing, and those
    // fields show as "<null>". Ordering by ID lists the rows in the order they were inserted.
    QSqlQuery q(db);
    q.exec(QStringLiteral("SELECT f.name, t.preset, f.startF, f.stopF, f.visible, c.colour FROM frequencies f "
                          "LEFT JOIN freqtype t ON t.ID = f.type LEFT JOIN SVGColour c ON c.ID = f.colour "
                          "WHERE f.ID > %1 ORDER BY f.ID")
               .arg(afterId));
    QStringList out;
    while (q.next()) {
        QStringList f;
        // A NULL becomes "<null>", so an empty stopF reads differently from 0 or from an empty
        // string.
        for (int i = 0; i < 6; ++i) f << (q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
        out << f.join('|');
    }
    return out;
}

// Everything in the database as text, to prove an operation changed nothing else.
QStringList snapshot(const QSqlDatabase &db, const QStringList &skip = {}) {
    // Lists first the SQL of every sqlite_master entry (tables, indexes, triggers), then every row
    // of each table as "table:v1|v2|...", such as "freqtype:7|DECT|0". Tables in `skip` keep their
    // schema line but lose their rows.
    QStringList out;
    QSqlQuery tables(db);
    tables.exec("SELECT name, sql FROM sqlite_master ORDER BY name");
    QStringList names;
    while (tables.next()) {
        out << tables.value(1).toString();
        // Rows of sqlite_sequence are left out, so a change in the AUTOINCREMENT counters alone
        // does not make two snapshots differ.
        if (tables.value(0).toString() != "sqlite_sequence") names << tables.value(0).toString();
    }
    for (const QString &t : names) {
        if (skip.contains(t)) continue;
        QSqlQuery q(db);
        // Index and trigger names also reach this query; for them the SELECT fails and adds no
        // lines. ORDER BY rowid gives the same row order on each call.
        q.exec("SELECT * FROM \"" + t + "\" ORDER BY rowid");
        while (q.next()) {
            QStringList f;
            for (int i = 0; i < q.record().count(); ++i) f << q.value(i).toString();
            out << t + ":" + f.join('|');
        }
    }
    return out;
}

// The open result is not checked. The QFile closes when the function returns, so the bytes are on
// disk before the caller uses the path.
QString writeText(const QTemporaryDir &dir, const QString &name, const QByteArray &content) {
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
    return path;
}

// Returns raw bytes, so line ends such as "\r\n" can be compared exactly.
QByteArray readAll(const QString &path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// A main window and a settings dialog with the views the models bind and a
// few persisted controls of each kind.
struct FakeWindows {
    // Members are built in declaration order, so main and settings exist before w, which only
    // stores pointers to them. Every control is a child of one of these two widgets and is deleted
    // with it.
    QMainWindow main;
    QWidget settings;
    Windows w;
    template <class T>
    T *add(QWidget *parent, const char *name) {
        // The new control is owned by `parent`. The object name is how the mapping rows and
        // control<T>() find it.
        auto *c = new T(parent);
        c->setObjectName(name);
        return c;
    }
    FakeWindows() {
        QWidget *central = new QWidget(&main);
        main.setCentralWidget(central);
        // The combo boxes start empty; their entries come from whatever ConfigModels binds to
        // them.
        for (const char *n : {"band_box", "filterBox", "rbw_box", "t1_type", "t2_type", "t3_type", "t4_type", "m1_type",
                              "m2_type", "m3_type", "m4_type", "spur_box"})
            add<QComboBox>(central, n);
        // Six decimals and a range up to 100000 let 87.5 and 433.05 be set exactly; with the
        // default range of 0 to 99.99, 433.05 would not fit.
        auto *start = add<QDoubleSpinBox>(central, "start_freq");
        start->setDecimals(6);
        start->setRange(0, 100000);
        // The ranges take the values the tests store: memBox 50, 120, 7 and 8, peakThreshold -90
        // and -75.
        add<QSpinBox>(central, "memBox")->setRange(1, 1000);
        add<QSpinBox>(central, "m2trace")->setRange(1, 4);
        add<QCheckBox>(central, "trace2");
        // Tristate, so a stored PartiallyChecked can be restored at all.
        add<QCheckBox>(central, "presetLabel")->setTristate(true);
        add<QTableView>(&settings, "colourTable");
        add<QSpinBox>(&settings, "peakThreshold")->setRange(-150, 20);
        add<QCheckBox>(&settings, "neg25Line");
        // Only main and settings are set; the other window pointers in Windows keep their default
        // values.
        w.main = &main;
        w.settings = &settings;
    }
    template <class T>
    T *get(const char *name) {
        // peakThreshold and neg25Line were placed on the settings widget by the constructor, and
        // every other name on the main window. Comparing the const char * with a QLatin1String
        // compares text, not pointers.
        return control<T>(name == QLatin1String("peakThreshold") || name == QLatin1String("neg25Line")
                              ? &settings
                              : static_cast<QWidget *>(&main),
                          name);
    }
};

void fillSpur(QComboBox *box) {
    // Gives spur_box three entries and selects index 2 ("auto"). Passed as the callback to
    // ConfigModels::create so the combo has entries when its stored value is applied.
    box->clear();
    box->addItems({"off", "on", "auto"});
    box->setCurrentIndex(2);
}

}  // namespace

// home_ lives as long as the test object, so every slot runs under the same TempHome. Each slot
// still builds its own TestDb.
class TestConfigModels : public QObject {
    Q_OBJECT
private:
    TempHome home_;

private slots:
    // The relational models show display names rather than table columns: bands and bandselect
    // call the visibility column "value", presetmarker calls it "visible", and the type column
    // reads as "preset".
    void recordNamesFollowRelations() {
        TestDb t("names");
        QVERIFY(t.ok);
        auto m = ConfigModels::create(t.db, Windows{});
        QCOMPARE(fieldNames(m->bands->tm->record()),
                 (QStringList{"ID", "name", "preset", "startF", "stopF", "value", "colour"}));
        QCOMPARE(fieldNames(m->bandselect->tm->record()),
                 (QStringList{"ID", "name", "preset", "startF", "stopF", "value", "colour"}));
        QCOMPARE(fieldNames(m->presetmarker->tm->record()),
                 (QStringList{"ID", "name", "preset", "startF", "stopF", "visible", "colour"}));
        QCOMPARE(fieldNames(m->tracecolours->tm->record()), (QStringList{"ID", "trace", "colour"}));
        // Relation columns read as the related names.
        m->bands->filterType(true, "Broadcast");
        // Filtering on Broadcast first lets the row be found by name among the presets namesOf
        // lists.
        const QSqlRecord fm = m->bands->tm->record(namesOf(*m->bands).indexOf("FM broadcast"));
        QCOMPARE(fm.value("preset").toString(), QStringLiteral("Broadcast"));
        // The stored visibility flag is shown as the text "True", and the colour key as its colour
        // name.
        QCOMPARE(fm.value("value").toString(), QStringLiteral("True"));
        QCOMPARE(fm.value("colour").toString(), QStringLiteral("gold"));
        // Lists in stored order.
        QCOMPARE(m->rbwtext->tm->rowCount(), 9);
        QCOMPARE(m->rbwtext->tm->data(m->rbwtext->tm->index(0, 0)).toString(), QStringLiteral("0.2"));
        // The RBW, correction and marker lists keep their stored order; markertext's row 3 is
        // "Off".
        QCOMPARE(m->correctiontext->tm->rowCount(), 12);
        QCOMPARE(m->markertext->tm->data(m->markertext->tm->index(3, 0)).toString(), QStringLiteral("Off"));
        // Read-only columns are selectable, never editable.
        QVERIFY(!(m->tracecolours->tm->flags(m->tracecolours->tm->index(0, 1)) & Qt::ItemIsEditable));
        QVERIFY(m->tracecolours->tm->flags(m->tracecolours->tm->index(0, 1)) & Qt::ItemIsSelectable);
        QVERIFY(m->tracecolours->tm->flags(m->tracecolours->tm->index(0, 2)) & Qt::ItemIsEditable);
        // A trace colour chosen is stored at once; a label cannot be changed.
        const qint64 orange = m->colours->fetch_ID("colour", "orange");
        // setData writes straight to the trace table, which the plain SQL read on the next line
        // confirms without any explicit submit.
        QVERIFY(m->tracecolours->tm->setData(m->tracecolours->tm->index(1, 2), orange));
        QCOMPARE(scalar(t.db, "SELECT colour FROM trace WHERE ID = 2").toLongLong(), orange);
        // Editing the label is refused, and the stored label stays "Trace 2".
        QVERIFY(!m->tracecolours->tm->setData(m->tracecolours->tm->index(1, 1), "renamed"));
        QCOMPARE(scalar(t.db, "SELECT trace FROM trace WHERE ID = 2").toString(), QStringLiteral("Trace 2"));
        // The basic model's RBW list.
        m->showRbwFor(true);
        QCOMPARE(m->rbwtext->tm->rowCount(), 6);
        QCOMPARE(m->rbwtext->tm->data(m->rbwtext->tm->index(0, 0)).toString(), QStringLiteral("3"));
        m->showRbwFor(false);
        QCOMPARE(m->rbwtext->tm->rowCount(), 9);
    }

    // The preferences' trace colours read as colours: each name beside a
    // swatch of itself, also after a colour is changed.
    void traceColoursShowSwatches() {
        // The settings widget must be shown and exposed, otherwise grabbing the viewport gives no
        // painted cells.
        TestDb t("swatches");
        QVERIFY(t.ok);
        FakeWindows fw;
        auto m = ConfigModels::create(t.db, fw.w);
        auto *table = control<QTableView>(&fw.settings, "colourTable");
        table->resize(420, 220);
        fw.settings.resize(440, 240);
        fw.settings.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fw.settings));
        QSqlRelationalTableModel *tm = m->tracecolours->tm;
        // Row 3 is changed first, so the check covers a colour set at run time as well as the seed
        // colours.
        QVERIFY(tm->setData(tm->index(2, 2), m->colours->fetch_ID("colour", "deepskyblue")));
        for (int r = 0; r < 4; ++r) {
            const QString name = tm->record(r).value(QStringLiteral("colour")).toString();
            // QColor parses the SVG colour name, so an unknown name would fail isValid() before
            // any pixel is counted.
            const QColor colour(name);
            QVERIFY2(colour.isValid(), qPrintable(name));
            // Grabs only the colour cell of row r and counts pixels exactly equal to the named
            // colour; 50 or more counts as a swatch.
            const QImage cell = table->viewport()->grab(table->visualRect(tm->index(r, 2))).toImage();
            int same = 0;
            for (int y = 0; y < cell.height(); ++y)
                for (int x = 0; x < cell.width(); ++x) same += QColor(cell.pixel(x, y)).rgb() == colour.rgb();
            QVERIFY2(same >= 50, qPrintable(QStringLiteral("no swatch of %1 in row %2").arg(name).arg(r + 1)));
        }
    }

    void danglingAndEmptyKeys() {
        // Two rows are inserted: one with colour key 999, which has no SVGColour row, and one with
        // a NULL visibility flag.
        TestDb t("dangling");
        QVERIFY(exec(t.db,
                     "INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('Dangling colour', "
                     "1, 1e6, 0, 1, 999)"));
        QVERIFY(exec(t.db,
                     "INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('Empty visible', 1, "
                     "2e6, 0, NULL, 5)"));
        auto m = ConfigModels::create(t.db, Windows{});
        // bandselect is selected explicitly, so its rows are read from the database as it is now.
        m->bandselect->tm->select();
        for (ModelView *mv : {m->bands.get(), m->bandselect.get(), m->presetmarker.get()})
            QVERIFY(!namesOf(*mv).contains("Dangling colour"));
        // A row with a NULL visibility flag is left out of bands and bandselect but listed by
        // presetmarker; the dangling colour hides its row from all three.
        QVERIFY(!namesOf(*m->bands).contains("Empty visible"));
        QVERIFY(!namesOf(*m->bandselect).contains("Empty visible"));
        QVERIFY(namesOf(*m->presetmarker).contains("Empty visible"));
        // Still in the table.
        QCOMPARE(
            scalar(t.db, "SELECT COUNT(*) FROM frequencies WHERE name IN ('Dangling colour', 'Empty visible')").toInt(),
            2);
    }

    // An empty expectSql means fetch_ID should return 1. The rows show that the lookup is case
    // sensitive and that unknown or empty values also give 1.
    void fetchIdIsExact_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expectSql");  // "" for 1
        QTest::newRow("colour found") << "colours"
                                      << "colour"
                                      << "green"
                                      << "SELECT ID FROM SVGColour WHERE colour = 'green'";
        QTest::newRow("colour letter case") << "colours"
                                            << "colour"
                                            << "Green"
                                            << "";
        QTest::newRow("colour unknown") << "colours"
                                        << "colour"
                                        << "no such colour"
                                        << "";
        QTest::newRow("colour empty") << "colours"
                                      << "colour"
                                      << ""
                                      << "";
        QTest::newRow("type found") << "bandstype"
                                    << "preset"
                                    << "Ku LNB"
                                    << "SELECT ID FROM freqtype WHERE preset = 'Ku LNB'";
        QTest::newRow("type letter case") << "bandstype"
                                          << "preset"
                                          << "ku lnb"
                                          << "";
    }
    void fetchIdIsExact() {
        QFETCH(QString, model);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, expectSql);
        TestDb t("fetch");
        auto m = ConfigModels::create(t.db, Windows{});
        ModelView &mv = model == "colours" ? *m->colours : *m->bandstype;
        // Guards the data: a found row whose own ID is 1 could not be told apart from a value that
        // was not found.
        const qint64 expected = expectSql.isEmpty() ? 1 : scalar(t.db, expectSql).toLongLong();
        QVERIFY(expected != 1 || expectSql.isEmpty());
        QCOMPARE(mv.fetch_ID(field, value), expected);
    }

    // An empty filter runs the delete after showAll instead of a type filter.
    void deleteRowBeyondOneFetch_data() {
        QTest::addColumn<QString>("filter");
        QTest::newRow("type filter") << "Bulk";
        QTest::newRow("no filter") << "";
    }
    void deleteRowBeyondOneFetch() {
        QFETCH(QString, filter);
        TestDb t("delete");
        // Type 40 gets 300 presets and type 3 gets another 300, all committed together, so both
        // the filtered and the unfiltered list hold more rows than the model loads at first.
        QVERIFY(exec(t.db, "INSERT INTO freqtype (ID, preset, LO) VALUES (40, 'Bulk', 0)"));
        t.db.transaction();
        for (int i = 0; i < 300; ++i) {
            exec(t.db, QString("INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('bulk "
                               "%1', 40, %2, 0, 1, 5)")
                           .arg(i)
                           .arg(1000000 + i));
            exec(t.db, QString("INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('other "
                               "%1', 3, %2, 0, 1, 5)")
                           .arg(i)
                           .arg(2000000 + i));
        }
        t.db.commit();
        // Counted before the delete: with a type filter every type-3 and seed row must survive.
        const int others = scalar(t.db, "SELECT COUNT(*) FROM frequencies WHERE type <> 40").toInt();
        auto m = ConfigModels::create(t.db, Windows{});
        if (filter.isEmpty()) m->bands->showAll();
        else m->bands->filterType(true, filter);
        m->bands->tm->select();
        // Proves that some matching rows were not loaded yet, so deleteRow(false) has to reach
        // rows the view never fetched.
        QVERIFY(m->bands->tm->canFetchMore());  // more rows than one fetch loads
        m->bands->deleteRow(false);
        QCOMPARE(scalar(t.db, "SELECT COUNT(*) FROM frequencies WHERE type = 40").toInt(), 0);
        // With no filter every preset goes; with the Bulk filter only type 40 goes and all others
        // count as before.
        QCOMPARE(scalar(t.db, "SELECT COUNT(*) FROM frequencies WHERE type <> 40").toInt(),
                 filter.isEmpty() ? 0 : others);
        QCOMPARE(m->bands->tm->rowCount(), 0);
    }

    void deleteSingleRowAndAddRow() {
        TestDb t("single");
        auto m = ConfigModels::create(t.db, Windows{});
        // DECT lists exactly two presets; currentRow 1 is "DECT 6.0 (US)".
        m->bands->filterType(true, "DECT");
        QCOMPARE(namesOf(*m->bands), (QStringList{"DECT", "DECT 6.0 (US)"}));
        m->bands->currentRow = 1;
        // deleteRow(true) removes only currentRow, and the database no longer holds that name.
        m->bands->deleteRow(true);
        QCOMPARE(namesOf(*m->bands), QStringList{"DECT"});
        QCOMPARE(scalar(t.db, "SELECT COUNT(*) FROM frequencies WHERE name = 'DECT 6.0 (US)'").toInt(), 0);
        m->bands->currentRow = 0;
        const int before = m->bands->tm->rowCount();
        // addRow puts an empty row at index 0, which is why column 1 (name) of row 0 is NULL.
        m->bands->addRow();
        QCOMPARE(m->bands->tm->rowCount(), before + 1);
        QVERIFY(m->bands->tm->data(m->bands->tm->index(0, 1)).isNull());  // the empty row is on top
    }

    void presetEditorOperations() {
        TestDb t("editor");
        auto m = ConfigModels::create(t.db, Windows{});
        QTableView typeTable;
        typeTable.setModel(m->bandstype->tm);
        // Seed IDs follow row order, so key minus 1 is the DECT row, for example key 7 gives row
        // 6.
        const int dectRow = int(m->bandstype->fetch_ID("preset", "DECT")) - 1;  // seed IDs follow row order
        typeTable.setCurrentIndex(m->bandstype->tm->index(dectRow, 1));
        // A click on the DECT row returns 2, records the row in currentRow and filters bands to
        // the DECT presets.
        QCOMPARE(m->typeTableClicked(&typeTable), 2);
        QCOMPARE(m->bandstype->currentRow, dectRow);
        QCOMPARE(namesOf(*m->bands), (QStringList{"DECT", "DECT 6.0 (US)"}));
        // showAll returns the number of rows it lists, which must equal every preset in the table.
        QCOMPARE(m->bands->showAll(), scalar(t.db, "SELECT COUNT(*) FROM frequencies").toInt());

        // The main screen's type cannot be deleted.
        const QStringList before = snapshot(t.db);
        // With bandstype's ID set to DECT, DECT counts as the main screen's type, and deletePsType
        // refuses with the message the test checks.
        m->bandstype->ID = m->bandstype->fetch_ID("preset", "DECT");
        QString refusal;
        QVERIFY(!m->bandstype->deletePsType(*m->bands, &refusal));
        QCOMPARE(refusal, QStringLiteral("Cannot delete a preset type that is selected on main screen"));
        // The refused delete leaves the whole snapshot unchanged, schema included.
        QCOMPARE(snapshot(t.db), before);

        // Another type goes with all its presets; nothing else changes.
        m->bandstype->currentRow = dectRow;
        // ID 1 makes another type the main screen's, so the DECT type at currentRow may now go;
        // the nullptr refusal pointer is accepted when nothing is refused.
        m->bandstype->ID = 1;
        QVERIFY(m->bandstype->deletePsType(*m->bands, nullptr));
        QCOMPARE(m->bands->tm->rowCount(), 0);  // the list stays filtered on the deleted type
        QCOMPARE(scalar(t.db, "SELECT COUNT(*) FROM freqtype WHERE preset = 'DECT'").toInt(), 0);
        QStringList expected = before;
        // The expected snapshot drops the frequencies lines that contain "|7|", which matches rows
        // whose type column is 7 (DECT in the seed), and then the DECT freqtype line.
        expected.erase(
            std::remove_if(expected.begin(), expected.end(),
                           [](const QString &l) { return l.startsWith("frequencies:") && l.contains("|7|"); }),
            expected.end());
        expected.removeAll(QStringLiteral("freqtype:7|DECT|0"));
        QCOMPARE(snapshot(t.db), expected);
    }

    void insertDataTakesTableOrDisplayNames() {
        TestDb t("insert");
        auto m = ConfigModels::create(t.db, Windows{});
        const qint64 before = scalar(t.db, "SELECT MAX(ID) FROM frequencies").toLongLong();
        const qint64 green = m->colours->fetch_ID("colour", "green");
        // insertData takes table column names (type, visible) or display names (preset, value) for
        // the same fields.
        m->bands->insertData(
            {{"name", "by type"}, {"type", 3}, {"startF", 1000}, {"stopF", 2000}, {"visible", 1}, {"colour", green}});
        m->bands->insertData(
            {{"name", "by preset"}, {"preset", 3}, {"startF", 3000}, {"stopF", 4000}, {"value", 0}, {"colour", green}});
        // Unknown keys end as type Broadcast and colour white (key 1), the "nonsense" field is
        // ignored, a missing stopF stays NULL and a missing visibility flag becomes 1.
        m->bands->insertData(
            {{"name", "unknown keys"}, {"type", 999}, {"startF", 5000}, {"colour", 999}, {"nonsense", 1}});
        // A type added during the run is a valid key at once.
        m->bandstype->insertData({{"preset", "New type"}, {"LO", 0}});
        // A value greater than 12 shows that the new type got its own key rather than the fallback
        // 1.
        const qint64 newType = m->bandstype->fetch_ID("preset", "New type");
        QVERIFY(newType > 12);
        m->bands->insertData({{"name", "new type"}, {"type", newType}, {"startF", 6000}, {"colour", green}});
        QCOMPARE(presetsAfter(t.db, before),
                 (QStringList{"by type|Amateur|1000|2000|1|green", "by preset|Amateur|3000|4000|0|green",
                              "unknown keys|Broadcast|5000|<null>|1|white", "new type|New type|6000|<null>|1|green"}));
    }

    void hostileNamesOnlyFilter() {
        TestDb t("hostile");
        auto m = ConfigModels::create(t.db, Windows{});
        // The name holds single and double quotes, a semicolon and a comment marker, so any filter
        // that pasted it into SQL text would break or match wrongly.
        const QString evil = QStringLiteral("O'Brien's \"best\" band; --");
        m->bandstype->insertData({{"preset", evil}, {"LO", 0}});
        const qint64 key = m->bandstype->fetch_ID("preset", evil);
        QVERIFY(key > 12);
        for (int i = 0; i < 3; ++i)
            m->bands->insertData({{"name", QString("evil %1").arg(i)},
                                  {"type", key},
                                  {"startF", 1000 + i},
                                  {"stopF", 0},
                                  {"visible", 1},
                                  {"colour", 5}});
        m->correction->insertData({{"mode", evil}, {"entry", 0}, {"frequency", 30000000}, {"dB", 1.5}});
        m->correction->insertData({{"mode", "low"}, {"entry", 0}, {"frequency", 30000000}, {"dB", 0.5}});
        // Taken after the inserts; from here on, filters and lookups alone must leave this
        // snapshot unchanged.
        const QStringList before = snapshot(t.db);

        m->bands->filterType(true, evil);
        QCOMPARE(namesOf(*m->bands), (QStringList{"evil 0", "evil 1", "evil 2"}));
        int mixerCalls = 0;
        bool activated = false;
        MainFilterSteps steps;
        steps.activateBandBox = [&] { activated = true; };
        // applyType counts only successful selectPresetType calls, so mixerCalls 1 shows the
        // hostile name was found exactly once.
        steps.applyType = [&](const QString &name) {
            if (m->bandstype->selectPresetType(name)) ++mixerCalls;
        };
        m->bandselect->filterType(false, evil, steps);
        QCOMPARE(namesOf(*m->bandselect), (QStringList{"evil 0", "evil 1", "evil 2"}));
        QVERIFY(activated);
        QCOMPARE(mixerCalls, 1);
        // Filtering on the main screen also sets bandstype's ID to the selected type's key.
        QCOMPARE(m->bandstype->ID, key);
        // filterMode matches the correction mode exactly: one of the two rows, not the "low" one.
        m->correction->filterMode(evil);
        QCOMPARE(m->correction->tm->rowCount(), 1);
        // A classic injection finds nothing and changes nothing.
        m->bands->filterType(true, "x' OR '1'='1");
        QCOMPARE(m->bands->tm->rowCount(), 0);
        // The injection text as a model name gives mapWidget no mapping rows, so it returns 0.
        QCOMPARE(ControlMapper::attach(*m->numbers).mapWidget("x' OR '1'='1", *m->maps, Windows{}), 0);
        QCOMPARE(snapshot(t.db), before);

        // Deleting the type removes exactly its presets and itself.
        m->bandstype->ID = 1;
        m->bandstype->unlimited();
        m->bandstype->currentRow = -1;
        // unlimited() first, so every type row is scanned; currentRow stays -1 if the name is not
        // found.
        for (int r = 0; r < m->bandstype->tm->rowCount(); ++r)
            if (m->bandstype->tm->record(r).value("preset").toString() == evil) m->bandstype->currentRow = r;
        QVERIFY(m->bandstype->deletePsType(*m->bands, nullptr));
        QCOMPARE(scalar(t.db, QString("SELECT COUNT(*) FROM frequencies WHERE type = %1").arg(key)).toInt(), 0);
        QCOMPARE(scalar(t.db, QString("SELECT COUNT(*) FROM freqtype WHERE ID = %1").arg(key)).toInt(), 0);
        // Exactly the three "evil" presets went: the count now is three less than the frequencies
        // rows in the earlier snapshot.
        QCOMPARE(scalar(t.db, "SELECT COUNT(*) FROM frequencies").toInt() + 3,
                 before.filter(QRegularExpression("^frequencies:")).size());
    }

    void mainScreenFilterSetsMixerAndBasicModelLimit() {
        TestDb t("mixer");
        auto m = ConfigModels::create(t.db, Windows{});
        MainFilterSteps steps;
        // The step callbacks record their order; the type must be applied before the band box is
        // activated.
        QStringList order;  // the type is applied before the first preset
        steps.applyType = [&](const QString &name) {
            order << "type";
            m->bandstype->selectPresetType(name);
        };
        steps.activateBandBox = [&] { order << "band"; };
        m->bandselect->filterType(false, "Ku LNB", steps);
        QCOMPARE(order, (QStringList{"type", "band"}));
        // Selecting Ku LNB sets bandstype's freq to that type's LO, 9750000000.0.
        QCOMPARE(m->bandstype->freq, 9750000000.0);
        QVERIFY(namesOf(*m->bandselect).contains("Ku low band"));
        const qint64 kuId = m->bandstype->ID;
        // An unknown type lists no presets but keeps the previously selected type.
        m->bandselect->filterType(false, "No such type", steps);  // keeps the selected type
        QCOMPARE(m->bandstype->ID, kuId);
        QCOMPARE(m->bandselect->tm->rowCount(), 0);
        // tinySA4 false limits Mobile downlink to three presets; nullopt further down applies no
        // limit and lists all 7.
        steps.tinySA4 = false;
        m->bandselect->filterType(false, "Mobile downlink", steps);
        // Mobile downlink sets freq to 0.0.
        QCOMPARE(m->bandstype->freq, 0.0);
        QCOMPARE(namesOf(*m->bandselect),
                 (QStringList{"LTE700 downlink (B28)", "LTE800 downlink (B20)", "GSM900 downlink"}));
        steps.tinySA4 = std::nullopt;  // undetermined: no limit
        m->bandselect->filterType(false, "Mobile downlink", steps);
        QCOMPARE(m->bandselect->tm->rowCount(), 7);
        // Presets marked invisible are not offered.
        exec(t.db, "UPDATE frequencies SET visible = 0 WHERE name = 'GSM900 downlink'");
        m->bandselect->filterType(false, "Mobile downlink", steps);
        QVERIFY(!namesOf(*m->bandselect).contains("GSM900 downlink"));
    }

    void exportsWhatTheModelShows() {
        TestDb t("export");
        QTemporaryDir dir;
        auto m = ConfigModels::create(t.db, Windows{});
        // The name holds a comma, double quotes and a line break; visible 0 should export as
        // False, and colour key 1 as white.
        m->bands->insertData({{"name", "O'Brien, \"best\"\nband"},
                              {"type", 3},
                              {"startF", 145000000},
                              {"stopF", 0},
                              {"visible", 0},
                              {"colour", 1}});
        m->bands->filterType(true, "Amateur");
        const QString path = dir.filePath("amateur.csv");
        // LogCapture records log output for the log line checked next.
        LogCapture log;
        QVERIFY(exportTable(*m->bands, path));
        QVERIFY(log.contains("exporting data to " + path));
        const QString text = QString::fromUtf8(readAll(path));
        // The header uses display names, and lines end in "\r\n". The quoted name doubles its
        // inner quotes and keeps its bare "\n" inside the quotes.
        QVERIFY(text.startsWith("name,preset,startF,stopF,value,colour\r\n"));
        QVERIFY(text.contains("\r\n2 m,Amateur,144000000,146000000,True,lime\r\n"));
        QVERIFY(text.contains("\r\n\"O'Brien, \"\"best\"\"\nband\",Amateur,145000000,0,False,white\r\n"));
        const auto records = csv::parse(text);
        // One record per Amateur preset after the header record, so the export holds every type-3
        // row the filter shows.
        QCOMPARE(records.size() - 1, scalar(t.db, "SELECT COUNT(*) FROM frequencies WHERE type = 3").toInt());
        double last = -1;
        for (int i = 1; i < records.size(); ++i) {
            QCOMPARE(records[i].size(), 6);
            QCOMPARE(records[i][1], QStringLiteral("Amateur"));
            // Each record has six fields and the type name, and startF never decreases from one
            // line to the next.
            QVERIFY(records[i][2].toDouble() >= last);
            last = records[i][2].toDouble();
        }

        // Round trip: delete them, import the file, the same presets are back.
        const QStringList before = presetsAfter(t.db, 0).filter("|Amateur|");
        m->bands->deleteRow(false);
        QCOMPARE(presetsAfter(t.db, 0).filter("|Amateur|").size(), 0);
        QVERIFY(importTable(*m->bands, path));
        QStringList after = presetsAfter(t.db, 0).filter("|Amateur|");
        QStringList sortedBefore = before;
        sortedBefore.sort();
        after.sort();
        QCOMPARE(after, sortedBefore);

        // Correction tables: four fields in every line.
        m->correction->insertData({{"mode", "low"}, {"entry", 0}, {"frequency", 30000000}, {"dB", 0.5}});
        m->correction->insertData({{"mode", "low"}, {"entry", 1}, {"frequency", 100000000}, {"dB", -1.0}});
        const QString cpath = dir.filePath("correction.csv");
        QVERIFY(exportTable(*m->correction, cpath));
        // Correction rows export four fields each; a dB of -1.0 is written as "-1".
        QCOMPARE(readAll(cpath), QByteArray("mode,entry,frequency,dB\r\nlow,0,30000000,0.5\r\nlow,1,100000000,-1\r\n"));
    }

    void exportsEveryRowBeyondOneFetch() {
        TestDb t("exportall");
        QTemporaryDir dir;
        // 400 extra type-3 rows in one transaction: the export must write every matching row, not
        // only the ones the model has loaded.
        t.db.transaction();
        for (int i = 0; i < 400; ++i)
            exec(t.db, QString("INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES ('n%1', 3, "
                               "%2, 0, 1, 5)")
                           .arg(i)
                           .arg(i));
        t.db.commit();
        auto m = ConfigModels::create(t.db, Windows{});
        m->bands->filterType(true, "Amateur");
        QVERIFY(exportTable(*m->bands, dir.filePath("all.csv")));
        QCOMPARE(csv::parse(QString::fromUtf8(readAll(dir.filePath("all.csv")))).size() - 1,
                 scalar(t.db, "SELECT COUNT(*) FROM frequencies WHERE type = 3").toInt());
    }

    // File rows, the editor's type name, whether the file is accepted, and the presets expected
    // afterwards in presetsAfter form.
    void importsPresets_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("editorType");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QStringList>("rows");
        // A "Frequency" column is read in kHz: 500 becomes 500000 Hz and 606125.5 becomes
        // 606125500.
        QTest::newRow("Frequency column in kHz, LF only")
            << QByteArray("Frequency,name\n500,Stage\n606125.5,Mic 2\n") << "Wireless mics" << true
            << QStringList{"Stage|Wireless mics|500000|<null>|1|white", "Mic 2|Wireless mics|606125500|<null>|1|white"};
        // Only False and 0 store 0; True, 2, empty and "yes" all store 1.
        QTest::newRow("True, False and other flags")
            << QByteArray(
                   "name,preset,startF,stopF,value,colour\r\nA,Amateur,1,2,True,red\r\nB,Amateur,3,4,False,red\r\n"
                   "C,Amateur,5,6,2,red\r\nD,Amateur,7,8,,red\r\nE,Amateur,9,10,yes,red\r\nF,Amateur,11,12,0,red\r\n")
            << "" << true << QStringList{"A|Amateur|1|2|1|red", "B|Amateur|3|4|0|red",  "C|Amateur|5|6|1|red",
                                         "D|Amateur|7|8|1|red", "E|Amateur|9|10|1|red", "F|Amateur|11|12|0|red"};
        // Missing fields take the defaults (stopF NULL, visible 1, colour white) and extra fields
        // are dropped.
        QTest::newRow("short and long lines")
            << QByteArray(
                   "name,preset,startF,stopF,value,colour\r\nShort,Amateur,7\r\nLong,Amateur,1,2,True,red,extra,"
                   "more\r\n")
            << "" << true << QStringList{"Short|Amateur|7|<null>|1|white", "Long|Amateur|1|2|1|red"};
        QTest::newRow("comma, quote and line break in a name")
            << QByteArray(
                   "name,preset,startF,stopF,value,colour\r\n\"O'Brien, "
                   "\"\"best\"\"\r\nband\",Amateur,1,2,True,red\r\n")
            << "" << true << QStringList{"O'Brien, \"best\"\r\nband|Amateur|1|2|1|red"};
        QTest::newRow("unknown type and colour names become key 1")
            << QByteArray("name,preset,startF,stopF,value,colour\nX,No such type,1,2,True,Red\n") << "" << true
            << QStringList{"X|Broadcast|1|2|1|white"};
        // Without a type column each row takes importTypeName()'s type, and the ID column is not
        // used as a key.
        QTest::newRow("no type column takes the editor's type; ID ignored")
            << QByteArray("ID,name,startF\n1,Y,5\n") << "Amateur" << true << QStringList{"Y|Amateur|5|<null>|1|white"};
        // The UTF-8 byte order mark is stripped, so the first header field still reads "name".
        QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBFname,startF\r\nBom,3\r\n") << "DECT" << true
                                         << QStringList{"Bom|DECT|3|<null>|1|white"};
        // The header names neither preset field, so the file is refused with one pop-up and
        // nothing is stored.
        QTest::newRow("a file of another header is refused")
            << QByteArray("Name,Freq\nZ,1\n") << "Amateur" << false << QStringList{};
        QTest::newRow("header only") << QByteArray("name,preset,startF\r\n") << "" << true << QStringList{};
        QTest::newRow("CR-only line ends")
            << QByteArray("name,preset,startF,stopF\rRelay,Amateur,145600000,0\rSat,Amateur,435000000,438000000\r")
            << "" << true
            << QStringList{"Relay|Amateur|145600000|0|1|white", "Sat|Amateur|435000000|438000000|1|white"};
        // 300 characters are accepted; a later case shows that 301 refuses the row.
        QTest::newRow("a name of 300 characters")
            << (QByteArray("name,preset,startF\n") + QByteArray(300, 'n') + ",Amateur,7000000\n") << "" << true
            << QStringList{QString(300, QLatin1Char('n')) + "|Amateur|7000000|<null>|1|white"};
    }
    void importsPresets() {
        QFETCH(QByteArray, file);
        QFETCH(QString, editorType);
        QFETCH(bool, accepted);
        QFETCH(QStringList, rows);
        TestDb t("import");
        QTemporaryDir dir;
        auto m = ConfigModels::create(t.db, Windows{});
        // Stands in for the type shown in the preset editor; import uses it for rows without a
        // type.
        m->bands->importTypeName = [editorType] { return editorType; };
        const qint64 before = scalar(t.db, "SELECT MAX(ID) FROM frequencies").toLongLong();
        const QString path = writeText(dir, "in.csv", file);
        LogCapture log;
        PopUpRecorder popUps;
        QCOMPARE(importTable(*m->bands, path), accepted);
        QVERIFY(log.contains("importing data from " + path));
        // One pop-up only when the file is refused; a good import shows none through this path.
        QCOMPARE(popUps.requests.size(), accepted ? 0 : 1);
        QCOMPARE(presetsAfter(t.db, before), rows);
    }

    // Frequencies must be finite numbers of hertz from 0 to 1 THz: one bad
    // row refuses the whole file, with one message that lists every bad row.
    void importRefusesImpossibleFrequencies_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("refusedLines");
        QTest::newRow("1e300 kHz") << QByteArray("Frequency,name\n500,ok\n1e300,huge\n") << QStringList{"line 3"};
        QTest::newRow("negative kHz") << QByteArray("Frequency,name\n-5,neg\n500,ok\n") << QStringList{"line 2"};
        QTest::newRow("infinite start") << QByteArray("name,startF\na,1e999\nb,1\nc,inf\n")
                                        << QStringList{"line 2", "line 4"};
        QTest::newRow("not a number") << QByteArray("name,startF,stopF\na,abc,1\nb,1,nan\n")
                                      << QStringList{"line 2", "line 3"};
        QTest::newRow("just above 1 THz") << QByteArray("name,startF\na,1000000000001\n") << QStringList{"line 2"};
        QTest::newRow("0 Hz, 1 THz and empty are frequencies")
            << QByteArray("name,startF,stopF\na,0,1000000000000\nb,5,\n") << QStringList{};
        // An empty start frequency, or a line with no field after the name ("c"), is refused; an
        // empty stopF is not.
        QTest::newRow("no start frequency")
            << QByteArray("name,startF,stopF\na,,146000000\nb,1,\nc\n") << QStringList{"line 2", "line 4"};
        QTest::newRow("a file without a start frequency column")
            << QByteArray("name,stopF\na,5\nb,6\n") << QStringList{"line 2", "line 3"};
        QTest::newRow("a name of 301 characters")
            << (QByteArray("name,startF\nok,1\n") + QByteArray(301, 'n') + ",2\n") << QStringList{"line 3"};
        QTest::newRow("an unclosed quote takes the rest of the file into one name") << [] {
            QByteArray f("name,startF\n\"Mic 1,606000000\n");
            for (int i = 2; i <= 100; ++i)
                f += "Mic " + QByteArray::number(i) + "," + QByteArray::number(606000000 + i * 25000) + "\n";
            return f;
        }() << QStringList{"line 2"};
        // The explicit length of 26 keeps the embedded NUL in the data: 12 header bytes, 4 for
        // "A,1", 6 for "B\0x,2" and 4 for "C,3".
        QTest::newRow("a NUL byte in a name refuses its row, not the rows after it")
            << QByteArray("name,startF\nA,1\nB\0x,2\nC,3\n", 26) << QStringList{"line 3"};
    }
    void importRefusesImpossibleFrequencies() {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, refusedLines);
        TestDb t("refuse");
        QTemporaryDir dir;
        auto m = ConfigModels::create(t.db, Windows{});
        const QStringList before = snapshot(t.db);
        const qint64 lastId = scalar(t.db, "SELECT MAX(ID) FROM frequencies").toLongLong();
        PopUpRecorder popUps;
        const bool ok = importTable(*m->bands, writeText(dir, "in.csv", file));
        QCOMPARE(ok, refusedLines.isEmpty());
        if (ok) {
            // An accepted file adds one preset for each record after the header.
            QCOMPARE(presetsAfter(t.db, lastId).size(), csv::parse(QString::fromUtf8(file)).size() - 1);
            QVERIFY(popUps.requests.isEmpty());
            return;
        }
        QCOMPARE(snapshot(t.db), before);
        QCOMPARE(popUps.requests.size(), 1);
        const QString message = popUps.requests.first().message;
        for (const QString &line : refusedLines) QVERIFY2(message.contains(line + ": "), qPrintable(message));
        // Counts every "line N: " in the message, so no row beyond the expected ones is named.
        QCOMPARE(message.count(QRegularExpression("\\bline \\d+: ")), refusedLines.size());
    }

    // What the summary after an import names: rows added, rows that got the
    // default type, unknown type and colour names and what they became.
    void importReportsWhatItMapped() {
        TestDb t("report");
        QTemporaryDir dir;
        auto m = ConfigModels::create(t.db, Windows{});
        // Rows A and E have an empty preset, so both get Amateur and defaultTypeRows is 2.
        m->bands->importTypeName = [] { return QStringLiteral("Amateur"); };
        const QString path = writeText(dir, "in.csv",
                                       "name,preset,startF,colour\nA,,1,red\nB,Nope,2,bluish\nC,Amateur,3,red\n"
                                       "D,Nope,4,bluish\nE,,5,\n");
        ImportReport report;
        QString error;
        QVERIFY2(m->bands->readCSV(path, &error, &report), qPrintable(error));
        QCOMPARE(report.added, 5);
        QCOMPARE(report.defaultTypeRows, 2);
        // "Nope" appears twice but is listed once; E's empty colour is not counted as an unknown
        // colour.
        QCOMPARE(report.unknownTypes, QStringList{"Nope"});
        QCOMPARE(report.unknownColours, QStringList{"bluish"});
        QCOMPARE(importSummary(report, "in.csv"),
                 QStringLiteral("5 rows imported from in.csv.\n2 without a type were given the type \"Amateur\".\n"
                                "Unknown types, given \"Broadcast\": Nope\nUnknown colours, given \"white\": bluish"));
    }

    // Many rows go in through the bulk path; a cancel at any point stores none.
    void importsManyRowsOrNone_data() {
        // cancelAt 1 stops on the first progress report, and 4500 stops near the end; either way
        // no row may remain.
        QTest::addColumn<int>("cancelAt");  // rows done when the user cancels; -1 never
        QTest::newRow("all") << -1;
        QTest::newRow("cancelled at once") << 1;
        QTest::newRow("cancelled late") << 4500;
    }
    void importsManyRowsOrNone() {
        QFETCH(int, cancelAt);
        TestDb t("bulk");
        QTemporaryDir dir;
        auto m = ConfigModels::create(t.db, Windows{});
        QByteArray file("name,preset,startF,stopF,value,colour\r\n");
        const int rows = 5000;
        for (int i = 0; i < rows; ++i) file += QString("n%1,Amateur,%2,0,True,red\r\n").arg(i).arg(1000 + i).toUtf8();
        const QString path = writeText(dir, "many.csv", file);
        const int count = scalar(t.db, "SELECT COUNT(*) FROM frequencies").toInt();
        const qint64 lastId = scalar(t.db, "SELECT MAX(ID) FROM frequencies").toLongLong();
        int calls = 0, lastDone = 0;
        ImportReport report;
        // The callback returns true to continue. It also returns false if total is not 5000, so a
        // wrong total would end the import and fail the test.
        const bool ok = m->bands->readCSV(path, nullptr, &report, [&](int done, int total) {
            ++calls;
            lastDone = done;
            return total == rows && (cancelAt < 0 || done < cancelAt);
        });
        QCOMPARE(ok, cancelAt < 0);
        QCOMPARE(report.cancelled, cancelAt >= 0);
        if (!ok) {
            // A cancelled import leaves the row count as it was before.
            QCOMPARE(scalar(t.db, "SELECT COUNT(*) FROM frequencies").toInt(), count);
            return;
        }
        // At least two reports show progress during the import, and the last one reports all 5000
        // rows done.
        QVERIFY(calls >= 2);  // the progress moves while rows are stored
        QCOMPARE(lastDone, rows);
        QCOMPARE(report.added, rows);
        const QStringList added = presetsAfter(t.db, lastId);
        QCOMPARE(added.size(), rows);
        QCOMPARE(added.first(), QStringLiteral("n0|Amateur|1000|0|1|red"));
        QCOMPARE(added.last(), QStringLiteral("n4999|Amateur|5999|0|1|red"));
        // The models see them at once.
        m->bands->showAll();
        QCOMPARE(m->bands->tm->rowCount(), count + rows);
    }

    void importIntoCorrectionIgnoresPresetRules() {
        TestDb t("importc");
        QTemporaryDir dir;
        auto m = ConfigModels::create(t.db, Windows{});
        // Correction rows keep only mode, entry, frequency and dB; "value" and "preset" are
        // ignored, with no flag or type mapping.
        QVERIFY(importTable(
            *m->correction,
            writeText(dir, "c.csv", "mode,entry,frequency,dB,value,preset\nlow,3,30000000,1.5,7,Amateur\n")));
        QSqlQuery q(t.db);
        QVERIFY(q.exec("SELECT mode, entry, frequency, dB FROM correction"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString() + "|" + q.value(1).toString() + "|" + q.value(2).toString() + "|" +
                     q.value(3).toString(),
                 QStringLiteral("low|3|30000000|1.5"));
        QVERIFY(!q.next());
    }

    // Correction entries as the instrument lists them ("correction low 3
    // 30000000 1.5"): a table name it has, an entry 0-19, a frequency and a
    // finite level. Anything else refuses the file, naming every bad row.
    void importRefusesImpossibleCorrections_data() {
        QTest::addColumn<QByteArray>("rows");  // after the header mode,entry,frequency,dB
        QTest::addColumn<QStringList>("refusedLines");
        QTest::newRow("as the instrument lists them")
            << QByteArray("low,0,10000,0.0\nlow,19,6000000000,-0.4\nout_ultra,3,30000000,12.2\n") << QStringList{};
        QTest::newRow("levels that are no numbers")
            << QByteArray("low,0,10000,nan\nlow,1,30000000,inf\nlow,2,50000000,-inf\nlow,3,60000000,abc\n")
            << QStringList{"line 2", "line 3", "line 4", "line 5"};
        QTest::newRow("levels out of bounds")
            << QByteArray("low,0,10000,1e308\nlow,1,30000000,-1e308\nlow,2,50000000,100.5\nlow,3,60000000,-100\n")
            << QStringList{"line 2", "line 3", "line 4"};
        // An unknown table name and an empty one are both refused.
        QTest::newRow("unknown table name")
            << QByteArray("low,0,10000,0.0\nnosuch,1,30000000,0.0\n,2,1,0\n") << QStringList{"line 3", "line 4"};
        QTest::newRow("entries outside 0-19")
            << QByteArray("low,99999,10000,0.0\nlow,abc,30000000,0.0\nlow,-1,1,0\nlow,20,1,0\nlow,,1,0\n")
            << QStringList{"line 2", "line 3", "line 4", "line 5", "line 6"};
        // A missing frequency, a missing level, or a line that ends after the entry are each
        // refused.
        QTest::newRow("no frequency, no level")
            << QByteArray("low,0,,0.0\nlow,1,30000000,\nlow,2\n") << QStringList{"line 2", "line 3", "line 4"};
    }
    void importRefusesImpossibleCorrections() {
        QFETCH(QByteArray, rows);
        QFETCH(QStringList, refusedLines);
        TestDb t("refusec");
        QTemporaryDir dir;
        auto m = ConfigModels::create(t.db, Windows{});
        const QStringList before = snapshot(t.db);
        const int count = scalar(t.db, "SELECT COUNT(*) FROM correction").toInt();
        PopUpRecorder popUps;
        const bool ok = importTable(*m->correction, writeText(dir, "c.csv", "mode,entry,frequency,dB\n" + rows));
        QCOMPARE(ok, refusedLines.isEmpty());
        if (ok) {
            // Each row ends with "\n", so counting newlines gives the number of data rows added.
            QCOMPARE(scalar(t.db, "SELECT COUNT(*) FROM correction").toInt(), count + rows.count('\n'));
            return;
        }
        QCOMPARE(snapshot(t.db), before);
        QCOMPARE(popUps.requests.size(), 1);
        const QString message = popUps.requests.first().message;
        for (const QString &line : refusedLines) QVERIFY2(message.contains(line + ": "), qPrintable(message));
        QCOMPARE(message.count(QRegularExpression("\\bline \\d+: ")), refusedLines.size());
    }

    void failedImportStoresNothing() {
        // A row the database refuses ends the import; the rows before it are
        // not kept either.
        TestDb t("atomic");
        QTemporaryDir dir;
        // The trigger aborts only the insert of "bad", which comes after "good", so the test shows
        // the earlier row is undone too.
        QVERIFY(exec(t.db,
                     "CREATE TRIGGER refuse BEFORE INSERT ON frequencies WHEN NEW.name = 'bad' "
                     "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        auto m = ConfigModels::create(t.db, Windows{});
        const int count = scalar(t.db, "SELECT COUNT(*) FROM frequencies").toInt();
        PopUpRecorder popUps;
        QVERIFY(!importTable(*m->bands, writeText(dir, "c.csv", "name,startF\ngood,1\nbad,2\nlater,3\n")));
        QCOMPARE(scalar(t.db, "SELECT COUNT(*) FROM frequencies").toInt(), count);
        QCOMPARE(popUps.requests.size(), 1);
    }

    void mapperRestoresAndStores() {
        TestDb t("mapper");
        // Mapping rows with a window prefix that does not exist, a missing control, a column that
        // is not a number, column 999 and a method-like name must not stop the valid mappings from
        // restoring.
        QVERIFY(exec(t.db,
                     "INSERT INTO mapping (model, gui, \"column\") VALUES ('numbers', 'nowhere.start_freq', 1), "
                     "('numbers', 'Kelvo.noSuchControl', 2), ('numbers', 'Kelvo.start_freq', 'abc'), "
                     "('numbers', 'Kelvo.memBox', 999), ('numbers', 'Kelvo.deleteLater()', 3)"));
        {
            FakeWindows f;
            // m is declared after f, so at the end of this block the models are destroyed before
            // the windows they bind.
            auto m = ConfigModels::create(t.db, f.w, [&] { fillSpur(f.get<QComboBox>("spur_box")); });
            // Seed values restored.
            QCOMPARE(f.get<QDoubleSpinBox>("start_freq")->value(), 87.5);
            QCOMPARE(f.get<QSpinBox>("memBox")->value(), 50);
            QCOMPARE(f.get<QComboBox>("t2_type")->currentText(), QStringLiteral("Average"));
            QCOMPARE(f.get<QComboBox>("m1_type")->currentText(), QStringLiteral("Max"));
            QCOMPARE(f.get<QComboBox>("rbw_box")->currentText(), QStringLiteral("100"));
            QCOMPARE(f.get<QComboBox>("filterBox")->currentText(), QStringLiteral("Broadcast"));
            QCOMPARE(f.get<QCheckBox>("presetLabel")->checkState(), Qt::PartiallyChecked);
            QCOMPARE(f.get<QCheckBox>("trace2")->isChecked(), true);
            QCOMPARE(f.get<QSpinBox>("peakThreshold")->value(), -90);
            QCOMPARE(f.get<QComboBox>("spur_box")->currentText(), QStringLiteral("auto"));
            // The four marker frequencies stored in the seed, in hertz.
            QCOMPARE(m->markerFrequencies(), (std::array<double, 4>{88.5e6, 95e6, 100e6, 105e6}));
            // The user (or the program) changes them; nothing has focus, so
            // nothing is committed before the shutdown's submits.
            f.get<QDoubleSpinBox>("start_freq")->setValue(433.05);
            f.get<QSpinBox>("memBox")->setValue(120);
            f.get<QComboBox>("t2_type")->setCurrentText("Freeze");
            f.get<QComboBox>("rbw_box")->setCurrentText("30");
            f.get<QComboBox>("filterBox")->setCurrentText("Ku LNB");
            f.get<QCheckBox>("presetLabel")->setCheckState(Qt::Checked);
            f.get<QCheckBox>("trace2")->setChecked(false);
            f.get<QSpinBox>("peakThreshold")->setValue(-75);
            f.get<QComboBox>("spur_box")->setCurrentText("off");
            m->storeMarkerFrequencies({433.92e6, 1e6, 2e6, 3e6});
            // Writes every control's value back; without this call none of the changes above would
            // reach the database.
            m->submitMappers();
            QCOMPARE(m->storedSpur(), QStringLiteral("off"));
        }
        // The next start.
        FakeWindows f;
        auto m = ConfigModels::create(t.db, f.w, [&] { fillSpur(f.get<QComboBox>("spur_box")); });
        QCOMPARE(f.get<QDoubleSpinBox>("start_freq")->value(), 433.05);
        QCOMPARE(f.get<QSpinBox>("memBox")->value(), 120);
        QCOMPARE(f.get<QComboBox>("t2_type")->currentText(), QStringLiteral("Freeze"));
        QCOMPARE(f.get<QComboBox>("rbw_box")->currentText(), QStringLiteral("30"));
        QCOMPARE(f.get<QComboBox>("filterBox")->currentText(), QStringLiteral("Ku LNB"));
        QCOMPARE(f.get<QCheckBox>("presetLabel")->checkState(), Qt::Checked);
        QCOMPARE(f.get<QCheckBox>("trace2")->isChecked(), false);
        QCOMPARE(f.get<QSpinBox>("peakThreshold")->value(), -75);
        QCOMPARE(m->markerFrequencies(), (std::array<double, 4>{433.92e6, 1e6, 2e6, 3e6}));
        QCOMPARE(m->storedSpur(), QStringLiteral("off"));
        // Submitting twice works (the mapper stays on its row).
        f.get<QSpinBox>("memBox")->setValue(7);
        m->submitMappers();
        f.get<QSpinBox>("memBox")->setValue(8);
        m->submitMappers();
        QCOMPARE(scalar(t.db, "SELECT memBox FROM numbers").toInt(), 8);
    }

    void storedValuesThatDoNotFitLeaveTheControl() {
        TestDb t("nofit");
        // Stores values that cannot be shown: text in a number field, a name missing from the
        // t2_type list, NULLs and a check state of 7.
        QVERIFY(exec(t.db, "UPDATE numbers SET memBox = 'many', t2_type = 'Sparkle', start_freq = NULL"));
        QVERIFY(exec(t.db, "UPDATE checkboxes SET trace2 = NULL, presetLabel = 7"));
        FakeWindows f;
        // The values set before create show whether a restore changed the control or left it
        // alone.
        f.get<QSpinBox>("memBox")->setValue(33);
        f.get<QDoubleSpinBox>("start_freq")->setValue(12.5);
        f.get<QCheckBox>("trace2")->setChecked(true);
        f.get<QCheckBox>("presetLabel")->setCheckState(Qt::Unchecked);
        auto m = ConfigModels::create(t.db, f.w);
        QCOMPARE(f.get<QSpinBox>("memBox")->value(), 33);
        QCOMPARE(f.get<QDoubleSpinBox>("start_freq")->value(), 12.5);
        // The combo box is the exception: an unknown name leaves its first entry, "Normal",
        // selected.
        QCOMPARE(f.get<QComboBox>("t2_type")->currentText(), QStringLiteral("Normal"));  // the list's first entry
        QCOMPARE(f.get<QCheckBox>("trace2")->isChecked(), true);
        QCOMPARE(f.get<QCheckBox>("presetLabel")->checkState(), Qt::Unchecked);
    }

    // The seed database against the real forms: every mapping row names a
    // control, and every default survives a restore and a store unchanged.
    void seedMappingFitsTheForms() {
        TestDb t("forms");
        QUiLoader loader;
        // Returns nullptr when a form file cannot be opened; the unique_ptrs below accept that.
        auto load = [&](const char *file) {
            QFile f(resourceDir() + "/" + file);
            if (!f.open(QIODevice::ReadOnly)) return static_cast<QWidget *>(nullptr);
            return loader.load(&f);
        };
        std::unique_ptr<QWidget> main(load("spectrum.ui")), presetFreqs(load("bands.ui")),
            settings(load("settings.ui")), filebrowse(load("filebrowse.ui")), phasenoise(load("phasenoise.ui")),
            fading(load("fading.ui")), pattern(load("pattern.ui")), offset(load("offset.ui"));
        // Skipped rather than failed when the main form is missing or is not a QMainWindow.
        if (!main || !qobject_cast<QMainWindow *>(main.get())) QSKIP("forms not available");
        Windows w{qobject_cast<QMainWindow *>(main.get()),
                  presetFreqs.get(),
                  settings.get(),
                  filebrowse.get(),
                  phasenoise.get(),
                  fading.get(),
                  pattern.get(),
                  offset.get()};
        // Despite its name, it holds the rows of both checkboxes and numbers.
        const QStringList checkboxesBefore = snapshot(t.db).filter(QRegularExpression("^(checkboxes|numbers):"));
        auto m = ConfigModels::create(t.db, w, [&] { fillSpur(control<QComboBox>(w.main, "spur_box")); });
        const int rows = scalar(t.db, "SELECT COUNT(*) FROM mapping").toInt();
        // Separate probe models count how many mapping rows find a control; the total must equal
        // every row in mapping.
        ModelView probeC("checkboxes", t.db), probeN("numbers", t.db);
        QCOMPARE(ControlMapper::attach(probeC).mapWidget("checkboxes", *m->maps, w) +
                     ControlMapper::attach(probeN).mapWidget("numbers", *m->maps, w),
                 rows);
        QCOMPARE(control<QComboBox>(w.main, "t4_type")->currentText(), QStringLiteral("Min"));
        // No filter until the set-up applies filterBox: every preset is listed.
        QCOMPARE(control<QComboBox>(w.main, "band_box")->count(),
                 scalar(t.db, "SELECT COUNT(*) FROM frequencies").toInt());
        // Restoring and storing straight away must leave the checkboxes and numbers rows exactly
        // as seeded.
        m->submitMappers();
        QCOMPARE(snapshot(t.db).filter(QRegularExpression("^(checkboxes|numbers):")), checkboxesBefore);
    }
};

// QTEST_MAIN sets up a full QApplication, which the widgets, the window grab and the form loader
// need.
QTEST_MAIN(TestConfigModels)
#include "tst_config_models.moc"
