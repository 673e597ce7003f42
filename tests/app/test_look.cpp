// The windows' look chosen in Preferences: the palette read back after each
// choice, the plots unchanged, the choice stored at once and applied again at
// the next start, and stored texts the list does not know. Text on the
// coloured backgrounds of some controls stays readable in every look.
#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QSqlDatabase>
#include <QSpinBox>
#include <QSqlQuery>
#include <QStyle>
#include <QToolTip>
#include <QtTest>
#include <qcustomplot.h>

#include "TestSupport.h"
#include "app/Application.h"
#include "app/Look.h"
#include "app/ReadableText.h"
#include "base/Windows.h"

using namespace orvanta;

Q_DECLARE_METATYPE(orvanta::Look)

namespace {
AppOptions noInstrument() {
    AppOptions o;
    o.extraPorts = [] { return QList<PortInfo>{}; };
    o.replaceSystemPorts = true;
    return o;
}

bool isDark(const QPalette &p) {
    return p.color(QPalette::Window).lightness() < 100 && p.color(QPalette::WindowText).lightness() > 180 &&
           p.color(QPalette::Base).lightness() < 100 && p.color(QPalette::Text).lightness() > 180 &&
           p.color(QPalette::ButtonText).lightness() > 180;
}
bool isLight(const QPalette &p) {
    return p.color(QPalette::Window).lightness() > 180 && p.color(QPalette::WindowText).lightness() < 100 &&
           p.color(QPalette::Base).lightness() > 180 && p.color(QPalette::Text).lightness() < 100;
}

QString storedLook(const QString &dbPath) {
    QString look;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("peek"));
        db.setDatabaseName(dbPath);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT look FROM checkboxes")) && q.next()) look = q.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("peek"));
    return look;
}

QImage plotImage(QWidget *main) {
    auto *plot = control<QCustomPlot>(main, "graphWidget");
    return plot->toPixmap(400, 300).toImage();
}
}  // namespace

class TestLook : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TempHome> home;
    QString systemStyle;
    QPalette systemPalette;

private slots:
    void initTestCase() {
        home = std::make_unique<test::TempHome>();
        // No site-wide copy: the seed comes from the build's resource directory.
        qputenv("XDG_CONFIG_DIRS", QByteArray((home->path() + "/etc").toLocal8Bit()));
        systemStyle = QApplication::style()->objectName();
        systemPalette = QApplication::palette();
    }
    void cleanup() {
        applyLook(Look::System);
        QApplication::closeAllWindows();
    }

    // A stored text the list does not hold (an empty value of an older
    // database, a hand edit) is the system's look, never an error.
    void lookFromStoredText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Look>("look");
        QTest::newRow("System") << "System" << Look::System;
        QTest::newRow("Light") << "Light" << Look::Light;
        QTest::newRow("Dark") << "Dark" << Look::Dark;
        QTest::newRow("empty") << "" << Look::System;
        QTest::newRow("lower case") << "dark" << Look::System;
        QTest::newRow("unknown") << "Sepia" << Look::System;
    }
    void lookFromStoredText() {
        QFETCH(QString, text);
        QFETCH(Look, look);
        QCOMPARE(lookFromText(text), look);
    }

    void backgroundOfStyleSheet_data() {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("trace colour") << "background-color: 'cyan';" << QColor("cyan");
        QTest::newRow("mixer mode") << "background-color:lightGreen" << QColor("lightgreen");
        QTest::newRow("stop pending") << "background-color: orange" << QColor("orange");
        QTest::newRow("cleared") << "background-color: ;" << QColor();
        QTest::newRow("cleared, no semicolon") << "background-color: " << QColor();
        QTest::newRow("not a colour") << "background-color: 'nosuchcolour';" << QColor();
        QTest::newRow("none") << "" << QColor();
    }
    void backgroundOfStyleSheet() {
        QFETCH(QString, sheet);
        QFETCH(QColor, colour);
        QCOMPARE(ReadableText::backgroundOf(sheet), colour);
    }

    // The trace colours of the seed and colours a user may pick.
    void textForBackground_data() {
        QTest::addColumn<QString>("background");
        QTest::addColumn<QColor>("text");
        for (const char *light : {"yellow", "cyan", "lime", "magenta", "orange", "lightgreen", "red", "white"})
            QTest::newRow(light) << light << QColor(Qt::black);
        for (const char *dark : {"blue", "navy", "green", "purple", "black"})
            QTest::newRow(dark) << dark << QColor(Qt::white);
    }
    void textForBackground() {
        QFETCH(QString, background);
        QFETCH(QColor, text);
        QCOMPARE(ReadableText::textFor(QColor(background)), text);
    }

    // A style sheet's background brings its text colour with it; clearing the
    // background gives the look's own text colour back, also after the look
    // changed in between.
    // Also inside a spin box, whose number is drawn by a text field of its own.
    void textFollowsTheStyleSheet() {
        ReadableText guard;
        qApp->installEventFilter(&guard);
        applyLook(Look::Dark);
        QWidget panel;
        auto *layout = new QHBoxLayout(&panel);
        auto *box = new QComboBox;
        box->addItem(QStringLiteral("Normal"));
        auto *spin = new QSpinBox;
        layout->addWidget(box);
        layout->addWidget(spin);
        panel.show();
        QLineEdit *field = spin->findChild<QLineEdit *>();
        QVERIFY(field);
        auto text = [](QWidget *w, QPalette::ColorRole role = QPalette::Text) { return w->palette().color(role); };

        box->setStyleSheet(QStringLiteral("background-color: 'yellow';"));
        spin->setStyleSheet(QStringLiteral("background-color: 'yellow';"));
        QCOMPARE(text(box, QPalette::ButtonText), QColor(Qt::black));
        QCOMPARE(text(box), QColor(Qt::black));
        QCOMPARE(text(field), QColor(Qt::black));

        applyLook(Look::Light);
        box->setStyleSheet(QStringLiteral("background-color: 'navy';"));
        QCOMPARE(text(box, QPalette::ButtonText), QColor(Qt::white));
        QCOMPARE(text(field), QColor(Qt::black));  // still on yellow

        applyLook(Look::Dark);
        QCOMPARE(text(box, QPalette::Highlight), darkPalette().color(QPalette::Highlight));
        QCOMPARE(text(box, QPalette::ButtonText), QColor(Qt::white));
        QCOMPARE(text(field), QColor(Qt::black));

        box->setStyleSheet(QStringLiteral("background-color: ;"));
        spin->setStyleSheet(QStringLiteral("background-color: ;"));
        QCOMPARE(text(box, QPalette::ButtonText), darkPalette().color(QPalette::ButtonText));
        QCOMPARE(text(field), darkPalette().color(QPalette::Text));
        qApp->removeEventFilter(&guard);
    }

    // A trace-type list opened on its trace's colour (yellow) reads black,
    // in both looks: the list is made when it first opens, after the
    // colour was given.
    void openedListReadsOnItsColour_data() {
        QTest::addColumn<QString>("look");
        QTest::newRow("dark") << "Dark";
        QTest::newRow("light") << "Light";
    }
    void openedListReadsOnItsColour() {
        QFETCH(QString, look);
        ReadableText guard;
        qApp->installEventFilter(&guard);
        applyLook(lookFromText(look));
        QWidget panel;
        auto *layout = new QHBoxLayout(&panel);
        auto *box = new QComboBox;
        box->addItems({QStringLiteral("Normal"), QStringLiteral("Average"), QStringLiteral("Max")});
        layout->addWidget(box);
        box->setStyleSheet(QStringLiteral("background-color: 'yellow';"));
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        box->showPopup();
        QAbstractItemView *list = box->view();
        QTRY_VERIFY(list->isVisible());
        QCOMPARE(list->palette().color(QPalette::Text), QColor(Qt::black));
        QCOMPARE(list->viewport()->palette().color(QPalette::Text), QColor(Qt::black));
        box->hidePopup();
        qApp->removeEventFilter(&guard);
    }

    // Each choice in Preferences shows at once in every window and is stored
    // at once; the plots keep their own colours throughout.
    void choiceAppliedAndStored() {
        test::PopUpRecorder pops;
        Application app(noInstrument());
        app.start();
        auto *lookBox = control<QComboBox>(app.windows.settings, "lookBox");
        QCOMPARE(lookBox->currentText(), QString("System"));
        QCOMPARE(QApplication::palette(), systemPalette);
        app.windows.settings->show();
        const QImage plotBefore = plotImage(app.windows.main);

        lookBox->setCurrentText(QStringLiteral("Dark"));
        QVERIFY(isDark(QApplication::palette()));
        QVERIFY(isDark(QToolTip::palette()));
        QVERIFY(isDark(app.windows.settings->palette()));
        QVERIFY(isDark(lookBox->palette()));
        QVERIFY(isDark(app.windows.main->palette()));
        QCOMPARE(QApplication::style()->objectName(), QString("fusion"));
        QCOMPARE(storedLook(app.config.databaseName()), QString("Dark"));
        QCOMPARE(plotImage(app.windows.main), plotBefore);

        lookBox->setCurrentText(QStringLiteral("Light"));
        QVERIFY(isLight(QApplication::palette()));
        QVERIFY(isLight(app.windows.settings->palette()));
        QCOMPARE(QApplication::style()->objectName(), QString("fusion"));
        QCOMPARE(storedLook(app.config.databaseName()), QString("Light"));
        QCOMPARE(plotImage(app.windows.main), plotBefore);

        lookBox->setCurrentText(QStringLiteral("System"));
        QCOMPARE(QApplication::palette(), systemPalette);
        QCOMPARE(QApplication::style()->objectName(), systemStyle);
        QCOMPARE(storedLook(app.config.databaseName()), QString("System"));
        app.shutDown();
    }

    // The stored look is in place when the main window first shows.
    void storedLookAppliedAtStart() {
        test::PopUpRecorder pops;
        {
            Application first(noInstrument());
            first.start();
            control<QComboBox>(first.windows.settings, "lookBox")->setCurrentText(QStringLiteral("Dark"));
            first.shutDown();
        }
        applyLook(Look::System);
        QApplication::closeAllWindows();
        QVERIFY(!isDark(QApplication::palette()));

        Application second(noInstrument());
        bool darkWhenShown = false;
        struct ShowWatch : QObject {
            bool *seen;
            explicit ShowWatch(bool *s) : seen(s) {}
            bool eventFilter(QObject *o, QEvent *e) override {
                if (e->type() == QEvent::Show && qobject_cast<QMainWindow *>(o))
                    *seen = isDark(QApplication::palette()) && isDark(static_cast<QWidget *>(o)->palette());
                return false;
            }
        } watch(&darkWhenShown);
        qApp->installEventFilter(&watch);
        second.start();
        qApp->removeEventFilter(&watch);
        QVERIFY(darkWhenShown);
        QCOMPARE(control<QComboBox>(second.windows.settings, "lookBox")->currentText(), QString("Dark"));
        second.shutDown();
    }
};

QTEST_MAIN(TestLook)
#include "test_look.moc"
