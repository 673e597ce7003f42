#include "config/VersionCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "base/AppInfo.h"
#include "base/Log.h"
#include "base/UserTexts.h"
#include "config/Database.h"
#include "config/ModelView.h"

namespace orvanta {

namespace {
QString versionText(const std::optional<int> &v) { return v ? QString::number(*v) : QStringLiteral("unknown"); }
}  // namespace

namespace {

// The upgrade has finished (presets restored or not): the upgrade file is
// kept under another name, so that its presence alone means "interrupted".
// Returns the name the file has now.
QString finishUpgrade(const QString &upgradeFile) {
    const QString done = freeFileName(upgradeFile + QStringLiteral(".done"));
    if (QFile::rename(upgradeFile, done)) return done;
    logLine(QStringLiteral("Renaming file %1 failed").arg(upgradeFile));
    return upgradeFile;
}

// The last part of an upgrade: asks, and on Ok replaces the presets of `db`
// by those of the upgrade file (the old database's) in one transaction.
// `preface` goes before the question. A row the new database refuses (a
// frequency older versions let through) does not cost the user the others:
// every valid row is restored, the upgrade finishes, and the refused rows
// are listed once, with the file that still holds them.
void restorePresets(QSqlDatabase &db, const QString &upgradeFile, const std::optional<int> &found,
                    const QString &preface, const Prompts &prompts) {
    const QString question = preface + QStringLiteral("Restore your previous preset frequencies to the new database?");
    if (!prompts.question(question)) {
        finishUpgrade(upgradeFile);
        return;
    }
    // One transaction: the fresh presets are replaced by the old ones
    // completely, or (after a failure or a crash) not at all.
    ModelView fresh(QStringLiteral("frequencies"), db);
    const bool own = db.transaction();
    fresh.tm->select();
    fresh.unlimited();
    fresh.deleteRow(false);
    logLine(QStringLiteral("Deleting records from frequencies table of database version %1").arg(versionText(found)));
    fresh.tm->submitAll();
    logLine(QStringLiteral("importing data from ") + upgradeFile);
    QString error;
    ImportReport report;
    const bool ok = fresh.readCSV(upgradeFile, &error, &report, {}, ModelView::RefusedRows::SkipRows);
    if (!ok) {
        logLine(QStringLiteral("import from %1 failed: %2").arg(upgradeFile, error));
        prompts.notice(report.refused.isEmpty() ? QStringLiteral("Could not import %1:\n%2").arg(upgradeFile, error)
                                                : refusalMessage(report.refused, report.read, upgradeFile),
                       Prompts::Kind::Warning);
    }
    if (own) {
        if (ok) db.commit();
        else db.rollback();
    }
    // A restore that failed keeps the upgrade file where it is: the next
    // start offers it again, and the presets stay in the file meanwhile.
    if (!ok) return;
    const QString keptIn = finishUpgrade(upgradeFile);
    if (report.refused.isEmpty()) return;
    logLine(QStringLiteral("%1 rows of %2 not restored").arg(report.refused.size()).arg(keptIn));
    prompts.notice(skippedRowsMessage(report.refused, report.added, keptIn), Prompts::Kind::Warning);
}

}  // namespace

void checkVersion(QSqlDatabase &db, int target, const QString &dbFile, const ConfigPaths &paths,
                  const Prompts &prompts) {
    const std::optional<int> version = fetchVersion(db);
    logLine(QStringLiteral("Database version is %1, expected %2").arg(versionText(version)).arg(target));
    const QString upgradeFile = QDir(paths.perUserDir).filePath(QStringLiteral("frequencies_%1.csv").arg(target));
    if (version == target) {
        // An upgrade file left behind: an upgrade ended before the presets
        // were restored (the program was killed at the question). Go on with it.
        if (QFileInfo::exists(upgradeFile)) {
            logLine(QStringLiteral("Resuming the interrupted upgrade from %1").arg(upgradeFile));
            restorePresets(db, upgradeFile, version,
                           QStringLiteral("An earlier upgrade of the configuration database did not finish.\n"
                                          "Your previous presets are in %1.\n\n")
                               .arg(upgradeFile),
                           prompts);
        }
        return;
    }

    const QString path = db.databaseName();
    const QString question =
        QStringLiteral(
            "This version of %1 needs database version %2.\n\nDatabase %3\nversion %4 may not be compatible.\n\n"
            "Clicking OK will replace it with version %2 and will reset some settings.")
            .arg(QString::fromLatin1(kAppName))
            .arg(target)
            .arg(path, versionText(version));
    if (!prompts.question(question)) return;

    ModelView raw(QStringLiteral("frequencies"), db);
    raw.tm->select();
    raw.unlimited();
    logLine(QStringLiteral("exporting data to ") + upgradeFile);
    QString error;
    if (!raw.writeCSV(upgradeFile, &error)) {
        // Without the upgrade file the presets would be lost: keep the old database.
        logLine(QStringLiteral("export to %1 failed: %2").arg(upgradeFile, error));
        prompts.notice(QStringLiteral("The presets could not be saved to %1:\n%3\nThe database %2 is kept unchanged.")
                           .arg(upgradeFile, path, error),
                       Prompts::Kind::Critical);
        return;
    }

    const QString aside = freeFileName(path + QLatin1Char('.') + versionText(version));
    logLine(text::renamingFile(path, aside));
    disconnect(db);
    if (!QFile::rename(path, aside)) {
        logLine(QStringLiteral("Renaming file %1 failed; the database is kept").arg(path));
        prompts.notice(QStringLiteral("The database %1 could not be renamed; it is kept unchanged.").arg(path),
                       Prompts::Kind::Critical);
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
        prompts.notice(QStringLiteral("Found new database version %1\nbut expected version %2")
                           .arg(versionText(found))
                           .arg(target),
                       Prompts::Kind::Info);
    }
    restorePresets(db, upgradeFile, found, QString(), prompts);
}

}  // namespace orvanta
