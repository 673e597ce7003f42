#pragma once
#include <QObject>
#include <array>
#include <functional>
#include <optional>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QSpinBox;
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

    PresetWidgets w_;
    bool presetsDirty_ = false, typesDirty_ = false;
    ConfigModels &models_;
    InstrumentLink &link_;
    std::array<MarkerView *, 4> m_;  // M1..M4 as drawn: the preset lines live on M1 and M2
};

}  // namespace orvanta
