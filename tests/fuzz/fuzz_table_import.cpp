// Importing a table CSV file into the database, as the preset editor's and
// the correction tables' Import buttons do: the whole file or nothing.
//
// Input: 3 bytes that choose the case, then the file's bytes.
//   byte 0: bit 0 the table: the presets (relational model: type, flag and
//           colour names become keys) else the correction table;
//           bits 1-2 the table's constraints: 0 as shipped, 1 unique names
//           (presets) or unique mode and entry (corrections), 2 a frequency
//           required (startF, frequency), 3 both: rows the plan accepts
//           may then fail in the middle of the inserts;
//           bit 3 the user cancels at a progress report (byte 1 says which)
//   byte 1: the progress report (counted from 0) at which to cancel
//   byte 2: the type rows without one get: a stored type, or an unknown name
// Properties:
//   - an import that fails (rows refused, a file that fits no column, an
//     insert the database refuses, a cancel) leaves the table as it was,
//     row for row and value for value;
//   - one that succeeds keeps every row that was there as it was and adds
//     exactly the rows it reports as added, which are all the rows it read;
//   - every row added has its start frequency, no field longer than the
//     field bound nor holding a NUL, and (corrections) a table name the
//     instrument has, an entry 0-19 and a finite, bounded level;
//   - a cancel is reported as cancelled and fails.
// The bytes reach the import whole: NUL bytes included.
#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlRelation>
#include <QStringList>
#include <QVariant>
#include <memory>

#include "FuzzCheck.h"
#include "config/CustomTableModel.h"
#include "config/ModelView.h"
#include "config/TableImport.h"

using namespace orvanta;
using orvanta::fuzz::printable;
using orvanta::fuzz::text;

namespace {

const char *const kConnection = "fuzz_table_import";

// Qt's own messages (a refused insert is logged by nobody, but drivers and
// models may warn) would slow every run down; properties report on stderr.
void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

QCoreApplication &application() {
    static int argc = 1;
    static char name[] = "fuzz_table_import";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);  // the SQL driver plugins need one
    return app;
}

bool exec(QSqlDatabase &db, const QString &sql) {
    QSqlQuery q(db);
    return q.exec(sql);
}

// The tables as shipped (a few rows of each), with the chosen constraints.
void createTables(QSqlDatabase &db, int constraints) {
    const bool unique = constraints & 1, required = constraints & 2;
    const QStringList sql = {
        QStringLiteral("CREATE TABLE freqtype (ID INTEGER PRIMARY KEY, preset TEXT, LO NUMERIC DEFAULT 0)"),
        QStringLiteral("INSERT INTO freqtype (preset, LO) VALUES ('Broadcast', 0), ('Amateur', 0), "
                       "('Ku LNB', 9750000000), ('Amateur', 0)"),
        QStringLiteral("CREATE TABLE boolean (ID INTEGER PRIMARY KEY, value TEXT)"),
        QStringLiteral("INSERT INTO boolean (ID, value) VALUES (0, 'False'), (1, 'True')"),
        QStringLiteral("CREATE TABLE SVGColour (ID INTEGER PRIMARY KEY, colour TEXT)"),
        QStringLiteral("INSERT INTO SVGColour (colour) VALUES ('white'), ('red'), ('lime'), ('orange')"),
        QStringLiteral("CREATE TABLE frequencies (ID INTEGER PRIMARY KEY, name TEXT%1, type INTEGER DEFAULT 1, "
                       "startF NUMERIC%2, stopF NUMERIC DEFAULT 0, visible INTEGER DEFAULT 1, "
                       "colour INTEGER DEFAULT 1)")
            .arg(unique ? QStringLiteral(" UNIQUE") : QString(), required ? QStringLiteral(" NOT NULL") : QString()),
        QStringLiteral("INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES "
                       "('FM broadcast', 1, 87500000, 108000000, 1, 3), ('20 m', 2, 14000000, 14350000, 1, 2), "
                       "('Beacon', 2, 10368750000, 0, 0, 4)"),
        QStringLiteral("CREATE TABLE correction (ID INTEGER PRIMARY KEY, mode TEXT, entry INTEGER, "
                       "frequency NUMERIC%1, dB REAL%2)")
            .arg(required ? QStringLiteral(" NOT NULL") : QString(),
                 unique ? QStringLiteral(", UNIQUE (mode, entry)") : QString()),
        QStringLiteral("INSERT INTO correction (mode, entry, frequency, dB) VALUES "
                       "('low', 0, 10000, 1.5), ('low', 1, 30000000, -0.25), ('high', 0, 240000000, 2)"),
        QStringLiteral("CREATE TABLE combo (value TEXT, type TEXT)"),
        QStringLiteral("INSERT INTO combo (value, type) VALUES ('low', 'correction'), ('high', 'correction'), "
                       "('out', 'correction'), ('10', 'rbw')"),
    };
    for (const QString &s : sql) FUZZ_CHECK(exec(db, s), "set-up failed: %s", text(s.toUtf8()));
}

// Every row of the table in key order, each value with its storage class, so
// that 1, 1.0 and '1' differ.
QStringList rowsOf(QSqlDatabase &db, const QString &table) {
    QStringList rows;
    QSqlQuery q(db);
    FUZZ_CHECK(q.exec(QStringLiteral("SELECT * FROM %1 ORDER BY ID").arg(table)), "cannot read %s",
               text(table.toUtf8()));
    while (q.next()) {
        QStringList values;
        for (int c = 0; c < q.record().count(); ++c) {
            const QVariant v = q.value(c);
            const QString shown = v.isNull()                     ? QStringLiteral("NULL")
                                  : v.type() == QVariant::Double ? QString::number(v.toDouble(), 'g', 17)
                                                                 : v.toString();
            values << QStringLiteral("%1:%2").arg(QLatin1String(v.typeName() ? v.typeName() : "?"), shown);
        }
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

void sameRows(const QStringList &before, const QStringList &after, int count, const char *what) {
    for (int i = 0; i < count; ++i)
        FUZZ_CHECK(before.value(i) == after.value(i), "%s: row %d was [%s], is [%s]", what, i,
                   text(printable(before.value(i))), text(printable(after.value(i))));
}

void importOnce(QSqlDatabase &db, uint8_t mode, uint8_t cancelAt, uint8_t typeChoice, const QString &file) {
    const bool presets = !(mode & 1);
    const bool cancel = mode & 8;
    createTables(db, (mode >> 1) & 3);
    const QString table = presets ? QStringLiteral("frequencies") : QStringLiteral("correction");

    // The models as the application sets them up for its Import buttons.
    ModelView types(QStringLiteral("freqtype"), db), colours(QStringLiteral("SVGColour"), db);
    ModelView target(table, db);
    if (presets) {
        target.tm->setRelation(
            2, QSqlRelation(QStringLiteral("freqtype"), QStringLiteral("ID"), QStringLiteral("preset")));
        target.tm->setRelation(5,
                               QSqlRelation(QStringLiteral("boolean"), QStringLiteral("ID"), QStringLiteral("value")));
        target.tm->setRelation(
            6, QSqlRelation(QStringLiteral("SVGColour"), QStringLiteral("ID"), QStringLiteral("colour")));
        target.typeLookup = &types;
        target.colourLookup = &colours;
        const QStringList typeNames = {QStringLiteral("Broadcast"), QStringLiteral("Amateur"), QStringLiteral("Ku LNB"),
                                       QStringLiteral("No such type"), QString()};
        const QString typeName = typeNames.at(typeChoice % typeNames.size());
        target.importTypeName = [typeName] { return typeName; };
    }
    types.tm->select();
    colours.tm->select();
    target.tm->select();

    const QStringList before = rowsOf(db, table);
    int reports = 0;
    bool cancelled = false;
    const ImportProgress progress = [&](int done, int total) {
        FUZZ_CHECK(done >= 1 && done <= total, "progress %d of %d", done, total);
        if (cancel && reports++ == cancelAt % 4) cancelled = true;
        return !cancelled;
    };
    QString error;
    ImportReport report;
    const bool ok = target.readCSVText(file, &error, &report, progress);
    const QStringList after = rowsOf(db, table);

    FUZZ_CHECK(report.cancelled == cancelled, "cancel %d reported as %d", int(cancelled), int(report.cancelled));
    if (cancelled) FUZZ_CHECK(!ok, "a cancelled import succeeded");
    if (!ok) {
        FUZZ_CHECK(after.size() == before.size(), "a failed import (%s) left %d rows of %d", text(printable(error)),
                   int(after.size()), int(before.size()));
        sameRows(before, after, before.size(), "a failed import");
        FUZZ_CHECK(report.added == 0, "a failed import reports %d rows added", report.added);
        return;
    }
    FUZZ_CHECK(after.size() == before.size() + report.added, "%d rows before, %d added, %d after", int(before.size()),
               report.added, int(after.size()));
    FUZZ_CHECK(report.added == report.read && report.refused.isEmpty(), "%d rows read, %d added, %d refused",
               report.read, report.added, int(report.refused.size()));
    sameRows(before, after, before.size(), "a successful import");
    // What the rows added may hold.
    const QString added = QStringLiteral(" FROM %1 WHERE ID > (SELECT ID FROM %1 ORDER BY ID LIMIT 1 OFFSET %2)")
                              .arg(table)
                              .arg(before.size() - 1);
    const QString bad =
        presets ? QStringLiteral(
                      "SELECT COUNT(*)%1 AND (startF IS NULL OR startF = '' OR length(name) > %2 OR "
                      "instr(CAST(name AS BLOB), x'00') > 0)")
                      .arg(added)
                      .arg(kMaxImportField)
                : QStringLiteral(
                      "SELECT COUNT(*)%1 AND (frequency IS NULL OR frequency = '' OR mode IS NULL OR mode NOT IN "
                      "(SELECT value FROM combo WHERE type = 'correction') OR entry < 0 OR entry > 19 OR "
                      "typeof(entry) <> 'integer' OR typeof(dB) <> 'real' OR abs(dB) > %2)")
                      .arg(added)
                      .arg(kMaxCorrectionDb);
    QSqlQuery q(db);
    FUZZ_CHECK(q.exec(bad) && q.next(), "cannot check the rows added: %s", text(bad.toUtf8()));
    FUZZ_CHECK(q.value(0).toInt() == 0, "%d rows added that should have been refused", q.value(0).toInt());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    application();
    static const bool silenced = (qInstallMessageHandler(quiet), true);
    (void)silenced;
    orvanta::fuzz::Head head(data, size);
    const uint8_t mode = head.byte();
    const uint8_t cancelAt = head.byte();
    const uint8_t typeChoice = head.byte();
    const QByteArray bytes = head.rest();
    const QString file = QString::fromUtf8(bytes.constData(), bytes.size());
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(kConnection));
        db.setDatabaseName(QStringLiteral(":memory:"));
        FUZZ_CHECK(db.open(), "no in-memory database");
        importOnce(db, mode, cancelAt, typeChoice, file);
        db.close();
    }
    QSqlDatabase::removeDatabase(QLatin1String(kConnection));
    return 0;
}
