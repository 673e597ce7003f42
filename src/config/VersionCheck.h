#pragma once
#include <QSqlDatabase>
#include <QString>

#include "config/ConfigPaths.h"
#include "config/Prompts.h"

namespace orvanta {

// Compares the open database's schema version with `target` and, when they
// differ and the user agrees, replaces the working copy by a fresh copy of the
// shipped database, carrying the user's presets over through the upgrade file
// <perUserDir>/frequencies_<target>.csv. The old file is set aside as
// "<file>.<old version>" (or the first free "<file>.<old version>.N", so an
// earlier set-aside file is never overwritten). Nothing is renamed unless the
// presets were written to the upgrade file; a failed rename or a missing
// fresh copy puts the old file back. On return `db` is open, on the old file
// or on the fresh copy. Called by connect(); may throw DatabaseError.
// The user's answers and the notices go through `prompts`.
void checkVersion(QSqlDatabase &db, int target, const QString &dbFile, const ConfigPaths &paths,
                  const Prompts &prompts);

}  // namespace orvanta
