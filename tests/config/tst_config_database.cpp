// Locating, copying, opening and upgrading the configuration database, over
// temporary XDG directories.
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ConfigTestDb.h"
#include "TestSupport.h"
#include "base/SafeFile.h"
#include "config/Database.h"
#include "config/VersionCheck.h"
#include "configview/PopUpPrompts.h"

using namespace orvanta;
using namespace orvanta::test;

namespace {

// The same file name is used in every searched place and as the name of the per-user working copy.
const QString kDb = QStringLiteral("Kelvoprefs.db");

// Parent folders are created first, so a case can put a copy in a place that does not exist yet,
// such as the per-user folder before the first start.
void writeFile(const QString &path, const QByteArray &content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// An absent file reads as empty, so the cases compare against explicit expected bytes rather than
// asking whether the file exists.
QByteArray readFile(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QByteArray();
    return f.readAll();
}

// Hidden files are listed too, so any leftover temporary dot-file would show. The list is sorted
// by name, and the cases write their expected lists in that order.
QStringList filesIn(const QString &dir) {
    QStringList l = QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    return l;
}

// The per-user tree and the other places a database may lie, all temporary.
struct Places {
    TempHome home;
    QTemporaryDir root;
    // The environment and the current directory are saved here and put back by the destructor, so
    // one case's search places do not leak into the next.
    QByteArray oldXdgDirs = qgetenv("XDG_CONFIG_DIRS");
    QByteArray oldOwnSite = qgetenv("ORVANTA_SITE_CONFIG_DIR");
    QString oldCwd = QDir::currentPath();
    // site() lies under the first entry of the XDG_CONFIG_DIRS value set by the constructor, and
    // usrLocal() under the second entry.
    QString site() const { return root.filePath("etc/Orvanta"); }
    QString usrLocal() const { return root.filePath("usrlocal/Orvanta"); }
    QString program() const { return root.filePath("program"); }
    QString working() const { return root.filePath("working"); }
    QString ownSite() const { return root.filePath("own-site"); }  // ORVANTA_SITE_CONFIG_DIR
    Places() {
        // As start-up sets it: only the first entry is the site-wide directory.
        qputenv("XDG_CONFIG_DIRS", (root.filePath("etc") + ":" + root.filePath("usrlocal")).toLocal8Bit());
        // The site-wide directory comes from XDG_CONFIG_DIRS unless a case
        // names one of its own.
        qunsetenv("ORVANTA_SITE_CONFIG_DIR");
        // The program and working folders must exist: cases drop copies into them, and the working
        // folder is made current because it is one of the places searched.
        QDir().mkpath(program());
        QDir().mkpath(working());
        QDir::setCurrent(working());
    }
    // qgetenv cannot tell an unset variable from an empty one, so an empty saved value is restored
    // as unset.
    ~Places() {
        QDir::setCurrent(oldCwd);
        qputenv("XDG_CONFIG_DIRS", oldXdgDirs);
        if (oldOwnSite.isEmpty()) qunsetenv("ORVANTA_SITE_CONFIG_DIR");
        else qputenv("ORVANTA_SITE_CONFIG_DIR", oldOwnSite);
    }
    // The standard search paths are built from the temporary program folder. The first case checks
    // that the per-user folder lies under the temporary home.
    ConfigPaths paths() const { return ConfigPaths::standard(program()); }
};

// Presets as rows of text, to compare databases.
QStringList presets(const QString &path) {
    // Each preset becomes its six columns joined by '|'. NULL is shown as "<null>" so it differs
    // from 0 or from empty text, and rows are ordered by name then startF so that two databases
    // compare regardless of insertion order. The inner block ends the connection and the query
    // before removeDatabase, which Qt needs to drop the connection cleanly.
    QStringList out;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "compare");
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        q.exec("SELECT name, type, startF, stopF, visible, colour FROM frequencies ORDER BY name, startF");
        while (q.next()) {
            QStringList f;
            for (int i = 0; i < 6; ++i) f << (q.value(i).isNull() ? "<null>" : q.value(i).toString());
            out << f.join('|');
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("compare");
    return out;
}

int versionOf(const QString &path) {
    int v = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "version");
        db.setDatabaseName(path);
        db.open();
        v = scalar(db, "PRAGMA user_version;").toInt();
        db.close();
    }
    QSqlDatabase::removeDatabase("version");
    return v;
}

// A version-121 working copy holding user presets, some of them awkward.
void makeOldDatabase(const QString &path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QVERIFY(QFile::copy(seedDatabase(), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "old");
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QVERIFY(exec(db, "PRAGMA user_version = 121;"));
        QVERIFY(exec(db, "DELETE FROM frequencies;"));
        QSqlQuery q(db);
        q.prepare("INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES (?, ?, ?, ?, ?, ?)");
        const QList<QVariantList> rows{
            {"My band", 3, 144000000, 146000000, 1, 5},
            {"O'Brien's \"best\" band; --", 8, 606000000, 614000000, 0, 60},
            {"Stage, left", 12, 433920000, 0, 1, 7},
            {"two\nlines", 2, 118000000, QVariant(QVariant::LongLong), 1, 9},
            {"Ku test", 10, 10700000000LL, 11700000000LL, 1, 999},
        };
        for (const auto &r : rows) {
            for (int i = 0; i < r.size(); ++i) q.bindValue(i, r.at(i));
            QVERIFY(q.exec());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("old");
}

// Sets or clears the immutable attribute, which even root cannot write
// through. False when the file system or the process cannot do it.
bool setImmutable(const QString &path, bool on) {
    // The current attribute flags are read first and only FS_IMMUTABLE_FL is set or cleared, so
    // any other attribute bits on the file or folder stay as they were. Setting the flag normally
    // needs CAP_LINUX_IMMUTABLE; when the call fails the case is skipped.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

// Runs `undo` when the case ends, however it ends.
struct Undo {
    // The destructor runs even when QVERIFY or QSKIP leaves the case early, so write access is
    // given back before the temporary trees are removed.
    std::function<void()> undo;
    ~Undo() {
        if (undo) undo();
    }
};

// A failed COUNT, for example on a dropped table, gives -1, so a missing table and an empty table
// differ. The table name is put straight into the SQL, so it comes only from names chosen in the
// cases.
int rowsOf(const QString &path, const QString &table) {
    int n = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "rows");
        db.setDatabaseName(path);
        db.open();
        const QVariant v = scalar(db, "SELECT COUNT(*) FROM " + table);
        n = v.isValid() ? v.toInt() : -1;
        db.close();
    }
    QSqlDatabase::removeDatabase("rows");
    return n;
}

}  // namespace

// Every case builds its own Places, so each one starts with an empty per-user folder, a fresh
// working directory and its own environment. Connections are named per case and removed after the
// QSqlDatabase handles go out of scope.
class TestConfigDatabase : public QObject {
    Q_OBJECT
private slots:
    // The rows fix the search order: the per-user copy, then the site-wide one, then the program
    // folder, then the working folder. The second XDG_CONFIG_DIRS entry is never searched. The log
    // wording differs by source: copies from the site-wide folder and per-user finds begin with
    // "Database", while copies from the program or working folder do not.
    void locatesAndCopiesInOrder_data() {
        QTest::addColumn<QStringList>("present");  // places holding a copy
        QTest::addColumn<QString>("source");       // whose copy the working copy is, "" for failure
        QTest::addColumn<QString>("logLine");      // with {P}, {site}, {program}, {working}
        QTest::newRow("first start from the program directory") << QStringList{"program"} << "program"
                                                                << "Kelvoprefs.db copied from {program} to {P}";
        QTest::newRow("working directory when the program directory has none")
            << QStringList{"working"} << "working"
            << "Kelvoprefs.db copied from {working} to {P}";
        QTest::newRow("program directory before working directory") << QStringList{"working", "program"} << "program"
                                                                    << "Kelvoprefs.db copied from {program} to {P}";
        QTest::newRow("site-wide before program directory") << QStringList{"site", "program"} << "site"
                                                            << "Database Kelvoprefs.db copied from {site} to {P}";
        QTest::newRow("per-user copy wins over a newer site-wide copy")
            << QStringList{"site", "perUser", "program"} << "perUser"
            << "Database Kelvoprefs.db found at {P}";
        QTest::newRow("/usr/local/etc is never searched") << QStringList{"usrLocal"} << ""
                                                          << "";
        QTest::newRow("no copy anywhere") << QStringList{} << ""
                                          << "";
        // ORVANTA_SITE_CONFIG_DIR (set whenever "ownSite" is listed) stands
        // for the site-wide directory: an installed package's copy is not seen.
        QTest::newRow("a site-wide directory of its own replaces the usual one")
            << QStringList{"site", "ownSite", "program"} << "ownSite"
            << "Database Kelvoprefs.db copied from {ownSite} to {P}";
    }
    void locatesAndCopiesInOrder() {
        QFETCH(QStringList, present);
        QFETCH(QString, source);
        QFETCH(QString, logLine);
        Places places;
        // The own-site variable is set only for the row that lists "ownSite"; Places' destructor
        // clears it again.
        if (present.contains("ownSite")) qputenv("ORVANTA_SITE_CONFIG_DIR", places.ownSite().toLocal8Bit());
        const ConfigPaths paths = places.paths();
        const QMap<QString, QString> dirs{{"site", places.site()},       {"usrLocal", places.usrLocal()},
                                          {"program", places.program()}, {"working", places.working()},
                                          {"perUser", paths.perUserDir}, {"ownSite", places.ownSite()}};
        for (const QString &p : present) {
            // Each copy holds its own place's key as its contents, so reading the working copy
            // afterwards tells which source was taken.
            writeFile(dirs[p] + "/" + kDb, p.toUtf8());
            // A packaged install ships the database read-only.
            if (p == "program")
                QFile::setPermissions(dirs[p] + "/" + kDb, QFile::ReadOwner | QFile::ReadUser | QFile::ReadGroup);
        }
        QCOMPARE(paths.perUserDir, places.home.configHome() + "/Orvanta");

        LogCapture log;
        if (source.isEmpty()) {
            // When no place has a copy, getPath throws DatabaseError. The second call is there
            // only to read the message, and no working copy may be created.
            QVERIFY_EXCEPTION_THROWN(getPath(kDb, paths), DatabaseError);
            try {
                getPath(kDb, paths);
            } catch (const DatabaseError &e) {
                QCOMPARE(QString::fromStdString(e.what()), QStringLiteral("Unable to find the database Kelvoprefs.db"));
            }
            QVERIFY(!QFile::exists(paths.perUserDir + "/" + kDb));
            return;
        }
        // getPath returns the per-user folder, not the file path.
        QCOMPARE(getPath(kDb, paths), paths.perUserDir);
        QString expected = logLine;
        // The placeholders in the expected log line are filled in with this case's temporary
        // folders.
        expected.replace("{P}", paths.perUserDir)
            .replace("{site}", places.site())
            .replace("{program}", places.program())
            .replace("{working}", places.working())
            .replace("{ownSite}", places.ownSite());
        QCOMPARE(log.lines(), QStringList{expected});
        QCOMPARE(readFile(paths.perUserDir + "/" + kDb), source.toUtf8());
        // Nothing but the working copy is left behind (no temporary files).
        QCOMPARE(filesIn(paths.perUserDir), QStringList{kDb});
        // Permission bits travel with the copy, and its owner can write it.
        const QFile::Permissions writable = QFile::WriteOwner | QFile::WriteUser;
        // Write bits are masked out: the read-only program copy must match the working copy on
        // every other bit, while the next line requires that its owner can write it.
        QCOMPARE(QFile::permissions(paths.perUserDir + "/" + kDb) & ~writable,
                 QFile::permissions(dirs[source] + "/" + kDb) & ~writable);
        QVERIFY(QFile::permissions(paths.perUserDir + "/" + kDb) & QFile::WriteOwner);
    }

    // The first getPath copies the shipped file; the user then changes the working copy. The
    // second call must only report it as found, with no copy over the user's changes.
    void secondStartCopiesNothing() {
        Places places;
        writeFile(places.program() + "/" + kDb, "shipped");
        const ConfigPaths paths = places.paths();
        getPath(kDb, paths);
        writeFile(paths.perUserDir + "/" + kDb, "changed by the user");
        LogCapture log;
        getPath(kDb, paths);
        QCOMPARE(log.lines(), QStringList{"Database Kelvoprefs.db found at " + paths.perUserDir});
        QCOMPARE(readFile(paths.perUserDir + "/" + kDb), QByteArray("changed by the user"));
    }

    // The seed is already at version 122, so connect opens the per-user copy with no question.
    // After disconnect the connection stays registered but is closed, so fetchVersion gives no
    // value.
    void opensAndLogs() {
        Places places;
        QVERIFY(QFile::copy(seedDatabase(), places.program() + "/" + kDb));
        LogCapture log;
        PopUpRecorder popUps;
        {
            auto db = orvanta::connect(kDb, "settings", 122, places.paths(), popUpPrompts(nullptr));
            QVERIFY(db.has_value());
            QVERIFY(db->isOpen());
            QCOMPARE(db->databaseName(), places.paths().perUserDir + "/" + kDb);
            QCOMPARE(fetchVersion(*db), std::optional<int>(122));
            QVERIFY(log.contains("Kelvoprefs.db open: True  Connection = \"settings\""));
            QVERIFY(log.contains("Database version is 122, expected 122"));
            QVERIFY(popUps.requests.isEmpty());
            log.clear();
            orvanta::disconnect(*db);
            QCOMPARE(log.lines(), QStringList{"Database " + places.paths().perUserDir + "/Kelvoprefs.db open: False"});
            QVERIFY(QSqlDatabase::contains("settings"));  // stays registered
            QCOMPARE(fetchVersion(*db), std::nullopt);
        }
        // This runs outside the block, so the QSqlDatabase held in db is destroyed before its
        // connection is removed.
        QSqlDatabase::removeDatabase("settings");
    }

    // An unreadable database is reported and left untouched unless the user
    // agrees to set it aside.
    void unreadableDatabaseIsKept_data() {
        QTest::addColumn<bool>("agree");
        QTest::newRow("cancel") << false;
        QTest::newRow("ok") << true;
    }
    void unreadableDatabaseIsKept() {
        QFETCH(bool, agree);
        Places places;
        QVERIFY(QFile::copy(seedDatabase(), places.program() + "/" + kDb));
        const ConfigPaths paths = places.paths();
        QByteArray garbage;
        // Two hundred copies of a 31-byte sentence make 6200 bytes of text, more than a database
        // header, so the file is not empty but fails as a database.
        for (int i = 0; i < 200; ++i) garbage += "this is not an SQLite database ";
        const QString file = paths.perUserDir + "/" + kDb;
        writeFile(file, garbage);
        LogCapture log;
        // With Ok the file is kept as ".unreadable" and a fresh version-122 copy opens in its
        // place. With Cancel there is no database and the file stays byte for byte.
        PopUpRecorder popUps(agree ? PopUpAnswer::Ok : PopUpAnswer::Cancel);
        {
            auto db = orvanta::connect(kDb, "broken", 122, paths, popUpPrompts(nullptr));
            QCOMPARE(popUps.requests.size(), 1);
            QCOMPARE(popUps.requests.first().icon, PopUpIcon::Critical);
            QVERIFY(popUps.requests.first().message.contains(file));
            QVERIFY(popUps.requests.first().message.contains("left unchanged"));
            bool logged = false;
            // The reason after the colon is not fixed, so only the start of the log line is
            // checked.
            for (const QString &l : log.lines()) logged |= l.startsWith("Database " + file + " cannot be read: ");
            QVERIFY(logged);
            if (!agree) {
                QVERIFY(!db.has_value());
                QCOMPARE(readFile(file), garbage);
                QCOMPARE(filesIn(paths.perUserDir), QStringList{kDb});
            } else {
                QVERIFY(db.has_value());
                QCOMPARE(fetchVersion(*db), std::optional<int>(122));
                QCOMPARE(readFile(file + ".unreadable"), garbage);
                QCOMPARE(filesIn(paths.perUserDir), (QStringList{kDb, kDb + ".unreadable"}));
                db->close();
            }
        }
        QSqlDatabase::removeDatabase("broken");
    }

    // The four upgrade scenarios, and an upgrade that meets an earlier
    // set-aside file of the same version.
    void upgrade_data() {
        // Queued answers go to the questions in order: first the upgrade question, then the
        // restore question. In the last row ".121" is already taken, so the old database goes to
        // ".121.1" and the earlier file is kept.
        QTest::addColumn<QList<PopUpAnswer>>("answers");
        QTest::addColumn<bool>("earlierSetAside");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("presetsFrom");  // "old" or "shipped"
        QTest::addColumn<int>("version");
        using B = PopUpAnswer;
        QTest::newRow("upgrade declined") << QList<PopUpAnswer>{B::Cancel} << false << QStringList{kDb} << "old" << 121;
        QTest::newRow("upgrade and restore accepted")
            << QList<PopUpAnswer>{B::Ok, B::Ok} << false << QStringList{kDb, kDb + ".121", "frequencies_122.csv.done"}
            << "old" << 122;
        QTest::newRow("restore declined")
            << QList<PopUpAnswer>{B::Ok, B::Cancel} << false
            << QStringList{kDb, kDb + ".121", "frequencies_122.csv.done"} << "shipped" << 122;
        QTest::newRow("earlier set-aside file is kept")
            << QList<PopUpAnswer>{B::Ok, B::Ok} << true
            << QStringList{kDb, kDb + ".121", kDb + ".121.1", "frequencies_122.csv.done"} << "old" << 122;
    }
    void upgrade() {
        QFETCH(QList<PopUpAnswer>, answers);
        QFETCH(bool, earlierSetAside);
        QFETCH(QStringList, files);
        QFETCH(QString, presetsFrom);
        QFETCH(int, version);
        Places places;
        QVERIFY(QFile::copy(seedDatabase(), places.program() + "/" + kDb));
        const ConfigPaths paths = places.paths();
        const QString file = paths.perUserDir + "/" + kDb;
        // The per-user copy is made at version 121, while the version-122 seed in the program
        // folder is the fresh copy the upgrade needs.
        makeOldDatabase(file);
        if (earlierSetAside) writeFile(file + ".121", "an earlier upgrade's file");
        const QStringList oldPresets = presets(file);
        const QByteArray oldBytes = readFile(file);
        QCOMPARE(oldPresets.size(), 5);

        LogCapture log;
        // Any question beyond the queued answers gets Cancel, and the count check below requires
        // exactly as many questions as answers.
        PopUpRecorder popUps(PopUpAnswer::Cancel);
        popUps.queueAnswers(answers);
        {
            auto db = orvanta::connect(kDb, "upgrade", 122, paths, popUpPrompts(nullptr));
            QVERIFY(db.has_value());
            QVERIFY(db->isOpen());
            QCOMPARE(fetchVersion(*db), std::optional<int>(version));
            db->close();
        }
        QSqlDatabase::removeDatabase("upgrade");

        QCOMPARE(popUps.requests.size(), answers.size());
        const QString question = popUps.requests.first().message;
        QCOMPARE(question, "This version of Orvanta needs database version 122.\n\nDatabase " + file +
                               "\nversion 121 may not be compatible.\n\nClicking OK will replace it with version 122 "
                               "and will reset some settings.");
        QCOMPARE(filesIn(paths.perUserDir), files);
        QVERIFY(log.contains("Database version is 121, expected 122"));
        // A declined upgrade leaves the old file byte for byte and opens it at version 121.
        if (answers.first() != PopUpAnswer::Ok) {
            QCOMPARE(readFile(file), oldBytes);
            return;
        }
        const QString aside = earlierSetAside ? file + ".121.1" : file + ".121";
        QVERIFY(log.contains("Renaming file " + file + " to " + aside));
        QCOMPARE(presets(aside), oldPresets);
        QCOMPARE(versionOf(aside), 121);
        if (earlierSetAside) QCOMPARE(readFile(file + ".121"), QByteArray("an earlier upgrade's file"));
        QVERIFY(log.contains("Found new database version 122"));
        const QString csv = paths.perUserDir + "/frequencies_122.csv";
        QVERIFY(log.contains("exporting data to " + csv));
        // Kept under another name once the upgrade has finished.
        QVERIFY(readFile(csv + ".done").startsWith("name,type,startF,stopF,visible,colour\r\n"));
        QCOMPARE(popUps.requests.at(1).message,
                 QStringLiteral("Restore your previous preset frequencies to the new database?"));
        // "old" means the restore put back the five old presets; "shipped" means the user declined
        // and the seed's presets stay.
        if (presetsFrom == "old") {
            QVERIFY(log.contains("importing data from " + csv));
            QVERIFY(log.contains("Deleting records from frequencies table of database version 122"));
            QCOMPARE(presets(file), oldPresets);
        } else {
            QCOMPARE(presets(file), presets(seedDatabase()));
        }
    }

    // Older versions let a negative frequency into the table; the new one
    // refuses it. One such row costs the user nothing else: every other
    // preset is restored, the refused row is listed once with the file that
    // keeps it, and the upgrade finishes (the next start asks nothing).
    void upgradeRestoresEveryGoodRow() {
        Places places;
        QVERIFY(QFile::copy(seedDatabase(), places.program() + "/" + kDb));
        const ConfigPaths paths = places.paths();
        const QString file = paths.perUserDir + "/" + kDb;
        makeOldDatabase(file);
        const QStringList goodPresets = presets(file);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "bad");
            db.setDatabaseName(file);
            QVERIFY(db.open());
            // startF -5000 makes six presets, one more than the five good ones. After the upgrade
            // only the five remain, and the refused row is still in the exported file.
            QVERIFY(exec(db,
                         "INSERT INTO frequencies (name, type, startF, stopF, visible, colour) "
                         "VALUES ('Below zero', 3, -5000, 0, 1, 5)"));
            db.close();
        }
        QSqlDatabase::removeDatabase("bad");
        QCOMPARE(presets(file).size(), goodPresets.size() + 1);

        LogCapture log;
        PopUpRecorder popUps(PopUpAnswer::Cancel);
        popUps.queueAnswers({PopUpAnswer::Ok, PopUpAnswer::Ok});
        {
            auto db = orvanta::connect(kDb, "badrow", 122, paths, popUpPrompts(nullptr));
            QVERIFY(db.has_value());
            QCOMPARE(fetchVersion(*db), std::optional<int>(122));
            db->close();
        }
        QSqlDatabase::removeDatabase("badrow");
        QCOMPARE(presets(file), goodPresets);
        const QString done = paths.perUserDir + "/frequencies_122.csv.done";
        QCOMPARE(filesIn(paths.perUserDir), (QStringList{kDb, kDb + ".121", "frequencies_122.csv.done"}));
        QVERIFY(readFile(done).contains("Below zero,"));
        // There are three pop-ups: the upgrade question, the restore question, and the notice
        // listing the refused row.
        QCOMPARE(popUps.requests.size(), 3);
        const QString notice = popUps.requests.at(2).message;
        QVERIFY2(notice.startsWith("5 presets were restored. 1 row was refused and not restored; it is still in " +
                                   done + ":\n"),
                 qPrintable(notice));
        QVERIFY2(notice.contains("startF \"-5000\" is not a frequency"), qPrintable(notice));
        QVERIFY(!notice.contains("Nothing was imported"));

        // The list is cleared so the check below sees only what the next start asks, which must be
        // nothing now that the upgrade is done.
        popUps.requests.clear();
        {
            auto db = orvanta::connect(kDb, "next", 122, paths, popUpPrompts(nullptr));
            QVERIFY(db.has_value());
            db->close();
        }
        QSqlDatabase::removeDatabase("next");
        QVERIFY(popUps.requests.isEmpty());
        QCOMPARE(presets(file), goodPresets);
    }

    // A disk that fills while the presets are saved for the upgrade: the
    // upgrade stops with the user's database as it was and says why; no
    // truncated upgrade file is left to be restored from later.
    void upgradeOnAFullDisk_data() {
        QTest::addColumn<qint64>("spaceLeft");
        QTest::newRow("full from the start") << qint64(0);
        // The header line, six column names with commas and CR LF, is 39 bytes, so 40 bytes of
        // space leaves room for the header plus one byte. 0 fails before the header and 200 fails
        // partway through the rows.
        QTest::newRow("full after the header") << qint64(40);
        QTest::newRow("full mid-row") << qint64(200);
    }
    void upgradeOnAFullDisk() {
        QFETCH(qint64, spaceLeft);
        Places places;
        QVERIFY(QFile::copy(seedDatabase(), places.program() + "/" + kDb));
        const ConfigPaths paths = places.paths();
        const QString file = paths.perUserDir + "/" + kDb;
        makeOldDatabase(file);
        const QByteArray oldBytes = readFile(file);

        PopUpRecorder popUps(PopUpAnswer::Ok);
        {
            SafeFile::Faults full;
            full.spaceLeft = spaceLeft;
            // The full disk lasts only for connect and is lifted right after it, so the later
            // reads of the file run on a normal disk.
            SafeFile::setFaultsForTesting(full);
            auto db = orvanta::connect(kDb, "fulldisk", 122, paths, popUpPrompts(nullptr));
            SafeFile::setFaultsForTesting({});
            QVERIFY(db.has_value());
            // The upgrade stopped before replacing anything, so version 121 still opens. The two
            // pop-ups are the upgrade question and the notice giving the disk's reason.
            QCOMPARE(fetchVersion(*db), std::optional<int>(121));
            db->close();
        }
        QSqlDatabase::removeDatabase("fulldisk");
        QCOMPARE(popUps.requests.size(), 2);
        const QString notice = popUps.requests.at(1).message;
        QVERIFY2(notice.startsWith("The presets could not be saved to " + paths.perUserDir + "/frequencies_122.csv"),
                 qPrintable(notice));
        QVERIFY2(notice.contains(qt_error_string(ENOSPC)), qPrintable(notice));
        QCOMPARE(filesIn(paths.perUserDir), QStringList{kDb});
        QCOMPARE(readFile(file), oldBytes);
    }

    // No seed is placed in the program folder, so the upgrade cannot find a fresh copy. connect
    // throws the same "Unable to find" error, and the user's version-121 file keeps its presets.
    void upgradeNeedsAFreshCopy() {
        // No shipped copy anywhere: start-up ends, and the user's file is back
        // under its own name for the next start.
        Places places;
        const ConfigPaths paths = places.paths();
        const QString file = paths.perUserDir + "/" + kDb;
        makeOldDatabase(file);
        const QStringList oldPresets = presets(file);
        PopUpRecorder popUps(PopUpAnswer::Ok);
        bool threw = false;
        try {
            orvanta::connect(kDb, "nofresh", 122, paths, popUpPrompts(nullptr));
        } catch (const DatabaseError &e) {
            threw = true;
            QCOMPARE(QString::fromStdString(e.what()), QStringLiteral("Unable to find the database Kelvoprefs.db"));
        }
        QSqlDatabase::removeDatabase("nofresh");
        QVERIFY(threw);
        QCOMPARE(presets(file), oldPresets);
        QCOMPARE(versionOf(file), 121);
    }

    // An empty file, or a database without a single table, is as damaged as
    // an unreadable one: it is set aside (when the user agrees) and the
    // shipped copy takes its place, presets and all.
    void emptyDatabaseIsSetAside_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("agree");
        QTest::newRow("zero bytes, ok") << "empty" << true;
        QTest::newRow("no tables, ok") << "tableless" << true;
        QTest::newRow("zero bytes, cancel") << "empty" << false;
    }
    void emptyDatabaseIsSetAside() {
        QFETCH(QString, kind);
        QFETCH(bool, agree);
        Places places;
        QVERIFY(QFile::copy(seedDatabase(), places.program() + "/" + kDb));
        const ConfigPaths paths = places.paths();
        const QString file = paths.perUserDir + "/" + kDb;
        writeFile(file, QByteArray());
        if (kind == "tableless") {
            {
                QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "tableless");
                db.setDatabaseName(file);
                QVERIFY(db.open());
                QVERIFY(exec(db, "PRAGMA user_version = 122;"));  // the right version changes nothing
                db.close();
            }
            QSqlDatabase::removeDatabase("tableless");
        }
        const QByteArray before = readFile(file);
        LogCapture log;
        PopUpRecorder popUps(agree ? PopUpAnswer::Ok : PopUpAnswer::Cancel);
        {
            auto db = orvanta::connect(kDb, "empty", 122, paths, popUpPrompts(nullptr));
            QCOMPARE(popUps.requests.size(), 1);
            QVERIFY(popUps.requests.first().message.contains("holds no tables"));
            QVERIFY(!log.contains("Database version is 0, expected 122"));
            if (!agree) {
                QVERIFY(!db.has_value());
                QCOMPARE(filesIn(paths.perUserDir), QStringList{kDb});
                QCOMPARE(readFile(file), before);
            } else {
                QVERIFY(db.has_value());
                QCOMPARE(fetchVersion(*db), std::optional<int>(122));
                db->close();
                // As with an unreadable file, agreeing keeps the damaged file as ".unreadable",
                // and the shipped copy takes its place with the seed's presets.
                QCOMPARE(filesIn(paths.perUserDir), (QStringList{kDb, kDb + ".unreadable"}));
                QCOMPARE(presets(file), presets(seedDatabase()));
            }
        }
        QSqlDatabase::removeDatabase("empty");
    }

    // The program killed at the restore question leaves the user's presets in
    // the set-aside file and the upgrade file only; the next start goes on
    // with the upgrade, once.
    void interruptedUpgradeIsResumed_data() {
        QTest::addColumn<bool>("restore");
        QTest::newRow("restore accepted") << true;
        QTest::newRow("restore declined") << false;
    }
    void interruptedUpgradeIsResumed() {
        QFETCH(bool, restore);
        Places places;
        QVERIFY(QFile::copy(seedDatabase(), places.program() + "/" + kDb));
        const ConfigPaths paths = places.paths();
        const QString file = paths.perUserDir + "/" + kDb;
        const QString csvFile = paths.perUserDir + "/frequencies_122.csv";
        makeOldDatabase(file);
        const QStringList oldPresets = presets(file);

        // The child process runs connect with a handler that kills itself with SIGKILL at the
        // restore question, so no destructor or cleanup runs. _exit(3) is reached only if that
        // question never comes. The parent then sees the state left at that instant.
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // The handler is set after fork, so only the child's copy of it changes, and the
            // parent's later pop-ups go to its own recorder.
            setPopUpHandler([](const PopUpRequest &r) {
                if (r.message.contains("Restore your previous preset frequencies")) ::kill(::getpid(), SIGKILL);
                return PopUpAnswer::Ok;
            });
            orvanta::connect(kDb, "killed", 122, paths, popUpPrompts(nullptr));
            ::_exit(3);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        // At the moment of the kill, the old database is kept aside as ".121", the exported file
        // still lacks ".done", and the working copy holds the seed's presets.
        QCOMPARE(filesIn(paths.perUserDir), (QStringList{kDb, kDb + ".121", "frequencies_122.csv"}));
        QCOMPARE(presets(file), presets(seedDatabase()));

        LogCapture log;
        PopUpRecorder popUps(restore ? PopUpAnswer::Ok : PopUpAnswer::Cancel);
        {
            auto db = orvanta::connect(kDb, "resumed", 122, paths, popUpPrompts(nullptr));
            QVERIFY(db.has_value());
            db->close();
        }
        QSqlDatabase::removeDatabase("resumed");
        // The resumed start asks a single question: it names the unfinished upgrade and its file
        // and ends with the restore question. Afterwards ".done" is added, and the third start
        // asks nothing.
        QCOMPARE(popUps.requests.size(), 1);
        const QString question = popUps.requests.first().message;
        QVERIFY2(question.contains("did not finish") && question.contains(csvFile), qPrintable(question));
        QVERIFY(question.endsWith("Restore your previous preset frequencies to the new database?"));
        QCOMPARE(presets(file), restore ? oldPresets : presets(seedDatabase()));
        QCOMPARE(presets(file + ".121"), oldPresets);
        QCOMPARE(filesIn(paths.perUserDir), (QStringList{kDb, kDb + ".121", "frequencies_122.csv.done"}));

        popUps.requests.clear();
        {
            auto db = orvanta::connect(kDb, "after", 122, paths, popUpPrompts(nullptr));
            QVERIFY(db.has_value());
            db->close();
        }
        QSqlDatabase::removeDatabase("after");
        QVERIFY(popUps.requests.isEmpty());
    }

    // A database that cannot be written is said once, in a pop-up and a log
    // line, and still opens with what it holds.
    void unwritableDatabaseIsSaidOnce_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("read-only file") << "chmod file";
        QTest::newRow("read-only folder") << "chmod folder";
        QTest::newRow("immutable file") << "immutable file";
        QTest::newRow("immutable folder") << "immutable folder";
    }
    void unwritableDatabaseIsSaidOnce() {
        QFETCH(QString, how);
        Places places;
        const ConfigPaths paths = places.paths();
        const QString file = paths.perUserDir + "/" + kDb;
        QDir().mkpath(paths.perUserDir);
        QVERIFY(QFile::copy(seedDatabase(), file));
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        // Rows ending in "file" change the database file; rows ending in "folder" change the
        // per-user folder that holds it.
        const QString target = how.endsWith("file") ? file : paths.perUserDir;
        // Undo is declared after Places, so it is destroyed first and gives back write access
        // before the temporary trees are removed.
        Undo undo;
        if (how.startsWith("chmod")) {
            // Root is not stopped by permission bits, so a chmod row would prove nothing when run
            // as root and is skipped.
            if (::geteuid() == 0) QSKIP("permission bits do not stop root");
            const auto perms = QFile::permissions(target);
            // All four write bits are cleared, so neither the owner nor anyone else can write the
            // target.
            QVERIFY(QFile::setPermissions(
                target, perms & ~(QFile::WriteOwner | QFile::WriteUser | QFile::WriteGroup | QFile::WriteOther)));
            undo.undo = [target, perms] { QFile::setPermissions(target, perms); };
        } else {
            if (!setImmutable(target, true)) QSKIP("this file system or process cannot set the immutable attribute");
            undo.undo = [target] { setImmutable(target, false); };
        }
        LogCapture log;
        PopUpRecorder popUps;
        {
            auto db = orvanta::connect(kDb, "readonly", 122, paths, popUpPrompts(nullptr));
            QVERIFY(db.has_value());
            QCOMPARE(fetchVersion(*db), std::optional<int>(122));
            QCOMPARE(popUps.requests.size(), 1);
            QVERIFY2(popUps.requests.first().message.contains("cannot be written"),
                     qPrintable(popUps.messages().join('|')));
            QVERIFY(popUps.requests.first().message.contains(file));
            // The pattern is anchored at both ends and needs a non-empty reason, so exactly one
            // full "cannot be written" line must appear however often the database is touched.
            QCOMPARE(log.lines()
                         .filter(QRegularExpression("^Database " + QRegularExpression::escape(file) +
                                                    " cannot be written: .+; changes will not be kept$"))
                         .size(),
                     1);
            db->close();
        }
        QSqlDatabase::removeDatabase("readonly");
    }

    // A table missing from the working copy is reported and restored, with
    // its shipped rows, leaving the rest of the user's database alone.
    void missingTableIsRestored_data() {
        QTest::addColumn<QStringList>("dropped");
        QTest::newRow("numbers") << QStringList{"numbers"};
        QTest::newRow("mapping and combo") << QStringList{"combo", "mapping"};
    }
    void missingTableIsRestored() {
        QFETCH(QStringList, dropped);
        Places places;
        QVERIFY(QFile::copy(seedDatabase(), places.program() + "/" + kDb));
        const ConfigPaths paths = places.paths();
        const QString file = paths.perUserDir + "/" + kDb;
        QDir().mkpath(paths.perUserDir);
        QVERIFY(QFile::copy(seedDatabase(), file));
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "drop");
            db.setDatabaseName(file);
            QVERIFY(db.open());
            for (const QString &t : dropped) QVERIFY(exec(db, "DROP TABLE " + t));
            // This extra user preset shows that the repair adds only the missing tables and does
            // not replace the whole database.
            QVERIFY(exec(db, "INSERT INTO frequencies (name, type, startF) VALUES ('mine', 3, 1000)"));
            db.close();
        }
        QSqlDatabase::removeDatabase("drop");
        const QStringList userPresets = presets(file);
        LogCapture log;
        PopUpRecorder popUps;
        {
            auto db = orvanta::connect(kDb, "repair", 122, paths, popUpPrompts(nullptr));
            QVERIFY(db.has_value());
            db->close();
        }
        QSqlDatabase::removeDatabase("repair");
        QCOMPARE(popUps.requests.size(), 1);
        for (const QString &t : dropped) {
            QVERIFY2(popUps.requests.first().message.contains(t), qPrintable(popUps.requests.first().message));
            QCOMPARE(rowsOf(file, t), rowsOf(seedDatabase(), t));
        }
        // The log names the dropped tables joined by ", " in the order the row lists them, for
        // example "combo, mapping".
        QVERIFY(log.contains("Database " + file + " lacks the tables " + dropped.join(", ")));
        QCOMPARE(presets(file), userPresets);
    }

    // freeFileName returns the name itself while it is free, and otherwise the first free name
    // with ".1", ".2" and so on appended. Here the name is free, then taken (giving ".1"), then
    // ".1" is taken too (giving ".2").
    void freeNamesNeverOverwrite() {
        QTemporaryDir dir;
        const QString base = dir.filePath("Kelvoprefs.db.121");
        QCOMPARE(freeFileName(base), base);
        writeFile(base, "1");
        QCOMPARE(freeFileName(base), base + ".1");
        writeFile(base + ".1", "2");
        QCOMPARE(freeFileName(base), base + ".2");
    }
};

// This main runs the slots under a QCoreApplication with no GUI. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestConfigDatabase)
#include "tst_config_database.moc"
