#include "presets/BandSelection.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QInputDialog>
#include <QSpinBox>
#include <QSqlRecord>
#include <cmath>

#include "app/Log.h"
#include "app/PopUp.h"
#include "config/ConfigModels.h"
#include "config/CustomTableModel.h"
#include "config/ModelView.h"
#include "display/InfiniteLine.h"
#include "link/Analyser.h"
#include "markers/Marker.h"
#include "presets/PresetMath.h"
#include "sweep/SweepControls.h"

namespace orvanta {

BandSelection::BandSelection(const PresetWidgets &widgets, ConfigModels &models, Analyser &analyser,
                             SweepControls &sweep, std::array<Marker *, 4> markers, QObject *parent)
    : QObject(parent), w_(widgets), models_(models), a_(analyser), sweep_(sweep), m_(markers) {
    askName = [](const QString &title, const QString &label) {
        return QInputDialog::getText(nullptr, title, label, QLineEdit::Normal, QString());
    };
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
    if (a_.tinySA4 != ModelFlag::Undetermined) steps.tinySA4 = a_.tinySA4 == ModelFlag::Ultra;
    steps.activateBandBox = [this] {
        // As if the user had chosen the current entry; before the active
        // wiring exists this applies nothing.
        if (w_.band_box && w_.band_box->currentIndex() >= 0)
            emit w_.band_box->activated(w_.band_box->currentIndex());
    };
    steps.bandstype = models_.bandstype.get();
    steps.isMixerMode = [this] { sweep_.isMixerMode(models_.bandstype->freq, a_.maxF); };
    models_.bandselect->filterType(false, typeName, steps);
}

void BandSelection::band_changed() {
    if (!w_.band_box || w_.band_box->currentIndex() < 0) return;
    const QSqlRecord rec = models_.bandselect->tm->record(w_.band_box->currentIndex());
    const presets::Tuning t = presets::tuningFor(rec.value(QStringLiteral("startF")), rec.value(QStringLiteral("stopF")));
    if (t.band) {
        w_.start_freq->setValue(t.startMHz);
        w_.stop_freq->setValue(t.stopMHz);
        sweep_.freq_changed(false);
    } else {
        w_.centre_freq->setValue(t.centreMHz);
        w_.span_freq->setValue(t.spanMHz);
        sweep_.freq_changed(true);
    }
    models_.numbers->submitMapper();
    freqMarkers();
}

void BandSelection::addBand() {
    if (w_.m1_type && w_.m1_type->currentText() == QLatin1String("Off")) {
        popUp(w_.mainWindow, QStringLiteral("Please enable Marker 1"), QStringLiteral("Ok"), QStringLiteral("Info"));
        return;
    }
    if (w_.m2_type && w_.m2_type->currentText() == QLatin1String("Off")) return;
    const double f1 = m_[0]->frequency(), f2 = m_[1]->frequency();
    if (f1 >= f2) {
        popUp(w_.mainWindow, QStringLiteral("M1 frequency >= M2 frequency"), QStringLiteral("Ok"),
              QStringLiteral("Info"));
        return;
    }
    const qint64 type = models_.bandstype->fetch_ID(QStringLiteral("preset"),
                                                    w_.filterBox ? w_.filterBox->currentText() : QString());
    const QString name =
        askName(QStringLiteral("New Frequency Band"), QStringLiteral("Enter a name for the new band."));
    models_.bands->insertData({{QStringLiteral("name"), name},
                               {QStringLiteral("type"), type},
                               {QStringLiteral("startF"), qint64(std::trunc(f1))},
                               {QStringLiteral("stopF"), qint64(std::trunc(f2))},
                               {QStringLiteral("visible"), 1},
                               {QStringLiteral("colour"), models_.colours->fetch_ID(QStringLiteral("colour"),
                                                                                   QStringLiteral("green"))}});
}

void BandSelection::addFixed() {
    const QString name =
        askName(QStringLiteral("New fixed frequency Marker"), QStringLiteral("Enter a name for the fixed Marker"));
    models_.bands->insertData({{QStringLiteral("name"), name},
                               {QStringLiteral("type"), 12},
                               {QStringLiteral("startF"), qint64(std::trunc(m_[0]->frequency()))},
                               {QStringLiteral("stopF"), 0},
                               {QStringLiteral("visible"), 1},
                               {QStringLiteral("colour"), models_.colours->fetch_ID(QStringLiteral("colour"),
                                                                                   QStringLiteral("orange"))}});
}

void BandSelection::freqMarkers() {
    Marker *m1 = m_[0], *m2 = m_[1];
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
            logLine(QStringLiteral("freqMarkers(): value error"));
            continue;
        }
        if (presets::isFixed(stopF)) {
            if (rec.value(QStringLiteral("visible")).toInt() == 0) continue;
            m1->addFreqMarker(start, colour, name, false, labelled);
            if (labels == Qt::Checked && m1->marker) {
                m1->marker->setLabelRotation(90);
                m1->marker->setLabelPlace(0);
            }
        } else if (presets::isBand(startF, stopF)) {
            bool okStop = false;
            const double stop = stopF.toString().toDouble(&okStop);
            if (!okStop || !std::isfinite(stop)) {
                logLine(QStringLiteral("freqMarkers(): value error"));
                continue;
            }
            m1->addFreqMarker(start, colour, name, true, labelled);
            m2->addFreqMarker(stop, colour, name, true, labelled);
        }
    }
}

void BandSelection::setPreferences() {
    models_.checkboxes->submitMapper();
    models_.bands->tm->submitAll();
    if (moveThreshold && w_.peakThreshold) moveThreshold(w_.peakThreshold->value());
    if (showLevelLines)
        showLevelLines(w_.neg25Line && w_.neg25Line->isChecked(), w_.zeroLine && w_.zeroLine->isChecked(),
                       w_.plus6Line && w_.plus6Line->isChecked());
    if (w_.presetMarker && w_.presetMarker->isChecked()) freqMarkers();
}

}  // namespace orvanta
