#include "configview/ConfigModels.h"

#include <QComboBox>
#include <QHeaderView>
#include <QSqlRecord>
#include <QSqlRelation>
#include <QSqlRelationalDelegate>
#include <QTableView>

#include "base/Windows.h"
#include "configview/ConfigTableDelegate.h"
#include "configview/ControlMapper.h"

namespace orvanta {

namespace {

void comboOn(QWidget *window, const char *name, ModelView &mv, int column) {
    if (!window) return;
    auto *box = control<QComboBox>(window, name);
    box->setModel(mv.tm);
    box->setModelColumn(column);
}

void frequencyRelations(QSqlRelationalTableModel *tm, bool visibleFlag) {
    tm->setRelation(2, QSqlRelation(QStringLiteral("freqtype"), QStringLiteral("ID"), QStringLiteral("preset")));
    if (visibleFlag)
        tm->setRelation(5, QSqlRelation(QStringLiteral("boolean"), QStringLiteral("ID"), QStringLiteral("value")));
    tm->setRelation(6, QSqlRelation(QStringLiteral("SVGColour"), QStringLiteral("ID"), QStringLiteral("colour")));
}

const char *const kMarkerColumns[4] = {"m1f", "m2f", "m3f", "m4f"};

}  // namespace

std::unique_ptr<ConfigModels> ConfigModels::create(const QSqlDatabase &db, const Windows &w,
                                                   const std::function<void()> &fillSpurBox) {
    auto m = std::make_unique<ConfigModels>();
    const auto make = [&db](const char *table, QSet<int> ro = {}) {
        return std::make_unique<ModelView>(QString::fromLatin1(table), db, std::move(ro));
    };

    // The control references (which table column each mapped control shows):
    // the two mappers below look their controls up in it.
    m->maps = make("mapping");
    m->maps->tm->select();

    // The presets as the editor shows them (type and colour by name).
    m->bands = make("frequencies");
    ModelView &bands = *m->bands;
    bands.tm->setSort(3, Qt::AscendingOrder);
    bands.tm->setHeaderData(5, Qt::Horizontal, QStringLiteral("visible"));
    bands.tm->setEditStrategy(QSqlTableModel::OnRowChange);
    frequencyRelations(bands.tm, true);
    QTableView *freqTable = w.presetFreqs ? control<QTableView>(w.presetFreqs, "freqTable") : nullptr;
    if (freqTable) freqTable->setItemDelegate(new QSqlRelationalDelegate(freqTable));
    bands.tm->select();

    // The preset types, edited in the preset window.
    m->bandstype = make("freqtype");
    m->bandstype->tm->select();
    if (w.presetFreqs) {
        auto *typeTable = control<QTableView>(w.presetFreqs, "typeTable");
        typeTable->setModel(m->bandstype->tm);
        typeTable->hideColumn(0);
    }

    // The stored level-correction tables (read-only here, written by the tools).
    m->correction = make("correction", {0, 1, 2, 3});
    m->correction->tm->select();
    if (w.offset) {
        auto *cTable = control<QTableView>(w.offset, "c_table");
        cTable->setModel(m->correction->tm);
        cTable->resizeColumnsToContents();
        cTable->hideColumn(0);
    }

    // The colour names, for the preset import.
    m->colours = make("SVGColour");
    m->colours->tm->select();

    // The presets with their raw visible flag (no relation on column 5): the
    // plots' preset markers.
    m->presetmarker = make("frequencies");
    frequencyRelations(m->presetmarker->tm, false);
    m->presetmarker->tm->setSort(3, Qt::AscendingOrder);
    m->presetmarker->tm->select();

    // The presets offered in the main window's band list.
    m->bandselect = make("frequencies");
    frequencyRelations(m->bandselect->tm, true);
    m->bandselect->tm->setSort(3, Qt::AscendingOrder);
    comboOn(w.main, "band_box", *m->bandselect, 1);
    m->bandselect->tm->select();

    // The main window's type filter (on its own read-only model of the types),
    // and the preset table once the types exist.
    m->typeselect = make("freqtype", {0, 1, 2});
    m->typeselect->tm->select();
    comboOn(w.main, "filterBox", *m->typeselect, 1);
    if (freqTable) {
        freqTable->setModel(bands.tm);
        freqTable->hideColumn(0);
        freqTable->resizeColumnsToContents();
    }

    // The trace colours of the preferences.
    m->tracecolours = make("trace", {0, 1});
    m->tracecolours->tm->setRelation(
        2, QSqlRelation(QStringLiteral("SVGColour"), QStringLiteral("ID"), QStringLiteral("colour")));
    m->tracecolours->tm->setEditStrategy(QSqlTableModel::OnFieldChange);
    m->tracecolours->tm->select();
    if (w.settings) {
        auto *colourTable = control<QTableView>(w.settings, "colourTable");
        colourTable->setItemDelegate(new ConfigTableDelegate(colourTable));  // names with a swatch
        colourTable->setModel(m->tracecolours->tm);
        m->tracecolours->tm->setHeaderData(1, Qt::Horizontal, QStringLiteral("Trace"));
        m->tracecolours->tm->setHeaderData(2, Qt::Horizontal, QStringLiteral("Colour"));
        colourTable->hideColumn(0);
        colourTable->verticalHeader()->setVisible(true);
        colourTable->resizeColumnsToContents();
    }

    // The stored check boxes, restored into the forms.
    m->checkboxes = make("checkboxes");
    ControlMapper::attach(*m->checkboxes).mapWidget(QStringLiteral("checkboxes"), *m->maps, w);
    m->checkboxes->tm->select();
    m->checkboxes->restoreMapped();

    // The spur selector's entries ("off", "on", "auto"); the stored choice
    // (the check boxes' "spur" field) is put into it once the model is known.
    if (fillSpurBox) fillSpurBox();

    // The fixed choices of the combo boxes (RBW, trace and marker types,
    // correction modes): filled before the numbers mapper restores a choice.
    const auto list = [&](const char *type) {
        auto mv = make("combo");
        mv->tm->setFilter(QStringLiteral("type = '%1'").arg(QLatin1String(type)));  // fixed words only
        return mv;
    };
    m->rbwtext = list("rbw");
    comboOn(w.main, "rbw_box", *m->rbwtext, 0);
    m->rbwtext->tm->select();
    m->tracetext = list("trace");
    for (const char *n : {"t1_type", "t2_type", "t3_type", "t4_type"}) comboOn(w.main, n, *m->tracetext, 0);
    m->tracetext->tm->select();
    m->markertext = list("marker");
    for (const char *n : {"m1_type", "m2_type", "m3_type", "m4_type"}) comboOn(w.main, n, *m->markertext, 0);
    m->markertext->tm->select();
    m->correctiontext = list("correction");
    comboOn(w.offset, "correction_mode", *m->correctiontext, 0);
    m->correctiontext->tm->select();

    // The stored numbers and choices, restored last, into filled combo boxes.
    m->numbers = make("numbers");
    ControlMapper::attach(*m->numbers).mapWidget(QStringLiteral("numbers"), *m->maps, w);
    m->numbers->tm->select();
    m->numbers->restoreMapped();

    // CSV import of presets: names become keys.
    bands.typeLookup = m->bandstype.get();
    bands.colourLookup = m->colours.get();
    if (w.presetFreqs) {
        auto *editorFilter = control<QComboBox>(w.presetFreqs, "filterBox");
        bands.importTypeName = [editorFilter] { return editorFilter->currentText(); };
    }
    return m;
}

void ConfigModels::submitMappers() {
    checkboxes->submitMapper();
    numbers->submitMapper();
}

std::array<double, 4> ConfigModels::markerFrequencies() const {
    std::array<double, 4> hz{};
    const QSqlRecord rec = numbers->tm->record(0);
    for (int i = 0; i < 4; ++i) hz[size_t(i)] = rec.value(QLatin1String(kMarkerColumns[i])).toDouble();
    return hz;
}

void ConfigModels::storeMarkerFrequencies(const std::array<double, 4> &hz) {
    numbers->submitMapper();
    QSqlTableModel *tm = numbers->tm;
    for (int i = 0; i < 4; ++i) {
        const int c = tm->record().indexOf(QLatin1String(kMarkerColumns[i]));
        if (c >= 0) tm->setData(tm->index(0, c), hz[size_t(i)]);
    }
    tm->submit();
}

void ConfigModels::showRbwFor(bool basicModel) {
    rbwtext->tm->setFilter(basicModel ? QStringLiteral("type = 'rbw' AND value NOT IN ('0.2', '1', '850')")
                                      : QStringLiteral("type = 'rbw'"));
    rbwtext->tm->select();
}

QString ConfigModels::storedSpur() const {
    const QVariant v = checkboxes->tm->record(0).value(QStringLiteral("spur"));
    return v.isNull() ? QStringLiteral("auto") : v.toString();
}

int ConfigModels::typeTableClicked(QAbstractItemView *typeTable) {
    const int row = bandstype->tableClicked(typeTable->currentIndex().row());
    const QString name = bandstype->tm->record(row).value(QStringLiteral("preset")).toString();
    bands->filterType(true, name);
    bands->unlimited();
    return bands->tm->rowCount();
}

}  // namespace orvanta
