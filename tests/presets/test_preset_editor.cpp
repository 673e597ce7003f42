// The preset editor and the main screen's presets, driven through the real
// windows: editing types leaves the sweep alone, new presets and types show
// at once, name questions and confirmations behave, the tables read in MHz
// with swatches and check boxes, and CSV files land where the user expects.
#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QSqlRecord>
#include <QTableView>
#include <QtTest>
#include <qcustomplot.h>

#include "app/RunningApp.h"
#include "configview/ConfigModels.h"
#include "config/ModelView.h"
#include "display/InfiniteLine.h"
#include "display/MarkerView.h"
#include "markers/Marker.h"
#include "presets/BandSelection.h"
#include "configview/ConfigTableDelegate.h"
#include "configview/TableTransfer.h"
#include "app/SweepPanel.h"

using namespace orvanta;

namespace {

// The delegate's look of a cell, as a view paints it.
struct LookOf : ConfigTableDelegate {
    using ConfigTableDelegate::ConfigTableDelegate;
    QStyleOptionViewItem look(const QModelIndex &index) const {
        QStyleOptionViewItem o;
        initStyleOption(&o, index);
        return o;
    }
};

int column(QAbstractItemModel *m, const char *name) {
    return static_cast<QSqlTableModel *>(m)->record().indexOf(QString::fromLatin1(name));
}

int rowOf(QAbstractItemModel *m, const char *columnName, const QString &value) {
    const int c = column(m, columnName);
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->index(r, c).data().toString() == value) return r;
    return -1;
}

void clickCell(QTableView *view, const QModelIndex &index) {
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
}

// The editor open on the view's current cell.
QWidget *editorOf(QTableView *view) { return view->indexWidget(view->currentIndex()); }

// Types text into the open cell editor and leaves it with Enter.
void typeIntoEditor(QTableView *view, const QString &text) {
    QWidget *editor = editorOf(view);
    QVERIFY2(editor, "a cell editor is open");
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
}

// A click on a main-window button, after the user's move to that window
// (which ends an edit still open in the editor, as a window manager's focus
// change does).
void clickOnMain(test::RunningApp &r, const char *button) {
    QApplication::setActiveWindow(r.app->windows.main);
    QTest::mouseClick(control<QAbstractButton>(r.app->windows.main, button), Qt::LeftButton);
}

struct Screen {
    QString type, band;
    double start, stop;
    bool operator==(const Screen &o) const {
        return type == o.type && band == o.band && start == o.start && stop == o.stop;
    }
};
char *toString(const Screen &s) {
    return QTest::toString(QStringLiteral("%1 / %2 / %3-%4 MHz").arg(s.type, s.band).arg(s.start).arg(s.stop));
}

}  // namespace

class TestPresetEditor : public QObject {
    Q_OBJECT

    struct Editor {
        explicit Editor(test::RunningApp &r) : r(r) {
            d = r.dialog("presetFreqs");
            control<QAction>(r.app->windows.main, "actionPresets")->trigger();
            QVERIFY(QTest::qWaitForWindowExposed(d));
            freqTable = control<QTableView>(d, "freqTable");
            typeTable = control<QTableView>(d, "typeTable");
            bands = r.app->models->bands->tm;
            types = r.app->models->bandstype->tm;
        }
        void click(const char *button) { QTest::mouseClick(control<QAbstractButton>(d, button), Qt::LeftButton); }
        void press(const char *button) {
            auto *b = control<QAbstractButton>(d, button);
            QTest::mousePress(b, Qt::LeftButton);
            QTest::mouseRelease(b, Qt::LeftButton);
        }
        test::RunningApp &r;
        QDialog *d = nullptr;
        QTableView *freqTable = nullptr, *typeTable = nullptr;
        QSqlTableModel *bands = nullptr, *types = nullptr;
    };

    static Screen screen(test::RunningApp &r) {
        QWidget *m = r.app->windows.main;
        return {control<QComboBox>(m, "filterBox")->currentText(), control<QComboBox>(m, "band_box")->currentText(),
                control<QDoubleSpinBox>(m, "start_freq")->value(), control<QDoubleSpinBox>(m, "stop_freq")->value()};
    }
    static int presetCount(test::RunningApp &r) { return r.scalar("SELECT COUNT(*) FROM frequencies").toInt(); }

    // The frequency fields set as the user sets them, then their handler.
    static void tune(test::RunningApp &r, double centreMHz, double spanMHz) {
        control<QDoubleSpinBox>(r.app->windows.main, "centre_freq")->setValue(centreMHz);
        control<QDoubleSpinBox>(r.app->windows.main, "span_freq")->setValue(spanMHz);
        r.app->sweep->freq_changed(true);
    }
    static QStringList lineNames(const MarkerView *m) {
        QStringList out;
        for (const InfiniteLine *l : m->fifo) out << l->labelText();
        return out;
    }

private slots:
    // A table of thousands of presets: only the lines within the graph's
    // range are drawn, no more than one per three pixel columns, and they
    // follow a change of the range; a label the user moved keeps its place.
    void presetLinesFollowTheRange() {
        test::RunningApp r;
        QTemporaryDir dir;
        const QString path = dir.filePath("channels.csv");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("name,preset,startF,stopF,value,colour\r\n");
            f.write("wide,Amateur,150000000,151000000,True,red\r\n");
            for (int i = 0; i < 3000; ++i)  // every 10 kHz from 200 MHz
                f.write(QStringLiteral("ch%1,Amateur,%2,0,True,lime\r\n").arg(i).arg(200000000 + i * 10000).toUtf8());
        }
        QVERIFY(importTable(*r.app->models->bands, path));
        MarkerView *m1 = r.app->markerViews[0], *m2 = r.app->markerViews[1];
        auto *graph = control<QCustomPlot>(r.app->windows.main, "graphWidget");
        const auto inRange = [graph](const MarkerView *m) {
            for (const InfiniteLine *l : m->fifo)
                if (l->position() < graph->xAxis->range().lower || l->position() > graph->xAxis->range().upper)
                    return false;
            return true;
        };

        tune(r, 150.5, 2);
        QTRY_COMPARE(lineNames(m1), QStringList{"wide"});
        QCOMPARE(lineNames(m2), QStringList{"wide"});

        // All 3000 in view: thinned, and none outside.
        tune(r, 215, 30);
        QTRY_VERIFY(lineNames(m1).contains("ch0"));
        QVERIFY(inRange(m1) && inRange(m2));
        QVERIFY(m2->fifo.isEmpty());
        QVERIFY2(m1->fifo.size() <= graph->axisRect()->width() / 3, qPrintable(QString::number(m1->fifo.size())));
        QVERIFY(m1->fifo.size() >= graph->axisRect()->width() / 3 - 1);

        // A narrow view: exactly the presets in it.
        tune(r, 200.03, 0.05);
        QTRY_COMPARE(lineNames(m1), (QStringList{"ch1", "ch2", "ch3", "ch4", "ch5"}));
        m1->fifo.at(2)->setLabelPlace(0.5);  // the user drags ch3's label
        tune(r, 150.5, 2);
        QTRY_COMPARE(lineNames(m1), QStringList{"wide"});
        tune(r, 200.03, 0.05);
        QTRY_COMPARE(lineNames(m1).value(2), QStringLiteral("ch3"));
        QCOMPARE(m1->fifo.at(2)->labelPlace(), 0.5);
        QCOMPARE(m1->fifo.at(1)->labelPlace(), 0.04);
    }

    // At first start the band list names the band the stored sweep is on.
    void firstStartShowsTheSweepsBand() {
        test::RunningApp r;
        QCOMPARE(screen(r), (Screen{"Broadcast", "FM broadcast", 87.5, 108}));
    }

    // Adding, naming and deleting types in the editor never changes what the
    // main screen sweeps; the main type list follows at once.
    void editingTypesLeavesTheSweep() {
        test::RunningApp r;
        const Screen before = screen(r);
        Editor e(r);
        auto *mainTypes = control<QComboBox>(r.app->windows.main, "filterBox");

        e.click("addPsType");
        typeIntoEditor(e.typeTable, QStringLiteral("Lab bench"));
        QTRY_COMPARE(r.scalar("SELECT COUNT(*) FROM freqtype WHERE preset = 'Lab bench'").toInt(), 1);
        QTRY_VERIFY(mainTypes->findText("Lab bench") >= 0);
        QCOMPARE(screen(r), before);

        const int dect = rowOf(e.types, "preset", "DECT");
        QVERIFY(dect >= 0);
        clickCell(e.typeTable, e.types->index(dect, 1));
        r.pops.setAnswer(PopUpAnswer::Ok);
        e.click("deletePsType");
        QCOMPARE(r.pops.messages(), QStringList{"Delete the preset type \"DECT\" and its 2 presets?"});
        QTRY_COMPARE(r.scalar("SELECT COUNT(*) FROM freqtype WHERE preset = 'DECT'").toInt(), 0);
        QCOMPARE(r.scalar("SELECT COUNT(*) FROM frequencies WHERE type = 7").toInt(), 0);
        QTRY_COMPARE(mainTypes->findText("DECT"), -1);
        QCOMPARE(screen(r), before);
        // Nothing of the main screen was stored either.
        QCOMPARE(r.scalar("SELECT filterBox FROM numbers").toString(), QStringLiteral("Broadcast"));
        QCOMPARE(r.scalar("SELECT start_freq FROM numbers").toDouble(), 87.5);
    }

    // The tables keep readable columns while types come and go with the
    // editor open: the last column fills the table, and a list left empty by
    // a type's deletion does not shrink the columns to their headings.
    void columnsStayReadableAsTypesChange() {
        test::RunningApp r;
        Editor e(r);
        auto *importTypes = control<QComboBox>(e.d, "filterBox");
        QHeaderView *typeHeader = e.typeTable->horizontalHeader();
        QCOMPARE(typeHeader->length(), e.typeTable->viewport()->width());

        e.click("addPsType");
        typeIntoEditor(e.typeTable, QStringLiteral("Lab bench"));
        QTRY_VERIFY(importTypes->findText("Lab bench") >= 0);  // the editor has refreshed
        QCOMPARE(typeHeader->length(), e.typeTable->viewport()->width());

        const int nameColumn = column(e.bands, "name");
        const int nameWidth = e.freqTable->columnWidth(nameColumn);
        QVERIFY(nameWidth > e.freqTable->horizontalHeader()->sectionSizeHint(nameColumn));
        clickCell(e.typeTable, e.types->index(rowOf(e.types, "preset", "DECT"), 1));
        r.pops.setAnswer(PopUpAnswer::Ok);
        e.click("deletePsType");
        QTRY_COMPARE(importTypes->findText("DECT"), -1);
        QCOMPARE(e.bands->rowCount(), 0);  // the list stays on the deleted type
        QCOMPARE(e.freqTable->columnWidth(nameColumn), nameWidth);
        QCOMPARE(typeHeader->length(), e.typeTable->viewport()->width());
    }

    // A type made in the editor can be given to a preset at once, and the
    // main screen then offers that preset under it.
    void newTypeServesPresetsAtOnce() {
        test::RunningApp r;
        Editor e(r);
        e.click("addPsType");
        typeIntoEditor(e.typeTable, QStringLiteral("Lab bench"));
        QTRY_COMPARE(r.scalar("SELECT COUNT(*) FROM freqtype WHERE preset = 'Lab bench'").toInt(), 1);
        const qint64 labId = r.scalar("SELECT ID FROM freqtype WHERE preset = 'Lab bench'").toLongLong();

        const int row = rowOf(e.bands, "name", "100 MHz reference");
        QVERIFY(row >= 0);
        const QModelIndex type = e.bands->index(row, column(e.bands, "preset"));
        e.freqTable->setCurrentIndex(type);
        e.freqTable->edit(type);
        auto *combo = qobject_cast<QComboBox *>(editorOf(e.freqTable));
        QVERIFY2(combo, "the type cell is edited with a list of types");
        const int lab = combo->findText("Lab bench");
        QVERIFY2(lab >= 0, "the new type is in the list");
        QVERIFY2(combo->view()->minimumWidth() >= combo->view()->fontMetrics().horizontalAdvance("Aviation and marine"),
                 "type names are not cut off");
        combo->setCurrentIndex(lab);
        QTest::keyClick(combo, Qt::Key_Tab);
        QTRY_COMPARE(r.scalar("SELECT type FROM frequencies WHERE name = '100 MHz reference'").toLongLong(), labId);

        auto *mainTypes = control<QComboBox>(r.app->windows.main, "filterBox");
        QTRY_VERIFY(mainTypes->findText("Lab bench") >= 0);
        mainTypes->setCurrentIndex(mainTypes->findText("Lab bench"));
        QCOMPARE(screen(r), (Screen{"Lab bench", "100 MHz reference", 95, 105}));
    }

    // The "Labels" box reads as its state: both on states are drawn checked
    // (not as a dimmed "partly" square) and the text names the upright one;
    // the check state the program stores is the one set.
    void labelsBoxReadsAsItsState_data() {
        QTest::addColumn<Qt::CheckState>("state");
        QTest::addColumn<QString>("text");
        QTest::addColumn<Qt::CheckState>("drawnAs");
        QTest::newRow("off") << Qt::Unchecked << "Labels" << Qt::Unchecked;
        QTest::newRow("labels") << Qt::PartiallyChecked << "Labels" << Qt::Checked;
        QTest::newRow("upright") << Qt::Checked << "Labels upright" << Qt::Checked;
    }
    void labelsBoxReadsAsItsState() {
        QFETCH(Qt::CheckState, state);
        QFETCH(QString, text);
        QFETCH(Qt::CheckState, drawnAs);
        test::RunningApp r;
        auto *box = control<QCheckBox>(r.app->windows.main, "presetLabel");
        QVERIFY(box->isTristate());
        box->setCheckState(state);
        QCOMPARE(box->checkState(), state);
        QCOMPARE(box->text(), text);
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);  // the box fits its text
        // A plain two-state box beside it, same text and size, in the state
        // the user should see.
        QCheckBox plain(text, box->parentWidget());
        plain.setGeometry(box->geometry());
        plain.setCheckState(drawnAs);
        QCOMPARE(box->grab().toImage(), plain.grab().toImage());
    }

    // Presets stored from the main screen show at once: in the band list,
    // as preset marker lines and in the editor's count.
    void newPresetsShowAtOnce_data() {
        QTest::addColumn<bool>("band");
        QTest::newRow("band between M1 and M2") << true;
        QTest::newRow("fixed marker at M1") << false;
    }
    void newPresetsShowAtOnce() {
        QFETCH(bool, band);
        test::RunningApp r;
        Editor e(r);
        const int listed = control<QSpinBox>(e.d, "psCount")->value();
        MarkerView *m1 = r.app->markerViews[0];
        const int lines = m1->fifo.size();
        test::OnModal<QInputDialog> answer([](QInputDialog *d) {
            d->setTextValue(QStringLiteral("Test site"));
            d->accept();
        });
        clickOnMain(r, band ? "addBandPreset" : "addFix");
        QVERIFY(answer.done());
        QCOMPARE(r.scalar("SELECT COUNT(*) FROM frequencies WHERE name = 'Test site'").toInt(), 1);
        QTRY_COMPARE(m1->fifo.size(), lines + 1);
        bool drawn = false;
        for (InfiniteLine *l : m1->fifo) drawn |= l->labelText() == QLatin1String("Test site");
        QVERIFY2(drawn, "the new preset has its line");
        QTRY_COMPARE(control<QSpinBox>(e.d, "psCount")->value(), listed + 1);
        auto *bandBox = control<QComboBox>(r.app->windows.main, "band_box");
        // A band gets the main screen's type and is offered at once; a fixed
        // marker goes to the markers' type.
        QCOMPARE(bandBox->findText("Test site") >= 0, band);
        QCOMPARE(screen(r).band, QStringLiteral("FM broadcast"));
    }

    // The name question: Escape or Cancel store nothing; OK needs a name.
    void nameQuestionCancelStoresNothing_data() {
        QTest::addColumn<QString>("answer");
        QTest::newRow("Escape") << "Escape";
        QTest::newRow("Cancel") << "Cancel";
        QTest::newRow("blank name") << "blank";
    }
    void nameQuestionCancelStoresNothing() {
        QFETCH(QString, answer);
        test::RunningApp r;
        const int before = presetCount(r);
        bool okWasOff = false;
        test::OnModal<QInputDialog> act([&](QInputDialog *d) {
            QPushButton *ok = d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
            okWasOff = !ok->isEnabled();
            if (answer == "Escape") {
                QTest::keyClick(d->findChild<QLineEdit *>(), Qt::Key_Escape);
            } else if (answer == "Cancel") {
                QTest::mouseClick(d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
            } else {
                QTest::keyClicks(d->findChild<QLineEdit *>(), QStringLiteral("   "));
                const bool stillOff = !ok->isEnabled();
                QTest::keyClick(d->findChild<QLineEdit *>(), Qt::Key_Return);  // does nothing while OK is off
                if (stillOff && d->isVisible()) d->reject();
            }
        });
        clickOnMain(r, "addFix");
        QVERIFY(act.done());
        QVERIFY2(okWasOff, "OK waits for a name");
        QCOMPARE(presetCount(r), before);
    }

    // A new row still empty in the editor is kept, and the store from the
    // main screen is refused with a message instead of silently lost.
    void pendingEditorRowIsKept() {
        test::RunningApp r;
        Editor e(r);
        const int before = presetCount(r);
        const int rows = e.bands->rowCount();
        e.click("addPs");
        QCOMPARE(e.bands->rowCount(), rows + 1);
        QVERIFY2(editorOf(e.freqTable), "the new row's name is being edited");
        r.pops.requests.clear();
        {
            test::OnModal<QInputDialog> neverAsked([](QInputDialog *d) { d->reject(); });
            clickOnMain(r, "addFix");
            QVERIFY(!neverAsked.done());
        }
        QCOMPARE(r.pops.requests.size(), 1);
        QVERIFY(r.pops.requests.first().message.contains("not stored yet"));
        QCOMPARE(presetCount(r), before);
        QCOMPARE(e.bands->rowCount(), rows + 1);
        QVERIFY(e.bands->isDirty());

        // Named but without a frequency, it is still refused, saying why.
        const QModelIndex name = e.bands->index(0, column(e.bands, "name"));
        e.freqTable->setCurrentIndex(name);
        e.freqTable->edit(name);
        QWidget *nameEditor = editorOf(e.freqTable);
        QVERIFY(nameEditor);
        QTest::keyClicks(nameEditor, QStringLiteral("Mine"));
        QTest::keyClick(nameEditor, Qt::Key_Tab);
        r.pops.requests.clear();
        clickOnMain(r, "addFix");
        QCOMPARE(r.pops.requests.size(), 1);
        QVERIFY2(r.pops.requests.first().message.contains("it has no start frequency"),
                 qPrintable(r.pops.requests.first().message));
        QCOMPARE(presetCount(r), before);

        // With its frequency it is stored together with the new preset.
        const QModelIndex start = e.bands->index(0, column(e.bands, "startF"));
        e.freqTable->setCurrentIndex(start);
        e.freqTable->edit(start);
        QWidget *startEditor = editorOf(e.freqTable);
        QVERIFY(startEditor);
        QTest::keyClick(startEditor, Qt::Key_A, Qt::ControlModifier);
        typeIntoEditor(e.freqTable, QStringLiteral("145.5"));
        QTRY_VERIFY(!editorOf(e.freqTable));  // Return stores the cell (and the row, now whole) when it is handled
        test::OnModal<QInputDialog> asked([](QInputDialog *d) {
            d->setTextValue(QStringLiteral("Fixed one"));
            d->accept();
        });
        r.pops.requests.clear();
        clickOnMain(r, "addFix");
        QVERIFY2(r.pops.requests.isEmpty(), qPrintable(r.pops.messages().join(" | ")));
        QVERIFY(asked.done());
        QCOMPARE(presetCount(r), before + 2);
        QCOMPARE(r.scalar("SELECT COUNT(*) FROM frequencies WHERE name IN ('Mine', 'Fixed one')").toInt(), 2);
    }

    // The presets table as stored, row by row.
    static QString storedPresets(test::RunningApp &r) {
        return r
            .scalar(
                "SELECT group_concat(row, ';') FROM (SELECT ID || '|' || ifnull(name, '-') || '|' || "
                "ifnull(startF, '-') || '|' || ifnull(stopF, '-') AS row FROM frequencies ORDER BY ID)")
            .toString();
    }
    static void closeEditor(QDialog *d, const QString &how) {
        if (how == "Escape") QTest::keyClick(d, Qt::Key_Escape);
        else if (how == "close button") d->close();
        else d->accept();
        QTRY_VERIFY(!d->isVisible());
    }

    // Add, then Delete on the new row (the editor still open in its name, as
    // Add leaves it), then the editor closed any way: the table is as it was,
    // and the band list offers nothing new.
    void addThenDeleteStoresNothing_data() {
        QTest::addColumn<QString>("editEnds");  // how the empty name's edit ends
        QTest::addColumn<QString>("close");
        QTest::newRow("focus to Delete, Escape") << "focus"
                                                 << "Escape";
        QTest::newRow("focus to Delete, close button") << "focus"
                                                       << "close button";
        QTest::newRow("focus to Delete, accepted") << "focus"
                                                   << "accepted";
        // Return ends an edit with a submit of the model's rows.
        QTest::newRow("Return, Escape") << "Return"
                                        << "Escape";
        QTest::newRow("Tab, close button") << "Tab"
                                           << "close button";
    }
    void addThenDeleteStoresNothing() {
        QFETCH(QString, editEnds);
        QFETCH(QString, close);
        test::RunningApp r;
        const QString before = storedPresets(r);
        auto *bandBox = control<QComboBox>(r.app->windows.main, "band_box");
        const int bandsListed = bandBox->count();
        Editor e(r);
        e.click("addPs");
        QWidget *nameEditor = editorOf(e.freqTable);
        QVERIFY2(nameEditor, "Add opens the new row's name");
        if (editEnds == "Return") QTest::keyClick(nameEditor, Qt::Key_Return);
        if (editEnds == "Tab") QTest::keyClick(nameEditor, Qt::Key_Tab);
        QCoreApplication::processEvents();
        QCOMPARE(storedPresets(r), before);
        // A click moves the focus to the button first, which ends an edit still open.
        auto *del = control<QAbstractButton>(e.d, "deletePs");
        del->setFocus(Qt::MouseFocusReason);
        QTest::mouseClick(del, Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(storedPresets(r), before);
        closeEditor(e.d, close);
        QCoreApplication::processEvents();
        QCOMPARE(storedPresets(r), before);
        QCOMPARE(bandBox->count(), bandsListed);
        QVERIFY2(r.pops.requests.isEmpty(), "nothing typed: nothing to tell");
    }

    // A new row with a name but no frequency is not stored when the editor
    // closes; a box says so (the name typed is not silently lost).
    void namedRowWithoutFrequencyIsNotStored_data() {
        QTest::addColumn<QString>("close");
        QTest::newRow("Escape") << "Escape";
        QTest::newRow("close button") << "close button";
        QTest::newRow("accepted") << "accepted";
    }
    void namedRowWithoutFrequencyIsNotStored() {
        QFETCH(QString, close);
        test::RunningApp r;
        const QString before = storedPresets(r);
        Editor e(r);
        e.click("addPs");
        typeIntoEditor(e.freqTable, QStringLiteral("Repeater"));
        QTRY_VERIFY(!editorOf(e.freqTable));
        closeEditor(e.d, close);
        QCoreApplication::processEvents();
        QCOMPARE(storedPresets(r), before);
        QCOMPARE(r.pops.messages(), QStringList{"The preset \"Repeater\" was not stored: it has no start frequency."});
        // Opened again, the editor lists the stored presets alone.
        control<QAction>(r.app->windows.main, "actionPresets")->trigger();
        QCOMPARE(rowOf(e.bands, "name", "Repeater"), -1);
        QVERIFY(!e.bands->isDirty());
    }

    // Deleting many presets asks first and says how many go.
    void deletionsAskFirst_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("agree");
        QTest::newRow("delete listed, cancelled") << "deleteAll" << false;
        QTest::newRow("delete listed") << "deleteAll" << true;
        QTest::newRow("delete type, cancelled") << "deletePsType" << false;
        QTest::newRow("delete type") << "deletePsType" << true;
    }
    void deletionsAskFirst() {
        QFETCH(QString, button);
        QFETCH(bool, agree);
        test::RunningApp r;
        Editor e(r);
        const int amateur = r.scalar("SELECT COUNT(*) FROM frequencies WHERE type = 3").toInt();
        QVERIFY(amateur > 1);
        clickCell(e.typeTable, e.types->index(rowOf(e.types, "preset", "Amateur"), 1));
        QCOMPARE(e.bands->rowCount(), amateur);
        const int all = presetCount(r);
        r.pops.requests.clear();
        r.pops.setAnswer(agree ? PopUpAnswer::Ok : PopUpAnswer::Cancel);
        e.click(button.toLatin1().constData());
        const QString question =
            button == "deleteAll"
                ? QStringLiteral("Delete the %1 presets listed?").arg(amateur)
                : QStringLiteral("Delete the preset type \"Amateur\" and its %1 presets?").arg(amateur);
        QCOMPARE(r.pops.messages(), QStringList{question});
        QCOMPARE(r.pops.requests.first().icon, PopUpIcon::Question);
        QCOMPARE(presetCount(r), agree ? all - amateur : all);
        QCOMPARE(r.scalar("SELECT COUNT(*) FROM freqtype WHERE preset = 'Amateur'").toInt(),
                 agree && button == "deletePsType" ? 0 : 1);
    }

    // A type with an external mixer: its first preset is applied under the
    // type's own limits, so the sweep is the preset's.
    void mixerTypeSweepsItsFirstPreset() {
        test::RunningApp r;
        auto *mainTypes = control<QComboBox>(r.app->windows.main, "filterBox");
        mainTypes->setCurrentIndex(mainTypes->findText("Ku LNB"));
        // The Ku LNB presets in frequency order start with the QO-100 transponder.
        QCOMPARE(screen(r), (Screen{"Ku LNB", "QO-100 NB transponder", 10489.5, 10490}));
        QCOMPARE(control<QDoubleSpinBox>(r.app->windows.main, "span_freq")->value(), 0.5);
        QVERIFY(control<QWidget>(r.app->windows.main, "mixerMode")->isVisible());
    }

    // The colour choosers (a preset's colour in the editor, a trace colour
    // in the Preferences) open a list of swatches that fits the screen, and
    // the colour chosen is stored.
    void colourChoosersShowSwatchesAndFitTheScreen_data() {
        QTest::addColumn<QString>("dialog");
        QTest::newRow("preset editor") << "presetFreqs";
        QTest::newRow("Preferences trace colours") << "settings";
    }
    void colourChoosersShowSwatchesAndFitTheScreen() {
        QFETCH(QString, dialog);
        test::RunningApp r;
        QTableView *table = nullptr;
        QModelIndex cell;
        if (dialog == "presetFreqs") {
            Editor e(r);
            table = e.freqTable;
            cell = e.bands->index(rowOf(e.bands, "name", "PMR446 ch1"), column(e.bands, "colour"));
        } else {
            control<QAction>(r.app->windows.main, "actionSettings")->trigger();
            QVERIFY(QTest::qWaitForWindowExposed(r.dialog("settings")));
            table = control<QTableView>(r.dialog("settings"), "colourTable");
            cell = table->model()->index(0, column(table->model(), "colour"));
        }
        QVERIFY(cell.isValid());
        table->setCurrentIndex(cell);
        table->edit(cell);
        auto *combo = qobject_cast<QComboBox *>(editorOf(table));
        QVERIFY2(combo, "the colour cell is edited with a list");
        QVERIFY(combo->count() > 100);
        for (int i = 0; i < combo->count(); ++i)
            QVERIFY2(!combo->itemIcon(i).isNull(), qPrintable(combo->itemText(i) + " has a swatch"));
        combo->showPopup();
        QWidget *popup = combo->view()->window();
        QTRY_VERIFY(popup->isVisible());
        const QRect screen = combo->screen()->availableGeometry();
        QVERIFY2(popup->height() <= screen.height() / 2,
                 qPrintable(QString("list %1 px high on a %2 px screen").arg(popup->height()).arg(screen.height())));
        QVERIFY(screen.contains(popup->geometry()));
        combo->hidePopup();
        const int magenta = combo->findText("magenta");
        QVERIFY(magenta >= 0);
        combo->setCurrentIndex(magenta);
        QTest::keyClick(combo, Qt::Key_Tab);
        QTRY_COMPARE(cell.data().toString(), QStringLiteral("magenta"));
    }

    // Headings, MHz, swatches and check boxes; an edit in MHz is stored in hertz.
    void tablesReadAsAUserReads() {
        test::RunningApp r;
        Editor e(r);
        QStringList headings;
        for (int c = 1; c < e.bands->columnCount(); ++c) headings << e.bands->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(headings, (QStringList{"Name", "Type", "Start (MHz)", "Stop (MHz)", "Visible", "Colour"}));
        QCOMPARE(e.types->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Type"));
        QCOMPARE(e.types->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Mixer LO (MHz)"));

        LookOf look;
        const int pmr = rowOf(e.bands, "name", "PMR446 ch1");
        QCOMPARE(look.look(e.bands->index(pmr, column(e.bands, "startF"))).text, QStringLiteral("446.00625"));
        const int ku = rowOf(e.types, "preset", "Ku LNB");
        QCOMPARE(look.look(e.types->index(ku, column(e.types, "LO"))).text, QStringLiteral("9750"));
        const QStyleOptionViewItem colour = look.look(e.bands->index(pmr, column(e.bands, "colour")));
        QVERIFY(!colour.icon.isNull());
        const QStyleOptionViewItem visible = look.look(e.bands->index(pmr, column(e.bands, "value")));
        QVERIFY(visible.features & QStyleOptionViewItem::HasCheckIndicator);
        QCOMPARE(visible.checkState, Qt::Checked);
        const int typeWidth = e.freqTable->columnWidth(column(e.bands, "preset"));
        QVERIFY2(typeWidth >= e.freqTable->fontMetrics().horizontalAdvance("Aviation and marine"),
                 "type names not cut off");

        // A start typed in MHz is stored in hertz, at once.
        const int fm = rowOf(e.bands, "name", "FM broadcast");
        const QModelIndex start = e.bands->index(fm, column(e.bands, "startF"));
        e.freqTable->setCurrentIndex(start);
        e.freqTable->edit(start);
        auto *box = qobject_cast<QDoubleSpinBox *>(editorOf(e.freqTable));
        QVERIFY(box);
        QCOMPARE(box->value(), 87.5);
        box->setValue(88.1);
        QTest::keyClick(box, Qt::Key_Tab);
        QTRY_COMPARE(r.scalar("SELECT startF FROM frequencies WHERE name = 'FM broadcast'").toLongLong(), 88100000LL);

        // The visible flag is a check box: a click on it stores the change.
        const int row = rowOf(e.bands, "name", "PMR446 ch1");
        const QModelIndex flag = e.bands->index(row, column(e.bands, "value"));
        e.freqTable->scrollTo(flag);
        QStyleOptionViewItem o = look.look(flag);
        o.rect = e.freqTable->visualRect(flag);
        o.widget = e.freqTable;
        const QRect box2 = e.freqTable->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &o, e.freqTable);
        QTest::mouseClick(e.freqTable->viewport(), Qt::LeftButton, {}, box2.center());
        QTRY_COMPARE(r.scalar("SELECT visible FROM frequencies WHERE name = 'PMR446 ch1' AND type = 4").toInt(), 0);
    }

    // Export: ".csv" added to a bare name; the dialogs start in the home
    // folder, then in the folder last used.
    void exportNamesAndFolders() {
        test::RunningApp r;
        Editor e(r);
        const QString sub = r.home.path() + "/exports";
        QDir().mkpath(sub);
        QString startedIn;
        {
            test::OnModal<QFileDialog> save([&](QFileDialog *d) {
                startedIn = d->directory().absolutePath();
                test::chooseFile(d, sub + "/mine");
            });
            e.press("exportPs");
            QVERIFY(save.done());
        }
        QCOMPARE(startedIn, QDir(r.home.path()).absolutePath());
        QVERIFY(QFile::exists(sub + "/mine.csv"));
        QVERIFY(!QFile::exists(sub + "/mine"));
        {
            test::OnModal<QFileDialog> again([&](QFileDialog *d) {
                startedIn = d->directory().absolutePath();
                d->reject();
            });
            e.press("importPs");
            QVERIFY(again.done());
        }
        QCOMPARE(startedIn, sub);
    }

    // Import: rows without a type get the type chosen in the editor; the
    // summary says what was added and what was mapped.
    void importEndsWithASummary() {
        test::RunningApp r;
        Editor e(r);
        const QString path = r.home.path() + "/in.csv";
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("name,preset,startF,colour\nA,,1000,red\nB,Nope,2000,bluish\n");
        }
        auto *typeBox = control<QComboBox>(e.d, "filterBox");
        QVERIFY2(typeBox->count() > 1, "the editor offers the types for imported presets");
        typeBox->setCurrentIndex(typeBox->findText("Amateur"));
        const int before = presetCount(r);
        r.pops.requests.clear();
        test::OnModal<QFileDialog> open([&](QFileDialog *d) { test::chooseFile(d, path); });
        e.press("importPs");
        QVERIFY(open.done());
        QCOMPARE(presetCount(r), before + 2);
        QCOMPARE(r.scalar("SELECT t.preset FROM frequencies f JOIN freqtype t ON t.ID = f.type WHERE f.name = 'A'")
                     .toString(),
                 QStringLiteral("Amateur"));
        QCOMPARE(r.pops.requests.size(), 1);
        QCOMPARE(r.pops.requests.first().icon, PopUpIcon::Info);
        QCOMPARE(r.pops.requests.first().message,
                 "2 rows imported from " + path +
                     ".\n1 without a type was given the type \"Amateur\".\nUnknown types, given \"Broadcast\": Nope\n"
                     "Unknown colours, given \"white\": bluish");
    }

    // A long import shows its progress and can be cancelled: nothing is stored.
    void importCanBeCancelled() {
        test::RunningApp r;
        Editor e(r);
        const QString path = r.home.path() + "/big.csv";
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("name,preset,startF,stopF,value,colour\r\n");
            for (int i = 0; i < 200000; ++i)
                f.write(QString("p%1,Amateur,%2,0,True,red\r\n").arg(i).arg(1000 + i).toUtf8());
        }
        const int before = presetCount(r);
        r.pops.requests.clear();
        test::OnModal<QFileDialog> open([&](QFileDialog *d) { test::chooseFile(d, path); });
        test::OnModal<QProgressDialog> cancel([](QProgressDialog *d) {
            auto *b = d->findChild<QPushButton *>();
            QVERIFY(b);
            QTest::mouseClick(b, Qt::LeftButton);
        });
        e.press("importPs");
        QVERIFY(open.done());
        QVERIFY2(cancel.done(), "the progress showed while rows were stored");
        QCOMPARE(presetCount(r), before);
        QVERIFY(r.pops.requests.isEmpty());
    }
};

QTEST_MAIN(TestPresetEditor)
#include "test_preset_editor.moc"
