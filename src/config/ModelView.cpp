#include "config/ModelView.h"

#include <QDebug>
#include <QFile>
#include <QSqlQuery>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlRelation>
#include <cmath>
#include <memory>

#include "base/Log.h"
#include "base/SafeFile.h"
#include "base/UserTexts.h"
#include "config/Csv.h"
#include "config/SqlText.h"

namespace orvanta {

namespace {
constexpr qint64 kBasicModelTopHz = 960000000;

// Field index by exact name (QSqlRecord::indexOf ignores letter case).
int exactIndex(const QSqlRecord &rec, const QString &name) {
    for (int i = 0; i < rec.count(); ++i)
        if (rec.fieldName(i) == name) return i;
    return -1;
}

struct ProgramWrite {
    explicit ProgramWrite(CustomTableModel *m) : model(m) { model->programWrite = true; }
    ~ProgramWrite() { model->programWrite = false; }
    CustomTableModel *model;
};

// Starts a transaction unless one is running already (then the caller's
// transaction covers our writes). Returns whether we own it.
bool beginOwn(QSqlDatabase &db) { return db.transaction(); }
void endOwn(QSqlDatabase &db, bool own, bool ok) {
    if (!own) return;
    if (ok) db.commit();
    else db.rollback();
}
}  // namespace

ModelView::ModelView(const QString &table_name, const QSqlDatabase &db, QSet<int> ro_columns)
    : model_(std::make_unique<CustomTableModel>(db, std::move(ro_columns))), db_(db) {
    tm = model_.get();
    createTableModel(table_name);
}

ModelView::~ModelView() = default;

void ModelView::createTableModel(const QString &table_name) { tm->setTable(table_name); }

void ModelView::notifyLayoutChanged() { emit tm->layoutChanged(); }

void ModelView::refreshRelations() {
    // The relational model reads a related table's keys once; selecting its
    // relation model again re-reads them.
    for (int c = 0; c < tm->columnCount(); ++c) {
        if (!tm->relation(c).isValid()) continue;
        if (QSqlTableModel *related = tm->relationModel(c)) related->select();
    }
}

// ---------------------------------------------------------------- bound controls

void ModelView::setBinding(std::unique_ptr<ControlBinding> binding) { binding_ = std::move(binding); }

void ModelView::restoreMapped() {
    if (binding_) binding_->restore();
}

bool ModelView::submitMapper() {
    if (!binding_) return false;
    const bool ok = binding_->submit();
    if (!ok) qDebug().noquote() << "submitMapper():" << tm->tableName() << tm->lastError().text();
    return ok;
}

// ---------------------------------------------------------------- rows

void ModelView::addRow() {
    qDebug().noquote() << "addRow(): currentRow = " << currentRow;
    tm->insertRows(currentRow, 1);
    notifyLayoutChanged();
}

void ModelView::deleteRow(bool single) {
    if (single) {
        qDebug().noquote() << "deleteRow: current row = " << currentRow;
        tm->removeRow(currentRow);
    } else {
        unlimited();
        const bool own = beginOwn(db_);
        // Row-change models remove one row per call; a removed row stays in the
        // model (blank) until the next select, so the indexes do not shift.
        bool ok = true;
        const int n = tm->rowCount();
        for (int r = 0; r < n && ok; ++r) ok = tm->removeRow(r);
        endOwn(db_, own, ok);
    }
    tm->select();
    notifyLayoutChanged();
}

int ModelView::columnOf(const QString &name) const {
    const int i = exactIndex(tm->record(), name);
    if (i >= 0) return i;
    // The table's own name of a relation column (e.g. "type" for "preset").
    return exactIndex(db_.record(tm->tableName()), name);
}

bool ModelView::storePending(QString *why) {
    if (!tm->isDirty()) return true;
    // A new row with nothing in it yet (an empty name is nothing too) would
    // be stored as a blank row: keep it for the user to fill in instead.
    const int idCol = exactIndex(tm->record(), QStringLiteral("ID"));
    for (int r = 0; idCol >= 0 && r < tm->rowCount(); ++r) {
        if (!tm->data(tm->index(r, idCol)).isNull() || !tm->isDirty(tm->index(r, idCol))) continue;
        const QSqlRecord rec = tm->record(r);
        bool blank = true;
        for (int c = 0; c < rec.count() && blank; ++c)
            blank = c == idCol || rec.value(c).isNull() || rec.value(c).toString().trimmed().isEmpty();
        if (blank) {
            if (why) *why = text::nothingFilledInYet();
            return false;
        }
    }
    for (int r = 0; tm->rowProblem && r < tm->rowCount(); ++r) {
        if (!tm->isDirty(tm->index(r, 0))) continue;
        const QString problem = tm->rowProblem(tm->record(r));
        if (problem.isEmpty()) continue;
        if (why) *why = problem;
        return false;
    }
    if (tm->submitAll()) return true;
    if (why) {
        const QString e = tm->lastError().text().trimmed();
        *why = e.isEmpty() || e == QLatin1String("No Fields to update") ? text::nothingFilledInYet() : e;
    }
    return false;
}

int ModelView::countRows(const QString &column, const QVariant &value) const {
    QSqlDriver *drv = db_.driver();
    QSqlQuery q(db_);
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?")
                  .arg(drv->escapeIdentifier(tm->tableName(), QSqlDriver::TableName),
                       drv->escapeIdentifier(column, QSqlDriver::FieldName)));
    q.addBindValue(value);
    return q.exec() && q.next() ? q.value(0).toInt() : 0;
}

bool ModelView::insertData(const FieldList &fields) {
    // A row-change model takes a new row only when no row is being edited:
    // store the user's row first, or keep it and store nothing.
    QString why;
    if (!storePending(&why)) {
        logLine(QStringLiteral("insertData(): %1 has a row being edited that cannot be stored: %2")
                    .arg(tm->tableName(), why));
        return false;
    }
    refreshRelations();
    QSqlRecord rec = tm->record();
    qDebug().noquote() << "insertData: record = " << rec;
    for (const auto &f : fields) {
        qDebug().noquote() << QStringLiteral("insertData: key = %1 value=%2").arg(f.first, f.second.toString());
        const int c = columnOf(f.first);
        if (c >= 0) rec.setValue(c, f.second);
    }
    bool ok = false;
    {
        ProgramWrite write(tm);
        ok = tm->insertRecord(-1, rec);
    }
    if (!ok) logLine(QStringLiteral("insertData(): %1: %2").arg(tm->tableName(), tm->lastError().text()));
    // A re-select leaves a mapper without a current row: store the controls
    // first, then point the mapper at row 0 again.
    if (binding_) submitMapper();
    tm->select();
    notifyLayoutChanged();
    if (binding_) restoreMapped();
    return ok;
}

qint64 ModelView::fetch_ID(const QString &field, const QVariant &lookup_value) {
    unlimited();
    const int c = exactIndex(tm->record(), field);
    const int idCol = exactIndex(tm->record(), QStringLiteral("ID"));
    if (c < 0 || idCol < 0) return 1;
    const QString wanted = lookup_value.toString();
    for (int r = 0; r < tm->rowCount(); ++r) {
        const QVariant v = tm->data(tm->index(r, c));
        if (!v.isNull() && v.toString() == wanted) return tm->data(tm->index(r, idCol)).toLongLong();
    }
    return 1;
}

void ModelView::unlimited() {
    while (tm->canFetchMore()) tm->fetchMore();
}

// ---------------------------------------------------------------- filters

void ModelView::filterType(bool prefsDialog, const QString &boxText, const MainFilterSteps &steps) {
    QSqlDriver *drv = db_.driver();
    const QString t = drv->escapeIdentifier(tm->tableName(), QSqlDriver::TableName);
    // The type is matched by name through a sub-select, so the filter does not
    // depend on how the relational model aliases its joined tables.
    QString filter =
        QStringLiteral("%1.type IN (SELECT ID FROM freqtype WHERE preset = %2)").arg(t, sqlLiteral(boxText));
    if (!prefsDialog) {
        filter = QStringLiteral("%1.visible = 1 AND ").arg(t) + filter;
        if (steps.tinySA4.has_value() && !*steps.tinySA4)
            filter += QStringLiteral(" AND %1.startF <= %2").arg(t).arg(kBasicModelTopHz);
    }
    tm->setFilter(filter);
    tm->select();
    if (prefsDialog) return;
    if (steps.applyType) steps.applyType(boxText);
    if (steps.activateBandBox) steps.activateBandBox();
}

void ModelView::filterTypeId(qint64 typeId) {
    const QString t = db_.driver()->escapeIdentifier(tm->tableName(), QSqlDriver::TableName);
    tm->setFilter(QStringLiteral("%1.type = %2").arg(t).arg(typeId));  // an integer, never text
    tm->select();
}

void ModelView::filterMode(const QString &mode) {
    tm->setFilter(QStringLiteral("mode = %1").arg(sqlLiteral(mode)));
    tm->select();
}

bool ModelView::selectPresetType(const QString &name) {
    unlimited();
    for (int r = 0; r < tm->rowCount(); ++r) {
        const QSqlRecord rec = tm->record(r);
        if (rec.value(QStringLiteral("preset")).toString() == name && !rec.value(QStringLiteral("preset")).isNull()) {
            ID = rec.value(QStringLiteral("ID")).toLongLong();
            freq = rec.value(QStringLiteral("LO")).toDouble();
            return true;
        }
    }
    return false;
}

int ModelView::tableClicked(int row) {
    currentRow = row < 0 ? 0 : row;
    qDebug().noquote() << QStringLiteral("row %1 clicked").arg(currentRow);
    return currentRow;
}

int ModelView::showAll() {
    tm->setFilter(QString());
    tm->select();
    unlimited();
    return tm->rowCount();
}

bool ModelView::deletePsType(ModelView &bands, QString *refusal) {
    unlimited();
    if (currentRow < 0 || currentRow >= tm->rowCount()) return false;
    const QSqlRecord rec = tm->record(currentRow);
    if (rec.value(QStringLiteral("ID")).toLongLong() == ID) {
        if (refusal) *refusal = QStringLiteral("Cannot delete a preset type that is selected on main screen");
        return false;
    }
    // By key: another type of the same name keeps its presets.
    bands.filterTypeId(rec.value(QStringLiteral("ID")).toLongLong());
    bands.deleteRow(false);
    if (bands.tm->rowCount() != 0) return false;
    deleteRow(true);
    return true;
}

// ---------------------------------------------------------------- CSV

bool ModelView::writeCSV(const QString &fileName, QString *error) {
    unlimited();
    const QSqlRecord header = tm->record();
    QString text;
    QStringList names;
    for (int c = 1; c < header.count(); ++c) names << header.fieldName(c);
    text += csv::line(names);
    for (int r = 0; r < tm->rowCount(); ++r) {
        QStringList fields;
        for (int c = 1; c < header.count(); ++c) fields << csv::valueText(tm->data(tm->index(r, c), Qt::DisplayRole));
        text += csv::line(fields);
    }
    // Every write and the close are checked: a full disk is never success,
    // and the file under its name is complete or as it was.
    return SafeFile::writeWhole(fileName, text.toUtf8(), error);
}

bool ModelView::readCSV(const QString &fileName, QString *error, ImportReport *report, const ImportProgress &progress,
                        RefusedRows refused) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = file.errorString();
        return false;
    }
    // Every byte, a NUL included: fromUtf8 of a byte array alone stops at
    // the first NUL, and every row after it would be dropped unsaid.
    const QByteArray bytes = file.readAll();
    return readCSVText(QString::fromUtf8(bytes.constData(), bytes.size()), error, report, progress, refused);
}

bool ModelView::readCSVText(QString text, QString *error, ImportReport *report, const ImportProgress &progress,
                            RefusedRows refused) {
    ImportReport scratch;
    ImportReport &r = report ? *report : scratch;
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);  // spreadsheet programs add a BOM
    const QList<QStringList> records = csv::parse(text, QLatin1Char(','), kMaxImportField);
    if (records.isEmpty()) return true;

    ImportShape shape;
    const QSqlRecord rec = tm->record();
    const QSqlRecord table = db_.record(tm->tableName());
    for (int c = 0; c < rec.count(); ++c) {
        shape.recordNames << rec.fieldName(c);
        shape.tableNames << table.fieldName(c);
        if (tm->relation(c).isValid()) shape.relationColumns.insert(c);
    }
    // Names to keys as fetch_ID finds them: the first row of each name.
    const auto keysOf = [](ModelView *mv, const QString &column, QHash<QString, qint64> *keys, QString *keyOne) {
        if (!mv) return;
        mv->unlimited();
        const int c = exactIndex(mv->tm->record(), column);
        const int idCol = exactIndex(mv->tm->record(), QStringLiteral("ID"));
        if (c < 0 || idCol < 0) return;
        for (int row = 0; row < mv->tm->rowCount(); ++row) {
            const QVariant name = mv->tm->data(mv->tm->index(row, c));
            const qint64 id = mv->tm->data(mv->tm->index(row, idCol)).toLongLong();
            if (!name.isNull() && !keys->contains(name.toString())) keys->insert(name.toString(), id);
            if (id == 1) *keyOne = name.toString();
        }
    };
    keysOf(typeLookup, QStringLiteral("preset"), &shape.typeKeys, &shape.fallbackType);
    keysOf(colourLookup, QStringLiteral("colour"), &shape.colourKeys, &shape.fallbackColour);
    shape.defaultTypeName = importTypeName ? importTypeName() : QString();
    shape.table = tm->tableName();
    if (shape.table == QLatin1String("correction")) {
        // The names the instrument's correction command takes, as the
        // correction dialog lists them.
        QSqlQuery names(db_);
        if (names.exec(QStringLiteral("SELECT value FROM combo WHERE type = 'correction'")))
            while (names.next()) shape.correctionTables << names.value(0).toString();
    }
    if (!shape.typeKeys.contains(shape.defaultTypeName)) shape.defaultTypeName = shape.fallbackType;

    ImportPlan plan = planImport(records, shape);
    r = plan.report;
    if (!plan.error.isEmpty()) {
        if (error) *error = plan.error;
        return false;
    }
    if (!r.refused.isEmpty() && refused == RefusedRows::RefuseFile) {
        if (error) *error = r.refused.join(QLatin1Char('\n'));
        return false;
    }
    if (plan.rows.isEmpty()) return true;

    // One transaction, one prepared statement: tens of thousands of rows take
    // a second or two instead of minutes of row-by-row model inserts.
    QSqlDriver *drv = db_.driver();
    QStringList columns, marks;
    for (const QString &c : plan.columns) {
        columns << drv->escapeIdentifier(c, QSqlDriver::FieldName);
        marks << QStringLiteral("?");
    }
    const bool own = beginOwn(db_);
    bool ok = true;
    {
        QSqlQuery insert(db_);
        ok = insert.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(drv->escapeIdentifier(tm->tableName(), QSqlDriver::TableName),
                                     columns.join(QLatin1String(", ")), marks.join(QLatin1String(", "))));
        const int total = plan.rows.size();
        constexpr int kStep = 500;
        for (int i = 0; ok && i < total; ++i) {
            const QVector<QVariant> &values = plan.rows.at(i);
            for (int c = 0; c < values.size(); ++c) insert.bindValue(c, values.at(c));
            ok = insert.exec();
            if (!ok && error) *error = insert.lastError().text();
            if (ok && progress && (i % kStep == 0 || i + 1 == total) && !progress(i + 1, total)) {
                r.cancelled = true;
                ok = false;
                if (error) *error = QStringLiteral("cancelled");
            }
        }
        if (!ok && error && error->isEmpty()) *error = insert.lastError().text();
    }
    if (ok && own && !db_.commit()) {
        ok = false;
        if (error) *error = db_.lastError().text();
    }
    if (!ok && own) db_.rollback();
    if (ok) r.added = plan.rows.size();
    tm->select();
    notifyLayoutChanged();
    if (ok) tm->notifyStored();
    return ok;
}

}  // namespace orvanta
