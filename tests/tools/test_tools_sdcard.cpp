// The SD-card browser on its form against the simulated Ultra over a
// pseudo-terminal: the listing with sizes (names with blanks and in code page
// 866), the preview of pictures and CSV text, saving one or all files with the
// folder chooser, the replace question and progress inside a file, Save all
// past files that fail, Cancel, the refusals, and hostile instruments
// (scripted streams): control characters and resource paths in names, a
// 55-byte BMP that claims a huge picture, an endless listing, a vanished port.
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "ScriptedStreams.h"
#include "TestSupport.h"
#include "ToolsRig.h"
#include "sim/lib/Scene.h"
#include "sim/lib/SdCard.h"
#include "tools/SdCardBrowser.h"
#include "tools/SdListing.h"

using namespace orvanta;
using namespace orvanta::test;

namespace {

constexpr int kWait = 30000;  // ms: generous, the machine is shared

// The browser on the filebrowse form, with a scripted folder chooser.
struct BrowserRig {
    explicit BrowserRig(Link &link) : dialog(loadForm(QStringLiteral("filebrowse.ui"))) {
        browser = std::make_unique<SdCardBrowser>(link, link.state, SdBrowserWidgets::find(&mainWindow, dialog.get()));
        browser->chooseFolder = [this](QWidget *parent, const QString &caption) {
            asks << caption;
            askedOn = parent;
            return answers.isEmpty() ? QString() : answers.takeFirst();
        };
        browser->report = [this](const QString &text) { reports << text; };
        browser->limits.stallSeconds = 1.0;
        // Long enough to discard the rest of a cancelled card file at the
        // simulator's pace; the 2 GB file still outlasts it.
        browser->limits.drainSeconds = 5.0;
    }
    const SdBrowserWidgets &w() const { return browser->widgets(); }
    bool idle() const { return !browser->busy(); }
    // Lists the card and waits for the listing.
    bool browse() {
        browser->dialogBrowse();
        return QTest::qWaitFor([this] { return idle(); }, kWait);
    }
    bool select(const QString &name) {
        for (int row = 0; row < browser->entries().size(); ++row) {
            if (browser->entries()[row].name == name) {
                w().listWidget->setCurrentRow(row);
                return true;
            }
        }
        return false;
    }
    QWidget mainWindow;
    std::unique_ptr<QWidget> dialog;
    std::unique_ptr<SdCardBrowser> browser;
    QStringList answers;  // folder chooser answers in order; empty: cancelled
    QStringList asks;
    QWidget *askedOn = nullptr;
    QStringList reports;
};

// The files the simulated card holds (same scene as the simulator's).
sim::SdCard expectedCard(bool faulty = false) {
    return sim::SdCard(sim::Scene(sim::Model::Ultra, sim::Options{}.seed), faulty);
}

QByteArray fileBytes(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
    return f.readAll();
}

// Every entry of a folder, hidden and temporary files included.
QStringList everything(const QString &folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

QList<int> values(const QSignalSpy &spy) {
    QList<int> out;
    for (const auto &args : spy) out << args.at(0).toInt();
    return out;
}

QByteArray le32(quint32 v) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i) b[i] = char((v >> (8 * i)) & 0xff);
    return b;
}

// An identified Ultra behind a scripted stream.
template <class Stream = FakeStream>
Stream *scriptedPort(Link &link) {
    auto stream = std::make_unique<Stream>();
    stream->opened = true;
    Stream *port = stream.get();
    link.port = std::move(stream);
    link.model = Model::Ultra;
    return port;
}

// A scripted card: `listing` for sd_list, `files` by their name bytes.
std::function<void(const QByteArray &, QByteArray &)> card(const QByteArray &listing,
                                                           const QMap<QByteArray, QByteArray> &files) {
    return [listing, files](const QByteArray &w, QByteArray &reply) {
        reply += w.chopped(1) + "\r\n";
        if (w == "sd_list\r") {
            reply += listing + "ch> ";
            return;
        }
        QByteArray name = w.mid(8).chopped(1);
        if (name.startsWith('"')) name = name.mid(1).chopped(1);
        if (!files.contains(name)) {
            reply += "err: (4) no file\r\nch> ";
            return;
        }
        reply += le32(quint32(files[name].size())) + files[name] + "ch> ";
    };
}

}  // namespace

class TestToolsSdCard : public QObject {
    Q_OBJECT
    TempHome home_;

private slots:
    void browseListsEveryFileWithItsSize();
    void preview_data();
    void preview();
    void savingAllFiles_data();
    void savingAllFiles();
    void savingOneFileAndTheReplaceQuestion();
    void cancellingTheFolderChooserSavesNothing();
    void saveAllGoesPastFailingFiles();
    void cancelDuringATransfer();
    void refusals_data();
    void refusals();
    void hostileNames();
    void pictureSizeCheckedBeforeDecoding();
    void endlessListingIsCut();
    void instrumentLostDuringATransfer();
    void activeWiring();
    void keyboardMovesThroughThePreviews();
};

void TestToolsSdCard::browseListsEveryFileWithItsSize() {
    PopUpRecorder popups;
    SimInstrument sim;
    QVERIFY(sim.open());
    BrowserRig rig(sim.link);
    rig.w().listWidget->addItem(QStringLiteral("stale entry"));
    sim.newCommands();

    QVERIFY(rig.browse());

    QStringList expected;
    const sim::SdCard sdCard = expectedCard();
    for (const sim::SdCard::File &f : sdCard.files())
        expected << QStringLiteral("%1|%2").arg(decodeSdName(f.name)).arg(f.listed);
    QStringList got;
    for (const SdEntry &e : rig.browser->entries()) got << QStringLiteral("%1|%2").arg(e.name).arg(e.size);
    QCOMPARE(got, expected);
    QVERIFY(got.contains(QStringLiteral("my file.bmp|%1").arg(54 + 480 * 320 * 3)));
    QVERIFY(got.contains(QString::fromUtf8("Замер_1.csv|")) ||
            got.filter(QString::fromUtf8("Замер_1.csv|")).size() == 1);
    // The list shows each name with its size.
    QCOMPARE(rig.w().listWidget->count(), expected.size());
    QCOMPARE(rig.w().listWidget->item(0)->text(), QStringLiteral("SA_261215_142233.bmp   (460.9 kB)"));
    QVERIFY(rig.dialog->isVisible());
    QVERIFY(popups.requests.isEmpty());
    QCOMPARE(sim.newCommands(), QStringList{QStringLiteral("sd_list")});
}

void TestToolsSdCard::preview_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shows");  // "picture", or the start of the text shown
    QTest::newRow("screenshot") << "SA_261215_142233.bmp"
                                << "picture";
    QTest::newRow("name with a blank") << "my file.bmp"
                                       << "picture";
    QTest::newRow("trace csv: its text") << "SA_261215_142410.csv"
                                         << "86000000,";
    QTest::newRow("code-page name") << QString::fromUtf8("Замер_1.csv") << "430000000,";
    QTest::newRow("empty file") << "empty.txt"
                                << "(empty file)";
}

void TestToolsSdCard::preview() {
    QFETCH(QString, name);
    QFETCH(QString, shows);
    PopUpRecorder popups;
    SimInstrument sim;
    QVERIFY(sim.open());
    BrowserRig rig(sim.link);
    QVERIFY(rig.browse());

    // Something shown before is replaced by the next file.
    QVERIFY(rig.select(QStringLiteral("SA_261215_142233.bmp")));
    rig.browser->fileShow();
    QTRY_VERIFY_WITH_TIMEOUT(rig.idle(), kWait);
    QVERIFY(!rig.w().picture->pixmap(Qt::ReturnByValue).isNull());

    QVERIFY(rig.select(name));
    rig.browser->fileShow();
    QTRY_VERIFY_WITH_TIMEOUT(rig.idle(), kWait);

    const sim::SdCard sdCard = expectedCard();
    const sim::SdCard::File *file = sdCard.find(encodeSdName(name));
    QVERIFY(file);
    QCOMPARE(rig.browser->shownFile(), file->content);
    const QPixmap pixmap = rig.w().picture->pixmap(Qt::ReturnByValue);
    if (shows == QLatin1String("picture")) {
        QVERIFY(!pixmap.isNull());
        // The 480 x 320 screenshot, scaled at most to fit: same shape.
        QCOMPARE(pixmap.width() * 2, pixmap.height() * 3);
    } else {
        QVERIFY(pixmap.isNull());
        QVERIFY2(rig.w().picture->text().startsWith(shows), qPrintable(rig.w().picture->text().left(80)));
        QCOMPARE(rig.w().picture->textFormat(), Qt::PlainText);
    }
    QCOMPARE(rig.w().saveProgress->value(), 100);
    QVERIFY(popups.requests.isEmpty());
    QCOMPARE(sim.link.port->timeout(), 1.0);
}

void TestToolsSdCard::savingAllFiles_data() {
    QTest::addColumn<bool>("askForPath");
    QTest::newRow("folder remembered") << false;
    QTest::newRow("folder asked every time: still once for all") << true;
}

void TestToolsSdCard::savingAllFiles() {
    QFETCH(bool, askForPath);
    PopUpRecorder popups;
    SimInstrument sim;
    QVERIFY(sim.open());
    BrowserRig rig(sim.link);
    QVERIFY(rig.browse());
    rig.w().askForPath->setChecked(askForPath);
    rig.w().saveProgress->setValue(60);  // left from an earlier save
    QTemporaryDir target;
    rig.answers = QStringList{target.path()};
    QSignalSpy progress(rig.w().saveProgress, &QProgressBar::valueChanged);
    sim.newCommands();

    rig.browser->saveFile(false);
    QTRY_VERIFY_WITH_TIMEOUT(rig.idle() && !progress.isEmpty() && progress.last().at(0).toInt() == 100, kWait);

    QCOMPARE(rig.asks, QStringList{QStringLiteral("Select folder to save SD card file")});
    QCOMPARE(rig.askedOn, &rig.mainWindow);
    const sim::SdCard card = expectedCard();
    QStringList names;
    for (const sim::SdCard::File &f : card.files()) {
        const QString name = decodeSdName(f.name);
        names << name;
        QCOMPARE(fileBytes(QDir(target.path()).filePath(name)), f.content);
    }
    // Each file under its own name, nothing else (no temporary file).
    names.sort();
    QCOMPARE(everything(target.path()), names);
    // A fresh listing, then every file; names with blanks in quotes.
    const QStringList commands = sim.newCommands();
    QCOMPARE(commands.first(), QStringLiteral("sd_list"));
    QCOMPARE(commands.size(), 1 + card.files().size());
    QVERIFY(commands.contains(QStringLiteral("sd_read \"my file.bmp\"")));
    // Progress only grows, from 0 to 100, and moves inside a file too (the
    // window answered while the bytes came).
    const QList<int> seen = values(progress);
    QCOMPARE(seen.first(), 0);
    QVERIFY(std::is_sorted(seen.begin(), seen.end()));
    const int files = card.files().size();
    QVERIFY2(
        std::any_of(seen.begin(), seen.end(), [files](int v) { return v > 0 && v < 100 && (v * files) % 100 != 0; }),
        qPrintable(QStringList([&] {
                       QStringList l;
                       for (int v : seen) l << QString::number(v);
                       return l;
                   }())
                       .join(',')));
    QCOMPARE(rig.w().downloadInfo->text(), target.path());
    QCOMPARE(rig.browser->downloadFolder(), askForPath ? QString() : target.path());
    QCOMPARE(rig.reports.last(), QStringLiteral("Saved %1 of %1 files to %2").arg(files).arg(target.path()));
    QVERIFY(popups.requests.isEmpty());
}

void TestToolsSdCard::savingOneFileAndTheReplaceQuestion() {
    PopUpRecorder popups;
    SimInstrument sim;
    QVERIFY(sim.open());
    BrowserRig rig(sim.link);
    QVERIFY(rig.browse());
    QTemporaryDir target;
    rig.answers = QStringList{target.path()};

    // Nothing selected: nothing happens, also when the list has made its
    // first row current without selecting it (as it does when it takes the focus).
    sim.newCommands();
    rig.w().listWidget->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    rig.browser->saveFile(true);
    QVERIFY(rig.idle());
    QVERIFY(rig.asks.isEmpty());
    QVERIFY(sim.newCommands().isEmpty());

    const QString csv = QStringLiteral("SA_261215_142410.csv");
    QVERIFY(rig.select(csv));
    rig.browser->saveFile(true);
    QTRY_VERIFY_WITH_TIMEOUT(rig.idle(), kWait);
    QCOMPARE(rig.w().saveProgress->value(), 100);
    QCOMPARE(everything(target.path()), QStringList{csv});
    const QByteArray content = expectedCard().find(csv.toLatin1())->content;
    QCOMPARE(fileBytes(target.filePath(csv)), content);
    QCOMPARE(rig.reports.last(), QStringLiteral("Saved %1 to %2").arg(csv, target.path()));
    QCOMPARE(sim.newCommands(), QStringList{"sd_read " + csv});

    // The file is there: the user is asked; Cancel keeps it and reads nothing.
    QFile::remove(target.filePath(csv));
    QFile mine(target.filePath(csv));
    QVERIFY(mine.open(QIODevice::WriteOnly));
    mine.write("my own notes");
    mine.close();
    popups.setAnswer(PopUpAnswer::Cancel);
    rig.browser->saveFile(true);
    QVERIFY(rig.idle());
    QCOMPARE(popups.requests.size(), 1);
    QCOMPARE(popups.requests[0].message,
             QStringLiteral("%1 already exists in %2.\rReplace it?").arg(csv, target.path()));
    QCOMPARE(popups.requests[0].buttons, PopUpButtons::OkCancel);
    QCOMPARE(popups.requests[0].window, rig.dialog.get());
    QCOMPARE(fileBytes(target.filePath(csv)), QByteArray("my own notes"));
    QVERIFY(sim.newCommands().isEmpty());
    QCOMPARE(rig.asks.size(), 1);  // the folder is remembered

    // Ok replaces it.
    popups.setAnswer(PopUpAnswer::Ok);
    rig.browser->saveFile(true);
    QTRY_VERIFY_WITH_TIMEOUT(rig.idle(), kWait);
    QCOMPARE(fileBytes(target.filePath(csv)), content);
    QCOMPARE(popups.requests.size(), 2);
}

void TestToolsSdCard::cancellingTheFolderChooserSavesNothing() {
    PopUpRecorder popups;
    SimInstrument sim;
    QVERIFY(sim.open());
    BrowserRig rig(sim.link);
    QVERIFY(rig.browse());
    rig.w().saveProgress->setValue(40);
    sim.newCommands();

    rig.browser->saveFile(false);  // no answers: the chooser is cancelled
    QTRY_VERIFY_WITH_TIMEOUT(rig.idle() && rig.asks.size() == 1, kWait);

    QCOMPARE(rig.w().saveProgress->value(), 0);
    QCOMPARE(sim.newCommands(), QStringList{QStringLiteral("sd_list")});  // no file transferred
    QVERIFY(rig.browser->downloadFolder().isEmpty());
    QVERIFY(popups.requests.isEmpty());
}

// A card with a file whose transfer ends short and one that announces 2 GB:
// the others are saved, those two leave no file, and the summary says why.
void TestToolsSdCard::saveAllGoesPastFailingFiles() {
    PopUpRecorder popups;
    LogCapture log;
    sim::Options options;
    options.fault = QStringLiteral("sdcard");
    SimInstrument sim(options);
    QVERIFY(sim.open());
    BrowserRig rig(sim.link);
    QVERIFY(rig.browse());
    QTemporaryDir target;
    rig.answers = QStringList{target.path()};

    rig.browser->saveFile(false);
    QTRY_VERIFY_WITH_TIMEOUT(rig.idle() && !popups.requests.isEmpty(), 60000);

    QStringList good;
    const sim::SdCard sdCard = expectedCard();
    for (const sim::SdCard::File &f : sdCard.files()) {
        good << decodeSdName(f.name);
        QCOMPARE(fileBytes(QDir(target.path()).filePath(decodeSdName(f.name))), f.content);
    }
    good.sort();
    QCOMPARE(everything(target.path()), good);  // no broken.csv, no huge.bin, no temporary file
    const QString broken = QStringLiteral("broken.csv: the transfer ended after 1000 of 5000 bytes");
    const QString huge = QStringLiteral("huge.bin: the instrument announced 2147483000 bytes, listed at 1200 bytes");
    QCOMPARE(popups.requests.size(), 1);
    QCOMPARE(popups.requests[0].message, QStringLiteral("Saved %1 of %2 files to %3.\rNot saved:\r%4\r%5")
                                             .arg(good.size())
                                             .arg(good.size() + 2)
                                             .arg(target.path(), broken, huge));
    QCOMPARE(popups.requests[0].icon, PopUpIcon::Critical);
    QVERIFY(
        log.contains(QStringLiteral("SD card file broken.csv not saved: the transfer ended after 1000 of 5000 bytes")));
    QVERIFY(rig.reports.size() >= 2);
    QVERIFY(rig.reports.at(rig.reports.size() - 2)
                .startsWith(QStringLiteral("Saved %1 of %2 files").arg(good.size()).arg(good.size() + 2)));
    QCOMPARE(rig.w().downloadInfo->text(), target.path());

    // The instrument goes on sending the 2 GB: the user is told, and a new
    // listing shows that instead of the file's bytes as names.
    const QString stillSending = QStringLiteral(
        "The instrument is still sending huge.bin: wait until it has finished, or reconnect it, "
        "before using the SD card again");
    QCOMPARE(rig.reports.last(), stillSending);
    const QList<SdEntry> listed = rig.browser->entries();
    rig.browser->refreshList();
    QTRY_VERIFY_WITH_TIMEOUT(rig.idle(), 60000);
    QCOMPARE(rig.reports.last(), QStringLiteral("The SD card cannot be listed: the instrument is still sending data. "
                                                "Wait until it has finished, or reconnect it, and try again"));
    QCOMPARE(rig.browser->entries().size(), listed.size());
}

void TestToolsSdCard::cancelDuringATransfer() {
    PopUpRecorder popups;
    SimInstrument sim;
    QVERIFY(sim.open());
    BrowserRig rig(sim.link);
    rig.browser->connectActive();
    QVERIFY(rig.browse());
    QTemporaryDir target;
    rig.answers = QStringList{target.path()};
    QVERIFY(rig.select(QStringLiteral("SA_261215_142233.bmp")));  // 460 kB: over a second at 400 kB/s
    // Chosen in the wired list, the file is shown first; Save waits for that.
    QTRY_VERIFY_WITH_TIMEOUT(rig.idle() && !rig.browser->shownFile().isEmpty(), kWait);

    rig.w().download->click();
    QVERIFY(rig.w().cancelTransfer->isEnabled());
    QVERIFY(!rig.w().download->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(rig.w().saveProgress->value() > 0, kWait);
    QVERIFY(rig.browser->busy());
    rig.w().cancelTransfer->click();
    QTRY_VERIFY_WITH_TIMEOUT(rig.idle(), kWait);

    QCOMPARE(everything(target.path()), QStringList{});  // no file, not even a temporary one
    QVERIFY2(rig.w().transferInfo->text().startsWith(QStringLiteral("Cancelled")),
             qPrintable(rig.w().transferInfo->text()));
    QVERIFY(!rig.w().cancelTransfer->isEnabled());
    QVERIFY(rig.w().download->isEnabled());
    QVERIFY(popups.requests.isEmpty());

    // The line is clean again: the next file comes whole.
    QVERIFY(rig.select(QStringLiteral("empty.txt")));
    QTRY_VERIFY_WITH_TIMEOUT(rig.idle() && rig.w().picture->text() == QStringLiteral("(empty file)"), kWait);
    rig.w().download->click();
    QTRY_VERIFY_WITH_TIMEOUT(rig.idle(), kWait);
    QCOMPARE(everything(target.path()), QStringList{"empty.txt"});
    QVERIFY(popups.requests.isEmpty());
}

void TestToolsSdCard::refusals_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("message");
    QTest::addColumn<PopUpIcon>("icon");
    const QString basic = QStringLiteral("TinySA basic does not have file storage");
    const QString running = QStringLiteral("Cannot browse tinySA whilst a scan is running");
    const QString missing = QStringLiteral("TinySA not found");
    const QString other = QStringLiteral("Cannot browse tinySA whilst another transfer is running");
    QTest::newRow("browse, basic model") << "browse"
                                         << "basic" << basic << PopUpIcon::Info;
    QTest::newRow("browse, scan running") << "browse"
                                          << "running" << running << PopUpIcon::Info;
    QTest::newRow("browse, no port") << "browse"
                                     << "noport" << missing << PopUpIcon::Critical;
    QTest::newRow("browse, other transfer") << "browse"
                                            << "other" << other << PopUpIcon::Info;
    QTest::newRow("show, scan running") << "show"
                                        << "running" << running << PopUpIcon::Info;
    QTest::newRow("show, no port") << "show"
                                   << "noport" << missing << PopUpIcon::Critical;
    QTest::newRow("save one, scan running") << "saveOne"
                                            << "running" << running << PopUpIcon::Info;
    QTest::newRow("save one, no port") << "saveOne"
                                       << "noport" << missing << PopUpIcon::Critical;
    QTest::newRow("save all, no port") << "saveAll"
                                       << "noport" << missing << PopUpIcon::Critical;
    QTest::newRow("save all, scan running") << "saveAll"
                                            << "running" << running << PopUpIcon::Info;
    QTest::newRow("save all, other transfer") << "saveAll"
                                              << "other" << other << PopUpIcon::Info;
}

void TestToolsSdCard::refusals() {
    QFETCH(QString, operation);
    QFETCH(QString, state);
    QFETCH(QString, message);
    QFETCH(PopUpIcon, icon);
    PopUpRecorder popups;
    sim::Options options;
    if (state == QLatin1String("basic")) options.model = sim::Model::Basic;
    SimInstrument sim(options);
    QVERIFY(sim.open());
    BrowserRig rig(sim.link);
    if (state != QLatin1String("basic")) {
        QVERIFY(rig.browse());
        QVERIFY(rig.select(QStringLiteral("SA_261215_142233.bmp")));
    }
    if (state == QLatin1String("noport")) sim.link.port->close();  // unplugged since the listing
    // Another job holds the port: it waits on a gate until the test is done.
    std::atomic<bool> release{false};
    PortJob other(sim.link, sim.link.state, nullptr, QStringLiteral("another transfer"));
    if (state == QLatin1String("running")) sim.link.state.threadRunning = true;
    if (state == QLatin1String("other"))
        QVERIFY(other.start(
            [&release](PortJob &) {
                while (!release) QThread::msleep(5);
            },
            {}));
    rig.dialog->hide();
    rig.w().saveProgress->setValue(30);
    const int listed = rig.w().listWidget->count();
    QTemporaryDir target;
    rig.answers = QStringList{target.path()};
    sim.newCommands();

    if (operation == QLatin1String("browse")) rig.browser->dialogBrowse();
    else if (operation == QLatin1String("show")) rig.browser->fileShow();
    else rig.browser->saveFile(operation == QLatin1String("saveOne"));

    QCOMPARE(popups.messages(), QStringList{message});
    QCOMPARE(popups.requests[0].icon, icon);
    QCOMPARE(popups.requests[0].buttons, PopUpButtons::Ok);
    QCOMPARE(popups.requests[0].window, &rig.mainWindow);
    // Refused: nothing sent, nothing changed.
    QVERIFY(rig.idle());
    QVERIFY(sim.newCommands().isEmpty());
    QVERIFY(!rig.dialog->isVisible());
    QCOMPARE(rig.w().listWidget->count(), listed);
    QCOMPARE(rig.w().saveProgress->value(), 30);
    QVERIFY(rig.asks.isEmpty());
    QVERIFY(everything(target.path()).isEmpty());
    release = true;
    QTRY_VERIFY_WITH_TIMEOUT(!other.busy(), kWait);
    if (state == QLatin1String("running")) sim.link.state.threadRunning = false;
}

// Names come from the instrument: a CR would run a second command, a leading
// ":" is a resource path to Qt, "../" leaves the folder, an overlong name is
// cut by the shell. None of them reaches the shell or the file system as it is.
void TestToolsSdCard::hostileNames() {
    PopUpRecorder popups;
    Link link;
    FakeStream *port = scriptedPort(link);
    const QByteArray longName = QByteArray(40, 'n') + ".bin";
    port->responder =
        card("a.bin\rsd_delete *.* 3\r\n:res.bin 3\r\n../evil.bin 3\r\n" + longName + " 3\r\ngood.bin 3\r\n",
             {{":res.bin", "abc"}, {"../evil.bin", "def"}, {"good.bin", "ghi"}});
    BrowserRig rig(link);
    QTemporaryDir parent;
    const QString target = parent.filePath("target");
    QVERIFY(QDir().mkpath(target));
    rig.answers = QStringList{target};

    rig.browser->saveFile(false);
    QTRY_VERIFY_WITH_TIMEOUT(rig.idle() && !popups.requests.isEmpty(), kWait);

    // Only whole, single command lines were sent.
    for (const QByteArray &w : port->writes) QCOMPARE(w.count('\r'), 1);
    QVERIFY(!port->writtenTexts().join('|').contains(QStringLiteral("sd_delete")));
    QCOMPARE(port->writtenTexts(),
             (QStringList{"sd_list\r", "sd_read :res.bin\r", "sd_read ../evil.bin\r", "sd_read good.bin\r"}));
    QCOMPARE(everything(target), (QStringList{".._evil.bin", "_res.bin", "good.bin"}));
    QCOMPARE(fileBytes(QDir(target).filePath("_res.bin")), QByteArray("abc"));
    QVERIFY(QDir(parent.path()).entryList(QDir::Files).isEmpty());
    const QString summary = popups.requests[0].message;
    QVERIFY2(summary.contains(
                 QStringLiteral("a.bin\rsd_delete *.*: it cannot be read: the name holds a control character")) ||
                 summary.contains(QStringLiteral("the name holds a control character")),
             qPrintable(summary));
    QVERIFY2(summary.contains(QStringLiteral("too long for the instrument's shell")), qPrintable(summary));
    QVERIFY2(
        summary.startsWith(
            QStringLiteral("Saved 3 of 5 files to %1 (:res.bin saved as _res.bin; ../evil.bin saved as .._evil.bin)")
                .arg(target)),
        qPrintable(summary));
}

// A 55-byte BMP whose header claims 2 x 50 000 000 pixels (400 MB decoded)
// is refused by its size before any decoding.
void TestToolsSdCard::pictureSizeCheckedBeforeDecoding() {
    PopUpRecorder popups;
    QByteArray bmp("BM");
    bmp += le32(55) + le32(0) + le32(54);        // file size, reserved, pixel offset
    bmp += le32(40) + le32(2) + le32(50000000);  // header size, width, height
    bmp += QByteArray("\x01\x00\x20\x00", 4);    // planes 1, 32 bits per pixel
    bmp += le32(0) + le32(0) + le32(0) + le32(0) + le32(0) + le32(0);
    bmp += '\0';
    QCOMPARE(bmp.size(), 55);
    {
        // The fixture is what it claims: Qt would allocate the whole picture.
        QBuffer b(&bmp);
        b.open(QIODevice::ReadOnly);
        QCOMPARE(QImageReader(&b).size(), QSize(2, 50000000));
    }
    Link link;
    FakeStream *port = scriptedPort(link);
    port->responder = card("tiny.bmp 55\r\n", {{"tiny.bmp", bmp}});
    BrowserRig rig(link);
    QVERIFY(rig.browse());
    QVERIFY(rig.select(QStringLiteral("tiny.bmp")));

    rig.browser->fileShow();
    QTRY_VERIFY_WITH_TIMEOUT(rig.idle(), kWait);

    QCOMPARE(rig.browser->shownFile(), bmp);
    QVERIFY(rig.w().picture->pixmap(Qt::ReturnByValue).isNull());
    QCOMPARE(rig.w().picture->text(),
             QStringLiteral("tiny.bmp claims a picture of 2 × 50000000 pixels: too large to show"));
    QVERIFY(popups.requests.isEmpty());
}

void TestToolsSdCard::endlessListingIsCut() {
    PopUpRecorder popups;
    Link link;
    auto *port = scriptedPort<EndlessStream>(link);
    port->head = "sd_list\r\n";
    port->pattern = QByteArray("file.bin 1\r\n");
    BrowserRig rig(link);

    QVERIFY(rig.browse());

    const int lines = SdCardBrowser::kMaxListingBytes / port->pattern.size();
    QVERIFY(rig.browser->entries().size() >= lines - 2);
    QVERIFY(rig.browser->entries().size() <= lines + 1);
    QCOMPARE(rig.reports.last(),
             QStringLiteral("The SD card listing was cut at %1 bytes: files after that are not shown")
                 .arg(SdCardBrowser::kMaxListingBytes));
    QCOMPARE(rig.w().transferInfo->text(), rig.reports.last());
    QVERIFY(popups.requests.isEmpty());
}

void TestToolsSdCard::instrumentLostDuringATransfer() {
    PopUpRecorder popups;
    LogCapture log;
    Link link;
    FakeStream *port = scriptedPort(link);
    port->responder = [port](const QByteArray &w, QByteArray &reply) {
        if (w == "sd_list\r") reply += "sd_list\r\nshot.bmp 5000\r\nch> ";
        else port->vanished = true;  // unplugged as the transfer starts
    };
    BrowserRig rig(link);
    QVERIFY(rig.browse());
    QTemporaryDir target;
    rig.answers = QStringList{target.path()};

    rig.browser->saveFile(false);
    QTRY_VERIFY_WITH_TIMEOUT(rig.idle() && !popups.requests.isEmpty(), kWait);

    QVERIFY(everything(target.path()).isEmpty());
    QVERIFY2(popups.messages().first().contains(QStringLiteral("instrument lost")),
             qPrintable(popups.messages().first()));
    QVERIFY(rig.reports.last().startsWith(QStringLiteral("Saved 0 of 1 files")));
}

// The dialog's controls reach the operations once wired.
void TestToolsSdCard::activeWiring() {
    PopUpRecorder popups;
    SimInstrument sim;
    QVERIFY(sim.open());
    BrowserRig rig(sim.link);
    rig.browser->connectActive();
    QVERIFY(rig.browse());
    QTemporaryDir target;

    // An item click shows the file.
    QListWidget *list = rig.w().listWidget;
    list->setCurrentRow(0);
    emit list->itemClicked(list->item(0));
    QTRY_VERIFY_WITH_TIMEOUT(rig.idle() && !rig.w().picture->pixmap(Qt::ReturnByValue).isNull(), kWait);

    // download saves the selected file, saveAll every file. Choosing the
    // file shows it first (Save waits for that).
    rig.answers = QStringList{target.path()};
    QVERIFY(rig.select(QStringLiteral("empty.txt")));
    QTRY_VERIFY_WITH_TIMEOUT(rig.idle() && rig.w().picture->text() == QStringLiteral("(empty file)"), kWait);
    rig.w().download->click();
    QTRY_VERIFY_WITH_TIMEOUT(rig.idle(), kWait);
    QCOMPARE(everything(target.path()), QStringList{"empty.txt"});
    popups.setAnswer(PopUpAnswer::Ok);  // replace empty.txt
    rig.w().saveAll->click();
    QTRY_VERIFY_WITH_TIMEOUT(rig.idle() && everything(target.path()).size() == expectedCard().files().size(), kWait);
    QCOMPARE(rig.asks.size(), 1);
    QCOMPARE(popups.requests.size(), 1);  // the replace question
}

// The list from the keyboard, in the shown dialog: the arrow keys show
// each file in turn, a click keeps the focus in the list (the transfer it
// starts does not hand it to a button), and the arrows go on working.
void TestToolsSdCard::keyboardMovesThroughThePreviews() {
    PopUpRecorder popups;
    SimInstrument sim;
    QVERIFY(sim.open());
    BrowserRig rig(sim.link);
    rig.browser->connectActive();
    QVERIFY(rig.browse());
    rig.dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(rig.dialog.get()));
    QListWidget *list = rig.w().listWidget;
    const QList<SdEntry> &entries = rig.browser->entries();
    QVERIFY(entries.size() >= 3);
    const sim::SdCard card = expectedCard();
    auto shows = [&](int row) {
        const sim::SdCard::File *file = card.find(encodeSdName(entries[row].name));
        return file && rig.idle() && rig.browser->shownFile() == file->content;
    };

    // A click on the second file: shown, and the list keeps the focus.
    list->activateWindow();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    QTRY_VERIFY_WITH_TIMEOUT(shows(1), kWait);
    QVERIFY2(list->hasFocus(), qPrintable(QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                                      : QStringLiteral("nothing")));
    // Down, then Up: each file in turn.
    QTest::keyClick(list, Qt::Key_Down);
    QTRY_VERIFY_WITH_TIMEOUT(shows(2), kWait);
    QVERIFY(list->hasFocus());
    QTest::keyClick(list, Qt::Key_Up);
    QTRY_VERIFY_WITH_TIMEOUT(shows(1), kWait);
    // Two keys faster than the transfer: the file the list stops on is shown.
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    QTRY_VERIFY_WITH_TIMEOUT(shows(3 < entries.size() ? 3 : 2), kWait);
    QVERIFY(list->hasFocus());
    QVERIFY(popups.requests.isEmpty());
}

QTEST_MAIN(TestToolsSdCard)
#include "test_tools_sdcard.moc"
