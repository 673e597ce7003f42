#include "presets/PresetEditor.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSqlRecord>
#include <QTableView>
#include <QTimer>

#include "base/PopUp.h"
#include "base/UserTexts.h"
#include "base/Windows.h"
#include "configview/ConfigModels.h"
#include "config/ModelView.h"
#include "configview/ConfigTableDelegate.h"
#include "configview/TableTransfer.h"
#include "presets/PresetMath.h"

namespace orvanta {

namespace {

QString presetsText(int n) { return n == 1 ? QStringLiteral("1 preset") : QStringLiteral("%1 presets").arg(n); }

void label(QAbstractItemModel *m, const QString &column, const QString &text) {
    auto *tm = qobject_cast<QSqlTableModel *>(m);
    const int c = tm ? tm->record().indexOf(column) : -1;
    if (c >= 0) m->setHeaderData(c, Qt::Horizontal, text);
}

// A stored row (it has a key) as opposed to a new one not yet inserted.
bool storedRow(QSqlTableModel *tm, int row) {
    return row >= 0 && row < tm->rowCount() && !tm->record(row).value(QStringLiteral("ID")).isNull();
}

// Columns as wide as their contents, the last one filling the rest of the
// table (sizing to contents alone leaves a gap at the right edge of a table
// already on screen). An empty list keeps the widths it had: fitted to the
// headings alone, the names would be cut off once rows show again.
void fitColumns(QTableView *t) {
    if (t->model() && t->model()->rowCount() > 0) t->resizeColumnsToContents();
    QHeaderView *h = t->horizontalHeader();
    h->setStretchLastSection(false);
    h->setStretchLastSection(true);
}

}  // namespace

PresetEditorWidgets PresetEditorWidgets::find(QWidget *window) {
    PresetEditorWidgets w;
    w.dialog = qobject_cast<QDialog *>(window);
    if (!w.dialog) throw MissingControl("the preset editor is not a dialog");
    w.freqTable = control<QTableView>(window, "freqTable");
    w.typeTable = control<QTableView>(window, "typeTable");
    w.psCount = control<QSpinBox>(window, "psCount");
    w.addPs = control<QAbstractButton>(window, "addPs");
    w.deletePs = control<QAbstractButton>(window, "deletePs");
    w.deleteAll = control<QAbstractButton>(window, "deleteAll");
    w.addPsType = control<QAbstractButton>(window, "addPsType");
    w.deletePsType = control<QAbstractButton>(window, "deletePsType");
    w.clearFilter = control<QAbstractButton>(window, "clearFilter");
    w.exportPs = control<QAbstractButton>(window, "exportPs");
    w.importPs = control<QAbstractButton>(window, "importPs");
    w.importType = control<QComboBox>(window, "filterBox");
    return w;
}

PresetEditor::PresetEditor(const PresetEditorWidgets &widgets, ConfigModels &models, QObject *parent)
    : QObject(parent), w_(widgets), models_(models) {
    // Headings a user reads; the database and CSV files keep their own names.
    QAbstractItemModel *bands = models_.bands->tm;
    label(bands, QStringLiteral("name"), QStringLiteral("Name"));
    label(bands, QStringLiteral("preset"), QStringLiteral("Type"));
    label(bands, QStringLiteral("startF"), QStringLiteral("Start (MHz)"));
    label(bands, QStringLiteral("stopF"), QStringLiteral("Stop (MHz)"));
    label(bands, QStringLiteral("value"), QStringLiteral("Visible"));
    label(bands, QStringLiteral("colour"), QStringLiteral("Colour"));
    QAbstractItemModel *types = models_.bandstype->tm;
    label(types, QStringLiteral("preset"), QStringLiteral("Type"));
    label(types, QStringLiteral("LO"), QStringLiteral("Mixer LO (MHz)"));
    // A preset row without a name and a valid frequency is never stored: it
    // would tune the sweep to 0 Hz from the band list.
    models_.bands->tm->rowProblem = [](const QSqlRecord &row) {
        return presets::rowProblem(row.value(QStringLiteral("name")), row.value(QStringLiteral("startF")),
                                   row.value(QStringLiteral("stopF")));
    };
    for (QTableView *t : {w_.freqTable, w_.typeTable}) {
        t->setItemDelegate(new ConfigTableDelegate(t));
        fitColumns(t);
    }
    fillImportTypes();
}

void PresetEditor::connectPassive() {
    connect(w_.addPs, &QAbstractButton::clicked, this, &PresetEditor::addPreset);
    connect(w_.deletePs, &QAbstractButton::clicked, this, &PresetEditor::deletePreset);
    connect(w_.deleteAll, &QAbstractButton::clicked, this, &PresetEditor::deleteListed);
    connect(w_.addPsType, &QAbstractButton::clicked, this, &PresetEditor::addType);
    connect(w_.deletePsType, &QAbstractButton::clicked, this, &PresetEditor::deleteType);
    connect(w_.clearFilter, &QAbstractButton::clicked, this, &PresetEditor::showAll);
    connect(w_.freqTable, &QTableView::clicked, this,
            [this] { models_.bands->tableClicked(w_.freqTable->currentIndex().row()); });
    connect(w_.typeTable, &QTableView::clicked, this, &PresetEditor::typeClicked);
    // Export and import act when the mouse button goes down.
    connect(w_.exportPs, &QAbstractButton::pressed, this, &PresetEditor::exportPresets);
    connect(w_.importPs, &QAbstractButton::pressed, this, &PresetEditor::importPresets);
    // An edit of a stored row is stored at once (a new preset row waits
    // until the user leaves it, as it needs several fields); a new type is
    // stored as soon as it has a name, so presets can be given it.
    connect(models_.bands->tm, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &at) { storeEditedRow(false, at.row()); });
    connect(models_.bandstype->tm, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &at) { storeEditedRow(true, at.row()); });
    // Before the preferences are applied (connected later): what cannot be
    // stored goes, said in a box, so that nothing half-made reaches the table.
    connect(w_.dialog, &QDialog::finished, this, &PresetEditor::closing);
    connect(models_.bands->tm, &CustomTableModel::stored, this, [this] { changed(false); });
    connect(models_.bandstype->tm, &CustomTableModel::stored, this, [this] { changed(true); });
}

void PresetEditor::open() {
    w_.dialog->show();
    w_.dialog->raise();
    w_.dialog->activateWindow();
    count();
}

void PresetEditor::closing() {
    // An open cell editor's text belongs to the row, as if the user had left the cell.
    for (QTableView *t : {w_.freqTable, w_.typeTable})
        if (QWidget *editor = t->indexWidget(t->currentIndex()))
            QMetaObject::invokeMethod(t, "commitData", Qt::DirectConnection, Q_ARG(QWidget *, editor));
    for (ModelView *mv : {models_.bandstype.get(), models_.bands.get()}) {
        QString why;
        if (mv->storePending(&why)) continue;
        // What the user typed into the rows that go, for the message.
        QStringList names;
        const QString column = mv == models_.bands.get() ? QStringLiteral("name") : QStringLiteral("preset");
        for (int r = 0; r < mv->tm->rowCount(); ++r) {
            if (!mv->tm->isDirty(mv->tm->index(r, 0))) continue;
            const QString name = mv->tm->record(r).value(column).toString().trimmed();
            if (!name.isEmpty()) names << QStringLiteral("\"%1\"").arg(name);
        }
        mv->tm->revertAll();
        mv->tm->select();
        if (!names.isEmpty() && why != text::nothingFilledInYet())
            popUp(w_.dialog->parentWidget() ? w_.dialog->parentWidget() : w_.dialog,
                  QStringLiteral("The preset %1 was not stored: %2.").arg(names.join(QStringLiteral(", ")), why),
                  PopUpButtons::Ok, PopUpIcon::Warning);
    }
    count();
}

void PresetEditor::count() {
    models_.bands->unlimited();
    w_.psCount->setValue(models_.bands->tm->rowCount());
}

bool PresetEditor::presetRowStored() {
    QString why;
    if (models_.bands->storePending(&why)) return true;
    popUp(w_.dialog,
          QStringLiteral("The preset row being edited cannot be stored yet: %1.\nFill it in or delete it first.")
              .arg(why),
          PopUpButtons::Ok, PopUpIcon::Warning);
    return false;
}

void PresetEditor::storeEditedRow(bool types, int row) {
    // Later: the model is still inside setData (or its own submit) now.
    QTimer::singleShot(0, this, [this, types, row] {
        ModelView &mv = types ? *models_.bandstype : *models_.bands;
        if (!mv.tm->isDirty() || row < 0 || row >= mv.tm->rowCount()) return;
        const bool named = types && !mv.tm->record(row).value(QStringLiteral("preset")).toString().trimmed().isEmpty();
        if (storedRow(mv.tm, row) || named) mv.storePending();
    });
}

void PresetEditor::changed(bool types) {
    typesChanged_ |= types;
    if (refreshPending_) return;
    refreshPending_ = true;
    QTimer::singleShot(0, this, &PresetEditor::refresh);
}

void PresetEditor::refresh() {
    refreshPending_ = false;
    if (typesChanged_) {
        typesChanged_ = false;
        // New or renamed types: the type lists of the preset table and the
        // names it shows (unless the user is in the middle of a row).
        ModelView &bands = *models_.bands;
        bands.refreshRelations();
        if (!bands.tm->isDirty()) bands.tm->select();
        fillImportTypes();
        fitColumns(w_.typeTable);
        fitColumns(w_.freqTable);
    }
    count();
}

void PresetEditor::fillImportTypes() {
    // The stored types of the editor's own table (new rows not yet stored
    // have no key); the main screen's list is not touched.
    ModelView &types = *models_.bandstype;
    const QString before = w_.importType->currentText();
    const QSignalBlocker quiet(w_.importType);
    w_.importType->clear();
    types.unlimited();
    for (int r = 0; r < types.tm->rowCount(); ++r) {
        const QSqlRecord rec = types.tm->record(r);
        const QString name = rec.value(QStringLiteral("preset")).toString();
        if (!rec.value(QStringLiteral("ID")).isNull() && !name.isEmpty() && w_.importType->findText(name) < 0)
            w_.importType->addItem(name);
    }
    const int keep = w_.importType->findText(before);
    w_.importType->setCurrentIndex(keep >= 0 ? keep : 0);
}

void PresetEditor::addPreset() {
    ModelView &bands = *models_.bands;
    if (!presetRowStored()) return;
    bands.addRow();
    // Straight into the new row's name.
    const QModelIndex name = bands.tm->index(bands.currentRow, bands.tm->record().indexOf(QStringLiteral("name")));
    w_.freqTable->setCurrentIndex(name);
    w_.freqTable->edit(name);
}

void PresetEditor::deletePreset() {
    ModelView &bands = *models_.bands;
    // The row being added is simply dropped; deleting another row stores it first.
    if (storedRow(bands.tm, bands.currentRow) && !presetRowStored()) return;
    bands.deleteRow(true);
    count();
}

void PresetEditor::deleteListed() {
    ModelView &bands = *models_.bands;
    if (!presetRowStored()) return;
    bands.unlimited();
    const int n = bands.tm->rowCount();
    if (n == 0) return;
    if (popUp(w_.dialog, QStringLiteral("Delete the %1 listed?").arg(presetsText(n)), PopUpButtons::OkCancel,
              PopUpIcon::Question) != PopUpAnswer::Ok)
        return;
    bands.deleteRow(false);
    count();
}

void PresetEditor::addType() {
    ModelView &types = *models_.bandstype;
    QString why;
    if (!types.storePending(&why)) {
        popUp(w_.dialog, QStringLiteral("The new preset type has no name yet: name it or delete it first."),
              PopUpButtons::Ok, PopUpIcon::Warning);
        return;
    }
    types.addRow();
    const QModelIndex name = types.tm->index(types.currentRow, types.tm->record().indexOf(QStringLiteral("preset")));
    w_.typeTable->setCurrentIndex(name);
    w_.typeTable->edit(name);
}

void PresetEditor::deleteType() {
    ModelView &types = *models_.bandstype;
    ModelView &bands = *models_.bands;
    types.unlimited();
    if (types.currentRow < 0 || types.currentRow >= types.tm->rowCount()) return;
    const QSqlRecord rec = types.tm->record(types.currentRow);
    const QVariant id = rec.value(QStringLiteral("ID"));
    if (id.isNull()) {  // a new type not stored yet: nothing to ask
        types.deleteRow(true);
        return;
    }
    if (id.toLongLong() != types.ID) {  // the main screen's type is refused below, without a question
        if (!presetRowStored()) return;
        const int n = bands.countRows(QStringLiteral("type"), id);
        const QString name = rec.value(QStringLiteral("preset")).toString();
        const QString question =
            n == 0 ? QStringLiteral("Delete the preset type \"%1\"? It has no presets.").arg(name)
                   : QStringLiteral("Delete the preset type \"%1\" and its %2?").arg(name, presetsText(n));
        if (popUp(w_.dialog, question, PopUpButtons::OkCancel, PopUpIcon::Question) != PopUpAnswer::Ok) return;
    }
    QString refusal;
    if (!types.deletePsType(bands, &refusal) && !refusal.isEmpty())
        popUp(w_.dialog, refusal, PopUpButtons::Ok, PopUpIcon::Critical);
}

void PresetEditor::typeClicked() {
    if (!presetRowStored()) return;
    w_.psCount->setValue(models_.typeTableClicked(w_.typeTable));
    // Imported presets without a type go to the type listed.
    const QString name =
        models_.bandstype->tm->record(models_.bandstype->currentRow).value(QStringLiteral("preset")).toString();
    const int i = w_.importType->findText(name);
    if (i >= 0) w_.importType->setCurrentIndex(i);
}

void PresetEditor::showAll() {
    if (!presetRowStored()) return;
    w_.typeTable->clearSelection();
    w_.psCount->setValue(models_.bands->showAll());
}

void PresetEditor::exportPresets() {
    models_.bands->storePending();  // a finished row goes into the file too
    exportTable(*models_.bands);
}

void PresetEditor::importPresets() {
    if (!presetRowStored()) return;
    importTable(*models_.bands);
    count();
}

}  // namespace orvanta
