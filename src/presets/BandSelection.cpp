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
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QThreadPool>
#include <QTimer>
#include <cmath>
#include <qcustomplot.h>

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
#include "sweep/Worker.h"

namespace orvanta {

namespace {
// Where a preset line's label sits until the user drags it: near the top for
// a band edge; near the bottom for a fixed marker, at the very bottom when
// the labels of fixed markers stand upright (labels fully checked).
double defaultLabelPlace(presets::PresetEdge::Kind kind, Qt::CheckState labels) {
    if (kind != presets::PresetEdge::Kind::Fixed) return 0.97;
    return labels == Qt::Checked ? 0 : 0.04;
}
}  // namespace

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
    // The lines within the graph's range are drawn: a new range, new lines.
    if (m_[0] && m_[0]->graph())
        connect(m_[0]->graph()->xAxis, QOverload<const QCPRange &>::of(&QCPAxis::rangeChanged), this,
                &BandSelection::rangeChanged);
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
    // The list's own rows, in its order, read with a forward-only query of
    // its own statement: a type of tens of thousands of presets is not
    // loaded into the list (and its drop-down) for this.
    QSqlTableModel *list = models_.bandselect->tm;
    QList<presets::Stored> stored;
    QSqlQuery q(list->database());
    q.setForwardOnly(true);
    const QString statement = list->query().lastQuery();
    // Of the rows the list selects, only the two frequencies.
    const int from = statement.indexOf(QLatin1String(" FROM "));
    const QString table = list->database().driver()->escapeIdentifier(list->tableName(), QSqlDriver::TableName);
    if (statement.startsWith(QLatin1String("SELECT ")) && from > 0 &&
        q.exec(QStringLiteral("SELECT %1.\"startF\", %1.\"stopF\"").arg(table) + statement.mid(from)))
        while (q.next()) stored << presets::Stored{q.value(0), q.value(1)};
    presets::Sweep sweep;
    sweep.startMHz = w_.start_freq->value();
    sweep.stopMHz = w_.stop_freq->value();
    sweep.centreMHz = w_.centre_freq->value();
    sweep.toleranceMHz = 0.5 * std::pow(10.0, -w_.start_freq->decimals());
    const int row = presets::presetOfSweep(stored, sweep);
    while (row >= list->rowCount() && list->canFetchMore()) list->fetchMore();
    const QSignalBlocker quiet(w_.band_box);
    w_.band_box->setCurrentIndex(row);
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
    {
        const QSignalBlocker quiet(w_.band_box);
        models_.bandselect->tm->select();
    }
    linesStale_ = true;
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
    if (linesStale_) readPresetLines();
    drawPresetLines();
}

void BandSelection::readPresetLines() {
    linesStale_ = false;
    const int generation = ++linesRead_;
    const QSqlDatabase db = models_.presetmarker->tm->database();
    const QString file = db.databaseName();
    // A table of tens of thousands of presets takes a tenth of a second to
    // read: on the pool, over a connection of its own, while the window
    // goes on; the lines follow when it is there. (A database in memory has
    // no second connection: read at once.)
    if (!w_.pool || file.isEmpty() || file == QLatin1String(":memory:")) {
        linesArrived(generation, presets::presetLines(presets::storedPresets(db)));
        return;
    }
    w_.pool->start(new Worker(QStringLiteral("presetLines"), [this, generation, file] {
        presets::PresetLineTable table = presets::presetLines(presets::storedPresets(file));
        // The pool is waited for before this object goes.
        QMetaObject::invokeMethod(
            this,
            [this, generation, table = std::move(table)]() mutable { linesArrived(generation, std::move(table)); },
            Qt::QueuedConnection);
    }));
}

void BandSelection::linesArrived(int generation, presets::PresetLineTable table) {
    if (generation != linesRead_) return;  // a newer read is on its way
    keepDraggedLabels();
    presets::carryLabelPlaces(lines_, &table);
    lines_ = std::move(table);
    // One line per preset that cannot be drawn, as many as a reader can use.
    constexpr int kLogged = 10;
    for (int i = 0; i < lines_.valueErrors && i < kLogged; ++i) logLine(text::markerValueError());
    if (lines_.valueErrors > kLogged)
        logLine(QStringLiteral("freqMarkers(): value error in %1 more presets").arg(lines_.valueErrors - kLogged));
    drawnFirst_.clear();  // the places are kept: the old indexes mean nothing now
    drawnSecond_.clear();
    drawPresetLines();
}

void BandSelection::rangeChanged() {
    if (redrawQueued_) return;
    // A drag or a wheel turn changes the range many times between two
    // repaints: the lines follow once per turn of the event loop.
    redrawQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        redrawQueued_ = false;
        drawPresetLines();
    });
}

void BandSelection::keepDraggedLabels() {
    // A label the user moved along its line keeps its place when the line
    // leaves the view and comes back.
    const auto labels = Qt::CheckState(labelsDrawn_);
    const auto keep = [labels](MarkerView *m, const QVector<int> &drawn, QVector<presets::PresetEdge> &edges) {
        if (labels == Qt::Unchecked) return;
        for (int i = 0; i < drawn.size() && i < m->fifo.size(); ++i) {
            presets::PresetEdge &e = edges[drawn.at(i)];
            const double place = m->fifo.at(i)->labelPlace();
            e.labelPlace = place == defaultLabelPlace(e.kind, labels) ? -1 : place;
        }
    };
    keep(m_[0], drawnFirst_, lines_.first);
    keep(m_[1], drawnSecond_, lines_.second);
}

void BandSelection::drawPresetLines() {
    MarkerView *m1 = m_[0], *m2 = m_[1];
    keepDraggedLabels();
    m1->delFreqMarkers();
    m2->delFreqMarkers();
    drawnFirst_.clear();
    drawnSecond_.clear();
    if (!w_.presetMarker || !w_.presetMarker->isChecked()) return;
    const Qt::CheckState labels = w_.presetLabel ? w_.presetLabel->checkState() : Qt::Unchecked;
    const bool labelled = labels != Qt::Unchecked;
    labelsDrawn_ = labels;
    QCustomPlot *graph = m1->graph();
    const QCPRange range = graph->xAxis->range();
    // One line per three pixel columns at most: denser lines cannot be told
    // apart, and a view over thousands of presets would cost a repaint each.
    constexpr int kPixelsPerLine = 3;
    const int columns = qMax(1, graph->axisRect()->width() / kPixelsPerLine);
    drawnFirst_ = presets::edgesToDraw(lines_.first, range.lower, range.upper, columns);
    for (int i : drawnFirst_) {
        const presets::PresetEdge &e = lines_.first.at(i);
        const bool fixed = e.kind == presets::PresetEdge::Kind::Fixed;
        m1->addFreqMarker(e.hz, e.colour, e.name, !fixed, labelled);
        if (fixed && labels == Qt::Checked && m1->lastPreset) {
            m1->lastPreset->setLabelRotation(90);
            m1->lastPreset->setLabelPlace(0);
        }
        if (labelled && e.labelPlace >= 0 && m1->lastPreset) m1->lastPreset->setLabelPlace(e.labelPlace);
    }
    drawnSecond_ = presets::edgesToDraw(lines_.second, range.lower, range.upper, columns);
    for (int i : drawnSecond_) {
        const presets::PresetEdge &e = lines_.second.at(i);
        m2->addFreqMarker(e.hz, e.colour, e.name, true, labelled);
        if (labelled && e.labelPlace >= 0 && m2->lastPreset) m2->lastPreset->setLabelPlace(e.labelPlace);
    }
}

void BandSelection::setPreferences() {
    linesStale_ = true;  // the editor closed: whatever it stored is drawn
    models_.checkboxes->submitMapper();
    models_.bands->storePending();  // a row that cannot be stored stays out of the table
    if (moveThreshold && w_.peakThreshold) moveThreshold(w_.peakThreshold->value());
    if (showLevelLines)
        showLevelLines(w_.neg25Line && w_.neg25Line->isChecked(), w_.zeroLine && w_.zeroLine->isChecked(),
                       w_.plus6Line && w_.plus6Line->isChecked());
    if (w_.presetMarker && w_.presetMarker->isChecked()) freqMarkers();
}

}  // namespace orvanta
