/*
 * Supplies the text side of the correction tables: which tables a model has, the entry lines
 * parsed from an instrument reply, an upload built from a stored row, and the check of the
 * instrument's answer. A stored row becomes a command in two steps: correctionUpload validates it
 * and fixes its texts, then correctionCommand formats it. correctionConfirmed is then given the
 * same upload to compare the answer with. Nothing here touches the port; all functions are pure.
 */
#include "tools/CorrectionText.h"

#include <charconv>
#include <cmath>

namespace orvanta {

namespace {

constexpr int kHarmBuild = 121;  // "harm" and "harm_lna" tables from this build on

// Strings are trimmed before parsing; null, invalid, unparsable and infinite or NaN values all
// give nullopt.
std::optional<double> number(const QVariant &v) {
    if (v.isNull() || !v.isValid()) return std::nullopt;
    bool ok = false;
    const double d = v.userType() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
    if (!ok || !std::isfinite(d)) return std::nullopt;
    return d;
}

}  // namespace

QStringList correctionModes(bool ultra, int build) {
    if (!ultra) return {QStringLiteral("low"), QStringLiteral("high"), QStringLiteral("out")};
    QStringList modes{QStringLiteral("low"),        QStringLiteral("lna"),      QStringLiteral("ultra"),
                      QStringLiteral("ultra_lna"),  QStringLiteral("direct"),   QStringLiteral("direct_lna"),
                      QStringLiteral("harm"),       QStringLiteral("harm_lna"), QStringLiteral("out"),
                      QStringLiteral("out_direct"), QStringLiteral("out_adf"),  QStringLiteral("out_ultra")};
    // A build of -1 skips this, so an unknown build keeps all 12 tables; build 120 gives 10.
    if (build >= 0 && build < kHarmBuild) {
        modes.removeAll(QStringLiteral("harm"));
        modes.removeAll(QStringLiteral("harm_lna"));
    }
    return modes;
}

int correctionEntriesPerTable(bool ultra) { return ultra ? 20 : 10; }

QList<std::optional<CorrectionEntry>> correctionEntries(const QString &reply, int limit) {
    QStringList lines = reply.split(QLatin1Char('\n'));
    for (QString &l : lines)
        if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
    while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    QList<std::optional<CorrectionEntry>> out;
    // Starts at 1 because the first line is the reply's header, not an entry.
    for (int j = 1; j < lines.size() && out.size() < limit; ++j) {
        // Repeated blanks give empty words and shift the positions, so such a line yields wrong
        // fields rather than nullopt.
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
        // Without a precision, fixed format gives the shortest round-trip digits; 400 bytes hold
        // the longest finite double in fixed notation.
        const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
        QString text = QString::fromLatin1(buf, int(r.ptr - buf));
        // A whole value such as 5 prints as "5", so this makes it "5.0".
        if (!text.contains(QLatin1Char('.'))) text += QLatin1String(".0");
        return text;
    }
    default:
        return value.toString();
    }
}

std::optional<CorrectionUpload> correctionUpload(const QVariant &mode, const QVariant &entry, const QVariant &frequency,
                                                 const QVariant &dB, const QStringList &modes, int entries,
                                                 QString *why) {
    auto refuse = [why](const QString &reason) {
        if (why) *why = reason;
        return std::nullopt;
    };
    CorrectionUpload u;
    u.mode = mode.toString();
    if (!modes.contains(u.mode)) return refuse(QStringLiteral("the instrument has no table \"%1\"").arg(u.mode));
    const auto e = number(entry);
    // With 20 entries, 19 passes, while 20 and 2.5 are refused.
    if (!e || *e != std::floor(*e) || *e < 0 || *e >= entries)
        return refuse(QStringLiteral("entry %1 is not one of 0-%2").arg(entry.toString()).arg(entries - 1));
    u.entry = int(*e);
    const auto hz = number(frequency);
    // The 1e15 bound keeps the conversion to qint64 exact.
    if (!hz || *hz != std::floor(*hz) || *hz < 0 || *hz > 1e15)
        return refuse(QStringLiteral("frequency %1 is not a whole number of hertz").arg(frequency.toString()));
    u.hz = qint64(*hz);
    const auto level = number(dB);
    if (!level || std::fabs(*level) > 1000) return refuse(QStringLiteral("%1 is not a level in dB").arg(dB.toString()));
    u.dB = *level;
    // The text comes from the parsed number, so a stored "0.50" is sent as "0.5".
    u.dBText = correctionValueText(QVariant(*level));
    return u;
}

QString correctionCommand(const CorrectionUpload &u) {
    return QStringLiteral("correction %1 %2 %3 %4\r").arg(u.mode).arg(u.entry).arg(u.hz).arg(u.dBText);
}

bool correctionConfirmed(const QString &answer, const CorrectionUpload &u) {
    const QStringList words = answer.split(QLatin1Char(' '));  // a trailing blank gives an empty word
    if (words.size() != 5 || words[0] != QLatin1String("updated") || words[2] != QLatin1String("to")) return false;
    if (words[1] != QString::number(u.entry) || words[3] != QString::number(u.hz)) return false;
    // The instrument prints one decimal, always.
    const QString &printed = words[4];
    const int dot = printed.indexOf(QLatin1Char('.'));
    // Exactly one digit after the dot: "0.3" passes, "3" and "0.25" do not.
    if (dot < 0 || printed.size() - dot != 2) return false;
    bool ok = false;
    const double value = printed.toDouble(&ok);
    // Half a tenth, and a little for the instrument's float.
    return ok && std::fabs(value - u.dB) <= 0.05 + 1e-4;
}

bool isCorrectionWord(const QString &text) {
    if (text.isEmpty()) return false;
    for (const QChar c : text)
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f || c == QLatin1Char('"')) return false;
    return true;
}

}  // namespace orvanta
