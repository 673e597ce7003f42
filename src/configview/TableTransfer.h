#pragma once
#include <QString>

namespace orvanta {

class ModelView;

// The export and import of a table as CSV that the user starts (preset
// editor, correction dialog). An empty name asks with a file dialog (a saved
// name without suffix gets ".csv"). Logs "exporting data to {name}" /
// "importing data from {name}". False when a file could not be written or
// read (reported with a log line and a message box), was refused or was
// cancelled. An import the user chose the file for shows a progress bar with
// Cancel and ends with a summary of what was added. GUI thread only.
bool exportTable(ModelView &model, const QString &fileName = QString());
bool importTable(ModelView &model, const QString &fileName = QString());

}  // namespace orvanta
