// The table interchange CSV: the reader on any text, and writer and reader
// together on any table.
//
// Input: 1 byte that chooses the case, then the bytes under test.
//   byte 0: bit 0 the delimiter (";" else ","), bit 1 the bytes are a table
//           (else a text to read): byte 0x01 ends a field, 0x02 a record, 0x03
//           starts a number field made of the next 8 bytes (a double)
// Properties:
//   - whatever the text, each record the reader gives has a field, and the
//     records written back and read again are the same records;
//   - a table written and read back is the same table, field for field;
//   - a number written as a field reads back as the same double, in plain
//     decimal notation (no exponent).
#include <QList>
#include <QStringList>
#include <QVariant>
#include <cmath>
#include <cstring>

#include "FuzzCheck.h"
#include "config/Csv.h"

using namespace orvanta;
using orvanta::fuzz::printable;
using orvanta::fuzz::text;

namespace {

QString written(const QList<QStringList> &records, QChar d) {
    QString out;
    for (const QStringList &r : records) out += csv::line(r, d);
    return out;
}

void sameRecords(const QList<QStringList> &want, const QList<QStringList> &got, const char *what) {
    FUZZ_CHECK(want.size() == got.size(), "%s: %d records, read back %d", what, int(want.size()), int(got.size()));
    for (int i = 0; i < want.size(); ++i)
        FUZZ_CHECK(want[i] == got[i], "%s: record %d [%s], read back [%s]", what, i,
                   text(printable(want[i].join(QLatin1Char('|')))), text(printable(got[i].join(QLatin1Char('|')))));
}

void checkNumber(double v, QList<QStringList> *table) {
    const QString t = csv::valueText(QVariant(v));
    if (!std::isfinite(v)) return;
    FUZZ_CHECK(!t.contains(QLatin1Char('e')) && !t.contains(QLatin1Char('E')), "%s has an exponent", text(t.toUtf8()));
    bool ok = false;
    const double back = t.toDouble(&ok);
    FUZZ_CHECK(ok && (back == v || (std::isnan(back) && std::isnan(v))), "%.17g written as %s", v, text(t.toUtf8()));
    if (!table->isEmpty()) table->last() << t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    orvanta::fuzz::Head head(data, size);
    const uint8_t mode = head.byte();
    const QChar d = (mode & 1) ? QLatin1Char(';') : QLatin1Char(',');
    const QByteArray bytes = head.rest();

    if (!(mode & 2)) {
        const QList<QStringList> records = csv::parse(QString::fromUtf8(bytes), d);
        for (const QStringList &r : records) FUZZ_CHECK(!r.isEmpty(), "a record without a field");
        sameRecords(records, csv::parse(written(records, d), d), "read, written, read again");
        return 0;
    }

    QList<QStringList> table{QStringList{}};
    QByteArray field;
    auto endField = [&] {
        table.last() << QString::fromUtf8(field);
        field.clear();
    };
    for (int i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\x01') {
            endField();
        } else if (c == '\x02') {
            endField();
            table << QStringList{};
        } else if (c == '\x03' && i + 8 < bytes.size()) {
            double v;
            std::memcpy(&v, bytes.constData() + i + 1, sizeof v);
            i += 8;
            checkNumber(v, &table);
        } else {
            field += c;
        }
    }
    endField();
    sameRecords(table, csv::parse(written(table, d), d), "written, read back");
    return 0;
}
