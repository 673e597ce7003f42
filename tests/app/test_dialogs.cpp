// Every window built from a form is one dialog: Escape, the title bar's close
// and the form's own Close button hide it whole, and it opens whole again.
// Closing the preferences or the preset editor, in any of those ways, applies
// the preferences.
#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QMainWindow>
#include <QPushButton>
#include <QSpinBox>
#include <cmath>
#include <qcustomplot.h>
#include <QTableView>
#include <QtTest>

#include "app/RunningApp.h"
#include "display/InfiniteLine.h"
#include "display/Limit.h"

using namespace orvanta;

namespace {

// How a user closes a dialog.
void closeBy(QDialog *d, const QString &way) {
    if (way == QLatin1String("Escape")) {
        // The key goes where the user's focus is; it reaches the dialog
        // when the focused control does not take it.
        QWidget *target = d->focusWidget() ? d->focusWidget() : d;
        QTest::keyClick(target, Qt::Key_Escape);
    } else if (way == QLatin1String("title bar")) {
        d->close();  // the window manager's close: a close event
    } else {
        auto *box = d->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        QVERIFY2(box, "the dialog has a button box");
        QPushButton *b = box->button(way == QLatin1String("OK") ? QDialogButtonBox::Ok : QDialogButtonBox::Close);
        QVERIFY2(b && b->isVisible(), qPrintable(way + " button shown"));
        QTest::mouseClick(b, Qt::LeftButton);
    }
}

// Opens a dialog the way its menu entry does, or directly when that needs an
// instrument (the SD-card browser).
void open(test::RunningApp &r, QDialog *d, const QString &action) {
    if (action.isEmpty()) d->show();
    else control<QAction>(r.app->windows.main, action.toLatin1().constData())->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(d));
}

QStringList visibleWindows(QWidget *except) {
    QStringList out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != except && w->isVisible()) out << w->objectName() + " " + w->metaObject()->className();
    return out;
}

struct DialogCase {
    const char *name;
    const char *action;   // menu action that opens it, "" to show it directly
    const char *control;  // a control of the form that must show when it is open
};
const DialogCase kDialogs[] = {
    {"presetFreqs", "actionPresets", "freqTable"},
    {"settings", "actionSettings", "colourTable"},
    {"filebrowse", "", "listWidget"},
    {"phasenoise", "actionPhNoise", "plotWidget"},
    {"fading", "actionFading", "grView"},
    {"pattern", "actionPattern", "plotwidget"},
    {"offset", "actionCorrection", "c_table"},
};

}  // namespace

class TestDialogs : public QObject {
    Q_OBJECT

private slots:
    void closesWholeAndReopensWhole_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("way");
        for (const DialogCase &d : kDialogs)
            for (const char *way : {"Escape", "title bar", "Close"})
                QTest::addRow("%s %s", d.name, way) << d.name << d.action << d.control << way;
    }
    void closesWholeAndReopensWhole() {
        QFETCH(QString, name);
        QFETCH(QString, action);
        QFETCH(QString, control);
        QFETCH(QString, way);
        test::RunningApp r;
        QDialog *d = r.dialog(name.toLatin1().constData());
        QVERIFY(d);
        // The form's top level is the dialog itself, not a dialog inside it.
        QVERIFY(d->findChildren<QDialog *>().isEmpty());
        open(r, d, action);
        auto *shown = d->findChild<QWidget *>(control);
        QVERIFY(shown && shown->isVisible());
        closeBy(d, way);
        QTRY_VERIFY(!d->isVisible());
        QCOMPARE(visibleWindows(r.app->windows.main), QStringList{});
        for (int again = 0; again < 2; ++again) {
            open(r, d, action);
            QVERIFY2(shown->isVisible(), "reopened whole");
            QVERIFY(d->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->isVisible());
            closeBy(d, way);
            QTRY_VERIFY(!d->isVisible());
        }
    }

    // Each way of closing either dialog applies the preferences: the level
    // lines follow their check boxes, the threshold its spin box, and the
    // check boxes are stored.
    void closingAppliesPreferences_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("way");
        for (const char *way : {"Escape", "title bar", "OK", "Close"})
            QTest::addRow("settings %s", way) << "settings"
                                              << "actionSettings" << way;
        for (const char *way : {"Escape", "title bar", "Close"})
            QTest::addRow("preset editor %s", way) << "presetFreqs"
                                                   << "actionPresets" << way;
    }
    void closingAppliesPreferences() {
        QFETCH(QString, name);
        QFETCH(QString, action);
        QFETCH(QString, way);
        test::RunningApp r;
        QDialog *settings = r.dialog("settings");
        auto *neg25 = control<QCheckBox>(settings, "neg25Line");
        QVERIFY(neg25->isChecked());
        QVERIFY(r.app->limits->best.line->isVisible());
        open(r, settings, QStringLiteral("actionSettings"));
        QTest::mouseClick(neg25, Qt::LeftButton, {}, QPoint(8, neg25->height() / 2));
        QVERIFY(!neg25->isChecked());
        QVERIFY2(r.app->limits->best.line->isVisible(), "nothing applied while the dialog is open");
        QDialog *d = r.dialog(name.toLatin1().constData());
        if (d != settings) open(r, d, action);
        closeBy(d, way);
        QTRY_VERIFY(!d->isVisible());
        QVERIFY(!r.app->limits->best.line->isVisible());
        QCOMPARE(r.scalar("SELECT neg25Line FROM checkboxes").toInt(), 0);
    }

    // The threshold line dragged on the graph is the stored threshold: the
    // Preferences show it, and closing either dialog in any way keeps it
    // (the line does not jump back to the level it had before the drag).
    void thresholdDragIsKept_data() { closingAppliesPreferences_data(); }
    void thresholdDragIsKept() {
        QFETCH(QString, name);
        QFETCH(QString, action);
        QFETCH(QString, way);
        test::RunningApp r;
        QMainWindow *main = r.app->windows.main;
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main));
        auto *graph = control<QCustomPlot>(main, "graphWidget");
        InfiniteLine *line = r.app->limits->threshold.line;
        QCOMPARE(line->position(), -90.0);
        // Grab the line away from its glyph and label, drag it up to -70 dBm.
        const int x = graph->axisRect()->left() + graph->axisRect()->width() / 3;
        const QPoint from(x, int(graph->yAxis->coordToPixel(-90)));
        const QPoint to(x, int(graph->yAxis->coordToPixel(-70)));
        QTest::mousePress(graph, Qt::LeftButton, Qt::NoModifier, from);
        for (int i = 1; i <= 5; ++i) {
            const QPoint p = from + (to - from) * i / 5;
            QMouseEvent move(QEvent::MouseMove, p, graph->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(graph, &move);
        }
        QTest::mouseRelease(graph, Qt::LeftButton, Qt::NoModifier, to);
        QVERIFY2(std::abs(line->position() + 70) <= 1, qPrintable(QString::number(line->position())));
        const double dragged = line->position();
        QCOMPARE(dragged, std::round(dragged));  // whole dB, as the spin box holds it
        QCOMPARE(r.scalar("SELECT peakThreshold FROM checkboxes").toDouble(), dragged);

        QDialog *settings = r.dialog("settings");
        open(r, settings, QStringLiteral("actionSettings"));
        QCOMPARE(double(control<QSpinBox>(settings, "peakThreshold")->value()), dragged);
        QDialog *d = r.dialog(name.toLatin1().constData());
        if (d != settings) open(r, d, action);
        closeBy(d, way);
        QTRY_VERIFY(!d->isVisible());
        QCOMPARE(line->position(), dragged);
        QCOMPARE(r.scalar("SELECT peakThreshold FROM checkboxes").toDouble(), dragged);
    }
};

QTEST_MAIN(TestDialogs)
#include "test_dialogs.moc"
