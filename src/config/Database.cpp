/*
 * Finds, opens, checks and repairs the configuration database's working copy. connect() drives the
 * sequence: getPath finds the per-user copy or copies a shipped one in through copyFileAtomically,
 * and readProblem judges the opened file, offering to set it aside under a freeFileName name and
 * start again from a fresh copy. checkVersion, checkTables (using shippedCopy and repairTables),
 * checkWritable and addIndexes then run on the open connection, with fetchVersion and tableNames
 * as the shared queries. Errors that stop start-up throw DatabaseError; the others go to the log
 * and the Prompts.
 */
#include "config/Database.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include "base/Log.h"
#include "base/SafeFile.h"
#include "base/UserTexts.h"
#include "config/VersionCheck.h"

namespace orvanta {

namespace {

// Spelling used in the "open: True/False" log lines.
QString word(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }

// Copies dir/name into the per-user directory; returns false when dir has no
// such file. Throws when the copy fails.
bool copyFrom(const QString &dir, const QString &name, const QString &perUser, bool siteWide) {
    // An empty dir (an unset path) counts as holding no file, so the caller moves on to its next
    // candidate; a directory of that name does not qualify either.
    if (dir.isEmpty() || !QFileInfo(QDir(dir), name).isFile()) return false;
    const QString from = QDir(dir).filePath(name);
    const QString to = QDir(perUser).filePath(name);
    // A failed copy stops start-up with its error text instead of trying the next directory.
    const QString error = copyFileAtomically(from, to);
    if (!error.isEmpty()) throw DatabaseError(error.toStdString());
    logLine(siteWide ? QStringLiteral("Database %1 copied from %2 to %3").arg(name, dir, perUser)
                     : QStringLiteral("%1 copied from %2 to %3").arg(name, dir, perUser));
    return true;
}

}  // namespace

QString copyFileAtomically(const QString &from, const QString &to) {
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) return text::cannotRead(from, source.errorString());
    // A dangling symlink counts as existing too (exists() is false for it), so a file already
    // under `to` is never replaced.
    if (QFileInfo::exists(to) || QFileInfo(to).isSymLink()) return QStringLiteral("%1 exists already").arg(to);
    const QFileInfo target(to);
    SafeFile tmp(to, SafeFile::Target::KeepOld);
    if (!tmp.open()) return QStringLiteral("Cannot write in %1: %2").arg(target.absolutePath(), tmp.errorString());
    while (!source.atEnd()) {
        // Reads in 64 KiB chunks (1 << 16 bytes), so a large database is never held in memory
        // whole.
        const QByteArray chunk = source.read(1 << 16);
        if (chunk.isEmpty() && source.error() != QFile::NoError) return text::cannotRead(from, source.errorString());
        if (tmp.write(chunk) != chunk.size()) return text::cannotWrite(to, tmp.errorString());
    }
    // The shipped copy may be read-only (a packaged install); the working copy
    // must stay writable by its owner or every store would silently fail.
    tmp.setPermissions(source.permissions() | QFile::ReadOwner | QFile::WriteOwner);
    if (!tmp.commit()) return QStringLiteral("Cannot create %1: %2").arg(to, tmp.errorString());
    return QString();
}

QString freeFileName(const QString &wanted) {
    // Dangling symlinks count as taken. Example: with x.unreadable and x.unreadable.1 present, the
    // loop rejects .1 and returns x.unreadable.2.
    if (!QFileInfo::exists(wanted) && !QFileInfo(wanted).isSymLink()) return wanted;
    for (int i = 1;; ++i) {
        const QString candidate = wanted + QLatin1Char('.') + QString::number(i);
        if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink()) return candidate;
    }
}

QString getPath(const QString &dbName, const ConfigPaths &paths) {
    const QString p = paths.perUserDir;
    // mkpath also succeeds when the directory already exists, so only a failure to create it
    // throws.
    if (!QDir().mkpath(p)) throw DatabaseError(QStringLiteral("Cannot create the directory %1").arg(p).toStdString());
    // An existing working copy is used whatever its state; connect() judges it afterwards with
    // readProblem.
    if (QFileInfo::exists(QDir(p).filePath(dbName))) {
        logLine(QStringLiteral("Database %1 found at %2").arg(dbName, p));
        return p;
    }
    if (copyFrom(paths.siteDir, dbName, p, true)) return p;
    QStringList dirs{paths.programDir};
    // canonicalFilePath is empty for a directory that does not exist, and copyFrom passes over
    // empty entries.
    const QString resolved = paths.programDir.isEmpty() ? QString() : QFileInfo(paths.programDir).canonicalFilePath();
    dirs << resolved << paths.workingDir;
    for (const QString &d : dirs)
        if (copyFrom(d, dbName, p, false)) return p;
    throw DatabaseError(QStringLiteral("Unable to find the database %1").arg(dbName).toStdString());
}

std::optional<int> fetchVersion(const QSqlDatabase &db) {
    std::optional<int> version;
    {
        // The query lives in its own block and is gone before the return; a failed query, no row
        // or a non-integer value leaves the result empty.
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("PRAGMA user_version;")) && q.next()) {
            bool ok = false;
            const int v = q.value(0).toInt(&ok);
            if (ok) version = v;
        }
    }
    return version;
}

QString readProblem(const QSqlDatabase &db) {
    // A closed connection's last error is the reason; a blank one is replaced so the caller never
    // gets an empty text, which would mean usable.
    if (!db.isOpen()) {
        const QString e = db.lastError().text().trimmed();
        return e.isEmpty() ? QStringLiteral("it cannot be opened") : e;
    }
    QSqlQuery q(db);
    // A damaged or foreign file opens without complaint; reading it is what fails.
    if (!q.exec(QStringLiteral("PRAGMA quick_check;"))) return q.lastError().text().trimmed();
    // quick_check answers a single "ok" row when it finds nothing; otherwise only its first row,
    // describing the first problem, is returned.
    if (!q.next()) return QStringLiteral("no answer to the integrity check");
    const QString result = q.value(0).toString();
    if (result != QLatin1String("ok")) return result;
    // An empty file (a full disk, a failed copy) reads as a valid database of
    // version 0 with nothing in it: it is damaged all the same.
    if (tableNames(db).isEmpty()) return QStringLiteral("it holds no tables (an empty or unfinished file)");
    return QString();
}

QStringList tableNames(const QSqlDatabase &db) {
    // SQLite's internal sqlite_ tables are left out and names come sorted; a failed query gives an
    // empty list, which readProblem takes for an empty file.
    QStringList names;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name")))
        return names;
    while (q.next()) names << q.value(0).toString();
    return names;
}

QString writeProblem(const QSqlDatabase &db) {
    const std::optional<int> version = fetchVersion(db);
    if (!version) return QStringLiteral("its version cannot be read");
    // A non-const handle is needed for transaction(); copies of QSqlDatabase refer to the same
    // connection.
    QSqlDatabase conn = db;
    // Rewrite the header's version with its own value and take it back: that
    // needs the same rights as any change (a writable file, a folder that
    // takes the rollback journal), and leaves the file as it was.
    if (!conn.transaction()) return conn.lastError().text().trimmed();
    QString problem;
    {
        QSqlQuery q(conn);
        if (!q.exec(QStringLiteral("PRAGMA user_version = %1;").arg(*version)))  // our own integer
            problem = q.lastError().text().trimmed();
    }
    // The rollback runs whatever the outcome, so no transaction stays open on the caller's
    // connection.
    conn.rollback();
    return problem;
}

QString shippedCopy(const QString &dbName, const ConfigPaths &paths) {
    // An empty programDir is listed here but skipped in the loop; a candidate that is the working
    // copy itself is passed over, so it never serves as its own repair source.
    QStringList dirs{paths.siteDir, paths.programDir};
    if (!paths.programDir.isEmpty()) dirs << QFileInfo(paths.programDir).canonicalFilePath();
    dirs << paths.workingDir;
    for (const QString &d : dirs) {
        if (d.isEmpty()) continue;
        const QFileInfo f(QDir(d), dbName);
        if (f.isFile() && f.absoluteFilePath() != QFileInfo(paths.perUserDir, dbName).absoluteFilePath())
            return f.absoluteFilePath();
    }
    return QString();
}

QStringList repairTables(QSqlDatabase &db, const QString &shipped, QString *error) {
    QStringList restored;
    const QStringList have = tableNames(db);
    QSqlDatabase conn = db;
    {
        QSqlQuery attach(conn);
        // Binding the path as a parameter passes it to SQLite as a file name, whatever characters
        // it holds.
        attach.prepare(QStringLiteral("ATTACH DATABASE ? AS shipped"));
        attach.addBindValue(shipped);
        if (!attach.exec()) {
            if (error) *error = attach.lastError().text().trimmed();
            return restored;
        }
    }
    // The shipped tables this copy lacks, with the statements that made them.
    QList<QPair<QString, QString>> missing;
    {
        QSqlQuery q(conn);
        if (q.exec(QStringLiteral("SELECT name, sql FROM shipped.sqlite_master WHERE type = 'table' AND name NOT LIKE "
                                  "'sqlite_%' ORDER BY name"))) {
            while (q.next()) {
                const QString name = q.value(0).toString();
                const QString sql = q.value(1).toString();
                // Only entries whose statement begins with CREATE TABLE are recreated; others, a
                // virtual table for example, stay missing.
                if (!have.contains(name) && sql.startsWith(QLatin1String("CREATE TABLE"), Qt::CaseInsensitive))
                    missing << qMakePair(name, sql);
            }
        }
    }
    bool ok = true;
    if (!missing.isEmpty()) {
        // All creations and copies share one transaction; the loop stops at the first failure and
        // everything is rolled back, so restored ends empty rather than partial.
        ok = conn.transaction();
        QSqlDriver *drv = conn.driver();
        for (const auto &m : missing) {
            if (!ok) break;
            QSqlQuery q(conn);
            // The schema is the one our own shipped file was built with.
            ok = q.exec(m.second);
            if (ok) {
                const QString t = drv->escapeIdentifier(m.first, QSqlDriver::TableName);
                // SELECT * copies columns by position, which matches because the table was just
                // made from the shipped statement.
                ok = q.exec(QStringLiteral("INSERT INTO main.%1 SELECT * FROM shipped.%1").arg(t));
            }
            if (!ok && error) *error = q.lastError().text().trimmed();
            if (ok) restored << m.first;
        }
        if (ok) ok = conn.commit();
        if (!ok) {
            // The failing statement's error, set first, is kept; the connection's error fills in
            // only when the commit itself failed.
            if (error && error->isEmpty()) *error = conn.lastError().text().trimmed();
            conn.rollback();
            restored.clear();
        }
    }
    QSqlQuery detach(conn);
    // Reached after every successful attach, so the shipped file does not stay attached to the
    // working connection.
    detach.exec(QStringLiteral("DETACH DATABASE shipped"));
    return restored;
}

void disconnect(QSqlDatabase &db) {
    db.close();
    logLine(QStringLiteral("Database %1 open: %2").arg(db.databaseName(), word(db.isOpen())));
}

std::optional<QSqlDatabase> connect(const QString &dbFile, const QString &con, int target, const ConfigPaths &paths,
                                    const Prompts &prompts) {
    // A registered connection name is reused without opening it; otherwise a new QSQLITE
    // connection is registered under it.
    QSqlDatabase db = QSqlDatabase::contains(con) ? QSqlDatabase::database(con, false)
                                                  : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), con);
    const QString dir = getPath(dbFile, paths);
    const QString path = QDir(dir).filePath(dbFile);
    // getPath throws when no copy exists anywhere, so a missing file here disappeared after it was
    // located.
    if (!QFileInfo::exists(path)) {
        logLine(QStringLiteral("Database file %1 is missing").arg(path));
        prompts.notice(QStringLiteral("Database file is missing"), Prompts::Kind::Critical);
        return std::nullopt;
    }
    db.setDatabaseName(path);
    // The result is not checked here: readProblem reports a closed connection through its last
    // error.
    db.open();
    logLine(QStringLiteral("%1 open: %2  Connection = \"%3\"").arg(dbFile, word(db.isOpen()), con));

    const QString problem = readProblem(db);
    if (!problem.isEmpty()) {
        // Never replace the user's file on our own: it may be repairable, and
        // it holds everything they configured.
        db.close();
        // The set-aside name is chosen before asking, so the question can show it, e.g.
        // app.db.unreadable, or app.db.unreadable.1 when that exists.
        const QString aside = freeFileName(path + QLatin1String(".unreadable"));
        logLine(text::databaseUnreadable(path, problem));
        const bool agreed =
            prompts.question(QStringLiteral("The configuration database\n%1\ncannot be opened or read:\n%2\n\n"
                                            "It has been left unchanged.\n"
                                            "Click OK to set it aside as %3 and start with a fresh copy,\n"
                                            "or Cancel to quit Orvanta and keep the file as it is.")
                                 .arg(path, problem, aside),
                             Prompts::Kind::Critical);
        if (!agreed) return std::nullopt;
        logLine(text::renamingFile(path, aside));
        if (!QFile::rename(path, aside)) {
            logLine(QStringLiteral("Database %1 could not be set aside").arg(path));
            return std::nullopt;
        }
        // With the damaged file moved away, getPath copies a shipped one in under the same path
        // that db still names, or throws DatabaseError when there is none.
        getPath(dbFile, paths);
        db.open();
        logLine(QStringLiteral("%1 open: %2  Connection = \"%3\"").arg(dbFile, word(db.isOpen()), con));
        const QString again = readProblem(db);
        if (!again.isEmpty()) {
            db.close();
            logLine(text::databaseUnreadable(path, again));
            prompts.notice(
                QStringLiteral("The fresh copy of the configuration database cannot be read either:\n%1").arg(again),
                Prompts::Kind::Critical);
            return std::nullopt;
        }
    }
    qDebug().noquote() << "tables available = " << db.tables();
    // The version is fetched again after this check, so the table comparison and the index follow
    // the version the file has after it.
    checkVersion(db, target, dbFile, paths, prompts);
    // Another version has other tables: only a copy of ours is compared.
    if (fetchVersion(db) == target) checkTables(db, dbFile, paths, prompts);
    // Runs whatever the version, so an unwritable file is reported even when the table and index
    // steps are skipped.
    checkWritable(db, prompts);
    if (fetchVersion(db) == target) addIndexes(db);
    return db;
}

void checkTables(QSqlDatabase &db, const QString &dbFile, const ConfigPaths &paths, const Prompts &prompts) {
    const QString shipped = shippedCopy(dbFile, paths);
    // Without a shipped copy there is nothing to compare or restore from, so missing tables go
    // unreported.
    if (shipped.isEmpty()) return;
    // Compare with the shipped copy without changing anything first.
    QStringList lacking;
    {
        // A separate read-only connection lists the shipped tables; it is closed inside the block,
        // so no handle to it is still alive when removeDatabase runs.
        QSqlDatabase probe = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("shipped-tables"));
        probe.setDatabaseName(shipped);
        probe.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (probe.open()) {
            const QStringList have = tableNames(db);
            for (const QString &t : tableNames(probe))
                if (!have.contains(t)) lacking << t;
            probe.close();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("shipped-tables"));
    if (lacking.isEmpty()) return;
    const QString path = db.databaseName();
    logLine(QStringLiteral("Database %1 lacks the tables %2").arg(path, lacking.join(QLatin1String(", "))));
    QString error;
    const QStringList restored = repairTables(db, shipped, &error);
    // Success means every lacking table came back; a lacking table that repairTables does not
    // recreate makes the counts differ and leads to the critical notice.
    if (restored.size() == lacking.size()) {
        logLine(QStringLiteral("Tables %1 restored from %2").arg(restored.join(QLatin1String(", ")), shipped));
        prompts.notice(QStringLiteral("The configuration database\n%1\nlacked the tables %2.\n"
                                      "They have been restored from the shipped copy with their shipped contents.")
                           .arg(path, lacking.join(QLatin1String(", "))),
                       Prompts::Kind::Warning);
    } else {
        logLine(QStringLiteral("Tables %1 could not be restored: %2").arg(lacking.join(QLatin1String(", ")), error));
        prompts.notice(
            QStringLiteral("The configuration database\n%1\nlacks the tables %2, and they could not be restored:\n%3\n"
                           "Settings kept in them will not work.")
                .arg(path, lacking.join(QLatin1String(", ")), error),
            Prompts::Kind::Critical);
    }
}

void addIndexes(const QSqlDatabase &db) {
    // The preset lists are sorted by start frequency; with tens of thousands
    // of presets, sorting them all before the first rows can show costs a
    // noticeable part of a second at every start and every filter change.
    QSqlQuery q(db);
    // IF NOT EXISTS makes every later start a no-op; a failure, e.g. on a read-only file, is only
    // printed as debug output.
    if (!q.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS frequencies_by_start ON frequencies (startF)")))
        qDebug().noquote() << "addIndexes():" << q.lastError().text();
}

void checkWritable(const QSqlDatabase &db, const Prompts &prompts) {
    const QString problem = writeProblem(db);
    if (problem.isEmpty()) return;
    const QString path = db.databaseName();
    logLine(QStringLiteral("Database %1 cannot be written: %2; changes will not be kept").arg(path, problem));
    prompts.notice(QStringLiteral("The configuration database\n%1\ncannot be written (%2).\n\n"
                                  "Orvanta works with the settings it holds, but changes (presets, "
                                  "preferences, control values) will not be kept.")
                       .arg(path, problem),
                   Prompts::Kind::Warning);
}

}  // namespace orvanta
