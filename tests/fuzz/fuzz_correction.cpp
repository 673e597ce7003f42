// The texts of the level-correction tables: the instrument's listing reply
// read into entries, and the upload commands made from stored values.
//
// Input: 1 byte that chooses the case, then the bytes under test.
//   byte 0: 0 the bytes are a listing reply; 1 they are entries to list and
//           upload: per entry 1 byte of table, 8 bytes of frequency (Hz) and
//           2 bytes of level (tenths of a dB), as the instrument keeps them
// Properties:
//   - from any reply: at most the limit of entries, one per line after the
//     header; an entry holds the line's words 1 to 4, none with a blank;
//   - a listing printed as the instrument prints it ("correction <table> <i>
//     <Hz> <dB>", the level with one decimal) reads back as those entries;
//   - the values as stored (integer Hz, real dB) are written as words the
//     shell reads as one each, that read back as the same numbers; a row is
//     uploaded exactly when the instrument has its table and entry, the
//     frequency is whole hertz from 0 and the level within 1000 dB; the upload command fits the shell's line
//     and splits, as the shell splits it, into exactly those values; the
//     instrument's answer (the level read as a float, printed with one
//     decimal) confirms it, a different level does not.
#include <QString>
#include <QStringList>
#include <QRegularExpression>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "FuzzCheck.h"
#include "tools/CorrectionText.h"

using namespace orvanta;
using orvanta::fuzz::printable;
using orvanta::fuzz::text;

namespace {

const char *const kTables[] = {"low",      "lna", "ultra",      "ultra_lna", "direct",    "direct_lna", "harm",
                               "harm_lna", "out", "out_direct", "out_adf",   "out_ultra", "high"};

void checkReply(const QString &reply, int limit) {
    const auto entries = correctionEntries(reply, limit);
    const QStringList lines = reply.split(QLatin1Char('\n'));
    FUZZ_CHECK(entries.size() <= limit && entries.size() <= std::max(0, int(lines.size()) - 1));
    for (int i = 0; i < entries.size(); ++i) {
        if (!entries[i]) continue;
        const CorrectionEntry &e = *entries[i];
        QString line = lines[i + 1];
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        const QStringList words = line.split(QLatin1Char(' '));
        FUZZ_CHECK(words.size() >= 5 && words[1] == e.mode && words[2] == e.entry && words[3] == e.frequency &&
                       words[4] == e.dB,
                   "entry %d of line [%s]", i, text(printable(line)));
    }
}

// A word as the shell reads it back: what QString gives for a number text.
void checkWord(const QVariant &stored) {
    const QString w = correctionValueText(stored);
    FUZZ_CHECK(isCorrectionWord(w), "[%s] is not one word", text(printable(w)));
    FUZZ_CHECK(!w.contains(QLatin1Char('e')) && !w.contains(QLatin1Char('E')), "%s has an exponent", text(w.toUtf8()));
    bool ok = false;
    if (stored.userType() == QMetaType::Double) {
        FUZZ_CHECK(w.toDouble(&ok) == stored.toDouble() && ok, "%.17g written as %s", stored.toDouble(),
                   text(w.toUtf8()));
        FUZZ_CHECK(w.contains(QLatin1Char('.')));
    } else {
        FUZZ_CHECK(w.toLongLong(&ok) == stored.toLongLong() && ok, "%lld written as %s", stored.toLongLong(),
                   text(w.toUtf8()));
    }
}

void checkTables(const QByteArray &bytes) {
    constexpr int kRecord = 11;
    QString reply = QStringLiteral("index frequency value\r\n");
    QList<CorrectionEntry> printed;
    for (int i = 0; (i + 1) * kRecord <= bytes.size(); ++i) {
        const char *r = bytes.constData() + i * kRecord;
        const QString table = QLatin1String(kTables[uint8_t(r[0]) % 13]);
        qint64 hz;
        std::memcpy(&hz, r + 1, 8);
        qint16 tenths;
        std::memcpy(&tenths, r + 9, 2);
        // The instrument prints the level with one decimal, also for 0 and -0.x.
        const QString dB =
            QString::asprintf("%s%d.%d", tenths < 0 ? "-" : "", std::abs(tenths) / 10, std::abs(tenths) % 10);
        const CorrectionEntry e{table, QString::number(i), QString::number(hz), dB};
        reply += QStringLiteral("correction %1 %2 %3 %4\r\n").arg(e.mode, e.entry, e.frequency, e.dB);
        printed << e;

        // The row as stored, then uploaded to an Ultra of today.
        const double level = tenths / 10.0;
        checkWord(QVariant(hz));
        checkWord(QVariant(level));
        QString why;
        const auto up = correctionUpload(QVariant(table), QVariant(i % 25), QVariant(hz), QVariant(level),
                                         correctionModes(true), correctionEntriesPerTable(true), &why);
        const bool fits =
            correctionModes(true).contains(table) && i % 25 < 20 && hz >= 0 && hz <= 1e15 && std::abs(level) <= 1000;
        FUZZ_CHECK(up.has_value() == fits, "upload of %s %d %lld %.1f: %s", text(table.toUtf8()), i % 25, hz, level,
                   text(why.toUtf8()));
        if (!up) continue;
        const QString command = correctionCommand(*up);
        FUZZ_CHECK(
            command.endsWith(QLatin1Char('\r')) && command.count(QLatin1Char('\r')) == 1 && command.size() - 1 <= 47,
            "command [%s]", text(printable(command)));
        static const QRegularExpression blanks(QStringLiteral("[ \t]+"));
        const QStringList words = command.chopped(1).split(blanks);
        FUZZ_CHECK(words.size() == 5 && words[0] == QLatin1String("correction") && words[1] == table &&
                       words[2].toInt() == i % 25 && words[3].toLongLong() == hz && words[4].toDouble() == level,
                   "command [%s]", text(printable(command)));
        // The instrument reads the level into a float and answers with one decimal.
        const QString answer =
            QString::asprintf("updated %d to %lld %.1f", i % 25, hz, double(float(words[4].toDouble())));
        FUZZ_CHECK(correctionConfirmed(answer, *up), "answer [%s] not taken", text(printable(answer)));
        FUZZ_CHECK(!correctionConfirmed(QString::asprintf("updated %d to %lld %.1f", i % 25, hz, level + 0.2), *up));
    }
    reply += QStringLiteral("ch> ");
    const auto entries = correctionEntries(reply, printed.size());
    FUZZ_CHECK(entries.size() == printed.size());
    for (int i = 0; i < printed.size(); ++i) {
        FUZZ_CHECK(entries[i].has_value());
        const CorrectionEntry &e = *entries[i];
        FUZZ_CHECK(e.mode == printed[i].mode && e.entry == printed[i].entry && e.frequency == printed[i].frequency &&
                       e.dB == printed[i].dB,
                   "entry %d", i);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    orvanta::fuzz::Head head(data, size);
    const uint8_t mode = head.byte();
    const QByteArray bytes = head.rest();
    if (mode % 2 == 0) {
        checkReply(QString::fromUtf8(bytes), 20);
        checkReply(QString::fromUtf8(bytes), 10);
    } else {
        checkTables(bytes);
        // Any stored real, not only the instrument's tenths.
        if (bytes.size() >= 8) {
            double v;
            std::memcpy(&v, bytes.constData(), 8);
            if (std::isfinite(v)) checkWord(QVariant(v));
        }
    }
    return 0;
}
