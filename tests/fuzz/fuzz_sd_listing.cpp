// The SD-card listing and the length header of a transfer.
//
// Input: 1 byte that chooses the case, then the bytes under test.
//   byte 0: 0 the bytes are a listing reply; 1 they are files to list (a file
//           name up to byte 0x00, then 4 bytes of its size, and again);
//           2 they are the start of a transfer (a 4-byte header, then content)
// Properties:
//   - from any listing: no empty line, no line break and no error line among
//     the listing lines; one file name per line, the line's text up to its
//     first blank; an error line found is one of the reply's lines;
//   - a listing printed as the instrument prints it ("<name> <size>" CR LF per
//     file) gives back the names of the files, in order;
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
using orvanta::fuzz::printable;
using orvanta::fuzz::text;

namespace {

void checkListing(const QString &listing) {
    const QStringList lines = sdListingLines(listing);
    const QStringList names = sdFileNames(listing);
    FUZZ_CHECK(names.size() == lines.size());
    QStringList all = listing.split(QLatin1Char('\n'));
    for (QString &l : all)
        if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
    for (int i = 0; i < lines.size(); ++i) {
        const QString &l = lines[i];
        FUZZ_CHECK(!l.isEmpty() && !l.contains(QLatin1Char('\n')) &&
                   !l.startsWith(QLatin1String("err:")), "line [%s]", text(printable(l)));
        FUZZ_CHECK(all.contains(l));
        FUZZ_CHECK(!names[i].contains(QLatin1Char(' ')) && l.startsWith(names[i]) &&
                   (names[i].size() == l.size() || l.at(names[i].size()) == QLatin1Char(' ')),
                   "name [%s] of line [%s]", text(printable(names[i])), text(printable(l)));
    }
    const QString error = sdListingError(listing);
    FUZZ_CHECK(error.isEmpty() || (error.startsWith(QLatin1String("err:")) && all.contains(error)));
}

// FatFs long names as the instrument's own files have them: no blank (a blank
// would end the name in the listing), no line break, 1 to 32 characters.
QString fileName(const QByteArray &raw) {
    QString n = QString::fromUtf8(raw).left(32);
    n.remove(QLatin1Char(' '));
    n.remove(QLatin1Char('\r'));
    n.remove(QLatin1Char('\n'));
    if (n.startsWith(QLatin1String("err:"))) n.prepend(QLatin1Char('_'));
    return n.isEmpty() ? QStringLiteral("SA_240315_143000.bmp") : n;
}

void checkPrinted(const QByteArray &bytes) {
    QStringList files;
    QString listing;
    for (int i = 0; i < bytes.size();) {
        int end = bytes.indexOf('\0', i);
        if (end < 0) end = bytes.size();
        const QString name = fileName(bytes.mid(i, end - i));
        quint32 size = 0;
        std::memcpy(&size, bytes.mid(end + 1, 4).leftJustified(4, '\0').constData(), 4);
        listing += name + QLatin1Char(' ') + QString::number(size) + QStringLiteral("\r\n");
        files << name;
        i = end + 5;
    }
    FUZZ_CHECK(sdFileNames(listing) == files, "listing [%s]", text(printable(listing)));
    FUZZ_CHECK(sdListingError(listing).isEmpty());
    checkListing(listing + QStringLiteral("ch> "));
}

QByteArray header(qint32 n) {
    QByteArray h(4, '\0');
    for (int k = 0; k < 4; ++k) h[k] = char((quint32(n) >> (8 * k)) & 0xff);
    return h;
}

void checkTransfer(const QByteArray &bytes) {
    const QByteArray four = bytes.left(4);
    const qint32 n = sdLength(four);
    if (four.size() < 4) {
        FUZZ_CHECK(n == -1, "a short header read as %d", n);
    } else {
        FUZZ_CHECK(header(n) == four, "header read as %d", n);
    }
    if (four.size() == 4 && quint32(n) < (1u << 24)) FUZZ_CHECK(!isSdRefusal(four), "length %d read as a refusal", n);
    for (const char *refusal : {"err: (4) no file\r\n", "err: (3) no card\r\n", "usage: usage: sd_read {filename}\r\n"})
        FUZZ_CHECK(isSdRefusal(QByteArray(refusal).left(4)));
    FUZZ_CHECK(sdTransferBound(n) >= 10.0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    orvanta::fuzz::Head head(data, size);
    const uint8_t mode = head.byte() % 3;
    const QByteArray bytes = head.rest();
    if (mode == 0) checkListing(QString::fromUtf8(bytes));
    else if (mode == 1) checkPrinted(bytes);
    else checkTransfer(bytes);
    return 0;
}
