// Settings restored as stored, for each model: the spur setting, the RBW
// choice, the LNA, the Ultra-only preferences and the frequency range, with
// the application in process and a simulated instrument on a pseudo-terminal.
#include <QtTest>
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMainWindow>
#include <QSpinBox>

#include "AppTestSupport.h"
#include "TestSupport.h"
#include "app/Application.h"
#include "base/Windows.h"
#include "app/InstrumentController.h"
#include "link/InstrumentLink.h"
#include "sim/lib/PtyHost.h"

using namespace orvanta;
using test::withPorts;

namespace {

QStringList items(const QComboBox *box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
    return out;
}

// The settings a user left behind, stored by a run without an instrument.
struct Stored {
    QString spur = "auto";
    QString rbw = "100";
    bool rbwAuto = true;
    bool pointsAuto = true;
    bool lna = false;
    double stopMHz = 108;
};

void store(const Stored &s) {
    Application app(withPorts({}));
    app.start();
    QMainWindow *main = app.windows.main;
    control<QComboBox>(main, "spur_box")->setCurrentText(s.spur);
    control<QComboBox>(main, "rbw_box")->setCurrentText(s.rbw);
    control<QCheckBox>(main, "rbw_auto")->setChecked(s.rbwAuto);
    control<QCheckBox>(main, "points_auto")->setChecked(s.pointsAuto);
    control<QAbstractButton>(main, "lna_box")->setChecked(s.lna);
    control<QDoubleSpinBox>(main, "stop_freq")->setValue(s.stopMHz);
    app.shutDown();
}
}  // namespace

class TestAppModels : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TempHome> home;

private slots:
    void init() {
        home = std::make_unique<test::TempHome>();  // a fresh configuration each time
        qputenv("XDG_CONFIG_DIRS", QByteArray((home->path() + "/etc").toLocal8Bit()));
    }
    void cleanup() {
        QApplication::closeAllWindows();
        home.reset();
    }

    // The stored spur setting is shown from the start, kept through the set-up
    // of either model, and stored back unchanged.
    void spurStoredIsApplied_data() {
        QTest::addColumn<bool>("ultra");
        QTest::addColumn<QString>("spur");
        QTest::newRow("ultra, off") << true << "off";
        QTest::newRow("ultra, on") << true << "on";
        QTest::newRow("basic, off") << false << "off";
    }
    void spurStoredIsApplied() {
        QFETCH(bool, ultra);
        QFETCH(QString, spur);
        test::PopUpRecorder pops;
        Stored s;
        s.spur = spur;
        store(s);
        sim::Options o;
        o.model = ultra ? sim::Model::Ultra : sim::Model::Basic;
        sim::PtyHost sim{o};
        {
            Application app(withPorts({PortInfo{sim.start(), 0x0483, 0x5740, true, sim::usbProduct(o)}}));
            app.start();
            auto *box = control<QComboBox>(app.windows.main, "spur_box");
            QCOMPARE(box->currentText(), spur);
            QTRY_VERIFY_WITH_TIMEOUT(app.link->model != Model::Unknown, 15000);
            QCOMPARE(box->currentText(), spur);
            app.instrument->spur();
            QCOMPARE(app.link->commandQueue.snapshot().last(), QString("spur %1\r").arg(spur));
            app.shutDown();
        }
        sim.stop();
        Application again(withPorts({}));
        again.start();
        QCOMPARE(control<QComboBox>(again.windows.main, "spur_box")->currentText(), spur);
        again.shutDown();
    }

    // The RBW list follows the model; a stored choice the list holds is kept,
    // one it lacks becomes the nearest; the automatic points stay as stored.
    void rbwChoiceKeptPerModel_data() {
        QTest::addColumn<bool>("ultra");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("list");
        const QStringList basic{"3", "10", "30", "100", "300", "600"};
        const QStringList all{"0.2", "1", "3", "10", "30", "100", "300", "600", "850"};
        QTest::newRow("basic keeps 100") << false << "100"
                                         << "100" << basic;
        QTest::newRow("basic: 850 becomes 600") << false << "850"
                                                << "600" << basic;
        QTest::newRow("basic: 1 becomes 3") << false << "1"
                                            << "3" << basic;
        QTest::newRow("ultra keeps 0.2") << true << "0.2"
                                         << "0.2" << all;
    }
    void rbwChoiceKeptPerModel() {
        QFETCH(bool, ultra);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QFETCH(QStringList, list);
        test::PopUpRecorder pops;
        Stored s;
        s.rbw = stored;
        s.rbwAuto = false;
        s.pointsAuto = true;
        store(s);
        sim::Options o;
        o.model = ultra ? sim::Model::Ultra : sim::Model::Basic;
        sim::PtyHost sim{o};
        Application app(withPorts({PortInfo{sim.start(), 0x0483, 0x5740, true, sim::usbProduct(o)}}));
        app.start();
        auto *rbw = control<QComboBox>(app.windows.main, "rbw_box");
        QCOMPARE(rbw->currentText(), stored);
        QTRY_VERIFY_WITH_TIMEOUT(app.link->model != Model::Unknown, 15000);
        QCOMPARE(items(rbw), list);
        QCOMPARE(rbw->currentText(), shown);
        QVERIFY(control<QCheckBox>(app.windows.main, "points_auto")->isChecked());
        QVERIFY(!control<QCheckBox>(app.windows.main, "rbw_auto")->isChecked());
        // A changed choice reaches the instrument (queued before "abort on");
        // a kept one needs no command.
        QTRY_VERIFY_WITH_TIMEOUT(sim.transcript().contains("abort on"), 10000);
        const QStringList sent = sim.transcript();
        QVERIFY2((sent.indexOf(QRegularExpression("rbw .*")) >= 0) == (shown != stored), qPrintable(sent.join("|")));
        if (shown != stored) QVERIFY(sent.indexOf(QString("rbw %1").arg(shown)) < sent.indexOf("abort on"));
        app.shutDown();
        sim.stop();
    }

    // An Ultra identified after a basic model gets its RBW list back.
    void ultraAfterBasicGetsItsList() {
        test::PopUpRecorder pops;
        sim::Options o;
        o.model = sim::Model::Basic;
        sim::PtyHost sim{o};
        Application app(withPorts({PortInfo{sim.start(), 0x0483, 0x5740, true, "tinySA"}}));
        app.start();
        QTRY_COMPARE_WITH_TIMEOUT(app.link->model, Model::Basic, 15000);
        auto *rbw = control<QComboBox>(app.windows.main, "rbw_box");
        QCOMPARE(rbw->count(), 6);
        app.link->setForDevice({"tinySA4", "v1.4", "240", "gf5d5bed"}, "4143 mV");
        QCOMPARE(items(rbw), (QStringList{"0.2", "1", "3", "10", "30", "100", "300", "600", "850"}));
        QCOMPARE(rbw->currentText(), QString("100"));
        app.shutDown();
        sim.stop();
    }

    // LNA stored as on: the Ultra uses it; a basic model never does, and its
    // attenuator stays free.
    void lnaStoredOn_data() {
        QTest::addColumn<bool>("ultra");
        QTest::newRow("ultra") << true;
        QTest::newRow("basic") << false;
    }
    void lnaStoredOn() {
        QFETCH(bool, ultra);
        test::PopUpRecorder pops;
        Stored s;
        s.lna = true;
        store(s);
        sim::Options o;
        o.model = ultra ? sim::Model::Ultra : sim::Model::Basic;
        sim::PtyHost sim{o};
        Application app(withPorts({PortInfo{sim.start(), 0x0483, 0x5740, true, sim::usbProduct(o)}}));
        app.start();
        QTRY_VERIFY_WITH_TIMEOUT(app.link->model != Model::Unknown, 15000);
        auto *lna = control<QAbstractButton>(app.windows.main, "lna_box");
        auto *attenAuto = control<QCheckBox>(app.windows.main, "atten_auto");
        QCOMPARE(lna->isHidden(), !ultra);
        QVERIFY(lna->isChecked());  // kept for the next Ultra
        app.link->commandQueue.clear();
        app.instrument->lna();  // as a sweep start does
        // The basic model has no LNA: it is sent "attenuate auto" and nothing about the LNA.
        QCOMPARE(app.link->commandQueue.snapshot().last(), ultra ? QString("lna on\r") : QString("attenuate auto\r"));
        QCOMPARE(attenAuto->isEnabled(), !ultra);
        QCOMPARE(control<QSpinBox>(app.windows.main, "atten_box")->isEnabled(), false);  // auto or locked at 0
        app.shutDown();
        sim.stop();
    }

    // Preferences only the Ultra has are hidden on a basic model, and the
    // frequency fields keep to the model's range.
    void preferencesAndRangePerModel_data() {
        QTest::addColumn<bool>("ultra");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<double>("stop");
        QTest::newRow("ultra") << true << 6000.0 << 2000.0;
        QTest::newRow("basic") << false << 960.0 << 960.0;
    }
    void preferencesAndRangePerModel() {
        QFETCH(bool, ultra);
        QFETCH(double, maximum);
        QFETCH(double, stop);
        test::PopUpRecorder pops;
        Stored s;
        s.stopMHz = 2000;
        store(s);
        sim::Options o;
        o.model = ultra ? sim::Model::Ultra : sim::Model::Basic;
        sim::PtyHost sim{o};
        Application app(withPorts({PortInfo{sim.start(), 0x0483, 0x5740, true, sim::usbProduct(o)}}));
        app.start();
        QTRY_VERIFY_WITH_TIMEOUT(app.link->model != Model::Unknown, 15000);
        QWidget *settings = app.windows.settings;
        for (const char *name : {"maxFreqBox", "syncTime"})
            QCOMPARE(control<QWidget>(settings, name)->isHidden(), !ultra);
        for (QLabel *label : settings->findChildren<QLabel *>())
            if (label->buddy() == control<QWidget>(settings, "maxFreqBox")) QCOMPARE(label->isHidden(), !ultra);
        auto *stopField = control<QDoubleSpinBox>(app.windows.main, "stop_freq");
        QCOMPARE(stopField->maximum(), maximum);
        QCOMPARE(stopField->value(), stop);
        QCOMPARE(control<QDoubleSpinBox>(app.windows.main, "centre_freq")->value(),
                 (control<QDoubleSpinBox>(app.windows.main, "start_freq")->value() + stop) / 2);
        app.shutDown();
        sim.stop();
    }
};

QTEST_MAIN(TestAppModels)
#include "test_app_models.moc"
