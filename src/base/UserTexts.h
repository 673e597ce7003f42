#pragma once
#include <QString>

// Texts the user sees (pop-ups, the status bar, log lines) that more than one
// place writes. A text written in one place only stays beside its code; one
// that a second place needs moves here, so that the two can never drift apart.
// Each returns the exact text; {n} marks where an argument goes.
namespace orvanta::text {

// Pop-ups
inline QString tinySaNotFound() { return QStringLiteral("TinySA not found"); }
inline QString serialPortException() { return QStringLiteral("Serial port exception"); }
inline QString updateWhilstScanRunning() { return QStringLiteral("Cannot update tinySA whilst a scan is running"); }
inline QString noPlotItemForExport() { return QStringLiteral("Must have a PlotItem selected for CSV export."); }
inline QString exportOutOfMemory() { return QStringLiteral("Not enough memory to export."); }

// Reasons, inside a longer message
// "Cannot read {file}: {why}"
inline QString cannotRead(const QString &file, const QString &why) {
    return QStringLiteral("Cannot read %1: %2").arg(file, why);
}
// "Cannot write {file}: {why}"
inline QString cannotWrite(const QString &file, const QString &why) {
    return QStringLiteral("Cannot write %1: %2").arg(file, why);
}
// Why a file was not saved: "it could not be written ({why})"
inline QString couldNotBeWritten(const QString &why) { return QStringLiteral("it could not be written (%1)").arg(why); }
// "{name} is not a readable picture"
inline QString notAReadablePicture(const QString &name) {
    return QStringLiteral("%1 is not a readable picture").arg(name);
}
// Why a preset row cannot be used yet.
inline QString nothingFilledInYet() { return QStringLiteral("nothing has been filled in yet"); }

// Axis titles
inline QString levelAxisTitle() { return QStringLiteral("Level (dBm)"); }

// Log lines
// A serial-port error that ended an exchange with the instrument.
inline QString serialPortExceptionLog() { return QStringLiteral("serial port exception"); }
// "Database {path} cannot be read: {why}"
inline QString databaseUnreadable(const QString &path, const QString &why) {
    return QStringLiteral("Database %1 cannot be read: %2").arg(path, why);
}
// "Renaming file {from} to {to}"
inline QString renamingFile(const QString &from, const QString &to) {
    return QStringLiteral("Renaming file %1 to %2").arg(from, to);
}
// "Update failure: {command}"
inline QString updateFailure(const QString &command) { return QStringLiteral("Update failure: ") + command; }
inline QString markerValueError() { return QStringLiteral("freqMarkers(): value error"); }

}  // namespace orvanta::text
