#pragma once
// Turning the records of a table CSV file into rows to store: which header
// names land in which column, how names of related rows become keys, and
// which rows are refused. Plain functions, no database: ModelView::readCSV
// stores what planImport returns.
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>

namespace orvanta {

// What an import did, for the summary the user reads.
struct ImportReport {
    int read = 0;             // rows the file holds (the header not counted)
    int added = 0;            // rows stored
    int defaultTypeRows = 0;  // rows without a type, given defaultTypeName
    QString defaultTypeName;
    QStringList unknownTypes;    // type names not in the database (each once), given fallbackType
    QString fallbackType;        // name of type key 1
    QStringList unknownColours;  // colour names not in the database, given fallbackColour
    QString fallbackColour;      // name of colour key 1
    QStringList refused;         // "line N: why", one per refused row
    bool cancelled = false;
};

// Called every few hundred rows while rows are stored; false cancels the
// import (nothing is stored).
using ImportProgress = std::function<bool(int done, int total)>;

// The model the rows go to.
struct ImportShape {
    QStringList recordNames;            // the model's record names by column (relation columns by their shown name)
    QStringList tableNames;             // the table's own column names by column
    QSet<int> relationColumns;          // columns shown through a relation
    QHash<QString, qint64> typeKeys;    // preset type name -> key (the first row of each name)
    QHash<QString, qint64> colourKeys;  // colour name -> key
    QString fallbackType;               // names of key 1, the key unknown names get
    QString fallbackColour;
    QString defaultTypeName;       // type of rows that come without one (the editor's choice)
    QString table;                 // the table's name
    QStringList correctionTables;  // table correction: the instrument's table names a row may name
};

struct ImportPlan {
    QStringList columns;            // table column names, in the order of each row's values
    QList<QVector<QVariant>> rows;  // values to bind, one per column (null: empty)
    ImportReport report;            // everything but `added` and `cancelled`
    QString error;                  // the whole file does not fit the table
};

// Highest frequency a row may hold, in hertz (1 THz): above it, or below 0,
// or not a finite number, a frequency is refused.
constexpr double kMaxImportHz = 1e12;
// Longest field a row may store, in characters: a longer one (a name, or the
// rest of a file after a quote that never closes) refuses its row.
constexpr int kMaxImportField = 300;
// Correction tables: entries 0-19 (the Ultra's 20; the basic model uses
// 0-9), and a level correction no larger than this many dB either way.
constexpr int kCorrectionEntries = 20;
constexpr double kMaxCorrectionDb = 100;

// records: the parsed file, header first. Names match exactly (letter case
// included); "ID" is ignored; "preset" and (when a relation) "colour" become
// keys; "value" becomes 0 or 1; "Frequency" is kHz, stored in startF as Hz;
// startF, stopF and frequency must be empty or a finite frequency from 0 Hz
// to 1 THz, else the row is refused; a start frequency (startF, or
// frequency) must be there. Every stored field is at most kMaxImportField
// characters and holds no NUL. Rows of table correction name one of
// shape.correctionTables (when given), an entry 0-19 and a finite level of
// at most kMaxCorrectionDb either way. A model with a `value` column stores 1
// for anything but 0 and 1; one with a `preset` column gives rows without a
// type the default type. Columns the file lacks are stored empty, except
// relation columns, which keep the database's default.
ImportPlan planImport(const QList<QStringList> &records, const ImportShape &shape);

// The summary shown after an import the user started (several lines).
QString importSummary(const ImportReport &report, const QString &fileName);
// The one message that lists refused rows (at most `limit` of them).
// `read`: the rows the file holds.
QString refusalMessage(const QStringList &refused, int read, const QString &fileName, int limit = 15);
// The message after an import that stored the valid rows and skipped the
// refused ones (at most `limit` listed), which `keptIn` still holds.
QString skippedRowsMessage(const QStringList &refused, int stored, const QString &keptIn, int limit = 15);

}  // namespace orvanta
