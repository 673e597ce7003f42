#include "config/Database.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <fcntl.h>
#include <unistd.h>

#include "app/Log.h"
#include "app/PopUp.h"
#include "config/VersionCheck.h"

namespace orvanta {

namespace {

QString word(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }

void syncDirectory(const QString &dir) {
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Copies dir/name into the per-user directory; returns false when dir has no
// such file. Throws when the copy fails.
bool copyFrom(const QString &dir, const QString &name, const QString &perUser, bool siteWide) {
    if (dir.isEmpty() || !QFileInfo(QDir(dir), name).isFile()) return false;
    const QString from = QDir(dir).filePath(name);
    const QString to = QDir(perUser).filePath(name);
    const QString error = copyFileAtomically(from, to);
    if (!error.isEmpty()) throw DatabaseError(error.toStdString());
    logLine(siteWide ? QStringLiteral("Database %1 copied from %2 to %3").arg(name, dir, perUser)
                     : QStringLiteral("%1 copied from %2 to %3").arg(name, dir, perUser));
    return true;
}

}  // namespace

QString copyFileAtomically(const QString &from, const QString &to) {
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return QStringLiteral("Cannot read %1: %2").arg(from, source.errorString());
    if (QFileInfo::exists(to)) return QStringLiteral("%1 exists already").arg(to);
    const QFileInfo target(to);
    QTemporaryFile tmp(target.absolutePath() + QLatin1String("/.") + target.fileName() +
                       QLatin1String(".XXXXXX"));
    if (!tmp.open()) return QStringLiteral("Cannot write in %1: %2").arg(target.absolutePath(), tmp.errorString());
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(1 << 16);
        if (chunk.isEmpty() && source.error() != QFile::NoError)
            return QStringLiteral("Cannot read %1: %2").arg(from, source.errorString());
        if (tmp.write(chunk) != chunk.size())
            return QStringLiteral("Cannot write %1: %2").arg(to, tmp.errorString());
    }
    if (!tmp.flush() || ::fsync(tmp.handle()) != 0)
        return QStringLiteral("Cannot write %1: %2").arg(to, tmp.errorString());
    // The shipped copy may be read-only (a packaged install); the working copy
    // must stay writable by its owner or every store would silently fail.
    tmp.setPermissions(source.permissions() | QFile::ReadOwner | QFile::WriteOwner);
    if (!tmp.rename(to)) return QStringLiteral("Cannot create %1: %2").arg(to, tmp.errorString());
    tmp.setAutoRemove(false);
    syncDirectory(target.absolutePath());
    return QString();
}

QString freeFileName(const QString &wanted) {
    if (!QFileInfo::exists(wanted) && !QFileInfo(wanted).isSymLink()) return wanted;
    for (int i = 1;; ++i) {
        const QString candidate = wanted + QLatin1Char('.') + QString::number(i);
        if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink()) return candidate;
    }
}

QString getPath(const QString &dbName, const ConfigPaths &paths) {
    const QString p = paths.perUserDir;
    if (!QDir().mkpath(p))
        throw DatabaseError(QStringLiteral("Cannot create the directory %1").arg(p).toStdString());
    if (QFileInfo::exists(QDir(p).filePath(dbName))) {
        logLine(QStringLiteral("Database %1 found at %2").arg(dbName, p));
        return p;
    }
    if (copyFrom(paths.siteDir, dbName, p, true)) return p;
    QStringList dirs{paths.programDir};
    const QString resolved = paths.programDir.isEmpty() ? QString() : QFileInfo(paths.programDir).canonicalFilePath();
    dirs << resolved << paths.workingDir;
    for (const QString &d : dirs)
        if (copyFrom(d, dbName, p, false)) return p;
    throw DatabaseError(QStringLiteral("Unable to find the database %1").arg(dbName).toStdString());
}

std::optional<int> fetchVersion(const QSqlDatabase &db) {
    std::optional<int> version;
    {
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
    if (!db.isOpen()) {
        const QString e = db.lastError().text().trimmed();
        return e.isEmpty() ? QStringLiteral("it cannot be opened") : e;
    }
    QSqlQuery q(db);
    // A damaged or foreign file opens without complaint; reading it is what fails.
    if (!q.exec(QStringLiteral("PRAGMA quick_check;"))) return q.lastError().text().trimmed();
    if (!q.next()) return QStringLiteral("no answer to the integrity check");
    const QString result = q.value(0).toString();
    if (result != QLatin1String("ok")) return result;
    return QString();
}

void disconnect(QSqlDatabase &db) {
    db.close();
    logLine(QStringLiteral("Database %1 open: %2").arg(db.databaseName(), word(db.isOpen())));
}

std::optional<QSqlDatabase> connect(const QString &dbFile, const QString &con, int target,
                                    const ConfigPaths &paths, QWidget *mainWindow) {
    QSqlDatabase db = QSqlDatabase::contains(con) ? QSqlDatabase::database(con, false)
                                                  : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), con);
    const QString dir = getPath(dbFile, paths);
    const QString path = QDir(dir).filePath(dbFile);
    if (!QFileInfo::exists(path)) {
        logLine(QStringLiteral("Database file %1 is missing").arg(path));
        popUp(mainWindow, QStringLiteral("Database file is missing"), QStringLiteral("Ok"), QStringLiteral("Critical"));
        return std::nullopt;
    }
    db.setDatabaseName(path);
    db.open();
    logLine(QStringLiteral("%1 open: %2  Connection = \"%3\"").arg(dbFile, word(db.isOpen()), con));

    const QString problem = readProblem(db);
    if (!problem.isEmpty()) {
        // Never replace the user's file on our own: it may be repairable, and
        // it holds everything they configured.
        db.close();
        const QString aside = freeFileName(path + QLatin1String(".unreadable"));
        logLine(QStringLiteral("Database %1 cannot be read: %2").arg(path, problem));
        const auto answer = popUp(
            mainWindow,
            QStringLiteral("The configuration database\n%1\ncannot be opened or read:\n%2\n\n"
                           "It has been left unchanged.\n"
                           "Click OK to set it aside as %3 and start with a fresh copy,\n"
                           "or Cancel to quit Orvanta and keep the file as it is.")
                .arg(path, problem, aside),
            QStringLiteral("OkC"), QStringLiteral("Critical"));
        if (answer != QMessageBox::Ok) return std::nullopt;
        logLine(QStringLiteral("Renaming file %1 to %2").arg(path, aside));
        if (!QFile::rename(path, aside)) {
            logLine(QStringLiteral("Database %1 could not be set aside").arg(path));
            return std::nullopt;
        }
        getPath(dbFile, paths);
        db.open();
        logLine(QStringLiteral("%1 open: %2  Connection = \"%3\"").arg(dbFile, word(db.isOpen()), con));
        const QString again = readProblem(db);
        if (!again.isEmpty()) {
            db.close();
            logLine(QStringLiteral("Database %1 cannot be read: %2").arg(path, again));
            popUp(mainWindow, QStringLiteral("The fresh copy of the configuration database cannot be read either:\n%1").arg(again),
                  QStringLiteral("Ok"), QStringLiteral("Critical"));
            return std::nullopt;
        }
    }
    qDebug().noquote() << "tables available = " << db.tables();
    checkVersion(db, target, dbFile, paths, mainWindow);
    return db;
}

}  // namespace orvanta
