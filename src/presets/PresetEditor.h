#pragma once
#include <QObject>

class QAbstractButton;
class QComboBox;
class QDialog;
class QSpinBox;
class QTableView;
class QWidget;

namespace orvanta {

struct ConfigModels;

// The controls of the preset editor's form ("bands.ui").
struct PresetEditorWidgets {
    QDialog *dialog = nullptr;
    QTableView *freqTable = nullptr, *typeTable = nullptr;
    QSpinBox *psCount = nullptr;
    QAbstractButton *addPs = nullptr, *deletePs = nullptr, *deleteAll = nullptr, *addPsType = nullptr,
                    *deletePsType = nullptr, *clearFilter = nullptr, *exportPs = nullptr, *importPs = nullptr;
    QComboBox *importType = nullptr;  // filterBox: type for imported presets without one
    // Looks every control up by name; throws MissingControl.
    static PresetEditorWidgets find(QWidget *window);
};

// The preset editor: presets and preset types edited in two tables, stored
// as the user leaves a row (an edited stored row, or a named new type, at
// once), deleted after a confirmation that says how many presets go, and
// exported or imported as CSV. A row that cannot be stored yet (a new row
// with nothing filled in) is never dropped by another operation: that
// operation is refused with a message instead. GUI thread only.
class PresetEditor : public QObject {
    Q_OBJECT
public:
    PresetEditor(const PresetEditorWidgets &widgets, ConfigModels &models, QObject *parent = nullptr);

    void open();            // shows the editor with every preset loaded and counted
    void connectPassive();  // the editor's buttons and tables

    // The button operations.
    void addPreset();
    void deletePreset();
    void deleteListed();
    void addType();
    void deleteType();
    void typeClicked();
    void showAll();
    void exportPresets();
    void importPresets();

private:
    // The editor closes: pending rows stored, or dropped with a message.
    void closing();
    bool presetRowStored();  // the pending preset row stored, or a message
    void storeEditedRow(bool types, int row);
    void changed(bool types);  // stored presets or types changed: tables, count, type list
    void refresh();
    void fillImportTypes();
    void count();

    PresetEditorWidgets w_;
    ConfigModels &models_;
    bool refreshPending_ = false, typesChanged_ = false;
};

}  // namespace orvanta
