#include "config/VersionCheck.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>

#include "app/AppInfo.h"
#include "app/Log.h"
#include "app/PopUp.h"
#include "config/Database.h"
#include "config/ModelView.h"

namespace orvanta {

namespace {
QString versionText(const std::optional<int> &v) { return v ? QString::number(*v) : QStringLiteral("unknown"); }
}  // namespace

void checkVersion(QSqlDatabase &db, int target, const QString &dbFile, const ConfigPaths &paths,
                  QWidget *mainWindow) {
    const std::optional<int> version = fetchVersion(db);
    logLine(QStringLiteral("Database version is %1, expected %2").arg(versionText(version)).arg(target));
    if (version == target) return;

    const QString path = db.databaseName();
    const QString question =
        QStringLiteral("This version of %1 needs database version %2.\n\nDatabase %3\nversion %4 may not be compatible.\n\n"
                       "Clicking OK will replace it with version %2 and will reset some settings.")
            .arg(QString::fromLatin1(kAppName))
            .arg(target)
            .arg(path, versionText(version));
    if (popUp(mainWindow, question, QStringLiteral("OkC"), QStringLiteral("Question")) != QMessageBox::Ok) return;

    const QString upgradeFile = QDir(paths.perUserDir).filePath(QStringLiteral("frequencies_%1.csv").arg(target));
    ModelView raw(QStringLiteral("frequencies"), db);
    raw.tm->select();
    raw.unlimited();
    if (!raw.exportData(upgradeFile)) {
        // Without the upgrade file the presets would be lost: keep the old database.
        popUp(mainWindow, QStringLiteral("The presets could not be saved to %1.\nThe database %2 is kept unchanged.")
                              .arg(upgradeFile, path),
              QStringLiteral("Ok"), QStringLiteral("Critical"));
        return;
    }

    const QString aside = freeFileName(path + QLatin1Char('.') + versionText(version));
    logLine(QStringLiteral("Renaming file %1 to %2").arg(path, aside));
    disconnect(db);
    if (!QFile::rename(path, aside)) {
        logLine(QStringLiteral("Renaming file %1 failed; the database is kept").arg(path));
        popUp(mainWindow, QStringLiteral("The database %1 could not be renamed; it is kept unchanged.").arg(path),
              QStringLiteral("Ok"), QStringLiteral("Critical"));
        db.open();
        return;
    }
    try {
        getPath(dbFile, paths);
    } catch (...) {
        QFile::rename(aside, path);  // no fresh copy: the old database stays in use next time
        throw;
    }
    db.open();
    const std::optional<int> found = fetchVersion(db);
    logLine(QStringLiteral("Found new database version %1").arg(versionText(found)));
    if (found != target) {
        popUp(mainWindow, QStringLiteral("Found new database version %1\nbut expected version %2").arg(versionText(found)).arg(target),
              QStringLiteral("Ok"), QStringLiteral("Info"));
    }
    if (popUp(mainWindow, QStringLiteral("Restore your previous preset frequencies to the new database?"),
              QStringLiteral("OkC"), QStringLiteral("Question")) != QMessageBox::Ok)
        return;

    // One transaction: the fresh presets are replaced by the old ones
    // completely, or (after a failure or a crash) not at all.
    ModelView fresh(QStringLiteral("frequencies"), db);
    const bool own = db.transaction();
    fresh.tm->select();
    fresh.unlimited();
    fresh.deleteRow(false);
    logLine(QStringLiteral("Deleting records from frequencies table of database version %1").arg(versionText(found)));
    fresh.tm->submitAll();
    const bool ok = fresh.importData(upgradeFile);
    if (own) {
        if (ok) db.commit();
        else db.rollback();
    }
}

}  // namespace orvanta
