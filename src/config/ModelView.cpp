#include "config/ModelView.h"

#include <QAbstractItemView>
#include <QDataWidgetMapper>
#include <QDebug>
#include <QFile>
#include <QFileDialog>
#include <QSaveFile>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlRelation>
#include <cmath>

#include "app/Log.h"
#include "app/PopUp.h"
#include "app/Windows.h"
#include "config/Csv.h"
#include "config/MapperDelegate.h"
#include "config/SqlText.h"

namespace orvanta {

namespace {
const QString kCsvFilter = QStringLiteral("Comma Separated Values (*.csv)");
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

// ---------------------------------------------------------------- mapping

void ModelView::createMapper() {
    mapper_ = std::make_unique<QDataWidgetMapper>();
    dwm = mapper_.get();
    dwm->setModel(tm);
    dwm->setItemDelegate(new MapperDelegate(dwm));
    dwm->setSubmitPolicy(QDataWidgetMapper::AutoSubmit);
}

int ModelView::mapWidget(const QString &modelName, ModelView &maps, const Windows &windows) {
    if (!dwm) createMapper();
    maps.tm->setFilter(QStringLiteral("model = %1").arg(sqlLiteral(modelName)));
    maps.tm->select();
    maps.unlimited();
    const int guiCol = maps.tm->record().indexOf(QStringLiteral("gui"));
    const int colCol = maps.tm->record().indexOf(QStringLiteral("column"));
    int bound = 0;
    for (int r = 0; r < maps.tm->rowCount(); ++r) {
        const QString gui = maps.tm->data(maps.tm->index(r, guiCol)).toString();
        bool ok = false;
        const int column = maps.tm->data(maps.tm->index(r, colCol)).toString().trimmed().toInt(&ok);
        ControlRef ref;
        QWidget *window = parseControlRef(gui, &ref) ? windows.byName(ref.window) : nullptr;
        QWidget *control = window ? window->findChild<QWidget *>(ref.object) : nullptr;
        if (!control || !ok || column <= 0 || column >= tm->columnCount()) {
            qDebug().noquote() << "mapWidget(): skipped" << modelName << gui << column;
            continue;
        }
        dwm->addMapping(control, column);
        ++bound;
    }
    return bound;
}

void ModelView::restoreMapped() {
    if (dwm) dwm->setCurrentIndex(0);
}

bool ModelView::submitMapper() {
    if (!dwm) return false;
    const bool ok = dwm->submit();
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

void ModelView::insertData(const FieldList &fields) {
    refreshRelations();
    QSqlRecord rec = tm->record();
    qDebug().noquote() << "insertData: record = " << rec;
    for (const auto &f : fields) {
        qDebug().noquote() << QStringLiteral("insertData: key = %1 value=%2").arg(f.first, f.second.toString());
        const int c = columnOf(f.first);
        if (c >= 0) rec.setValue(c, f.second);
    }
    {
        ProgramWrite write(tm);
        tm->insertRecord(-1, rec);
    }
    // A re-select leaves a mapper without a current row: store the controls
    // first, then point the mapper at row 0 again.
    if (dwm) submitMapper();
    tm->select();
    notifyLayoutChanged();
    if (dwm) restoreMapped();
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
    QString filter = QStringLiteral("%1.type IN (SELECT ID FROM freqtype WHERE preset = %2)")
                         .arg(t, sqlLiteral(boxText));
    if (!prefsDialog) {
        filter = QStringLiteral("%1.visible = 1 AND ").arg(t) + filter;
        if (steps.tinySA4.has_value() && !*steps.tinySA4)
            filter += QStringLiteral(" AND %1.startF <= %2").arg(t).arg(kBasicModelTopHz);
    }
    tm->setFilter(filter);
    tm->select();
    if (prefsDialog) return;
    if (steps.activateBandBox) steps.activateBandBox();
    if (steps.bandstype && steps.bandstype->selectPresetType(boxText) && steps.isMixerMode) steps.isMixerMode();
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

int ModelView::tableClicked(QAbstractItemView *table) {
    currentRow = table->currentIndex().row();
    if (currentRow < 0) currentRow = 0;
    qDebug().noquote() << QStringLiteral("row %1 clicked").arg(currentRow);
    return currentRow;
}

int ModelView::showAll() {
    tm->setFilter(QString());
    tm->select();
    unlimited();
    return tm->rowCount();
}

bool ModelView::deletePsType(ModelView &bands, QWidget *window) {
    unlimited();
    if (currentRow < 0 || currentRow >= tm->rowCount()) return false;
    const QSqlRecord rec = tm->record(currentRow);
    if (rec.value(QStringLiteral("ID")).toLongLong() == ID) {
        popUp(window, QStringLiteral("Cannot delete a preset type that is selected on main screen"),
              QStringLiteral("Ok"), QStringLiteral("Critical"));
        return false;
    }
    bands.filterType(true, rec.value(QStringLiteral("preset")).toString());
    bands.deleteRow(false);
    if (bands.tm->rowCount() != 0) return false;
    deleteRow(true);
    return true;
}

// ---------------------------------------------------------------- CSV

bool ModelView::exportData(const QString &filename) {
    QString name = filename;
    if (name.isEmpty()) name = QFileDialog::getSaveFileName(nullptr, QStringLiteral("Save As"), QString(), kCsvFilter);
    logLine(QStringLiteral("exporting data to ") + name);
    if (name.isEmpty()) return false;
    QString error;
    if (writeCSV(name, &error)) return true;
    logLine(QStringLiteral("export to %1 failed: %2").arg(name, error));
    popUp(nullptr, QStringLiteral("Could not write %1:\n%2").arg(name, error), QStringLiteral("Ok"), QStringLiteral("Warn"));
    return false;
}

bool ModelView::importData(const QString &filename) {
    QString name = filename;
    if (name.isEmpty()) name = QFileDialog::getOpenFileName(nullptr, QStringLiteral("Open File"), QString(), kCsvFilter);
    logLine(QStringLiteral("importing data from ") + name);
    if (name.isEmpty()) return false;
    QString error;
    if (readCSV(name, &error)) return true;
    logLine(QStringLiteral("import from %1 failed: %2").arg(name, error));
    popUp(nullptr, QStringLiteral("Could not import %1:\n%2").arg(name, error), QStringLiteral("Ok"), QStringLiteral("Warn"));
    return false;
}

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
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        if (error) *error = file.errorString();
        return false;
    }
    return true;
}

bool ModelView::readCSV(const QString &fileName, QString *error) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = file.errorString();
        return false;
    }
    QString text = QString::fromUtf8(file.readAll());
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);  // spreadsheet programs add a BOM
    const QList<QStringList> records = csv::parse(text);
    if (records.isEmpty()) return true;
    const QStringList header = records.first();

    const QSqlRecord shape = tm->record();
    const int colourCol = exactIndex(shape, QStringLiteral("colour"));
    const bool colourIsRelation = colourCol >= 0 && tm->relation(colourCol).isValid();
    // A file none of whose columns belongs to this table (another table's
    // export, a different program's file) would only add empty rows.
    bool anyKnown = false;
    for (const QString &name : header)
        anyKnown |= name != QLatin1String("ID") && (exactIndex(shape, name) >= 0 || (name == QLatin1String("Frequency") && exactIndex(shape, QStringLiteral("startF")) >= 0));
    if (!anyKnown) {
        if (error) *error = QStringLiteral("none of its columns (%1) belongs to this table").arg(header.join(QLatin1String(", ")));
        return false;
    }

    refreshRelations();
    const bool own = beginOwn(db_);
    bool ok = true;
    for (int i = 1; i < records.size() && ok; ++i) {
        const QStringList &row = records.at(i);
        qDebug().noquote() << "readCSV(): row = " << row;
        QSqlRecord rec = shape;
        for (int f = 0; f < header.size(); ++f) {
            const QString &name = header.at(f);
            const QString value = f < row.size() ? row.at(f) : QString();
            QString column = name;
            QVariant converted = value.isEmpty() ? QVariant(QVariant::String) : QVariant(value);
            if (name == QLatin1String("ID")) {
                continue;
            } else if (name == QLatin1String("preset")) {
                converted = typeLookup ? typeLookup->fetch_ID(QStringLiteral("preset"), value) : 1;
            } else if (name == QLatin1String("colour") && colourIsRelation) {
                converted = colourLookup ? colourLookup->fetch_ID(QStringLiteral("colour"), value) : 1;
            } else if (name == QLatin1String("value")) {
                bool isInt = false;
                const qlonglong n = value.trimmed().toLongLong(&isInt);
                if (isInt) converted = n;
                else if (value == QLatin1String("True")) converted = 1;
                else if (value == QLatin1String("False")) converted = 0;
                else converted = QVariant();
            } else if (name == QLatin1String("Frequency")) {
                // Frequency lists of the planners' files are in kHz; presets are whole hertz.
                bool isNumber = false;
                const double khz = value.trimmed().toDouble(&isNumber);
                column = QStringLiteral("startF");
                if (isNumber && std::isfinite(khz)) {
                    converted = qint64(std::llround(khz * 1000.0));
                } else {
                    logLine(QStringLiteral("readCSV(): Frequency %1 is not a number").arg(value));
                    continue;
                }
            }
            const int c = exactIndex(rec, column);
            if (c >= 0) rec.setValue(c, converted);
        }
        const int valueCol = exactIndex(rec, QStringLiteral("value"));
        if (valueCol >= 0) {
            const QVariant v = rec.value(valueCol);
            if (v.isNull() || (v.toLongLong() != 0 && v.toLongLong() != 1)) rec.setValue(valueCol, 1);
        }
        const int presetCol = exactIndex(rec, QStringLiteral("preset"));
        if (presetCol >= 0 && (rec.isNull(presetCol) || rec.value(presetCol).toString().isEmpty())) {
            const QString typeName = importTypeName ? importTypeName() : QString();
            rec.setValue(presetCol, typeLookup ? typeLookup->fetch_ID(QStringLiteral("preset"), typeName) : 1);
        }
        ProgramWrite write(tm);
        ok = tm->insertRecord(-1, rec);
        if (!ok && error) *error = tm->lastError().text();
    }
    endOwn(db_, own, ok);
    tm->select();
    notifyLayoutChanged();
    return ok;
}

}  // namespace orvanta
