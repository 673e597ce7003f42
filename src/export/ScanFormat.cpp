/*
 * Formats numbers, CSV rows and whole planner scan files. scanPoints() reduces raw Hz/dBm columns
 * to sorted points in 100 Hz steps. mhz4() and khz() write those frequencies with integer
 * arithmetic only, while fixed() and shortest5() write levels. wwb() and wsm() assemble the files
 * through row().
 */
#include "export/ScanFormat.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace orvanta::scanformat {

QString fixed(double v, int decimals) {
    // glibc's printf converts the exact binary value and breaks ties to even.
    // A large value takes up to 309 digits before the point.
    const int n = std::snprintf(nullptr, 0, "%.*f", decimals, v);
    // QByteArray keeps a terminating null after its n bytes; that is the extra byte the second
    // call's size n + 1 lets snprintf write.
    QByteArray buf(n, '\0');
    std::snprintf(buf.data(), size_t(n) + 1, "%.*f", decimals, v);
    return QString::fromLatin1(buf);
}

QString shortest5(double v) {
    if (!std::isfinite(v)) return QString::number(v);
    QString s = QString::number(v, 'f', QLocale::FloatingPointShortest);
    const int dot = s.indexOf(QLatin1Char('.'));
    // When the shortest text has more than five decimals, fixed() rounds it. For example,
    // 1.1000001 gives "1.10000", and the zero stripping below turns that into "1.1".
    if (dot >= 0 && s.size() - dot - 1 > 5) s = fixed(v, 5);
    // This is checked before zeros are stripped, so 2.0000001 ends as "2." rather than "2".
    if (!s.contains(QLatin1Char('.'))) return s + QLatin1Char('.');
    while (s.endsWith(QLatin1Char('0'))) s.chop(1);
    return s;
}

QByteArray row(const QStringList &fields, QChar delimiter) {
    QStringList out;
    for (QString f : fields) {
        if (f.contains(delimiter) || f.contains(QLatin1Char('"')) || f.contains(QLatin1Char('\n')) ||
            f.contains(QLatin1Char('\r'))) {
            // Quotes are doubled inside a quoted field: a"b becomes "a""b".
            f.replace(QLatin1String("\""), QLatin1String("\"\""));
            f = QLatin1Char('"') + f + QLatin1Char('"');
        }
        out << f;
    }
    return out.join(delimiter).toUtf8() + "\r\n";
}

bool isMeasured(double level) { return std::isfinite(level) && level > kNoMeasurement; }

QVector<ScanPoint> scanPoints(const Column &x, const Column &y) {
    std::map<qint64, double> merged;  // 100 Hz units -> highest level
    const int n = std::min(x.size(), y.size());
    for (int i = 0; i < n; ++i) {
        // Frequencies beyond 1e15 Hz are skipped, which keeps the llround result below far inside
        // qint64.
        if (!isMeasured(y[i]) || !std::isfinite(x[i]) || std::fabs(x[i]) > 1e15) continue;
        const double whole = std::trunc(x[i]);
        // Example: 98000050.7 Hz truncates to 98000050, dividing by 100 gives 980000.5, and
        // llround rounds halves away from zero to 980001.
        const qint64 hz100 = std::llround(whole / 100.0);
        const auto it = merged.find(hz100);
        if (it == merged.end()) merged.emplace(hz100, y[i]);
        else it->second = std::max(it->second, y[i]);
    }
    QVector<ScanPoint> out;
    out.reserve(int(merged.size()));
    // std::map iterates keys in ascending order, which yields the increasing frequency order.
    for (const auto &p : merged) out.append({p.first, p.second});
    return out;
}

QString mhz4(qint64 hz100) {
    // Sign and magnitude are split: -5 gives "-0.0005", where integer division of -5 by 10000
    // alone would print 0 and lose the sign.
    const qint64 a = hz100 < 0 ? -hz100 : hz100;
    return QStringLiteral("%1%2.%3")
        .arg(hz100 < 0 ? QStringLiteral("-") : QString())
        .arg(a / 10000)
        .arg(a % 10000, 4, 10, QLatin1Char('0'));
}

QString khz(qint64 hz100) {
    const qint64 a = hz100 < 0 ? -hz100 : hz100;
    QString text = QStringLiteral("%1%2").arg(hz100 < 0 ? QStringLiteral("-") : QString()).arg(a / 10);
    if (a % 10) text += QStringLiteral(".%1").arg(a % 10);
    return text;
}

QByteArray wwb(const QVector<ScanPoint> &points) {
    QByteArray out;
    for (const ScanPoint &p : points) out += row({mhz4(p.hz100), fixed(p.level, 4)}, QLatin1Char(','));
    return out;
}

QByteArray wsm(const QVector<ScanPoint> &points) {
    const QChar d(QLatin1Char(';'));
    QByteArray out;
    out += row({"Receiver", ""}, d);
    out += row({"Date/Time", ""}, d);
    out += row({"RFUnit", "dBm"}, d);
    for (const char *key : {"Owner", "ScanCity", "ScanComment", "ScanCountry", "ScanDescription",
                            "ScanInteriorExterior", "ScanLatitude", "ScanLongitude", "ScanName", "ScanPostalCode"})
        out += row({QString::fromLatin1(key), ""}, d);
    // With no points, the two range fields stay empty and the count is 0.
    out += row({"Frequency Range [kHz]", points.isEmpty() ? QString() : khz(points.first().hz100),
                points.isEmpty() ? QString() : khz(points.last().hz100), QString::number(points.size())},
               d);
    out += row({"Frequency", "RF level (%)", "RF level"}, d);
    for (const ScanPoint &p : points) out += row({khz(p.hz100), QString(), shortest5(p.level)}, d);
    return out;
}

}  // namespace orvanta::scanformat
