// The eight forms and the window icon, loaded from the source tree the way
// start-up loads them: every control the application looks up by name must be
// there, once, with the kind its handlers expect, and every window must fit a
// 1366x768 screen.
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>
#include <memory>

#include "TestSupport.h"
#include "app/FormLoader.h"

using orvanta::FormLoader;

namespace {

// One expected control: the file of the form it lives in, its object name, and a class name
// checked with QObject::inherits. Because inherits accepts base classes, a QPushButton passes a
// "QAbstractButton" entry.
struct Control {
    // File name under forms/. It is both the key for the form() cache and the first part of each
    // controls() row label.
    const char *form;
    // The objectName searched for. It must be unique in its form, because controls() requires
    // exactly one match.
    const char *name;
    const char *kind;  // class that the control must be or derive from
};

// Every control that the application addresses by name, by form and kind.
const Control kControls[] = {
    // spectrum.ui: the main window
    {"spectrum.ui", "stackedWidget", "QStackedWidget"},
    {"spectrum.ui", "graphWidget", "QCustomPlot"},
    {"spectrum.ui", "waterfall", "QCustomPlot"},
    {"spectrum.ui", "histogram", "QCustomPlot"},
    {"spectrum.ui", "openGLWidget", "QWidget"},
    {"spectrum.ui", "scan_button", "QPushButton"},
    {"spectrum.ui", "run3D", "QPushButton"},
    {"spectrum.ui", "start_freq", "QDoubleSpinBox"},
    {"spectrum.ui", "stop_freq", "QDoubleSpinBox"},
    {"spectrum.ui", "centre_freq", "QDoubleSpinBox"},
    {"spectrum.ui", "span_freq", "QDoubleSpinBox"},
    {"spectrum.ui", "rbw_box", "QComboBox"},
    {"spectrum.ui", "rbw_auto", "QCheckBox"},
    {"spectrum.ui", "points_box", "QSpinBox"},
    {"spectrum.ui", "points_auto", "QCheckBox"},
    {"spectrum.ui", "memBox", "QSpinBox"},
    {"spectrum.ui", "avgBox", "QSpinBox"},
    {"spectrum.ui", "setRange", "QPushButton"},
    {"spectrum.ui", "mixerMode", "QLabel"},
    {"spectrum.ui", "spur_box", "QComboBox"},
    {"spectrum.ui", "lna_box", "QAbstractButton"},
    {"spectrum.ui", "atten_box", "QSpinBox"},
    {"spectrum.ui", "atten_auto", "QCheckBox"},
    {"spectrum.ui", "sampleRepeat", "QSpinBox"},
    {"spectrum.ui", "battery", "QLabel"},
    {"spectrum.ui", "version", "QLabel"},
    {"spectrum.ui", "updates", "QLabel"},
    {"spectrum.ui", "trace1", "QCheckBox"},
    {"spectrum.ui", "trace2", "QCheckBox"},
    {"spectrum.ui", "trace3", "QCheckBox"},
    {"spectrum.ui", "trace4", "QCheckBox"},
    {"spectrum.ui", "t1_type", "QComboBox"},
    {"spectrum.ui", "t2_type", "QComboBox"},
    {"spectrum.ui", "t3_type", "QComboBox"},
    {"spectrum.ui", "t4_type", "QComboBox"},
    {"spectrum.ui", "m1_type", "QComboBox"},
    {"spectrum.ui", "m2_type", "QComboBox"},
    {"spectrum.ui", "m3_type", "QComboBox"},
    {"spectrum.ui", "m4_type", "QComboBox"},
    {"spectrum.ui", "m1trace", "QSpinBox"},
    {"spectrum.ui", "m2trace", "QSpinBox"},
    {"spectrum.ui", "m3trace", "QSpinBox"},
    {"spectrum.ui", "m4trace", "QSpinBox"},
    {"spectrum.ui", "m1track", "QSpinBox"},
    {"spectrum.ui", "m2track", "QSpinBox"},
    {"spectrum.ui", "m3track", "QSpinBox"},
    {"spectrum.ui", "m4track", "QSpinBox"},
    {"spectrum.ui", "mkr_start", "QPushButton"},
    {"spectrum.ui", "mkr_centre", "QPushButton"},
    {"spectrum.ui", "filterBox", "QComboBox"},
    {"spectrum.ui", "band_box", "QComboBox"},
    {"spectrum.ui", "presetMarker", "QCheckBox"},
    {"spectrum.ui", "presetLabel", "QCheckBox"},
    {"spectrum.ui", "addBandPreset", "QPushButton"},
    {"spectrum.ui", "addFix", "QPushButton"},
    {"spectrum.ui", "waterfall_size", "QSpinBox"},
    {"spectrum.ui", "waterfall_auto", "QCheckBox"},
    {"spectrum.ui", "timeSpectrum", "QPushButton"},
    {"spectrum.ui", "analyser", "QPushButton"},
    {"spectrum.ui", "glNormals", "QCheckBox"},
    {"spectrum.ui", "glSmooth", "QCheckBox"},
    {"spectrum.ui", "grid", "QCheckBox"},
    {"spectrum.ui", "rMulti", "QAbstractSpinBox"},
    {"spectrum.ui", "rConst", "QAbstractSpinBox"},
    {"spectrum.ui", "rExponent", "QAbstractSpinBox"},
    {"spectrum.ui", "gMulti", "QAbstractSpinBox"},
    {"spectrum.ui", "gConst", "QAbstractSpinBox"},
    {"spectrum.ui", "gExponent", "QAbstractSpinBox"},
    {"spectrum.ui", "bMulti", "QAbstractSpinBox"},
    {"spectrum.ui", "bConst", "QAbstractSpinBox"},
    {"spectrum.ui", "gridF", "QPushButton"},
    {"spectrum.ui", "gridR", "QPushButton"},
    {"spectrum.ui", "rotateBy", "QSpinBox"},
    {"spectrum.ui", "panBy", "QSpinBox"},
    {"spectrum.ui", "orbitL", "QPushButton"},
    {"spectrum.ui", "orbitR", "QPushButton"},
    {"spectrum.ui", "orbitU", "QPushButton"},
    {"spectrum.ui", "orbitD", "QPushButton"},
    {"spectrum.ui", "timeF", "QPushButton"},
    {"spectrum.ui", "timeR", "QPushButton"},
    {"spectrum.ui", "freqR", "QPushButton"},
    {"spectrum.ui", "freqL", "QPushButton"},
    {"spectrum.ui", "signalUp", "QPushButton"},
    {"spectrum.ui", "signalDown", "QPushButton"},
    {"spectrum.ui", "zoom", "QSlider"},
    {"spectrum.ui", "reset3D", "QPushButton"},
    {"spectrum.ui", "actionQuit", "QAction"},
    {"spectrum.ui", "actionPresets", "QAction"},
    {"spectrum.ui", "actionSettings", "QAction"},
    {"spectrum.ui", "actionCorrection", "QAction"},
    {"spectrum.ui", "actionAbout_Orvanta", "QAction"},
    {"spectrum.ui", "actionPhNoise", "QAction"},
    {"spectrum.ui", "actionFading", "QAction"},
    {"spectrum.ui", "actionPattern", "QAction"},
    {"spectrum.ui", "actionBrowse_TinySA", "QAction"},
    // bands.ui: the preset editor
    {"bands.ui", "freqTable", "QTableView"},
    {"bands.ui", "typeTable", "QTableView"},
    {"bands.ui", "psCount", "QSpinBox"},
    {"bands.ui", "addPs", "QPushButton"},
    {"bands.ui", "deletePs", "QPushButton"},
    {"bands.ui", "deleteAll", "QPushButton"},
    {"bands.ui", "addPsType", "QPushButton"},
    {"bands.ui", "deletePsType", "QPushButton"},
    {"bands.ui", "clearFilter", "QPushButton"},
    {"bands.ui", "exportPs", "QPushButton"},
    {"bands.ui", "importPs", "QPushButton"},
    {"bands.ui", "filterBox", "QComboBox"},
    // settings.ui: preferences
    {"settings.ui", "deviceBox", "QComboBox"},
    {"settings.ui", "maxFreqBox", "QAbstractSpinBox"},
    {"settings.ui", "syncTime", "QCheckBox"},
    {"settings.ui", "rbw_x", "QSpinBox"},
    {"settings.ui", "minPoints", "QSpinBox"},
    {"settings.ui", "maxPoints", "QSpinBox"},
    {"settings.ui", "timePoints", "QSpinBox"},
    {"settings.ui", "intervalBox", "QSpinBox"},
    {"settings.ui", "peakThreshold", "QAbstractSpinBox"},
    {"settings.ui", "neg25Line", "QCheckBox"},
    {"settings.ui", "zeroLine", "QCheckBox"},
    {"settings.ui", "plus6Line", "QCheckBox"},
    {"settings.ui", "colourTable", "QTableView"},
    {"settings.ui", "saveSweep", "QCheckBox"},
    {"settings.ui", "lookBox", "QComboBox"},
    {"settings.ui", "recordFolder", "QLineEdit"},
    {"settings.ui", "recordFolderChoose", "QAbstractButton"},
    // filebrowse.ui: SD-card browser
    {"filebrowse.ui", "listWidget", "QListWidget"},
    {"filebrowse.ui", "picture", "QLabel"},
    {"filebrowse.ui", "download", "QPushButton"},
    {"filebrowse.ui", "saveAll", "QPushButton"},
    {"filebrowse.ui", "saveProgress", "QProgressBar"},
    {"filebrowse.ui", "downloadInfo", "QLabel"},
    {"filebrowse.ui", "askForPath", "QCheckBox"},
    // phasenoise.ui
    {"phasenoise.ui", "plotWidget", "QCustomPlot"},
    {"phasenoise.ui", "centre", "QPushButton"},
    // fading.ui: signal level monitor
    {"fading.ui", "grView", "QCustomPlot"},
    // pattern.ui: antenna pattern
    {"pattern.ui", "plotwidget", "QCustomPlot"},
    {"pattern.ui", "progress", "QProgressBar"},
    {"pattern.ui", "manual", "QCheckBox"},
    {"pattern.ui", "clockwise", "QCheckBox"},
    {"pattern.ui", "beamUp", "QCheckBox"},
    {"pattern.ui", "scanCount", "QSpinBox"},
    {"pattern.ui", "max", "QRadioButton"},
    {"pattern.ui", "avg", "QRadioButton"},
    {"pattern.ui", "min", "QRadioButton"},
    {"pattern.ui", "heading", "QAbstractSpinBox"},
    {"pattern.ui", "rotateTime", "QAbstractSpinBox"},
    {"pattern.ui", "refdBm", "QAbstractSpinBox"},
    {"pattern.ui", "measure", "QPushButton"},
    // offset.ui: level-correction tables
    {"offset.ui", "tsa_table", "QTableWidget"},
    {"offset.ui", "c_table", "QTableView"},
    {"offset.ui", "correction_mode", "QComboBox"},
    {"offset.ui", "filter_box", "QCheckBox"},
    {"offset.ui", "save_box", "QCheckBox"},
    {"offset.ui", "read_button", "QPushButton"},
    {"offset.ui", "upload_button", "QPushButton"},
    {"offset.ui", "export_button", "QPushButton"},
    {"offset.ui", "import_button", "QPushButton"},
    {"offset.ui", "progress", "QProgressBar"},
};

// One top-level form and the class its outermost widget must have. A null name means windows()
// does not check the object name, which is how the main-window entry is written.
struct Window {
    const char *form;
    const char *name;
    // Either "QMainWindow" or "QDialog". dialogsHaveTheirButtons_data compares this text exactly
    // to pick out the dialogs.
    const char *kind;
};

// Eight entries, one per form. spectrum.ui is the only one without a name and the only
// QMainWindow. windows, fitsTheScreen, dialogsHaveTheirButtons and loadsNoDesignerPlugin all take
// their rows from this list.
const Window kWindows[] = {
    {"spectrum.ui", nullptr, "QMainWindow"},    {"bands.ui", "presetFreqs", "QDialog"},
    {"settings.ui", "settings", "QDialog"},     {"filebrowse.ui", "filebrowse", "QDialog"},
    {"phasenoise.ui", "phasenoise", "QDialog"}, {"fading.ui", "fading", "QDialog"},
    {"pattern.ui", "pattern", "QDialog"},       {"offset.ui", "offset", "QDialog"},
};

// Room a 1366x768 screen leaves for a window: the frame and a panel take some.
constexpr int kScreenWidth = 1366;
constexpr int kScreenHeight = 768;
// Taken from the height only, so fitsTheScreen allows windows up to 1366 wide and 768 - 40 = 728
// high. The width gets no margin.
constexpr int kDecorationHeight = 40;

}  // namespace

// The private slots run in the order they are declared, and each name_data slot supplies the rows
// for the slot of the same name. Forms are loaded once and cached in forms_. Anything a test
// changes on a cached form, such as a radio button clicked or a window shown, is still there for
// every later test.
class TestForms : public QObject {
    Q_OBJECT

private:
    // A member of the test object, so it is constructed before any slot runs and destroyed only
    // after cleanupTestCase.
    orvanta::test::TempHome home_;
    // Keyed by form file name. fitsTheScreen and dialogIsTheFormsTopLevel build their own separate
    // instances, which never enter this hash.
    QHash<QString, QWidget *> forms_;  // owned; one instance of each form

    // Loads a form the first time it is asked for and returns the same widget on every later call.
    // If loadFile throws, nothing is inserted, so the next call tries again.
    QWidget *form(const QString &file) {
        if (!forms_.contains(file)) {
            // The loader is local to this call. The widget it returns outlives it, because forms_
            // keeps it until cleanupTestCase.
            FormLoader loader;
            // The path is built relative to the source tree, e.g. "bands.ui" becomes
            // sourcePath("forms/bands.ui"). The test therefore reads the forms in the source tree,
            // not any installed copies.
            forms_.insert(file, loader.loadFile(orvanta::test::sourcePath("forms/" + file)));
        }
        return forms_.value(file);
    }
    template <typename T>
    T *control(const QString &file, const QString &name) {
        // findChild<T *> filters by both type and name and returns the first match, searching
        // recursively. It returns nullptr if the name is absent or the object is not a T, so
        // callers QVERIFY the pointer. form(file) is used without a null check.
        return form(file)->findChild<T *>(name);
    }

private slots:
    // Runs once after the last test. It deletes every cached form and empties the hash so that no
    // pointer to a deleted widget remains.
    void cleanupTestCase() {
        qDeleteAll(forms_);
        forms_.clear();
    }

    // One row per window, named after its form file. The name column is empty for spectrum.ui.
    void windows_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        // QString::fromLatin1 of the null name gives an empty string, and windows() reads that as
        // "no name to check". The form and kind pointers are converted to QString when streamed
        // into the row.
        for (const Window &w : kWindows) QTest::newRow(w.form) << w.form << QString::fromLatin1(w.name) << w.kind;
    }
    void windows() {
        QFETCH(QString, file);
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QWidget *w = form(file);
        QVERIFY(w);
        // inherits() walks the meta-object chain, so a subclass of QDialog would still pass. On
        // failure the message is the class actually loaded.
        QVERIFY2(w->inherits(kind.toLatin1()), w->metaObject()->className());
        // Skipped for spectrum.ui, whose name column is empty.
        if (!name.isEmpty()) QCOMPARE(w->objectName(), name);
        QVERIFY2(!w->windowTitle().isEmpty(), "every window has a title");
    }

    // Row labels combine form and name, e.g. "offset.ui progress". filterBox and progress each
    // appear in two forms, and this label tells which form failed.
    void controls_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        for (const Control &c : kControls) QTest::addRow("%s %s", c.form, c.name) << c.form << c.name << c.kind;
    }
    // Each control exists exactly once (lookups by name take the first match)
    // and is of the kind its handlers cast it to.
    void controls() {
        QFETCH(QString, file);
        QFETCH(QString, name);
        QFETCH(QString, kind);
        // Searched as QObject rather than QWidget so that QActions, which are not widgets, are
        // found as well. The search is recursive through every nested layout and page.
        const QList<QObject *> found = form(file)->findChildren<QObject *>(name);
        // A second object with the same name would make the application's single-result lookups
        // depend on tree order, so the count must be exactly 1.
        QCOMPARE(found.size(), 1);
        // inherits() compares against class names registered in the meta-object system, so
        // "QCustomPlot" matches only a widget whose meta-object carries that name. A failure
        // prints e.g. "graphWidget is a QWidget".
        QVERIFY2(found.first()->inherits(kind.toLatin1()),
                 qPrintable(name + " is a " + found.first()->metaObject()->className()));
    }

    // The 3D placeholder must stay a plain widget: the 3D view is put into it.
    void openGLPlaceholderIsNotAPlot() {
        // kControls requires only that openGLWidget is some QWidget. This test additionally rules
        // out the plot class.
        QWidget *gl = control<QWidget>("spectrum.ui", "openGLWidget");
        QVERIFY(gl);
        QVERIFY(!gl->inherits("QCustomPlot"));
    }

    // Each row pairs a page objectName with a control that must sit somewhere beneath that page,
    // e.g. "View3D zoom".
    void pagesHoldTheirControls_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("name");
        for (const char *n : {"graphWidget", "waterfall", "histogram", "scan_button", "timeSpectrum"})
            QTest::addRow("ViewNormal %s", n) << "ViewNormal" << n;
        for (const char *n : {"openGLWidget", "run3D", "analyser", "orbitL", "zoom", "reset3D", "grid"})
            QTest::addRow("View3D %s", n) << "View3D" << n;
    }
    void pagesHoldTheirControls() {
        QFETCH(QString, page);
        QFETCH(QString, name);
        auto *stack = control<QStackedWidget>("spectrum.ui", "stackedWidget");
        QVERIFY(stack);
        QWidget *p = nullptr;
        // Pages are matched by objectName, not by index. If two pages shared a name, the later one
        // would win.
        for (int i = 0; i < stack->count(); ++i)
            if (stack->widget(i)->objectName() == page) p = stack->widget(i);
        QVERIFY2(p, qPrintable("no page " + page));
        // findChild is recursive, so a control nested in layouts or group boxes inside the page
        // still counts.
        QVERIFY(p->findChild<QWidget *>(name));
    }

    void spectrumPageShowsFirst() {
        auto *stack = control<QStackedWidget>("spectrum.ui", "stackedWidget");
        QVERIFY(stack);
        // The stacked widget's current page after loading comes from the form itself. ViewNormal
        // must be the one shown at start-up.
        QCOMPARE(stack->currentWidget()->objectName(), QStringLiteral("ViewNormal"));
    }

    // The nine actions that must each be reachable from a menu. kControls already requires each to
    // exist once and be a QAction.
    void menuActionsAreInMenus_data() {
        QTest::addColumn<QString>("name");
        for (const char *a :
             {"actionQuit", "actionPresets", "actionSettings", "actionCorrection", "actionAbout_Orvanta",
              "actionPhNoise", "actionFading", "actionPattern", "actionBrowse_TinySA"})
            QTest::newRow(a) << a;
    }
    void menuActionsAreInMenus() {
        QFETCH(QString, name);
        // qobject_cast yields nullptr if the top level is not a QMainWindow. The next check then
        // fails instead of crashing.
        auto *window = qobject_cast<QMainWindow *>(form("spectrum.ui"));
        QVERIFY(window && window->menuBar());
        QAction *action = window->findChild<QAction *>(name);
        QVERIFY(action);
        // An action with empty text would show as a blank menu entry.
        QVERIFY(!action->text().isEmpty());
        bool inMenu = false;
        // The search under the menu bar is recursive, so an action inside a submenu also counts as
        // being in a menu.
        for (QMenu *menu : window->menuBar()->findChildren<QMenu *>())
            inMenu = inMenu || menu->actions().contains(action);
        QVERIFY2(inMenu, "reachable from the menu bar");
    }

    // The application binds Ctrl+R to Run for the whole window; a second
    // binding of the key in the form would make both ambiguous, so neither fires.
    void runKeyIsLeftToTheApplication() {
        // The shortcut is parsed from its portable text form, so it compares equal to the sequence
        // any button or action in the form would be given.
        const QKeySequence run(QStringLiteral("Ctrl+R"));
        QWidget *w = form("spectrum.ui");
        // Every button in the main window, at any depth, must not use the key. The object name is
        // printed on failure.
        for (QAbstractButton *b : w->findChildren<QAbstractButton *>())
            QVERIFY2(b->shortcut() != run, qPrintable(b->objectName()));
        // Actions can carry several shortcuts, so the whole list is searched rather than only the
        // primary one.
        for (QAction *a : w->findChildren<QAction *>())
            QVERIFY2(!a->shortcuts().contains(run), qPrintable(a->objectName()));
    }

    void presetLabelIsTristate() {
        // kControls only requires a QCheckBox here. This test adds that the form must make the box
        // three-state.
        auto *box = control<QCheckBox>("spectrum.ui", "presetLabel");
        QVERIFY(box);
        QVERIFY(box->isTristate());
    }

    void lnaIsCheckable() {
        // Listed in kControls as QAbstractButton, so any button class passes there. Here it must
        // also be checkable.
        auto *lna = control<QAbstractButton>("spectrum.ui", "lna_box");
        QVERIFY(lna);
        QVERIFY(lna->isCheckable());
    }

    // The mixer indication shows only while an external mixer is in use.
    void mixerIndicationStartsHidden() {
        // Uses the cached main window. isVisible is true only when the widget and all its
        // ancestors are shown, so the window has to be shown and exposed first.
        QWidget *w = form("spectrum.ui");
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // With the window shown, a false result can only mean the label itself is hidden in the
        // form.
        QVERIFY(!control<QLabel>("spectrum.ui", "mixerMode")->isVisible());
        // The version label being visible confirms that showing the window took effect, so the
        // previous check is meaningful.
        QVERIFY(control<QLabel>("spectrum.ui", "version")->isVisible());
        // Hidden again. The cached window stays loaded for the tests that follow.
        w->hide();
    }

    // Spin boxes and progress bars both expose "minimum" and "maximum" properties, so exactRanges
    // can read either kind generically.
    void exactRanges_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        for (int n = 1; n <= 4; ++n) {
            // For n = 2 this adds "m2trace" limited to 1..4, and the next line adds "m2track"
            // limited to 1..9.
            QTest::addRow("m%dtrace", n) << "spectrum.ui" << QString("m%1trace").arg(n) << 1 << 4;
            QTest::addRow("m%dtrack", n) << "spectrum.ui" << QString("m%1track").arg(n) << 1 << 9;
        }
        // The three progress bars must each run from 0 to 100.
        QTest::newRow("saveProgress") << "filebrowse.ui"
                                      << "saveProgress" << 0 << 100;
        QTest::newRow("pattern progress") << "pattern.ui"
                                          << "progress" << 0 << 100;
        QTest::newRow("offset progress") << "offset.ui"
                                         << "progress" << 0 << 100;
    }
    void exactRanges() {
        QFETCH(QString, file);
        QFETCH(QString, name);
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        // Looked up as QObject because the rows mix spin boxes and progress bars.
        QObject *o = form(file)->findChild<QObject *>(name);
        QVERIFY(o);
        // The property is read by name through the meta-object. An object without it yields an
        // invalid variant, which toInt turns into 0.
        QCOMPARE(o->property("minimum").toInt(), minimum);
        QCOMPARE(o->property("maximum").toInt(), maximum);
    }

    // Counts and durations the application divides by or sizes arrays with.
    void positiveMinimum_data() {
        // Spin boxes whose lowest allowed value must be at least 1, across three forms.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("name");
        QTest::newRow("points_box") << "spectrum.ui"
                                    << "points_box";
        QTest::newRow("memBox") << "spectrum.ui"
                                << "memBox";
        QTest::newRow("avgBox") << "spectrum.ui"
                                << "avgBox";
        QTest::newRow("rotateBy") << "spectrum.ui"
                                  << "rotateBy";
        QTest::newRow("panBy") << "spectrum.ui"
                               << "panBy";
        QTest::newRow("sampleRepeat") << "spectrum.ui"
                                      << "sampleRepeat";
        QTest::newRow("minPoints") << "settings.ui"
                                   << "minPoints";
        QTest::newRow("maxPoints") << "settings.ui"
                                   << "maxPoints";
        QTest::newRow("rbw_x") << "settings.ui"
                               << "rbw_x";
        QTest::newRow("intervalBox") << "settings.ui"
                                     << "intervalBox";
        QTest::newRow("timePoints") << "settings.ui"
                                    << "timePoints";
        QTest::newRow("scanCount") << "pattern.ui"
                                   << "scanCount";
        QTest::newRow("rotateTime") << "pattern.ui"
                                    << "rotateTime";
    }
    void positiveMinimum() {
        QFETCH(QString, file);
        QFETCH(QString, name);
        // QAbstractSpinBox covers both QSpinBox and QDoubleSpinBox. rotateTime, for one, is listed
        // in kControls only as a QAbstractSpinBox.
        auto *box = control<QAbstractSpinBox>(file, name);
        QVERIFY(box);
        // The minimum is read as a double so that both box kinds compare alike. A double box with
        // minimum 0.5 fails, and one with minimum 1.0 passes.
        QVERIFY2(box->property("minimum").toDouble() >= 1, qPrintable(name));
    }

    // The frequency fields must hold any frequency of an external-mixer band.
    void frequencyFields_data() {
        // The four linked frequency boxes of the main window.
        QTest::addColumn<QString>("name");
        for (const char *n : {"start_freq", "stop_freq", "centre_freq", "span_freq"}) QTest::newRow(n) << n;
    }
    void frequencyFields() {
        QFETCH(QString, name);
        auto *box = control<QDoubleSpinBox>("spectrum.ui", name);
        QVERIFY(box);
        // QCOMPARE on doubles is a fuzzy comparison, but the minimum must still be zero, not
        // merely small.
        QCOMPARE(box->minimum(), 0.0);
        // The upper limit is checked only as a floor, so raising it never breaks this test.
        QVERIFY(box->maximum() >= 100000.0);
        QVERIFY2(box->decimals() >= 3, "kHz resolution at least");
    }

    // The initial values saved in the form must already agree with one another. For example, start
    // 10 and stop 30 require centre 20 and span 20.
    void startBelowStop() {
        auto *start = control<QDoubleSpinBox>("spectrum.ui", "start_freq");
        auto *stop = control<QDoubleSpinBox>("spectrum.ui", "stop_freq");
        auto *centre = control<QDoubleSpinBox>("spectrum.ui", "centre_freq");
        auto *span = control<QDoubleSpinBox>("spectrum.ui", "span_freq");
        QVERIFY(start && stop && centre && span);
        QVERIFY(start->value() < stop->value());
        // Fuzzy double comparison, so rounding in the stored decimals does not fail the check.
        QCOMPARE(centre->value(), (start->value() + stop->value()) / 2);
        QCOMPARE(span->value(), stop->value() - start->value());
    }

    void minPointsBelowMaxPoints() {
        auto *lo = control<QSpinBox>("settings.ui", "minPoints");
        auto *hi = control<QSpinBox>("settings.ui", "maxPoints");
        QVERIFY(lo && hi);
        // Equal values are allowed, e.g. 101 and 101.
        QVERIFY(lo->value() <= hi->value());
    }

    // Exactly one statistic is chosen, and choosing another clears it.
    void statisticOptionsAreExclusive() {
        auto *mx = control<QRadioButton>("pattern.ui", "max");
        auto *avg = control<QRadioButton>("pattern.ui", "avg");
        auto *mn = control<QRadioButton>("pattern.ui", "min");
        QVERIFY(mx && avg && mn);
        // Each bool becomes 0 or 1, so the sum is the number of checked options and must be
        // exactly 1.
        QCOMPARE(int(mx->isChecked()) + int(avg->isChecked()) + int(mn->isChecked()), 1);
        // click() toggles the button and emits its signals as a user click would, so
        // auto-exclusivity is exercised.
        avg->click();
        QVERIFY(avg->isChecked());
        QVERIFY(!mx->isChecked() && !mn->isChecked());
        mn->click();
        QVERIFY(mn->isChecked());
        QVERIFY(!mx->isChecked() && !avg->isChecked());
        // Leaves max checked in the cached pattern form for any later test that uses it.
        mx->click();
    }

    // The application fills these lists itself; entries in the form would
    // appear twice.
    void listsFilledAtRunTimeStartEmpty_data() {
        // Combo boxes that must load with no items at all.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("name");
        // Row labels are prefixed "spectrum", and the next rows use "bands", so the two filterBox
        // rows have distinct names.
        for (const char *n : {"spur_box", "rbw_box", "t1_type", "t2_type", "t3_type", "t4_type", "m1_type", "m2_type",
                              "m3_type", "m4_type", "filterBox", "band_box"})
            QTest::addRow("spectrum %s", n) << "spectrum.ui" << n;
        QTest::newRow("bands filterBox") << "bands.ui"
                                         << "filterBox";
        QTest::newRow("deviceBox") << "settings.ui"
                                   << "deviceBox";
        QTest::newRow("correction_mode") << "offset.ui"
                                         << "correction_mode";
    }
    void listsFilledAtRunTimeStartEmpty() {
        QFETCH(QString, file);
        QFETCH(QString, name);
        // Returns nullptr if the object exists but is not a QComboBox. The check after it catches
        // that.
        auto *box = control<QComboBox>(file, name);
        QVERIFY(box);
        QCOMPARE(box->count(), 0);
    }

    // QSpinBox clamps its value to the maximum, so the limit bounds the largest count the box can
    // display. A read-only box cannot be edited by the user.
    void presetCountIsADisplay() {
        auto *count = control<QSpinBox>("bands.ui", "psCount");
        QVERIFY(count);
        QVERIFY(count->isReadOnly());
        QVERIFY(count->maximum() >= 100000);
    }

    // The correction table must come with exactly four columns and these headers, in this order.
    void correctionTableHeaders() {
        auto *table = form("offset.ui")->findChild<QTableWidget *>("tsa_table");
        QVERIFY(table);
        QCOMPARE(table->columnCount(), 4);
        const QStringList expected{"mode", "entry", "frequency", "dB"};
        // Header c is compared with expected.at(c), e.g. column 3 must read "dB".
        for (int c = 0; c < 4; ++c) QCOMPARE(table->horizontalHeaderItem(c)->text(), expected.at(c));
    }

    // Each window, loaded as the dialogs load themselves (the form inside a
    // host), opens at a size that fits the screen and can shrink to it.
    void fitsTheScreen_data() {
        // One row per window, all eight of them.
        QTest::addColumn<QString>("file");
        for (const Window &w : kWindows) QTest::newRow(w.form) << w.form;
    }
    // Builds a fresh instance rather than using the cache, so that each dialog is hosted the way
    // it is at run time.
    void fitsTheScreen() {
        QFETCH(QString, file);
        const QString path = orvanta::test::sourcePath("forms/" + file);
        FormLoader loader;
        std::unique_ptr<QWidget> window;
        // The main-window form is loaded as its own top level. Loading it into a QDialog throws
        // FormError, as dialogIsTheFormsTopLevel checks.
        if (file == QLatin1String("spectrum.ui")) {
            window.reset(loader.loadFile(path));
        } else {
            // A dialog form is loaded into a QDialog host, which receives the form's layout and
            // top-level properties.
            window = std::make_unique<QDialog>();
            loader.loadInto(path, window.get());
        }
        // The size is read only after the window is shown and exposed, so layouts have settled.
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        const QSize room(kScreenWidth, kScreenHeight - kDecorationHeight);
        const QSize size = window->size();
        // The larger of the size hint and the explicit minimum in each direction. For example, a
        // hint of 800x600 with a minimum of 900x0 gives 900x600.
        const QSize least = window->minimumSizeHint().expandedTo(window->minimumSize());
        // The opening size must fit 1366x728, and so must the smallest size the window can shrink
        // to.
        QVERIFY2(size.width() <= room.width() && size.height() <= room.height(),
                 qPrintable(QString("opens at %1x%2").arg(size.width()).arg(size.height())));
        QVERIFY2(least.width() <= room.width() && least.height() <= room.height(),
                 qPrintable(QString("needs %1x%2").arg(least.width()).arg(least.height())));
    }

    void windowIcon() {
        // QImage is null if the file is missing or cannot be decoded.
        const QImage icon(orvanta::test::sourcePath("forms/tinySAsmall.png"));
        QVERIFY(!icon.isNull());
        // The icon must be square, at least 32 pixels wide, and have an alpha channel.
        QCOMPARE(icon.width(), icon.height());
        QVERIFY(icon.width() >= 32);
        QVERIFY(icon.hasAlphaChannel());
    }

    // Every dialog closes from a button of its own: Close, and OK as well in
    // the preferences.
    void dialogsHaveTheirButtons_data() {
        // Rows only for kind "QDialog", so spectrum.ui is excluded and seven rows remain.
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("buttons");
        for (const Window &w : kWindows) {
            if (QByteArray(w.kind) != "QDialog") continue;
            const bool prefs = QByteArray(w.form) == "settings.ui";
            QTest::newRow(w.form) << w.form
                                  << int(prefs ? QDialogButtonBox::Ok | QDialogButtonBox::Close
                                               : QDialogButtonBox::Close);
        }
    }
    void dialogsHaveTheirButtons() {
        QFETCH(QString, file);
        QFETCH(int, buttons);
        const QList<QDialogButtonBox *> boxes = form(file)->findChildren<QDialogButtonBox *>();
        // Exactly one button box per dialog, and it must be named buttonBox.
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first()->objectName(), QStringLiteral("buttonBox"));
        // Compared exactly, so an extra standard button such as Cancel would also fail.
        QCOMPARE(int(boxes.first()->standardButtons()), buttons);
    }

    // A dialog is its form's top-level widget: no dialog inside it, which
    // Escape would hide and leave an empty window behind.
    void dialogIsTheFormsTopLevel() {
        // Loads the presets form into a host the way the dialogs do, then checks that the form's
        // top level merged into the host.
        FormLoader loader;
        QDialog host;
        loader.loadInto(orvanta::test::sourcePath("forms/bands.ui"), &host);
        // The host takes over the form's object name and window title.
        QCOMPARE(host.objectName(), QStringLiteral("presetFreqs"));
        QCOMPARE(host.windowTitle(), QStringLiteral("Presets"));
        // No QDialog may remain anywhere beneath the host.
        QVERIFY(host.findChildren<QDialog *>().isEmpty());
        QVERIFY(host.findChild<QTableView *>(QStringLiteral("freqTable")));
        // The form's layout is installed on the host itself.
        QVERIFY(host.layout());
        // A main window's form cannot be a dialog.
        QDialog other;
        // The same loader is reused. Loading the main-window form into a dialog must throw
        // FormError.
        QVERIFY_EXCEPTION_THROWN(loader.loadInto(orvanta::test::sourcePath("forms/spectrum.ui"), &other),
                                 orvanta::FormError);
    }

    // The forms use Qt's standard widgets and the loader's own plot widgets:
    // loading every one of them maps no Qt Designer plugin into the process
    // (those on the machine bring web views, Python and Qt Quick with them).
    void loadsNoDesignerPlugin() {
        // Loads all eight forms through the cache first, so any plugin would already be mapped by
        // the time /proc/self/maps is read.
        for (const Window &w : kWindows) QVERIFY(form(w.form));
        FormLoader loader;
        // The check on the loader's plugin paths runs even on systems where the maps file is
        // unavailable.
        QVERIFY(loader.pluginPaths().isEmpty());
        QFile maps(QStringLiteral("/proc/self/maps"));
        // /proc/self/maps exists on Linux. Elsewhere the rest of the test is skipped.
        if (!maps.open(QIODevice::ReadOnly)) QSKIP("no /proc/self/maps on this system");
        QStringList designer;
        for (const QByteArray &line : maps.readAll().split('\n'))
            if (line.contains("/designer/")) designer << QString::fromLocal8Bit(line.mid(line.lastIndexOf(' ') + 1));
        // Duplicates are removed so that each library is listed only once in the failure message.
        designer.removeDuplicates();
        QVERIFY2(designer.isEmpty(), qPrintable(designer.join(' ')));
    }

    void missingFormIsAnError() {
        FormLoader loader;
        // A missing file must raise FormError instead of returning a null widget.
        QVERIFY_EXCEPTION_THROWN(loader.loadFile(orvanta::test::sourcePath("forms/nosuch.ui")), orvanta::FormError);
    }
};

// Generates main(), which creates the application object and runs each slot of TestForms. The moc
// include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestForms)
#include "test_forms.moc"
