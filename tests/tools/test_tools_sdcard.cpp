// The SD-card browser against the simulated Ultra over a pseudo-terminal:
// listing, showing a BMP, saving one or all files with the folder chooser and
// the progress bar, the refusals, and transfers that stall or fail (with a
// scripted stream).
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "TestSupport.h"
#include "ToolsRig.h"
#include "link/FakeStream.h"
#include "sim/lib/Scene.h"
#include "sim/lib/SdCard.h"
#include "tools/SdCardBrowser.h"

using namespace orvanta;
using namespace orvanta::test;

namespace {

// The browser on the filebrowse form, with a scripted folder chooser.
struct BrowserRig {
    explicit BrowserRig(Analyser &tinySA) : dialog(loadForm(QStringLiteral("filebrowse.ui"))) {
        browser = std::make_unique<SdCardBrowser>(tinySA, SdBrowserWidgets::find(&mainWindow, dialog.get()));
        browser->chooseFolder = [this](QWidget *parent, const QString &caption) {
            asks << caption;
            askedOn = parent;
            return answers.isEmpty() ? QString() : answers.takeFirst();
        };
    }
    const SdBrowserWidgets &w() const { return browser->widgets(); }
    void select(const QString &name) {
        const auto items = w().listWidget->findItems(name, Qt::MatchExactly);
        QVERIFY(!items.isEmpty());
        w().listWidget->setCurrentItem(items.first());
    }
    QWidget mainWindow;
    std::unique_ptr<QWidget> dialog;
    std::unique_ptr<SdCardBrowser> browser;
    QStringList answers;  // folder chooser answers in order; empty: cancelled
    QStringList asks;
    QWidget *askedOn = nullptr;
};

// The files the simulated card holds (same scene as the simulator's).
sim::SdCard expectedCard() { return sim::SdCard(sim::Scene(sim::Model::Ultra, sim::Options{}.seed)); }

QByteArray fileBytes(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
    return f.readAll();
}

QList<int> values(const QSignalSpy &spy) {
    QList<int> out;
    for (const auto &args : spy) out << args.at(0).toInt();
    return out;
}

QByteArray le32(qint32 v) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i) b[i] = char((quint32(v) >> (8 * i)) & 0xff);
    return b;
}

}  // namespace

class TestToolsSdCard : public QObject {
    Q_OBJECT
    TempHome home_;

private slots:
    void browseListsEveryFileOfTheCard();
    void showingDisplaysOnlyBmpFiles_data();
    void showingDisplaysOnlyBmpFiles();
    void savingAllFiles_data();
    void savingAllFiles();
    void savingOneFile();
    void cancellingTheFolderChooserSavesNothing();
    void refusals_data();
    void refusals();
    void incompleteTransfers_data();
    void incompleteTransfers();
    void serialErrorDuringTransfer();
    void namesLeavingTheFolderAreNotSaved();
    void activeWiring();
};

void TestToolsSdCard::browseListsEveryFileOfTheCard() {
    PopUpRecorder popups;
    SimInstrument sim;
    QVERIFY(sim.open());
    BrowserRig rig(sim.tinySA);
    rig.w().listWidget->addItem(QStringLiteral("stale entry"));
    sim.newCommands();

    rig.browser->dialogBrowse();

    QStringList shown;
    for (int i = 0; i < rig.w().listWidget->count(); ++i) shown << rig.w().listWidget->item(i)->text();
    QStringList expected;
    for (const QByteArray &n : expectedCard().names()) expected << QString::fromLatin1(n);
    QCOMPARE(shown, expected);
    QVERIFY(rig.dialog->isVisible());
    QVERIFY(popups.requests.isEmpty());
    QCOMPARE(sim.newCommands(), QStringList{QStringLiteral("sd_list")});
}

void TestToolsSdCard::showingDisplaysOnlyBmpFiles_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("shown");
    QTest::newRow("screenshot") << "SA_261215_142233.bmp" << true;
    QTest::newRow("trace csv") << "SA_261215_142410.csv" << false;
    QTest::newRow("empty file") << "empty.txt" << false;
}

void TestToolsSdCard::showingDisplaysOnlyBmpFiles() {
    QFETCH(QString, name);
    QFETCH(bool, shown);
    PopUpRecorder popups;
    SimInstrument sim;
    QVERIFY(sim.open());
    BrowserRig rig(sim.tinySA);
    rig.browser->dialogBrowse();

    // A picture shown before is replaced (or cleared) by the next file.
    rig.select(QStringLiteral("SA_261215_142233.bmp"));
    rig.browser->fileShow();
    QVERIFY(!rig.w().picture->pixmap(Qt::ReturnByValue).isNull());

    rig.select(name);
    rig.browser->fileShow();

    QByteArray expected;
    QVERIFY(expectedCard().read(name.toLatin1(), &expected));
    QCOMPARE(sim.tinySA.memF, expected);
    const QPixmap pixmap = rig.w().picture->pixmap(Qt::ReturnByValue);
    QCOMPARE(!pixmap.isNull(), shown);
    if (shown) QCOMPARE(pixmap.size(), QImage::fromData(expected).size());
    QVERIFY(popups.requests.isEmpty());
    QCOMPARE(sim.tinySA.usb->timeout(), 1.0);
}

void TestToolsSdCard::savingAllFiles_data() {
    QTest::addColumn<bool>("askForPath");
    QTest::newRow("folder asked once") << false;
    QTest::newRow("folder asked for every file") << true;
}

void TestToolsSdCard::savingAllFiles() {
    QFETCH(bool, askForPath);
    PopUpRecorder popups;
    SimInstrument sim;
    QVERIFY(sim.open());
    BrowserRig rig(sim.tinySA);
    rig.browser->dialogBrowse();
    rig.w().askForPath->setChecked(askForPath);
    rig.w().saveProgress->setValue(60);  // left from an earlier save

    QTemporaryDir target;
    const QStringList folders{target.filePath("1"), target.filePath("2"), target.filePath("3"), target.filePath("4")};
    for (const QString &f : folders) QVERIFY(QDir().mkpath(f));
    rig.answers = folders;
    QSignalSpy progress(rig.w().saveProgress, &QProgressBar::valueChanged);

    rig.browser->saveFile(false);

    QCOMPARE(values(progress), (QList<int>{0, 25, 50, 75, 100}));
    QCOMPARE(rig.asks.size(), askForPath ? 4 : 1);
    QCOMPARE(rig.asks.first(), QStringLiteral("Select folder to save SD card file"));
    QCOMPARE(rig.askedOn, &rig.mainWindow);
    const sim::SdCard card = expectedCard();
    const QList<QByteArray> names = card.names();
    QCOMPARE(names.size(), 4);
    for (int i = 0; i < names.size(); ++i) {
        QByteArray expected;
        QVERIFY(card.read(names[i], &expected));
        const QString folder = askForPath ? folders[i] : folders[0];
        const QString path = QDir(folder).filePath(QString::fromLatin1(names[i]));
        QVERIFY2(QFile::exists(path), qPrintable(path));
        QCOMPARE(fileBytes(path), expected);
    }
    // The card's empty file is saved as an empty file.
    const QString emptyPath = QDir(askForPath ? folders[3] : folders[0]).filePath("empty.txt");
    QVERIFY(QFile::exists(emptyPath));
    QCOMPARE(QFileInfo(emptyPath).size(), qint64(0));
    QCOMPARE(rig.w().downloadInfo->text(), askForPath ? folders[3] : folders[0]);
    QCOMPARE(sim.tinySA.directory, askForPath ? QString() : folders[0]);
    QVERIFY(popups.requests.isEmpty());
}

void TestToolsSdCard::savingOneFile() {
    PopUpRecorder popups;
    SimInstrument sim;
    QVERIFY(sim.open());
    BrowserRig rig(sim.tinySA);
    rig.browser->dialogBrowse();
    QTemporaryDir target;
    rig.answers = QStringList{target.path()};

    // Nothing selected: nothing happens.
    sim.newCommands();
    rig.browser->saveFile(true);
    QVERIFY(rig.asks.isEmpty());
    QVERIFY(sim.newCommands().isEmpty());

    rig.select(QStringLiteral("SA_261215_142410.csv"));
    rig.browser->saveFile(true);
    QCOMPARE(rig.w().saveProgress->value(), 100);
    QCOMPARE(QDir(target.path()).entryList(QDir::Files), QStringList{QStringLiteral("SA_261215_142410.csv")});
    QByteArray expected;
    QVERIFY(expectedCard().read("SA_261215_142410.csv", &expected));
    QCOMPARE(fileBytes(target.filePath("SA_261215_142410.csv")), expected);

    // The folder is remembered: the next file is saved without asking again.
    rig.select(QStringLiteral("empty.txt"));
    rig.browser->saveFile(true);
    QCOMPARE(rig.asks.size(), 1);
    QVERIFY(QFile::exists(target.filePath("empty.txt")));
    QCOMPARE(QFileInfo(target.filePath("empty.txt")).size(), qint64(0));
    QVERIFY(popups.requests.isEmpty());
}

void TestToolsSdCard::cancellingTheFolderChooserSavesNothing() {
    PopUpRecorder popups;
    SimInstrument sim;
    QVERIFY(sim.open());
    BrowserRig rig(sim.tinySA);
    rig.browser->dialogBrowse();
    rig.w().saveProgress->setValue(40);
    sim.newCommands();

    rig.browser->saveFile(false);  // no answers: the chooser is cancelled

    QCOMPARE(rig.asks.size(), 1);
    QCOMPARE(rig.w().saveProgress->value(), 0);
    QCOMPARE(sim.newCommands(), QStringList{QStringLiteral("sd_list")});  // no file transferred
    QVERIFY(sim.tinySA.directory.isEmpty());
    QVERIFY(popups.requests.isEmpty());
}

void TestToolsSdCard::refusals_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("icon");
    const QString basic = QStringLiteral("TinySA basic does not have file storage");
    const QString running = QStringLiteral("Cannot browse tinySA whilst a scan is running");
    const QString missing = QStringLiteral("TinySA not found");
    QTest::newRow("browse, basic model") << "browse" << "basic" << basic << "Info";
    QTest::newRow("browse, scan running") << "browse" << "running" << running << "Info";
    QTest::newRow("browse, no port") << "browse" << "noport" << missing << "Critical";
    QTest::newRow("show, scan running") << "show" << "running" << running << "Info";
    QTest::newRow("show, no port") << "show" << "noport" << missing << "Critical";
    QTest::newRow("save one, scan running") << "saveOne" << "running" << running << "Info";
    QTest::newRow("save one, no port") << "saveOne" << "noport" << missing << "Critical";
    QTest::newRow("save all, scan running") << "saveAll" << "running" << running << "Info";
    QTest::newRow("save all, no port") << "saveAll" << "noport" << missing << "Critical";
}

void TestToolsSdCard::refusals() {
    QFETCH(QString, operation);
    QFETCH(QString, state);
    QFETCH(QString, message);
    QFETCH(QString, icon);
    PopUpRecorder popups;
    sim::Options options;
    if (state == QLatin1String("basic")) options.model = sim::Model::Basic;
    SimInstrument sim(options);
    if (state != QLatin1String("noport")) QVERIFY(sim.open());
    if (state == QLatin1String("running")) sim.tinySA.threadRunning = true;
    BrowserRig rig(sim.tinySA);
    rig.w().listWidget->addItem(QStringLiteral("SA_261215_142233.bmp"));
    rig.w().listWidget->setCurrentRow(0);
    rig.w().saveProgress->setValue(30);
    QTemporaryDir target;
    rig.answers = QStringList{target.path()};
    sim.newCommands();

    if (operation == QLatin1String("browse")) rig.browser->dialogBrowse();
    else if (operation == QLatin1String("show")) rig.browser->fileShow();
    else rig.browser->saveFile(operation == QLatin1String("saveOne"));

    QCOMPARE(popups.requests.size(), 1);
    QCOMPARE(popups.requests[0].message, message);
    QCOMPARE(popups.requests[0].icon, icon);
    QCOMPARE(popups.requests[0].button, QStringLiteral("Ok"));
    QCOMPARE(popups.requests[0].window, &rig.mainWindow);
    // Refused: nothing sent, nothing changed.
    QVERIFY(sim.newCommands().isEmpty());
    QVERIFY(!rig.dialog->isVisible());
    QCOMPARE(rig.w().listWidget->count(), 1);
    QCOMPARE(rig.w().saveProgress->value(), 30);
    QVERIFY(rig.asks.isEmpty());
    QVERIFY(QDir(target.path()).entryList(QDir::Files).isEmpty());
    sim.tinySA.threadRunning = false;
}

void TestToolsSdCard::incompleteTransfers_data() {
    QTest::addColumn<QByteArray>("transfer");  // what follows the echo line
    QTest::addColumn<QByteArray>("saved");
    QTest::addColumn<QString>("logLine");
    QTest::addColumn<QString>("message");
    QTest::newRow("stalls in the content") << QByteArray(le32(1000) + QByteArray(10, 'x')) << QByteArray(10, 'x')
                                          << "SD card transfer of big.bin stalled after 10 of 1000 bytes"
                                          << "SD card transfer of big.bin stalled after 10 of 1000 bytes";
    QTest::newRow("stalls in the length") << QByteArray("\x10\x00", 2) << QByteArray()
                                         << "SD card transfer of big.bin stalled before its length"
                                         << "SD card transfer of big.bin stalled";
    QTest::newRow("file missing") << QByteArray("err: (4) no file\r\nch> ") << QByteArray()
                                  << "SD card file big.bin could not be read: err: (4) no file"
                                  << "SD card file big.bin could not be read: err: (4) no file";
    QTest::newRow("negative length") << QByteArray(le32(-5) + "abc") << QByteArray()
                                     << "SD card file big.bin could not be read: invalid length -5"
                                     << "SD card file big.bin could not be read: invalid length -5";
}

// A transfer that ends early is reported once, keeps what arrived, stops the
// saving and leaves the normal read time-out in force.
void TestToolsSdCard::incompleteTransfers() {
    QFETCH(QByteArray, transfer);
    QFETCH(QByteArray, saved);
    QFETCH(QString, logLine);
    QFETCH(QString, message);
    PopUpRecorder popups;
    LogCapture log;
    Analyser tinySA;
    auto stream = std::make_unique<FakeStream>();
    stream->opened = true;
    stream->responder = [transfer](const QByteArray &w, QByteArray &reply) {
        if (w == "sd_list\r") reply += "sd_list\r\nbig.bin 1000\r\nsecond.bin 3\r\nch> ";
        else if (w.startsWith("sd_read ")) reply += w.chopped(1) + "\r\n" + transfer;
    };
    FakeStream *port = stream.get();
    tinySA.usb = std::move(stream);
    tinySA.tinySA4 = ModelFlag::Ultra;
    BrowserRig rig(tinySA);
    QTemporaryDir target;
    rig.answers = QStringList{target.path()};

    rig.browser->saveFile(false);

    QCOMPARE(popups.messages(), QStringList{message});
    QVERIFY2(log.contains(logLine), qPrintable(log.lines().join('\n')));
    QCOMPARE(fileBytes(target.filePath("big.bin")), saved);
    QVERIFY(!QFile::exists(target.filePath("second.bin")));  // the saving stopped
    QCOMPARE(rig.w().saveProgress->value(), 0);
    QCOMPARE(port->timeout(), 1.0);
}

void TestToolsSdCard::serialErrorDuringTransfer() {
    PopUpRecorder popups;
    LogCapture log;
    Analyser tinySA;
    auto stream = std::make_unique<FakeStream>();
    stream->opened = true;
    FakeStream *port = stream.get();
    stream->responder = [port](const QByteArray &w, QByteArray &reply) {
        if (w == "sd_list\r") reply += "sd_list\r\nshot.bmp 5000\r\nch> ";
        else if (w.startsWith("sd_read ")) port->vanished = true;  // unplugged during the transfer
    };
    tinySA.usb = std::move(stream);
    tinySA.tinySA4 = ModelFlag::Ultra;
    BrowserRig rig(tinySA);
    rig.w().listWidget->addItem(QStringLiteral("shot.bmp"));
    rig.w().listWidget->setCurrentRow(0);
    QTemporaryDir target;
    rig.answers = QStringList{target.path()};

    rig.browser->saveFile(false);
    QCOMPARE(popups.messages(), QStringList{QStringLiteral("Serial port exception")});
    QCOMPARE(log.lines().count(QStringLiteral("serial port exception")), 1);

    popups.requests.clear();
    log.clear();
    rig.browser->fileShow();
    QCOMPARE(popups.messages(), QStringList{QStringLiteral("Serial port exception")});
    QCOMPARE(log.lines().count(QStringLiteral("serial port exception")), 1);
    QVERIFY(tinySA.memF.isEmpty());

    popups.requests.clear();
    rig.browser->dialogBrowse();
    QCOMPARE(popups.messages(), QStringList{QStringLiteral("Serial port exception")});
    QVERIFY(!rig.dialog->isVisible());
}

// A listing is the instrument's text: a name that would reach outside the
// chosen folder is not used as a path.
void TestToolsSdCard::namesLeavingTheFolderAreNotSaved() {
    PopUpRecorder popups;
    LogCapture log;
    Analyser tinySA;
    auto stream = std::make_unique<FakeStream>();
    stream->opened = true;
    stream->responder = [](const QByteArray &w, QByteArray &reply) {
        if (w == "sd_list\r") reply += "sd_list\r\n../evil.bin 3\r\ngood.bin 3\r\nch> ";
        else if (w.startsWith("sd_read ")) reply += w.chopped(1) + "\r\n" + le32(3) + "abcch> ";
    };
    FakeStream *port = stream.get();
    tinySA.usb = std::move(stream);
    tinySA.tinySA4 = ModelFlag::Ultra;
    BrowserRig rig(tinySA);
    QTemporaryDir parent;
    const QString target = parent.filePath("target");
    QVERIFY(QDir().mkpath(target));
    rig.answers = QStringList{target};

    rig.browser->saveFile(false);

    QVERIFY(!QFile::exists(parent.filePath("evil.bin")));
    QCOMPARE(fileBytes(QDir(target).filePath("good.bin")), QByteArray("abc"));
    QVERIFY(log.contains("SD card file name refused: ../evil.bin"));
    QVERIFY(!port->writtenTexts().contains("sd_read ../evil.bin\r"));
    QCOMPARE(rig.w().saveProgress->value(), 100);
    QVERIFY(popups.requests.isEmpty());
}

// The dialog's controls reach the operations once wired.
void TestToolsSdCard::activeWiring() {
    PopUpRecorder popups;
    SimInstrument sim;
    QVERIFY(sim.open());
    BrowserRig rig(sim.tinySA);
    rig.browser->connectActive();
    rig.browser->dialogBrowse();
    QTemporaryDir target;

    // An item click shows the file.
    QListWidget *list = rig.w().listWidget;
    list->setCurrentRow(0);
    emit list->itemClicked(list->item(0));
    QVERIFY(!rig.w().picture->pixmap(Qt::ReturnByValue).isNull());

    // download saves the selected file, saveAll every file.
    rig.answers = QStringList{target.path()};
    list->setCurrentRow(3);
    rig.w().download->click();
    QCOMPARE(QDir(target.path()).entryList(QDir::Files), QStringList{"empty.txt"});
    rig.w().saveAll->click();
    QCOMPARE(QDir(target.path()).entryList(QDir::Files).size(), 4);
    QCOMPARE(rig.asks.size(), 1);
    QVERIFY(popups.requests.isEmpty());
}

QTEST_MAIN(TestToolsSdCard)
#include "test_tools_sdcard.moc"
