/*
 * Converts between the instrument's SD-card text and the application's. It decodes card names from
 * code page 866, or from Latin-1 when Qt has no such codec, splits the "sd_list" reply into
 * entries, builds a shell-safe "sd_read" line, derives a local file name, formats sizes and reads
 * the 4-byte transfer header. The functions share no state. parseSdListing keeps each name's raw
 * bytes, so sdReadCommand can send back exactly the bytes the instrument listed instead of a
 * re-encoded name.
 */
#include "tools/SdListing.h"

#include <QTextCodec>

namespace orvanta {

namespace {

QTextCodec *cp866() {
    // Looked up once, on first use, and shared after that; it is null when this Qt build has no
    // IBM866 codec, and callers then fall back to Latin-1.
    static QTextCodec *codec = QTextCodec::codecForName("IBM866");
    return codec;
}

bool isErrorLine(const QByteArray &line) { return line.startsWith("err:"); }

bool allDigits(const QByteArray &text) {
    // The 18-digit cap keeps the value below qint64's maximum (about 9.2e18), so toLongLong cannot
    // overflow. An empty field, as from a trailing blank, is not a size.
    if (text.isEmpty() || text.size() > 18) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

QString decodeSdName(const QByteArray &raw) {
    QTextCodec *codec = cp866();
    return codec ? codec->toUnicode(raw) : QString::fromLatin1(raw);
}

QByteArray encodeSdName(const QString &name) {
    QTextCodec *codec = cp866();
    if (!codec) return name.toLatin1();
    QTextCodec::ConverterState state(QTextCodec::ConvertInvalidToNull);
    const QByteArray raw = codec->fromUnicode(name.constData(), name.size(), &state);
    // ConvertInvalidToNull counts the characters that code page 866 lacks; one such character
    // makes the whole name unusable, so an empty array is returned.
    if (state.invalidChars > 0) return QByteArray();
    return raw;
}

SdListing parseSdListing(const QByteArray &reply) {
    SdListing out;
    for (QByteArray line : reply.split('\n')) {
        if (line.endsWith('\r')) line.chop(1);
        if (line.isEmpty()) continue;
        if (isErrorLine(line)) {
            // Only the first error line is kept, and error lines never become entries.
            if (out.error.isEmpty()) out.error = QString::fromLatin1(line);
            continue;
        }
        SdEntry e;
        // Example: "MY FILE.CSV 1234" gives raw "MY FILE.CSV" and size 1234. "MY FILE" ends in
        // "FILE", which is not a number, so the whole line is the name and size stays -1. blank >
        // 0 keeps a line that starts with a blank from being split there.
        const int blank = line.lastIndexOf(' ');
        if (blank > 0 && allDigits(line.mid(blank + 1))) {
            e.raw = line.left(blank);
            e.size = line.mid(blank + 1).toLongLong();
        } else {
            e.raw = line;
        }
        e.name = decodeSdName(e.raw);
        out.entries.append(e);
    }
    return out;
}

QByteArray sdReadCommand(const QByteArray &raw, QString *why) {
    auto refuse = [why](const QString &reason) {
        if (why) *why = reason;
        return QByteArray();
    };
    if (raw.isEmpty()) return refuse(QStringLiteral("the name is empty"));
    bool blank = false;
    for (char c : raw) {
        const uchar u = uchar(c);
        // Bytes from 0x80 up pass, since they are code-page letters.
        if (u < 0x20 || u == 0x7f) return refuse(QStringLiteral("the name holds a control character"));
        if (c == '"') return refuse(QStringLiteral("the name holds a double quote"));
        if (c == ' ') blank = true;
    }
    // Example: raw "A B.TXT" gives 'sd_read "A B.TXT"', which is 17 characters. The length is
    // checked before the CR is appended, so kShellLineMax does not count the CR.
    const QByteArray line = "sd_read " + (blank ? '"' + raw + '"' : raw);
    if (line.size() > kShellLineMax) return refuse(QStringLiteral("the name is too long for the instrument's shell"));
    return line + '\r';
}

QString localSdFileName(const QString &name, QString *why) {
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        const ushort u = c.unicode();
        const bool bad = u < 0x20 || u == 0x7f || c == QLatin1Char('/') || c == QLatin1Char('\\') ||
                         c == QLatin1Char(':') || c == QLatin1Char('*') || c == QLatin1Char('?') ||
                         c == QLatin1Char('"') || c == QLatin1Char('<') || c == QLatin1Char('>') ||
                         c == QLatin1Char('|');
        // One "_" per refused character, so the length is unchanged until trimEnd runs.
        out += bad ? QLatin1Char('_') : c;
    }
    // No trailing dot or blank (file systems that drop them would save the
    // file under another name).
    auto trimEnd = [](QString &s) {
        while (s.endsWith(QLatin1Char('.')) || s.endsWith(QLatin1Char(' '))) s.chop(1);
    };
    trimEnd(out);
    // Most file systems take 255 bytes per name: shorten, keeping the suffix.
    constexpr int kMaxBytes = 255;
    if (out.toUtf8().size() > kMaxBytes) {
        const int dot = out.lastIndexOf(QLatin1Char('.'));
        // The suffix is kept only when the dot is not the first character and the suffix, dot
        // included, has at most 16 characters; otherwise the whole name is cut from its end.
        const QString suffix = dot > 0 && out.size() - dot <= 16 ? out.mid(dot) : QString();
        QString stem = out.left(out.size() - suffix.size());
        while (!stem.isEmpty() && (stem + suffix).toUtf8().size() > kMaxBytes) stem.chop(1);
        // Drops a high surrogate left without its low half by the cut.
        if (!stem.isEmpty() && stem.at(stem.size() - 1).isHighSurrogate()) stem.chop(1);
        if (suffix.isEmpty()) trimEnd(stem);  // the cut may fall after a dot or a blank
        out = stem + suffix;
    }
    // A name that is empty or made only of dots is refused.
    if (out.isEmpty() || out.count(QLatin1Char('.')) == out.size()) {
        if (why) *why = QStringLiteral("the name cannot be used as a file name");
        return QString();
    }
    return out;
}

QString sdSizeText(qint64 bytes) {
    if (bytes < 0) return QStringLiteral("size unknown");
    // Decimal units: 1234567 gives kB 1234.567, then MB 1.234567, shown as "1.2 MB".
    if (bytes < 1000) return QStringLiteral("%1 bytes").arg(bytes);
    const double kB = bytes / 1000.0;
    if (kB < 1000) return QStringLiteral("%1 kB").arg(kB, 0, 'f', 1);
    const double MB = kB / 1000.0;
    if (MB < 1000) return QStringLiteral("%1 MB").arg(MB, 0, 'f', 1);
    return QStringLiteral("%1 GB").arg(MB / 1000.0, 0, 'f', 1);
}

qint64 sdLength(const QByteArray &four) {
    if (four.size() < 4) return -1;
    // Each byte is cast through quint8 so a byte of 0x80 or more does not sign-extend. Example:
    // bytes 10 27 00 00 give 0x2710 = 10000. The result lies between 0 and 4294967295.
    return qint64(quint8(four[0])) | (qint64(quint8(four[1])) << 8) | (qint64(quint8(four[2])) << 16) |
           (qint64(quint8(four[3])) << 24);
}

// Only four bytes are at hand, so "usage:" is matched by its first four letters.
bool isSdRefusal(const QByteArray &four) { return four.startsWith("err:") || four.startsWith("usag"); }

}  // namespace orvanta
