// The per-plot context menu: the export dialog lists the registered
// exporters and hands plot, file and values to a fresh exporter; "Save
// image..." writes the plot as a PNG.
#include <QComboBox>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QtTest>
#include <qcustomplot.h>

#include "TestSupport.h"
#include "display/ExportDialog.h"
#include "display/FullDataGraph.h"
#include "display/PlotExporter.h"
#include "display/PlotMenu.h"

using namespace orvanta;

namespace {

// One record per exportTo call: the plot, the chosen file, the values from the dialog and how many
// x/y columns were found.
struct Call {
    QCustomPlot *plot;
    QString file;
    ExportValues values;
    int columns;
};
// File-level so that exporters built by the registered factory, which the test object does not
// own, can report back. init clears both before each test.
QList<Call> calls;
int made = 0;

// Records what it is given; collects the plot's curves as an exporter would.
class RecordingExporter : public PlotExporter {
public:
    // Counting constructions shows whether each export builds a new exporter.
    RecordingExporter() { ++made; }
    QString name() const override { return QStringLiteral("Recorder"); }
    // The "trace" parameter has four choices and defaults to "1"; "note" has no choices and
    // defaults to "none". The test expects a four-item combo box for the first and an untouched
    // "none" for the second.
    QList<ExportParam> params() const override {
        return {{"trace", "Export trace", {"1", "2", "3", "4"}, "1"}, {"note", "Note", {}, "none"}};
    }
    // These filters must reach the file question unchanged, as asked_ records.
    QStringList nameFilters() const override { return {"*.csv", "*.tsv"}; }
    // Adds two columns for every plottable whose x/y data plottableData can read. The
    // FullDataGraph and the plain graph made in init give 4.
    void exportTo(QCustomPlot *plot, const QString &file, const ExportValues &values) override {
        int columns = 0;
        for (int i = 0; i < plot->plottableCount(); ++i) {
            QVector<double> x, y;
            if (plottableData(plot->plottable(i), &x, &y)) columns += 2;
        }
        calls.append({plot, file, values, columns});
    }
};

}  // namespace

class TestDisplayMenu : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TempHome> home_;
    std::unique_ptr<QCustomPlot> plot_;
    // Exported files and saved images go into this directory.
    QTemporaryDir dir_;
    QStringList asked_;
    // The file name the provider returns; an empty answer behaves like a cancelled question.
    QString answer_;

private slots:
    void initTestCase() {
        home_ = std::make_unique<test::TempHome>();
        // "Other" is registered after "Recorder", and the dialog must list it after "Recorder".
        // Its factory returns no exporter.
        registerExporter("Recorder", [] { return std::make_unique<RecordingExporter>(); });
        registerExporter("Other", [] { return std::unique_ptr<PlotExporter>(); });
        // Replaces the file question for the whole run, so tests choose the answer through answer_
        // and can see the filters offered.
        setSaveFileNameProvider([this](QWidget *, const QString &, const QStringList &filters) {
            asked_ = filters;
            return answer_;
        });
    }
    void cleanupTestCase() {
        // An empty provider is set at the end of the run before both exporters are unregistered.
        setSaveFileNameProvider({});
        unregisterExporter("Recorder");
        unregisterExporter("Other");
    }
    void init() {
        calls.clear();
        made = 0;
        plot_ = std::make_unique<QCustomPlot>();
        plot_->resize(400, 300);
        auto *g = new FullDataGraph(plot_->xAxis, plot_->yAxis);
        g->setFullData({1, 2, 3}, {-1, -2, -3});
        plot_->addGraph()->setData({1, 2}, {5, 6});
        plot_->show();
        // The plot must be exposed before the dialog can be found under its window and before the
        // image is saved.
        QVERIFY(QTest::qWaitForWindowExposed(plot_.get()));
    }
    void cleanup() { plot_.reset(); }

    void menuOffersExportAndSaveImage() {
        PlotMenu *menu = PlotMenu::attach(plot_.get());
        // Attaching a second time returns the same menu instead of adding another.
        QCOMPARE(PlotMenu::attach(plot_.get()), menu);  // once per plot
        QCOMPARE(plot_->contextMenuPolicy(), Qt::CustomContextMenu);
        std::unique_ptr<QMenu> m(menu->buildMenu());
        QStringList texts;
        for (QAction *a : m->actions()) texts << a->text();
        QCOMPARE(texts, (QStringList{"Export...", "Save image..."}));
    }

    void exportDialogHandsTheChoicesToAFreshExporter_data() {
        QTest::addColumn<QString>("trace");
        QTest::newRow("trace 1") << "1";
        QTest::newRow("trace 4") << "4";
    }
    void exportDialogHandsTheChoicesToAFreshExporter() {
        QFETCH(QString, trace);
        PlotMenu *menu = PlotMenu::attach(plot_.get());
        std::unique_ptr<QMenu> m(menu->buildMenu());
        // The first action is "Export...", which must open the dialog as a child of the plot's
        // window.
        m->actions().at(0)->trigger();
        auto *dialog = plot_->window()->findChild<ExportDialog *>();
        QVERIFY(dialog && dialog->isVisible());
        const QStringList listed = [&] {
            QStringList l;
            for (int i = 0; i < dialog->exporterList()->count(); ++i) l << dialog->exporterList()->item(i)->text();
            return l;
        }();
        QVERIFY(listed.indexOf("Recorder") >= 0 && listed.indexOf("Recorder") < listed.indexOf("Other"));
        dialog->exporterList()->setCurrentRow(listed.indexOf("Recorder"));
        auto *box = qobject_cast<QComboBox *>(dialog->paramEditor("trace"));
        QVERIFY(box);
        QCOMPARE(box->count(), 4);
        box->setCurrentText(trace);
        answer_ = dir_.filePath("scan.csv");
        QTest::mouseClick(dialog->exportButton(), Qt::LeftButton);
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].plot, plot_.get());
        QCOMPARE(calls[0].file, answer_);
        QCOMPARE(calls[0].values.value("trace"), trace);
        QCOMPARE(calls[0].values.value("note"), QStringLiteral("none"));
        // Both plottables were seen, two columns each.
        QCOMPARE(calls[0].columns, 4);
        QCOMPARE(asked_, (QStringList{"*.csv", "*.tsv"}));
        // A second export gets an exporter of its own.
        const int before = made;
        // exportNow repeats the export without a click, and it must construct one more exporter.
        QVERIFY(dialog->exportNow());
        QCOMPARE(made, before + 1);
        // Cancelling the file question exports nothing.
        answer_.clear();
        // With an empty answer the export reports false and adds no call.
        QVERIFY(!dialog->exportNow());
        QCOMPARE(calls.size(), 2);
    }

    void saveImageWritesAPng() {
        PlotMenu *menu = PlotMenu::attach(plot_.get());
        answer_ = dir_.filePath("plot");  // no suffix: ".png" is added
        QVERIFY(menu->saveImage());
        QImage img(dir_.filePath("plot.png"));
        QVERIFY(!img.isNull());
        // The image is written in device pixels: the widget size times the device pixel ratio.
        QCOMPARE(img.size(), plot_->size() * plot_->devicePixelRatioF());
        answer_.clear();
        QVERIFY(!menu->saveImage());
    }

    void failedImageWriteIsReported() {
        test::PopUpRecorder popups;
        PlotMenu *menu = PlotMenu::attach(plot_.get());
        const QString file = dir_.filePath("missing/dir/plot.png");
        QVERIFY(!menu->saveImageTo(file));
        // Saving into a folder that does not exist must fail and show exactly one message naming
        // the file.
        QCOMPARE(popups.messages(), QStringList{"Could not save the image to " + file});
    }
};

QTEST_MAIN(TestDisplayMenu)
#include "test_display_menu.moc"
