/*
 * Builds the text of sweep recording files. value() writes each number, table() lays out one line
 * per frequency with one level per sweep, and fileName() and stamp() give the file name.
 */
#include "export/SweepCsv.h"

#include <QDateTime>
#include <charconv>
#include <cmath>

namespace orvanta::sweepcsv {

QByteArray value(double v) {
    if (std::isnan(v)) return QByteArrayLiteral("nan");
    if (std::isinf(v)) return v > 0 ? QByteArrayLiteral("inf") : QByteArrayLiteral("-inf");
    // nearbyint rounds halves to even in the default rounding mode. From 2^52
    // on every double is whole: nothing to round, and v * 100 could overflow.
    const double r = std::abs(v) < 4503599627370496.0 ? std::nearbyint(v * 100.0) / 100.0 : v;
    // The largest double takes 309 digits in fixed notation.
    char buf[400];
    // Fixed format with no precision gives the shortest digits that read back as r, never an
    // exponent. Example: -85.3449 scales to -8534.49, rounds to -8534 and is written as "-85.34".
    const auto res = std::to_chars(buf, buf + sizeof buf, r, std::chars_format::fixed);
    QByteArray out(buf, int(res.ptr - buf));
    // -120 comes out as "-120", hence the appended ".0".
    if (!out.contains('.')) out += ".0";
    return out;
}

QByteArray table(const QVector<qint64> &frequencies, const QVector<SweepRow> &sweeps, bool descending) {
    const int n = frequencies.size();
    QVector<const double *> columns;
    for (const SweepRow &s : sweeps)
        if (s.size() == n) columns.append(s.constData());
    QByteArray out;
    out.reserve(n * (columns.size() + 1) * 9);
    for (int p = 0; p < n; ++p) {
        out += value(double(frequencies.at(descending ? n - 1 - p : p)));
        for (const double *c : columns) {
            out += ',';
            out += value(c[p]);
        }
        out += "\r\n";
    }
    return out;
}

QString fileName(const QString &stamp, const QString &rbw, int suffix) {
    QString safeRbw = rbw;
    // Slashes become underscores, so an RBW text such as "3/6" gives "3_6" and adds no directory
    // level to the name.
    safeRbw.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    QString name = stamp + QStringLiteral("_RBW") + safeRbw;
    if (suffix > 0) name += QLatin1Char('_') + QString::number(suffix);
    return name + QStringLiteral(".csv");
}

QString stamp(const QDateTime &local) { return local.toString(QStringLiteral("yyyy-MM-dd-HHmmss")); }

}  // namespace orvanta::sweepcsv
