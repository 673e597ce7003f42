#include "presets/BandSelection.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontMetrics>
#include <QInputDialog>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSqlRecord>
#include <QTimer>
#include <cmath>

#include "base/Log.h"
#include "base/PopUp.h"
#include "base/UserTexts.h"
#include "configview/ConfigModels.h"
#include "config/CustomTableModel.h"
#include "config/ModelView.h"
#include "display/InfiniteLine.h"
#include "display/MarkerView.h"
#include "link/InstrumentLink.h"
#include "markers/Marker.h"
#include "presets/PresetLabelLook.h"
#include "presets/PresetMath.h"

namespace orvanta {

BandSelection::BandSelection(const PresetWidgets &widgets, ConfigModels &models, InstrumentLink &link,
                             std::array<MarkerView *, 4> markers, QObject *parent)
    : QObject(parent), w_(widgets), models_(models), link_(link), m_(markers) {
    askName = [](const QString &title, const QString &label) -> std::optional<QString> {
        QInputDialog dialog;
        dialog.setWindowTitle(title);
        dialog.setLabelText(label);
        dialog.setTextEchoMode(QLineEdit::Normal);
        dialog.setTextValue(QString());
        dialog.setOkButtonText(QStringLiteral("&OK"));  // also makes the dialog's buttons now
        // Wide enough for the whole title in the window manager's title bar
        // (a bolder, larger face than ours, beside its buttons), which
        // would otherwise cut it to "New fixed...cy Marker".
        QFont titleFont = dialog.font();
        titleFont.setBold(true);
        titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
        dialog.setMinimumWidth(QFontMetrics(titleFont).horizontalAdvance(title) + 160);
        // A preset needs a name: OK waits for one.
        if (auto *buttons = dialog.findChild<QDialogButtonBox *>()) {
            if (QPushButton *ok = buttons->button(QDialogButtonBox::Ok)) {
                ok->setEnabled(false);
                QObject::connect(&dialog, &QInputDialog::textValueChanged, ok,
                                 [ok](const QString &text) { ok->setEnabled(!text.trimmed().isEmpty()); });
            }
        }
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        const QString name = dialog.textValue().trimmed();
        if (name.isEmpty()) return std::nullopt;
        return name;
    };
    if (w_.presetLabel) new PresetLabelLook(w_.presetLabel);
    // Changes stored through the editor's models reach the main screen.
    connect(models_.bands->tm, &CustomTableModel::stored, this, &BandSelection::presetsChanged);
    connect(models_.bandstype->tm, &CustomTableModel::stored, this, &BandSelection::typesChanged);
}

void BandSelection::connectPassive() {
    if (w_.filterBox) {
        connect(w_.filterBox, &QComboBox::currentTextChanged, this, &BandSelection::freqMarkers);
        connect(w_.filterBox, &QComboBox::currentTextChanged, this, &BandSelection::mainFilter);
    }
    if (w_.presetMarker) connect(w_.presetMarker, &QAbstractButton::clicked, this, &BandSelection::freqMarkers);
    if (w_.presetLabel) connect(w_.presetLabel, &QAbstractButton::clicked, this, &BandSelection::freqMarkers);
    if (w_.addBandPreset) connect(w_.addBandPreset, &QAbstractButton::clicked, this, &BandSelection::addBand);
    if (w_.addFix) connect(w_.addFix, &QAbstractButton::clicked, this, &BandSelection::addFixed);
}

void BandSelection::connectActive() {
    if (w_.band_box)
        connect(w_.band_box, QOverload<int>::of(&QComboBox::activated), this, &BandSelection::band_changed);
}

void BandSelection::mainFilter(const QString &typeName) {
    MainFilterSteps steps;
    if (link_.model != Model::Unknown) steps.tinySA4 = link_.model == Model::Ultra;
    steps.applyType = [this](const QString &name) {
        // The type is looked up in the main screen's own list, the one the
        // user chose from; the editor's table may hold unsaved rows.
        ModelView &types = *models_.typeselect;
        if (!types.selectPresetType(name)) return;
        models_.bandstype->ID = types.ID;
        models_.bandstype->freq = types.freq;
        if (setMixer) setMixer(models_.bandstype->freq, link_.maxF);
    };
    steps.activateBandBox = [this] {
        // As if the user had chosen the current entry; before the active
        // wiring exists this applies nothing.
        if (w_.band_box && w_.band_box->currentIndex() >= 0) emit w_.band_box->activated(w_.band_box->currentIndex());
    };
    models_.bandselect->filterType(false, typeName, steps);
}

void BandSelection::showBandOfSweep() {
    if (!w_.band_box || !w_.start_freq) return;
    ModelView &list = *models_.bandselect;
    list.unlimited();
    QList<presets::Stored> stored;
    for (int r = 0; r < list.tm->rowCount(); ++r) {
        const QSqlRecord rec = list.tm->record(r);
        stored << presets::Stored{rec.value(QStringLiteral("startF")), rec.value(QStringLiteral("stopF"))};
    }
    presets::Sweep sweep;
    sweep.startMHz = w_.start_freq->value();
    sweep.stopMHz = w_.stop_freq->value();
    sweep.centreMHz = w_.centre_freq->value();
    sweep.toleranceMHz = 0.5 * std::pow(10.0, -w_.start_freq->decimals());
    const QSignalBlocker quiet(w_.band_box);
    w_.band_box->setCurrentIndex(presets::presetOfSweep(stored, sweep));
}

void BandSelection::presetsChanged() {
    presetsDirty_ = true;
    QTimer::singleShot(0, this, &BandSelection::refresh);
}

void BandSelection::typesChanged() {
    typesDirty_ = true;
    QTimer::singleShot(0, this, &BandSelection::refresh);
}

void BandSelection::refresh() {
    if (!presetsDirty_ && !typesDirty_) return;
    const bool types = typesDirty_;
    presetsDirty_ = typesDirty_ = false;
    if (types && w_.filterBox) {
        // The main screen's type list, with the same type still chosen (by
        // key: a renamed type keeps its place) and nothing applied.
        ModelView &list = *models_.typeselect;
        const QString before = w_.filterBox->currentText();
        const QSignalBlocker quiet(w_.filterBox);
        list.tm->select();
        list.unlimited();
        int row = -1;
        for (int r = 0; r < list.tm->rowCount() && row < 0; ++r)
            if (list.tm->record(r).value(QStringLiteral("ID")).toLongLong() == models_.bandstype->ID) row = r;
        if (row < 0) row = w_.filterBox->findText(before);
        w_.filterBox->setCurrentIndex(row);
    }
    // Names of types and colours come from joins: read the presets again.
    models_.bandselect->refreshRelations();
    models_.presetmarker->refreshRelations();
    {
        const QSignalBlocker quiet(w_.band_box);
        models_.bandselect->tm->select();
    }
    models_.presetmarker->tm->select();
    showBandOfSweep();
    freqMarkers();
}

bool BandSelection::editorRowStored() {
    QString why;
    if (models_.bands->storePending(&why)) return true;
    popUp(w_.mainWindow,
          QStringLiteral("The preset editor has a preset row that is not stored yet (%1).\n"
                         "Fill it in or delete it there, then add the preset again.")
              .arg(why),
          PopUpButtons::Ok, PopUpIcon::Warning);
    return false;
}

void BandSelection::band_changed() {
    if (!w_.band_box || w_.band_box->currentIndex() < 0) return;
    const QSqlRecord rec = models_.bandselect->tm->record(w_.band_box->currentIndex());
    const presets::Tuning t =
        presets::tuningFor(rec.value(QStringLiteral("startF")), rec.value(QStringLiteral("stopF")));
    if (t.band) {
        w_.start_freq->setValue(t.startMHz);
        w_.stop_freq->setValue(t.stopMHz);
        if (frequencyChanged) frequencyChanged(false);
    } else {
        w_.centre_freq->setValue(t.centreMHz);
        w_.span_freq->setValue(t.spanMHz);
        if (frequencyChanged) frequencyChanged(true);
    }
    models_.numbers->submitMapper();
    freqMarkers();
}

bool BandSelection::addBand() {
    if (w_.m1_type && w_.m1_type->currentText() == QLatin1String("Off")) {
        popUp(w_.mainWindow, QStringLiteral("Please enable Marker 1"), PopUpButtons::Ok, PopUpIcon::Info);
        return false;
    }
    if (w_.m2_type && w_.m2_type->currentText() == QLatin1String("Off")) return false;
    const double f1 = m_[0]->marker().frequency(), f2 = m_[1]->marker().frequency();
    if (f1 >= f2) {
        popUp(w_.mainWindow, QStringLiteral("M1 frequency >= M2 frequency"), PopUpButtons::Ok, PopUpIcon::Info);
        return false;
    }
    if (!editorRowStored()) return false;
    const qint64 type =
        models_.bandstype->fetch_ID(QStringLiteral("preset"), w_.filterBox ? w_.filterBox->currentText() : QString());
    const std::optional<QString> name =
        askName(QStringLiteral("New Frequency Band"), QStringLiteral("Enter a name for the new band."));
    if (!name) return false;
    return models_.bands->insertData(
        {{QStringLiteral("name"), *name},
         {QStringLiteral("type"), type},
         {QStringLiteral("startF"), qint64(std::trunc(f1))},
         {QStringLiteral("stopF"), qint64(std::trunc(f2))},
         {QStringLiteral("visible"), 1},
         {QStringLiteral("colour"), models_.colours->fetch_ID(QStringLiteral("colour"), QStringLiteral("green"))}});
}

bool BandSelection::addFixed() {
    if (!editorRowStored()) return false;
    const std::optional<QString> name =
        askName(QStringLiteral("New fixed frequency Marker"), QStringLiteral("Enter a name for the fixed Marker"));
    if (!name) return false;
    return models_.bands->insertData(
        {{QStringLiteral("name"), *name},
         {QStringLiteral("type"), 12},
         {QStringLiteral("startF"), qint64(std::trunc(m_[0]->marker().frequency()))},
         {QStringLiteral("stopF"), 0},
         {QStringLiteral("visible"), 1},
         {QStringLiteral("colour"), models_.colours->fetch_ID(QStringLiteral("colour"), QStringLiteral("orange"))}});
}

void BandSelection::freqMarkers() {
    MarkerView *m1 = m_[0], *m2 = m_[1];
    m1->delFreqMarkers();
    m2->delFreqMarkers();
    if (!w_.presetMarker || !w_.presetMarker->isChecked()) return;
    const Qt::CheckState labels = w_.presetLabel ? w_.presetLabel->checkState() : Qt::Unchecked;
    const bool labelled = labels != Qt::Unchecked;
    ModelView &pm = *models_.presetmarker;
    pm.unlimited();
    for (int r = 0; r < pm.tm->rowCount(); ++r) {
        const QSqlRecord rec = pm.tm->record(r);
        const QVariant startF = rec.value(QStringLiteral("startF"));
        const QVariant stopF = rec.value(QStringLiteral("stopF"));
        const QString colour = rec.value(QStringLiteral("colour")).toString();
        const QString name = rec.value(QStringLiteral("name")).toString();
        bool ok = false;
        const double start = startF.toString().toDouble(&ok);
        if (!ok || !std::isfinite(start)) {
            logLine(text::markerValueError());
            continue;
        }
        if (presets::isFixed(stopF)) {
            if (rec.value(QStringLiteral("visible")).toInt() == 0) continue;
            m1->addFreqMarker(start, colour, name, false, labelled);
            if (labels == Qt::Checked && m1->lastPreset) {
                m1->lastPreset->setLabelRotation(90);
                m1->lastPreset->setLabelPlace(0);
            }
        } else if (presets::isBand(startF, stopF)) {
            bool okStop = false;
            const double stop = stopF.toString().toDouble(&okStop);
            if (!okStop || !std::isfinite(stop)) {
                logLine(text::markerValueError());
                continue;
            }
            m1->addFreqMarker(start, colour, name, true, labelled);
            m2->addFreqMarker(stop, colour, name, true, labelled);
        }
    }
}

void BandSelection::setPreferences() {
    models_.checkboxes->submitMapper();
    models_.bands->storePending();  // a row that cannot be stored stays out of the table
    if (moveThreshold && w_.peakThreshold) moveThreshold(w_.peakThreshold->value());
    if (showLevelLines)
        showLevelLines(w_.neg25Line && w_.neg25Line->isChecked(), w_.zeroLine && w_.zeroLine->isChecked(),
                       w_.plus6Line && w_.plus6Line->isChecked());
    if (w_.presetMarker && w_.presetMarker->isChecked()) freqMarkers();
}

}  // namespace orvanta
