#pragma once
// The configuration database file: finding (and on first use copying) the
// working copy, opening it under a connection name, reading its schema version
// and closing it. GUI thread only.
//
// Call these qualified (orvanta::connect) inside QObject subclasses, where an
// unqualified connect() means QObject::connect.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

#include "config/ConfigPaths.h"
#include "config/Prompts.h"

namespace orvanta {

// Start-up cannot go on: no copy of the database anywhere ("Unable to find the
// database Kelvoprefs.db") or a file-system error while making the working
// copy. The shell prints what() on the error stream and exits with failure.
class DatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Full path of the directory that holds the working copy of dbName, after
// copying one there when there is none: from the site-wide directory, else the
// program directory (as given, then with links resolved), else the working
// directory. Logs "Database {N} found at {P}", "Database {N} copied from {G}
// to {P}" or "{N} copied from {D} to {P}". A copy is written under a temporary
// name and renamed, so an interrupted copy never leaves a half-written
// database under the real name. Throws DatabaseError.
QString getPath(const QString &dbName, const ConfigPaths &paths);

// Registers (or reuses) the QSQLITE connection `con`, locates dbFile with
// getPath, opens it, logs "{F} open: True  Connection = \"{con}\"", runs the
// version check (checkVersion) against `target`, then checkTables and
// checkWritable, and adds the indexes (addIndexes). Questions and notices
// go to `prompts`.
// Returns no connection, after a log line and a pop-up, when
//  - the file vanished after locating ("Database file is missing"), or
//  - it exists but cannot be opened or read (corrupt, no permission) and the
//    user did not agree to set it aside: it is then left untouched on disk.
// Throws DatabaseError as getPath does.
std::optional<QSqlDatabase> connect(const QString &dbFile, const QString &con, int target, const ConfigPaths &paths,
                                    const Prompts &prompts);

// Closes the connection (it stays registered under its name) and logs
// "Database {path} open: False".
void disconnect(QSqlDatabase &db);

// The schema version ("PRAGMA user_version;"), or nothing when it cannot be read.
std::optional<int> fetchVersion(const QSqlDatabase &db);

// Why an open connection's database cannot be used (not open, not a database,
// damaged, or empty: no tables at all), or an empty text when it reads cleanly.
QString readProblem(const QSqlDatabase &db);

// Why the open database cannot be changed (a read-only or immutable file, a
// folder where the rollback journal cannot be made), or an empty text.
// Leaves the file as it was.
QString writeProblem(const QSqlDatabase &db);

// The database's own tables, by name.
QStringList tableNames(const QSqlDatabase &db);

// Full path of the shipped copy start-up would copy from (site-wide, then
// program directory, then working directory), or an empty text.
QString shippedCopy(const QString &dbName, const ConfigPaths &paths);

// Creates every table of the shipped database at `shipped` that `db` lacks,
// with its shipped rows, in one transaction. Returns the tables restored
// (none when anything failed; `error` then says why).
QStringList repairTables(QSqlDatabase &db, const QString &shipped, QString *error = nullptr);

// Part of connect(): tables missing from the working copy are reported (log
// line, notice) and restored from the shipped copy; a database that cannot
// be written is reported once, so that the user knows changes are not kept.
void checkTables(QSqlDatabase &db, const QString &dbFile, const ConfigPaths &paths, const Prompts &prompts);
void checkWritable(const QSqlDatabase &db, const Prompts &prompts);
// Part of connect() on a database of the expected version: the index that
// lets the preset lists (ordered by start frequency) show their first rows
// without sorting the whole table. Nothing happens on a read-only file.
void addIndexes(const QSqlDatabase &db);

// `wanted` when no file has that name, else the first free of wanted.1,
// wanted.2, ... Used for set-aside files, which must never overwrite an
// earlier one.
QString freeFileName(const QString &wanted);

// Copies `from` to `to` (contents and permission bits, plus owner read and
// write so that the copy can be stored to) through a temporary
// file in the target directory that is flushed and then renamed, so that `to`
// is either absent or complete. Fails when `to` exists. Returns an error text,
// empty on success.
QString copyFileAtomically(const QString &from, const QString &to);

}  // namespace orvanta
