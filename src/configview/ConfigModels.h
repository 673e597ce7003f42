#pragma once
// The fourteen table models of the configuration database, created at
// start-up in a fixed order, with the views of the forms bound to them and
// the two widget mappers that restore and store the persisted controls.
// GUI thread only; lives for the whole run.
#include <QSqlDatabase>
#include <array>
#include <functional>
#include <memory>

#include "config/ModelView.h"

class QAbstractItemView;

namespace orvanta {

struct Windows;

struct ConfigModels {
    std::unique_ptr<ModelView> maps;            // mapping
    std::unique_ptr<ModelView> bands;           // frequencies: preset editor (relations 2, 5, 6; by startF)
    std::unique_ptr<ModelView> bandstype;       // freqtype: typeTable, main filterBox; ID/freq = main screen's type
    std::unique_ptr<ModelView> correction;      // correction: c_table (columns 0-3 read-only)
    std::unique_ptr<ModelView> colours;         // SVGColour: name lookups
    std::unique_ptr<ModelView> presetmarker;    // frequencies: preset marker lines (relations 6, 2; by startF)
    std::unique_ptr<ModelView> bandselect;      // frequencies: band_box (relations 2, 5, 6; by startF)
    std::unique_ptr<ModelView> tracecolours;    // trace: colourTable (field change; columns 0-1 read-only)
    std::unique_ptr<ModelView> checkboxes;      // checkboxes: mapper on row 0
    std::unique_ptr<ModelView> rbwtext;         // combo type "rbw": rbw_box
    std::unique_ptr<ModelView> tracetext;       // combo type "trace": t1_type..t4_type
    std::unique_ptr<ModelView> markertext;      // combo type "marker": m1_type..m4_type
    std::unique_ptr<ModelView> correctiontext;  // combo type "correction": correction_mode
    std::unique_ptr<ModelView> numbers;         // numbers: mapper on row 0
    // freqtype again, read-only: the main window's filterBox. Its own model,
    // so that adding or deleting types in the editor's table never moves the
    // main screen's choice (which would apply another band).
    std::unique_ptr<ModelView> typeselect;

    // Creates, configures and selects the models in start-up order, binds the
    // views of the windows that exist (null windows are skipped, so the models
    // work without forms), restores the checkboxes-mapped controls, calls
    // fillSpurBox (the spur selector's entries), then the lists, then restores
    // the numbers-mapped controls. Throws MissingControl when a present window
    // lacks a view this needs.
    static std::unique_ptr<ConfigModels> create(const QSqlDatabase &db, const Windows &windows,
                                                const std::function<void()> &fillSpurBox = {});

    // Shutdown and explicit stores: the checkboxes mapper, then the numbers mapper.
    void submitMappers();

    // Marker positions in hertz kept in m1f..m4f of the numbers row. Storing
    // first submits the numbers mapper, so that controls changed by the
    // program since the last submit are not reset by the row's refresh.
    std::array<double, 4> markerFrequencies() const;
    void storeMarkerFrequencies(const std::array<double, 4> &hz);

    // The RBW list of rbw_box: every "rbw" entry, or for the basic model
    // (basicModel true) all but "0.2", "1" and "850", which only the Ultra has.
    void showRbwFor(bool basicModel);

    // The stored spur setting ("off", "on" or "auto"; "auto" when not stored).
    QString storedSpur() const;

    // The preset editor's type table was clicked: records the row, filters
    // bands on that type and returns the number of presets it lists.
    int typeTableClicked(QAbstractItemView *typeTable);
};

}  // namespace orvanta
