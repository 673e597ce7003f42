#include "tools/SdListing.h"

#include <QRegularExpression>

namespace orvanta {

QString sdFileName(const QString &line) {
    const int blank = line.indexOf(QLatin1Char(' '));
    return blank < 0 ? line : line.left(blank);
}

namespace {
bool isErrorLine(const QString &line) { return line.startsWith(QLatin1String("err:")); }
}  // namespace

QStringList sdListingLines(const QString &listing) {
    QStringList out;
    for (QString line : listing.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        if (line.isEmpty() || isErrorLine(line)) continue;
        out << line;
    }
    return out;
}

QStringList sdFileNames(const QString &listing) {
    QStringList out;
    for (const QString &line : sdListingLines(listing)) out << sdFileName(line);
    return out;
}

QString sdListingError(const QString &listing) {
    for (QString line : listing.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        if (isErrorLine(line)) return line;
    }
    return QString();
}

bool isPlainFileName(const QString &name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

qint32 sdLength(const QByteArray &four) {
    if (four.size() < 4) return -1;
    const quint32 u = quint32(quint8(four[0])) | (quint32(quint8(four[1])) << 8) |
                      (quint32(quint8(four[2])) << 16) | (quint32(quint8(four[3])) << 24);
    return qint32(u);
}

bool isSdRefusal(const QByteArray &four) {
    return four.startsWith("err:") || four.startsWith("usag");
}

double sdTransferBound(qint64 bytes) { return 10.0 + double(qMax<qint64>(bytes, 0)) / 20000.0; }

}  // namespace orvanta
