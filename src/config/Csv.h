#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// RFC 4180 comma-separated text: the table interchange files and any other
// CSV the application writes. Plain functions, no files involved.
namespace orvanta::csv {

// One field as written: enclosed in double quotes, inner quotes doubled, when
// it holds the delimiter, a double quote, CR or LF; otherwise unchanged.
QString field(const QString &text, QChar delimiter = QLatin1Char(','));

// One record: the fields joined by the delimiter, ended by CR LF. A record of
// a single empty field is written as "" so that it is not a blank line.
QString line(const QStringList &fields, QChar delimiter = QLatin1Char(','));

// All records of a text. Records end with CR LF, LF alone or CR alone (old
// spreadsheet programs); a quoted field may hold delimiters, doubled quotes
// and line breaks. Completely empty lines are skipped, and so is a missing
// line end after the last record. A quote that never closes takes the rest
// of the text into its field. With maxField >= 0 a field keeps at most
// maxField + 1 characters: a caller sees that it is too long, and a hostile
// file's one huge field costs no more memory than that.
QList<QStringList> parse(const QString &text, QChar delimiter = QLatin1Char(','), int maxField = -1);

// A stored value as a field: numbers in plain decimal form (integers without
// a decimal point, never an exponent), null as an empty field, text as is.
QString valueText(const QVariant &value);

}  // namespace orvanta::csv
