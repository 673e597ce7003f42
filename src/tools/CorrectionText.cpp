#include "tools/CorrectionText.h"

#include <charconv>
#include <cmath>

namespace orvanta {

QList<std::optional<CorrectionEntry>> correctionEntries(const QString &reply, int limit) {
    QStringList lines = reply.split(QLatin1Char('\n'));
    for (QString &l : lines)
        if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
    QList<std::optional<CorrectionEntry>> out;
    for (int j = 1; j < lines.size() && out.size() < limit; ++j) {
        const QStringList words = lines[j].split(QLatin1Char(' '));  // empty words kept
        if (words.size() < 5) out.append(std::nullopt);
        else out.append(CorrectionEntry{words[1], words[2], words[3], words[4]});
    }
    return out;
}

QString correctionValueText(const QVariant &value) {
    if (value.isNull() || !value.isValid()) return QString();
    switch (value.userType()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        if (!std::isfinite(d)) return QString::number(d);
        // Shortest round-trip form in plain decimal notation (no exponent,
        // which the instrument's number reader does not take).
        char buf[400];
        const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
        QString text = QString::fromLatin1(buf, int(r.ptr - buf));
        if (!text.contains(QLatin1Char('.'))) text += QLatin1String(".0");
        return text;
    }
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return value.toString();
    default:
        return value.toString();
    }
}

QString correctionCommand(const CorrectionEntry &e) {
    return QStringLiteral("correction %1 %2 %3 %4\r").arg(e.mode, e.entry, e.frequency, e.dB);
}

QString correctionAnswer(const CorrectionEntry &e) {
    return QStringLiteral("updated %1 to %2 %3").arg(e.entry, e.frequency, e.dB);
}

bool isCorrectionWord(const QString &text) {
    if (text.isEmpty()) return false;
    for (const QChar c : text)
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f || c == QLatin1Char('"')) return false;
    return true;
}

}  // namespace orvanta
