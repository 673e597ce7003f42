#pragma once
// One table model of the configuration database with what belongs to it: the
// optional controls bound to a one-row table of control values (attached by
// the widget layer), the row last clicked in its table view, and the generic
// operations that the features call (row insert/delete, lookups, filters,
// CSV writing and reading). No widgets: the file dialogs, progress and
// messages of an export or import the user starts are in configview/.
// GUI thread only; the wrapper owns its model and binding for the whole run.
#include <QPair>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

#include "config/ControlBinding.h"
#include "config/CustomTableModel.h"
#include "config/TableImport.h"

namespace orvanta {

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

    CustomTableModel *tm = nullptr;  // owned
    int currentRow = 0;              // row last clicked in the table view
    qint64 ID = 0;                   // bandstype only: key of the main screen's preset type
    double freq = 0;                 // bandstype only: its mixer LO frequency, Hz (0: no mixer)

    // Used by readCSV: preset type names and colour names are turned into keys
    // with fetch_ID on these wrappers; presets without a type get the type
    // named by importTypeName() (the preset editor's filterBox text).
    ModelView *typeLookup = nullptr;
    ModelView *colourLookup = nullptr;
    std::function<QString()> importTypeName;

    // (Re)sets the model to table_name.
    void createTableModel(const QString &table_name);

    // Bound controls -----------------------------------------------------------
    // Takes the controls bound to row 0 (only checkboxes and numbers have any).
    void setBinding(std::unique_ptr<ControlBinding> binding);
    ControlBinding *binding() const { return binding_.get(); }
    // Writes the stored values into the bound controls (none: nothing).
    void restoreMapped();
    // Writes every bound control's value into row 0 and stores the row;
    // false without bound controls.
    bool submitMapper();

    // Rows -------------------------------------------------------------------
    void addRow();                       // empty row at currentRow (model only)
    void deleteRow(bool single = true);  // currentRow, or every row under the filter
    // Stores a row the user is still editing (row-change strategy). False,
    // with the row kept as it is, when it cannot be stored (a new row with
    // nothing filled in, a row the model's rowProblem refuses); `why` then
    // says so.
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
    // Records the row clicked in the table view (its current row; -1 for
    // none counts as 0) as currentRow and returns it.
    int tableClicked(int row);
    // Removes the filter; returns the number of rows then listed.
    int showAll();
    // bandstype: deletes the type at currentRow with all its presets (through
    // `bands`, which then lists that type's presets: none). Refuses the main
    // screen's type: false, and `refusal` says why (the caller shows it).
    bool deletePsType(ModelView &bands, QString *refusal = nullptr);

    // CSV interchange (the user's export and import: configview/TableTransfer)
    // Header of the model's column names 1..n, then every row under the
    // current filter as displayed. Written under a temporary name and renamed
    // once every write and the close succeeded (SafeFile): false, with the
    // reason in `error`, on a full disk or any other failure, and then no
    // file of that name appears or changes.
    bool writeCSV(const QString &fileName, QString *error = nullptr);
    // What a row whose frequencies are not valid does to the import.
    enum class RefusedRows {
        RefuseFile,  // nothing is stored (a file the user chose: they correct it)
        SkipRows,    // the other rows are stored (the upgrade: the file is the user's old presets)
    };
    // Appends the file's rows (header names decide the columns, see
    // planImport) in one transaction with one prepared insert: every row
    // that is stored is stored together, or none. Rows whose frequencies are
    // not valid are listed in report->refused; with RefuseFile they refuse
    // the whole file (false, and `error` lists them), with SkipRows the
    // others are stored (true). progress may cancel.
    bool readCSV(const QString &fileName, QString *error = nullptr, ImportReport *report = nullptr,
                 const ImportProgress &progress = {}, RefusedRows refused = RefusedRows::RefuseFile);
    // The same on the file's text (a leading byte order mark is skipped).
    bool readCSVText(QString text, QString *error = nullptr, ImportReport *report = nullptr,
                     const ImportProgress &progress = {}, RefusedRows refused = RefusedRows::RefuseFile);

    void notifyLayoutChanged();
    // Forgets the keys the relation columns accept, so that rows added to a
    // related table since (a new preset type) are accepted as keys.
    void refreshRelations();

private:
    std::unique_ptr<CustomTableModel> model_;
    std::unique_ptr<ControlBinding> binding_;
    QSqlDatabase db_;
};

}  // namespace orvanta
