#pragma once
#include <QObject>
#include <array>
#include <functional>
#include <optional>

#include "presets/PresetLines.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QSpinBox;
class QThreadPool;
class QWidget;

namespace orvanta {

class InstrumentLink;
class MarkerView;
struct ConfigModels;

// Controls of the main screen's presets and of the preferences they apply.
struct PresetWidgets {
    QWidget *mainWindow = nullptr;
    QComboBox *filterBox = nullptr;  // preset type
    QComboBox *band_box = nullptr;   // presets of the type
    QCheckBox *presetMarker = nullptr;
    QCheckBox *presetLabel = nullptr;  // tri-state
    QAbstractButton *addBandPreset = nullptr;
    QAbstractButton *addFix = nullptr;
    QComboBox *m1_type = nullptr, *m2_type = nullptr;
    QDoubleSpinBox *start_freq = nullptr, *stop_freq = nullptr, *centre_freq = nullptr, *span_freq = nullptr;
    // settings dialog
    QSpinBox *peakThreshold = nullptr;
    QCheckBox *neg25Line = nullptr, *zeroLine = nullptr, *plus6Line = nullptr;
    // Where the preset lines are read from the database (waited for before
    // the BandSelection goes); null: on the GUI thread.
    QThreadPool *pool = nullptr;
};

// Band selection on the main screen, the preset marker lines and the
// application of the preferences. GUI thread only.
class BandSelection : public QObject {
    Q_OBJECT
public:
    BandSelection(const PresetWidgets &widgets, ConfigModels &models, InstrumentLink &link,
                  std::array<MarkerView *, 4> markers, QObject *parent = nullptr);

    // The sweep's side of a chosen preset (set by the application): the
    // external mixer's LO (Hz, 0 = none) with the highest frequency of the
    // fields (MHz), and the frequency fields changed in the start/stop form
    // (centre false) or the centre/span form.
    std::function<void(double loHz, double maxF)> setMixer;
    std::function<void(bool centre)> frequencyChanged;

    // Limit lines the preferences move and show (set by the display).
    std::function<void(double dBm)> moveThreshold;
    std::function<void(bool best, bool maximum, bool damage)> showLevelLines;
    // Asks the user for a preset's name: nothing when the user cancelled.
    // The default is a text input dialog whose OK needs a name.
    std::function<std::optional<QString>(const QString &title, const QString &label)> askName;

    void mainFilter(const QString &typeName);  // filterBox text changed (and set-up)
    void band_changed();
    // Store a preset from the markers. Nothing is stored when the user
    // cancels the name question, or (with a message) when the preset editor
    // holds a row that cannot be stored yet. False when nothing was stored.
    bool addBand();
    bool addFixed();
    // Redraws the preset marker lines: those within the main graph's range
    // (at most one per three pixel columns), read from the database again
    // when the presets changed since. The lines follow the graph's range by
    // themselves.
    void freqMarkers();
    void setPreferences();
    // Shows in band_box the preset the sweep is on (or nothing), applying nothing.
    void showBandOfSweep();
    // The stored presets or preset types changed: band_box, the type list and
    // the preset marker lines are read again, a moment later (several
    // changes in a row are read once). Never changes the sweep.
    void presetsChanged();
    void typesChanged();

    void connectPassive();  // filterBox, presetMarker, presetLabel, addBandPreset, addFix
    void connectActive();   // band_box

private:
    void refresh();
    bool editorRowStored();
    void readPresetLines();
    void linesArrived(int generation, presets::PresetLineTable table);
    void drawPresetLines();
    void rangeChanged();
    void keepDraggedLabels();

    PresetWidgets w_;
    bool presetsDirty_ = false, typesDirty_ = false;
    presets::PresetLineTable lines_;
    bool linesStale_ = true;     // read the presets again at the next redraw
    int linesRead_ = 0;          // reads started; only the last one's result is drawn
    bool redrawQueued_ = false;  // a range change waits for the event loop
    int labelsDrawn_ = 0;        // the labels' check state when the lines were drawn
    // The edges (indexes into lines_) whose lines marker 1 and marker 2
    // hold, in the order of their queues.
    QVector<int> drawnFirst_, drawnSecond_;
    ConfigModels &models_;
    InstrumentLink &link_;
    std::array<MarkerView *, 4> m_;  // M1..M4 as drawn: the preset lines live on M1 and M2
};

}  // namespace orvanta
