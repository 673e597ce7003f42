#pragma once
// One table model of the configuration database with what belongs to it: the
// optional widget mapper of a one-row table of control values, the row last
// clicked in its table view, and the generic operations that the features
// call (row insert/delete, lookups, filters, CSV export/import).
// GUI thread only; the wrapper owns its model and mapper for the whole run.
#include <QPair>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

#include "config/CustomTableModel.h"
#include "config/TableImport.h"

class QAbstractItemView;
class QDataWidgetMapper;
class QWidget;

namespace orvanta {

struct Windows;
class ModelView;

// The steps of the main-screen preset filter that belong to other features.
struct MainFilterSteps {
    // Model flag of the instrument: nullopt while undetermined, false for the
    // basic model (then only presets up to 960 MHz are listed), true for the Ultra.
    std::optional<bool> tinySA4;
    // Makes the preset type named by the filter text the selected type (its
    // key and mixer LO frequency) and sets the frequency fields' limits for
    // it. Runs before the activation below, so that the first preset of the
    // type is applied under the type's own limits.
    std::function<void(const QString &typeName)> applyType;
    // Raises the activation of band_box for its current entry (band change).
    std::function<void()> activateBandBox;
};

using FieldList = QList<QPair<QString, QVariant>>;

class ModelView {
public:
    // Creates the model on `db` for table_name with the given read-only
    // columns. The model is not selected yet.
    ModelView(const QString &table_name, const QSqlDatabase &db, QSet<int> ro_columns = {});
    ~ModelView();
    ModelView(const ModelView &) = delete;
    ModelView &operator=(const ModelView &) = delete;

    CustomTableModel *tm = nullptr;    // owned
    QDataWidgetMapper *dwm = nullptr;  // owned; only on checkboxes and numbers
    int currentRow = 0;                // row last clicked in the table view
    qint64 ID = 0;                     // bandstype only: key of the main screen's preset type
    double freq = 0;                   // bandstype only: its mixer LO frequency, Hz (0: no mixer)

    // Used by readCSV: preset type names and colour names are turned into keys
    // with fetch_ID on these wrappers; presets without a type get the type
    // named by importTypeName() (the preset editor's filterBox text).
    ModelView *typeLookup = nullptr;
    ModelView *colourLookup = nullptr;
    std::function<QString()> importTypeName;

    // (Re)sets the model to table_name.
    void createTableModel(const QString &table_name);

    // Widget mapping ---------------------------------------------------------
    // Gives the wrapper its mapper (automatic submit on editor commit).
    void createMapper();
    // Binds the controls that table `mapping` (wrapper `maps`) lists for
    // modelName. References "window.object" are looked up by name in
    // `windows`; rows that do not resolve, or whose column is not a number of
    // this model, are skipped. Returns the number of controls bound.
    int mapWidget(const QString &modelName, ModelView &maps, const Windows &windows);
    // Points the mapper at row 0, writing the stored values into the controls.
    void restoreMapped();
    // Writes every bound control's value into row 0 and stores the row.
    bool submitMapper();

    // Rows -------------------------------------------------------------------
    void addRow();                       // empty row at currentRow (model only)
    void deleteRow(bool single = true);  // currentRow, or every row under the filter
    // Stores a row the user is still editing (row-change strategy). False,
    // with the row kept as it is, when it cannot be stored (a new row with
    // nothing filled in); `why` then says so.
    bool storePending(QString *why = nullptr);
    // Appends one row of (column name or display name, value); relation
    // columns take keys, an unknown key leaves the database default. A row
    // the user is still editing is stored first; when it cannot be, nothing
    // is stored, the user's row is kept, and the result is false.
    bool insertData(const FieldList &fields);
    // Rows of the table (whatever the filter) whose `column` holds `value`.
    int countRows(const QString &column, const QVariant &value) const;
    // ID of the first row whose `field` equals lookup_value exactly, or 1.
    qint64 fetch_ID(const QString &field, const QVariant &lookup_value);
    void unlimited();  // loads all remaining rows
    // Column of a name: the model's (display) name or the table's own column name; -1 if none.
    int columnOf(const QString &name) const;

    // Preset filters (models of table frequencies) ----------------------------
    // prefsDialog true: presets whose type is named boxText (preset editor).
    // false: visible presets of that type (main screen), then the steps.
    // The name reaches SQL only as a quoted literal.
    void filterType(bool prefsDialog, const QString &boxText, const MainFilterSteps &steps = {});
    // The presets of the preset type with key typeId (preset editor).
    void filterTypeId(qint64 typeId);
    // correction: the rows of the correction table named `mode` (a quoted literal).
    void filterMode(const QString &mode);
    // bandstype: the first type named `name` becomes the selected type (ID,
    // freq); false (nothing changed) when there is none.
    bool selectPresetType(const QString &name);
    // Records the clicked row of `table` as currentRow and returns it.
    int tableClicked(QAbstractItemView *table);
    // Removes the filter; returns the number of rows then listed.
    int showAll();
    // bandstype: deletes the type at currentRow with all its presets (through
    // `bands`, which then lists that type's presets: none); refuses, with a
    // pop-up on `window`, the main screen's type.
    bool deletePsType(ModelView &bands, QWidget *window);

    // CSV interchange -----------------------------------------------------------
    // Empty names ask with a file dialog (a saved name without suffix gets
    // ".csv"). Log "exporting data to {name}" / "importing data from {name}".
    // Return false when a file could not be written or read (reported with a
    // log line and a pop-up), was refused or was cancelled. An import the user
    // chose the file for shows a progress bar with Cancel and ends with a
    // summary of what was added.
    bool exportData(const QString &filename = QString());
    bool importData(const QString &filename = QString());
    // Header of the model's column names 1..n, then every row under the
    // current filter as displayed. Written under a temporary name and renamed.
    bool writeCSV(const QString &fileName, QString *error = nullptr);
    // Appends the file's rows (header names decide the columns, see
    // planImport) in one transaction with one prepared insert: every row is
    // stored or none. Rows whose frequencies are not valid refuse the whole
    // file (listed in report->refused and `error`). progress may cancel.
    bool readCSV(const QString &fileName, QString *error = nullptr, ImportReport *report = nullptr,
                 const ImportProgress &progress = {});
    // The same on the file's text (a leading byte order mark is skipped).
    bool readCSVText(QString text, QString *error = nullptr, ImportReport *report = nullptr,
                     const ImportProgress &progress = {});

    void notifyLayoutChanged();
    // Forgets the keys the relation columns accept, so that rows added to a
    // related table since (a new preset type) are accepted as keys.
    void refreshRelations();

private:
    std::unique_ptr<CustomTableModel> model_;
    std::unique_ptr<QDataWidgetMapper> mapper_;
    QSqlDatabase db_;
};

}  // namespace orvanta
