// The SD-card listing, the command that reads a listed file, the local name
// it is saved under, and the length header of a transfer.
//
// Input: 1 byte that chooses the case, then the bytes under test.
//   byte 0: 0 the bytes are a listing reply; 1 they are files to list (a file
//           name up to byte 0x00, then 4 bytes of its size, and again);
//           2 they are the start of a transfer (a 4-byte header, then content)
// Properties:
//   - from any listing: every entry is one line's text, its name the text
//     before the last blank when a size follows it, no entry is an error line;
//     the first error line found is one of the reply's lines;
//   - a listing printed as the instrument prints it ("<name> <size>" CR LF per
//     file, names in code page 866, blanks allowed) gives back the names and
//     sizes, in order, and a name decoded and encoded again is the same bytes;
//   - the read command of a name, when there is one, fits the shell's line
//     and the shell splits it into "sd_read" and exactly that name; the local
//     name stays inside the folder (no separator or control character, not
//     "." or "..", at most 255 bytes);
//   - a header holds the length as the instrument writes it (32 bits, least
//     significant byte first) and reads back as that length; the instrument's
//     refusals are never read as a length, and no length below 16 MB reads as
//     a refusal.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstring>

#include "FuzzCheck.h"
#include "tools/SdListing.h"

using namespace orvanta;
using orvanta::fuzz::text;

namespace {

// The shell's word splitting: blanks and TABs separate words, "..." groups one.
QList<QByteArray> shellWords(const QByteArray &line) {
    QList<QByteArray> words;
    int i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size()) break;
        QByteArray w;
        if (line[i] == '"') {
            ++i;
            while (i < line.size() && line[i] != '"') w += line[i++];
            ++i;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') w += line[i++];
        }
        words << w;
    }
    return words;
}

void checkName(const QByteArray &raw) {
    QString why;
    const QByteArray command = sdReadCommand(raw, &why);
    if (command.isEmpty()) {
        FUZZ_CHECK(!why.isEmpty());
    } else {
        FUZZ_CHECK(command.endsWith('\r') && command.size() - 1 <= kShellLineMax && command.count('\r') == 1);
        const QList<QByteArray> words = shellWords(command.chopped(1));
        FUZZ_CHECK(words.size() == 2 && words[0] == "sd_read" && words[1] == raw, "command %s",
                   text(command.toPercentEncoding()));
    }
    const QString local = localSdFileName(decodeSdName(raw), &why);
    if (local.isEmpty()) return;
    FUZZ_CHECK(local != QLatin1String(".") && local != QLatin1String("..") && local.toUtf8().size() <= 255 &&
               !local.endsWith(QLatin1Char('.')) && !local.endsWith(QLatin1Char(' ')));
    for (const QChar c : local)
        FUZZ_CHECK(c != QLatin1Char('/') && c != QLatin1Char('\\') && c.unicode() >= 0x20 && c.unicode() != 0x7f,
                   "local name %s", text(local.toUtf8().toPercentEncoding()));
}

void checkListing(const QByteArray &reply) {
    const SdListing l = parseSdListing(reply);
    QList<QByteArray> lines = reply.split('\n');
    for (QByteArray &line : lines)
        if (line.endsWith('\r')) line.chop(1);
    for (const SdEntry &e : l.entries) {
        FUZZ_CHECK(!e.raw.isEmpty() && !e.raw.contains('\n') && !e.raw.startsWith("err:"));
        FUZZ_CHECK(e.name == decodeSdName(e.raw));
        const QByteArray line = e.size >= 0 ? e.raw + ' ' + QByteArray::number(e.size) : e.raw;
        FUZZ_CHECK(e.size >= -1 && (lines.contains(line) || e.size >= 0), "entry %s", text(e.raw.toPercentEncoding()));
        checkName(e.raw);
    }
    // (A line's text up to a NUL byte, if it holds one.)
    bool errorLine = l.error.isEmpty();
    for (const QByteArray &line : lines) errorLine |= line.startsWith("err:") && line.startsWith(l.error.toLatin1());
    FUZZ_CHECK(l.error.startsWith(QLatin1String("err:")) || l.error.isEmpty());
    FUZZ_CHECK(errorLine, "error %s", text(l.error.toUtf8().toPercentEncoding()));
}

void checkPrinted(const QByteArray &bytes) {
    QList<QByteArray> names;
    QList<qint64> sizes;
    QByteArray listing;
    for (int i = 0; i < bytes.size();) {
        int end = bytes.indexOf('\0', i);
        if (end < 0) end = bytes.size();
        // FatFs names: 1 to 32 characters, no line break; the instrument's
        // error lines are the only ones that start with "err:".
        QByteArray name = bytes.mid(i, end - i).left(32);
        name.replace('\r', '_').replace('\n', '_');
        if (name.isEmpty() || name.startsWith("err:")) name.prepend("SA");
        quint32 size = 0;
        std::memcpy(&size, bytes.mid(end + 1, 4).leftJustified(4, '\0').constData(), 4);
        listing += name + ' ' + QByteArray::number(size) + "\r\n";
        names << name;
        sizes << size;
        i = end + 5;
        FUZZ_CHECK(encodeSdName(decodeSdName(name)) == name, "code page round trip of %s", text(name.toPercentEncoding()));
    }
    const SdListing l = parseSdListing(listing);
    FUZZ_CHECK(l.error.isEmpty() && l.entries.size() == names.size());
    for (int k = 0; k < names.size(); ++k)
        FUZZ_CHECK(l.entries[k].raw == names[k] && l.entries[k].size == sizes[k], "entry %d: %s", k,
                   text(l.entries[k].raw.toPercentEncoding()));
    checkListing(listing);
}

QByteArray header(qint64 n) {
    QByteArray h(4, '\0');
    for (int k = 0; k < 4; ++k) h[k] = char((quint64(n) >> (8 * k)) & 0xff);
    return h;
}

void checkTransfer(const QByteArray &bytes) {
    const QByteArray four = bytes.left(4);
    const qint64 n = sdLength(four);
    if (four.size() < 4) {
        FUZZ_CHECK(n == -1, "a short header read as %lld", n);
    } else {
        FUZZ_CHECK(n >= 0 && n <= 0xffffffffLL && header(n) == four, "header read as %lld", n);
        if (n < (1 << 24)) FUZZ_CHECK(!isSdRefusal(four), "length %lld read as a refusal", n);
    }
    for (const char *refusal : {"err: (4) no file\r\n", "err: (3) no card\r\n", "usage: usage: sd_read {filename}\r\n"})
        FUZZ_CHECK(isSdRefusal(QByteArray(refusal).left(4)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    orvanta::fuzz::Head head(data, size);
    const uint8_t mode = head.byte() % 3;
    const QByteArray bytes = head.rest();
    if (mode == 0) checkListing(bytes);
    else if (mode == 1) checkPrinted(bytes);
    else checkTransfer(bytes);
    return 0;
}
