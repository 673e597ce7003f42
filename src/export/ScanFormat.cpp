#include "export/ScanFormat.h"

#include <QLocale>
#include <cmath>
#include <cstdio>

namespace orvanta::scanformat {

QString fixed(double v, int decimals) {
    // glibc's printf converts the exact binary value and breaks ties to even.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return QString::fromLatin1(buf);
}

QString shortest5(double v) {
    if (!std::isfinite(v)) return QString::number(v);
    QString s = QString::number(v, 'f', QLocale::FloatingPointShortest);
    const int dot = s.indexOf(QLatin1Char('.'));
    if (dot >= 0 && s.size() - dot - 1 > 5) s = fixed(v, 5);
    if (!s.contains(QLatin1Char('.'))) return s + QLatin1Char('.');
    while (s.endsWith(QLatin1Char('0'))) s.chop(1);
    return s;
}

QByteArray row(const QStringList &fields, QChar delimiter) {
    QStringList out;
    for (QString f : fields) {
        if (f.contains(delimiter) || f.contains(QLatin1Char('"')) || f.contains(QLatin1Char('\n')) ||
            f.contains(QLatin1Char('\r'))) {
            f.replace(QLatin1String("\""), QLatin1String("\"\""));
            f = QLatin1Char('"') + f + QLatin1Char('"');
        }
        out << f;
    }
    return out.join(delimiter).toUtf8() + "\r\n";
}

namespace {
std::optional<double> at(const Column &c, int i) {
    if (i < c.size()) return c.at(i);
    return std::nullopt;
}
double wholeHz(double hz) { return std::trunc(hz); }
}  // namespace

QByteArray wwb(const Column &x, const Column &y, int rows) {
    QByteArray out;
    for (int i = 0; i < rows; ++i) {
        const auto f = at(x, i), l = at(y, i);
        out += row({f ? fixed(wholeHz(*f) / 1e6, 3) : QString(), l ? fixed(*l, 4) : QString()}, QLatin1Char(','));
    }
    return out;
}

QByteArray wsm(const Column &x, const Column &y, int rows) {
    const QChar d(QLatin1Char(';'));
    QByteArray out;
    out += row({"Receiver", ""}, d);
    out += row({"Date/Time", ""}, d);
    out += row({"RFUnit", "dBm"}, d);
    for (const char *key : {"Owner", "ScanCity", "ScanComment", "ScanCountry", "ScanDescription",
                            "ScanInteriorExterior", "ScanLatitude", "ScanLongitude", "ScanName", "ScanPostalCode"})
        out += row({QString::fromLatin1(key), ""}, d);
    auto kHz = [](double hz) { return QString::number(qint64(std::trunc(wholeHz(hz) / 1000.0))); };
    out += row({"Frequency Range [kHz]", x.isEmpty() ? QString() : kHz(x.first()),
                x.isEmpty() ? QString() : kHz(x.last()), QString::number(x.size())},
               d);
    out += row({"Frequency", "RF level (%)", "RF level"}, d);
    for (int i = 0; i < rows; ++i) {
        const auto f = at(x, i), l = at(y, i);
        out += row({f ? kHz(*f) : QString(), QString(), l ? shortest5(*l) : QString()}, d);
    }
    return out;
}

}  // namespace orvanta::scanformat
