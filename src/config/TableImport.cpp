/*
 * Turns parsed CSV records, the first being the header, into rows ready for one prepared insert,
 * and writes the messages that report the outcome. planImport maps each header name to a model
 * column through the ImportShape's recordNames and gives it a conversion kind. It then fixes the
 * ordered column list of the insert and converts every later record into values in that order. A
 * record with any problem goes to report.refused with its line number and is not stored.
 * importSummary, refusalMessage and skippedRowsMessage render an ImportReport, whose `added` count
 * is not set here, as text for the user.
 */
#include "config/TableImport.h"

#include <cmath>

namespace orvanta {

namespace {

// How a header field's text is converted; Ignore marks a field that fills no column.
enum class Kind { Ignore, Plain, Frequency, FrequencyKHz, TypeName, ColourName, Flag, TableName, Entry, Level };

// One per header position; column -1 means the field is skipped in every record.
struct Target {
    int column = -1;  // model column
    Kind kind = Kind::Ignore;
};

// Takes the table's own column name (tableNames), not the display name.
bool isFrequencyColumn(const QString &tableName) {
    return tableName == QLatin1String("startF") || tableName == QLatin1String("stopF") ||
           tableName == QLatin1String("frequency");
}

// A frequency field: empty stays empty; otherwise a finite number of hertz in
// range, bound as an integer when it is whole.
bool frequencyValue(const QString &text, double scale, QVariant *out, QString *why) {
    // Empty text gives a null string, so the column is stored empty rather than 0 Hz.
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        *out = QVariant(QVariant::String);
        return true;
    }
    bool ok = false;
    // Scale 1000 turns kHz into Hz: "12.5" gives 12500.
    const double hz = t.toDouble(&ok) * scale;
    if (!ok || !std::isfinite(hz) || hz < 0 || hz > kMaxImportHz) {
        *why = QStringLiteral("\"%1\" is not a frequency from 0 Hz to 1 THz").arg(t);
        return false;
    }
    // 12500.0 is bound as qint64 12500; a fractional value such as 0.5 stays a double.
    if (std::floor(hz) == hz) *out = qint64(hz);
    else *out = hz;
    return true;
}

bool entryValue(const QString &text, QVariant *out, QString *why) {
    bool ok = false;
    // Empty text fails toInt, so an empty entry is always a problem.
    const int n = text.trimmed().toInt(&ok);
    if (!ok || n < 0 || n >= kCorrectionEntries) {
        *why = QStringLiteral("\"%1\" is not an entry from 0 to %2").arg(text.trimmed()).arg(kCorrectionEntries - 1);
        return false;
    }
    *out = n;
    return true;
}

bool levelValue(const QString &text, QVariant *out, QString *why) {
    bool ok = false;
    const double db = text.trimmed().toDouble(&ok);
    // fabs bounds negative and positive corrections by the same limit.
    if (!ok || !std::isfinite(db) || std::fabs(db) > kMaxCorrectionDb) {
        *why = QStringLiteral("\"%1\" is not a level correction from -%2 to %2 dB")
                   .arg(text.trimmed())
                   .arg(kMaxCorrectionDb);
        return false;
    }
    *out = db;
    return true;
}

// Any integer passes unchanged (planImport later forces it to 0 or 1); "True"/"False" give 1/0;
// anything else gives null, which also becomes 1 later.
QVariant flagValue(const QString &text) {
    bool isInt = false;
    const qlonglong n = text.trimmed().toLongLong(&isInt);
    if (isInt) return n;
    if (text == QLatin1String("True")) return 1;
    if (text == QLatin1String("False")) return 0;
    return QVariant();
}

// Lists each unknown name once, however many rows carry it.
void noteOnce(QStringList &list, const QString &name) {
    if (!list.contains(name)) list << name;
}

}  // namespace

ImportPlan planImport(const QList<QStringList> &records, const ImportShape &shape) {
    ImportPlan plan;
    plan.report.fallbackType = shape.fallbackType;
    plan.report.fallbackColour = shape.fallbackColour;
    plan.report.defaultTypeName = shape.defaultTypeName;
    // No records means no header: an empty plan with no error and nothing read.
    if (records.isEmpty()) return plan;
    const QStringList header = records.first();
    // Positions among recordNames, -1 when the table has no such column.
    const int presetCol = shape.recordNames.indexOf(QStringLiteral("preset"));
    const int valueCol = shape.recordNames.indexOf(QStringLiteral("value"));
    const int startCol = shape.recordNames.indexOf(QStringLiteral("startF"));
    const bool correction = shape.table == QLatin1String("correction");
    // The columns without which a row means nothing: a preset's start
    // frequency; every column of a correction entry.
    QVector<int> required;
    // Indices into tableNames are used as model columns, the same keys slotOf uses below.
    if (startCol >= 0) required << startCol;
    if (correction)
        for (const char *name : {"mode", "entry", "frequency", "dB"})
            if (shape.tableNames.contains(QLatin1String(name)))
                required << shape.tableNames.indexOf(QLatin1String(name));

    // One Target per header field, Ignore until matched.
    QVector<Target> targets(header.size());
    for (int f = 0; f < header.size(); ++f) {
        const QString &name = header.at(f);
        Target &t = targets[f];
        // The file's ID is never imported, so the database assigns new keys.
        if (name == QLatin1String("ID")) continue;
        if (name == QLatin1String("Frequency")) {
            // Frequency lists of the planners' files are in kHz; presets are whole hertz.
            if (startCol >= 0) t = {startCol, Kind::FrequencyKHz};
            continue;
        }
        // Other headers must equal a record name exactly; any other header is skipped.
        const int c = shape.recordNames.indexOf(name);
        if (c < 0) continue;
        t.column = c;
        // The tests run in order: a colour column that is not a relation falls through to the
        // later tests and is usually Plain.
        if (name == QLatin1String("preset")) t.kind = Kind::TypeName;
        else if (name == QLatin1String("colour") && shape.relationColumns.contains(c)) t.kind = Kind::ColourName;
        else if (name == QLatin1String("value")) t.kind = Kind::Flag;
        else if (isFrequencyColumn(shape.tableNames.value(c))) t.kind = Kind::Frequency;
        else if (correction && name == QLatin1String("mode")) t.kind = Kind::TableName;
        else if (correction && name == QLatin1String("entry")) t.kind = Kind::Entry;
        else if (correction && name == QLatin1String("dB")) t.kind = Kind::Level;
        else t.kind = Kind::Plain;
    }
    // A file none of whose columns belongs to this table (another table's
    // export, another program's file) would only add empty rows.
    QVector<int> used;
    // First-seen order; two headers naming the same column share one slot, the later field
    // overwriting the earlier.
    for (const Target &t : targets)
        if (t.column >= 0 && !used.contains(t.column)) used << t.column;
    if (used.isEmpty()) {
        plan.error =
            QStringLiteral("none of its columns (%1) belongs to this table").arg(header.join(QLatin1String(", ")));
        return plan;
    }
    // value and preset always get a slot, even when the file lacks them, so the defaults below
    // have somewhere to go.
    if (valueCol >= 0 && !used.contains(valueCol)) used << valueCol;
    if (presetCol >= 0 && !used.contains(presetCol)) used << presetCol;
    // Columns the file does not have are stored empty, except related keys,
    // which take the database's default.
    for (int c = 0; c < shape.recordNames.size(); ++c)
        if (shape.recordNames.at(c) != QLatin1String("ID") && !shape.relationColumns.contains(c) && !used.contains(c))
            used << c;
    // plan.columns lists table column names in slot order, so every row vector lines up with the
    // insert's columns.
    QHash<int, int> slotOf;  // model column -> position in a row
    for (int i = 0; i < used.size(); ++i) {
        slotOf.insert(used.at(i), i);
        plan.columns << shape.tableNames.value(used.at(i));
    }
    // Key of the default type name, or 1 when that name has no key.
    const qint64 defaultType = shape.typeKeys.value(shape.defaultTypeName, 1);

    // Data records only; the header is not counted.
    plan.report.read = records.size() - 1;
    plan.rows.reserve(records.size() - 1);
    for (int i = 1; i < records.size(); ++i) {
        const QStringList &row = records.at(i);
        // Each slot starts as a null string, so a column no field fills is stored empty.
        QVector<QVariant> values(used.size(), QVariant(QVariant::String));
        QVector<bool> given(used.size(), false);
        QStringList problems;
        for (int f = 0; f < header.size(); ++f) {
            const Target &t = targets.at(f);
            if (t.column < 0) continue;
            // A record shorter than the header leaves its missing trailing fields empty.
            const QString text = f < row.size() ? row.at(f) : QString();
            const int slot = slotOf.value(t.column);
            QVariant v = text.isEmpty() ? QVariant(QVariant::String) : QVariant(text);
            QString why;
            // Say the column, never the field: it may be huge or unreadable.
            if (text.size() > kMaxImportField) {
                problems << QStringLiteral("%1 is longer than %2 characters").arg(header.at(f)).arg(kMaxImportField);
                continue;
            }
            if (text.contains(QChar(0))) {
                problems << QStringLiteral("%1 holds a NUL byte").arg(header.at(f));
                continue;
            }
            switch (t.kind) {
            case Kind::TypeName:
                if (text.isEmpty()) {
                    // The null is replaced by defaultType after the field loop and counted in
                    // defaultTypeRows.
                    v = QVariant();  // no type: the default below
                } else if (shape.typeKeys.contains(text)) {
                    v = shape.typeKeys.value(text);
                } else {
                    // An unknown name gets key 1 and is reported under fallbackType.
                    v = qint64(1);
                    noteOnce(plan.report.unknownTypes, text);
                }
                break;
            case Kind::ColourName:
                if (shape.colourKeys.contains(text)) {
                    v = shape.colourKeys.value(text);
                } else {
                    // An empty colour also gets key 1, but is not listed as unknown.
                    v = qint64(1);
                    if (!text.isEmpty()) noteOnce(plan.report.unknownColours, text);
                }
                break;
            case Kind::Flag:
                v = flagValue(text);
                break;
            case Kind::Frequency:
            case Kind::FrequencyKHz:
                if (!frequencyValue(text, t.kind == Kind::FrequencyKHz ? 1000.0 : 1.0, &v, &why))
                    problems << QStringLiteral("%1 %2").arg(header.at(f), why);
                break;
            case Kind::TableName:
                // With no known correction tables, any mode is accepted.
                if (!shape.correctionTables.isEmpty() && !shape.correctionTables.contains(text))
                    problems << QStringLiteral("%1 \"%2\" is not a correction table of the instrument")
                                    .arg(header.at(f), text);
                break;
            case Kind::Entry:
                if (!entryValue(text, &v, &why)) problems << QStringLiteral("%1 %2").arg(header.at(f), why);
                break;
            case Kind::Level:
                if (!levelValue(text, &v, &why)) problems << QStringLiteral("%1 %2").arg(header.at(f), why);
                break;
            case Kind::Plain:
            case Kind::Ignore:
                break;
            }
            values[slot] = v;
            given[slot] = true;
        }
        // Runs only if the fields raised no problem; a required column that has no slot, is null
        // or is blank counts as missing: an empty startF gives "no startF".
        for (int c : required) {
            if (!problems.isEmpty()) break;
            const QVariant v = slotOf.contains(c) ? values.at(slotOf.value(c)) : QVariant();
            if (v.isNull() || v.toString().trimmed().isEmpty())
                problems << QStringLiteral("no %1").arg(shape.tableNames.value(c));
        }
        if (!problems.isEmpty()) {
            plan.report.refused << QStringLiteral("line %1: %2").arg(i + 1).arg(problems.join(QLatin1String("; ")));
            continue;
        }
        if (valueCol >= 0) {
            QVariant &v = values[slotOf.value(valueCol)];
            const qlonglong n = v.toLongLong();
            // Only exactly 0 or 1 survives: "0" stays 0, while "5", "True" and "x" all become 1.
            if (v.isNull() || (n != 0 && n != 1)) v = 1;
        }
        if (presetCol >= 0) {
            QVariant &v = values[slotOf.value(presetCol)];
            // Defaulted when the file has no preset column or this record's type field was empty.
            if (!given.at(slotOf.value(presetCol)) || v.isNull() || v.toString().isEmpty()) {
                v = defaultType;
                ++plan.report.defaultTypeRows;
            }
        }
        plan.rows << values;
    }
    return plan;
}

// A line with the count, then one line each for defaulted, unknown-type and unknown-colour rows
// only when there were any.
QString importSummary(const ImportReport &r, const QString &fileName) {
    QStringList lines;
    lines << QStringLiteral("%1 %2 imported from %3.")
                 .arg(r.added)
                 .arg(r.added == 1 ? QStringLiteral("row") : QStringLiteral("rows"), fileName);
    if (r.defaultTypeRows > 0)
        lines << QStringLiteral("%1 without a type %2 the type \"%3\".")
                     .arg(r.defaultTypeRows)
                     .arg(r.defaultTypeRows == 1 ? QStringLiteral("was given") : QStringLiteral("were given"),
                          r.defaultTypeName);
    if (!r.unknownTypes.isEmpty())
        lines << QStringLiteral("Unknown types, given \"%1\": %2")
                     .arg(r.fallbackType, r.unknownTypes.join(QLatin1String(", ")));
    if (!r.unknownColours.isEmpty())
        lines << QStringLiteral("Unknown colours, given \"%1\": %2")
                     .arg(r.fallbackColour, r.unknownColours.join(QLatin1String(", ")));
    return lines.join(QLatin1Char('\n'));
}

// With 12 refused rows and limit 10, ten refusals are listed, then "… and 2 more".
QString refusalMessage(const QStringList &refused, int read, const QString &fileName, int limit) {
    QStringList lines;
    lines << QStringLiteral("Nothing was imported from %1: %2 of its %3 %4 refused.")
                 .arg(fileName)
                 .arg(refused.size())
                 .arg(read)
                 .arg(read == 1 ? QStringLiteral("row was") : QStringLiteral("rows were"));
    for (int i = 0; i < refused.size() && i < limit; ++i) lines << refused.at(i);
    if (refused.size() > limit) lines << QStringLiteral("… and %1 more").arg(refused.size() - limit);
    lines << QStringLiteral("Correct the file and import it again.");
    return lines.join(QLatin1Char('\n'));
}

// Gives the number stored and the refused rows, kept in `keptIn`, listing at most `limit` of them
// like refusalMessage.
QString skippedRowsMessage(const QStringList &refused, int stored, const QString &keptIn, int limit) {
    QStringList lines;
    lines << QStringLiteral("%1 %2 restored. %3 %4 refused and not restored; %5 still in %6:")
                 .arg(stored)
                 .arg(stored == 1 ? QStringLiteral("preset was") : QStringLiteral("presets were"))
                 .arg(refused.size())
                 .arg(refused.size() == 1 ? QStringLiteral("row was") : QStringLiteral("rows were"),
                      refused.size() == 1 ? QStringLiteral("it is") : QStringLiteral("they are"), keptIn);
    for (int i = 0; i < refused.size() && i < limit; ++i) lines << refused.at(i);
    if (refused.size() > limit) lines << QStringLiteral("… and %1 more").arg(refused.size() - limit);
    return lines.join(QLatin1Char('\n'));
}

}  // namespace orvanta
