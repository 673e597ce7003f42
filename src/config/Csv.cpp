/*
 * Writes and reads delimited text: field quotes a value when needed, line joins fields into a
 * CRLF-ended record, parse splits text back into records with a small quote-aware state machine,
 * and valueText turns stored values into field text.
 */
#include "config/Csv.h"

#include <QLocale>

namespace orvanta::csv {

QString field(const QString &text, QChar delimiter) {
    const bool quote = text.contains(delimiter) || text.contains(QLatin1Char('"')) ||
                       text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
    if (!quote) return text;
    QString out = text;
    // Inner quotes are doubled, so a"b becomes "a""b" once wrapped.
    out.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

QString line(const QStringList &fields, QChar delimiter) {
    // A record of one empty field would be an empty line, which readers skip:
    // its quotes keep the row (a one-column table with an empty value).
    if (fields.size() == 1 && fields.first().isEmpty()) return QStringLiteral("\"\"\r\n");
    QStringList out;
    out.reserve(fields.size());
    for (const QString &f : fields) out << field(f, delimiter);
    return out.join(delimiter) + QLatin1String("\r\n");
}

QList<QStringList> parse(const QString &text, QChar delimiter, int maxField) {
    QList<QStringList> records;
    QStringList record;
    QString current;
    bool inQuotes = false;
    bool fieldWasQuoted = false;
    auto endField = [&] {
        record << current;
        current.clear();
        fieldWasQuoted = false;
    };
    auto endRecord = [&] {
        // A line with nothing on it is no record (e.g. a trailing blank line).
        const bool blank = record.isEmpty() && current.isEmpty() && !fieldWasQuoted;
        if (!blank) {
            endField();
            records << record;
        }
        record.clear();
        current.clear();
        fieldWasQuoted = false;
    };
    const int n = text.size();
    // Fields are cut at maxField + 1 characters, so an over-long field still comes out longer than
    // maxField: with maxField 3, "abcdef" is stored as "abcd"; a negative maxField means no cut.
    const int keep = maxField < 0 ? -1 : maxField + 1;
    const auto add = [&current, keep](QChar c) {
        if (keep < 0 || current.size() < keep) current += c;
    };
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (inQuotes) {
            if (c == QLatin1Char('"')) {
                // A doubled quote inside quotes is one literal quote; a single one ends the quoted
                // part, and later characters still join the field.
                if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                    add(c);
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                add(c);
            }
            continue;
        }
        // A quote opens quoting only at a field's start; elsewhere it is kept as text, so a"b
        // reads as a"b.
        if (c == QLatin1Char('"') && current.isEmpty() && !fieldWasQuoted) {
            inQuotes = true;
            fieldWasQuoted = true;
        } else if (c == delimiter) {
            endField();
        } else if (c == QLatin1Char('\n')) {
            endRecord();
        } else if (c == QLatin1Char('\r')) {
            // CR, LF and CRLF each end a record; the LF of a CRLF is skipped so it makes no blank
            // record.
            endRecord();
            if (i + 1 < n && text.at(i + 1) == QLatin1Char('\n')) ++i;
        } else {
            add(c);
        }
    }
    // Text without a final line break still yields its last record.
    if (!record.isEmpty() || !current.isEmpty() || fieldWasQuoted) endRecord();
    return records;
}

QString valueText(const QVariant &value) {
    // A null value gives an empty field.
    if (value.isNull()) return QString();
    switch (int(value.type())) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // Shortest digits that read back to the same double, in fixed notation:
        // 1.07e10 is written 10700000000, 88500000.0 as 88500000.
        return QString::number(d, 'f', QLocale::FloatingPointShortest);
    }
    default:
        return value.toString();
    }
}

}  // namespace orvanta::csv
