// The sweep recording file: the text written for a batch of sweeps, read back
// as a spreadsheet program reads CSV.
//
// Input: 4 bytes that choose the case, then the numbers.
//   byte 0: bit 0 the frequencies are written highest first
//   byte 1: points per sweep, 1 + (value % 48)
//   byte 2: sweeps in the batch, value % 7
//   byte 3: a sweep of another length than the frequencies when bit k is set
//           for sweep k (it is left out)
//   then the frequencies (8 bytes each, integer Hz) and the levels of every
//   sweep (8 bytes each, a double); missing bytes read as zero
// Properties:
//   - one line per point, each with the frequency and one field per sweep of
//     the right length, in the order given;
//   - every number reads back as the value written, rounded to hundredths
//     (within half a hundredth, or the value's own precision when that is
//     coarser), in plain decimal notation with a digit after the point; a level
//     that is not a number or infinite is written "nan", "inf" or "-inf";
//   - the file name keeps to the recording folder: no path separator.
#include <QDateTime>
#include <QVector>
#include <cmath>
#include <cstring>

#include "FuzzCheck.h"
#include "config/Csv.h"
#include "export/SweepCsv.h"

using namespace orvanta;
using orvanta::fuzz::printable;
using orvanta::fuzz::text;

namespace {

class Numbers {
public:
    explicit Numbers(const QByteArray &b) : b_(b) {}
    template <typename T>
    T next() {
        T v{};
        char raw[sizeof(T)] = {};
        for (size_t k = 0; k < sizeof(T); ++k) raw[k] = pos_ < b_.size() ? b_[pos_++] : 0;
        std::memcpy(&v, raw, sizeof(T));
        return v;
    }

private:
    QByteArray b_;
    int pos_ = 0;
};

void checkValue(const QString &field, double v, const char *what) {
    if (std::isnan(v)) {
        FUZZ_CHECK(field == QLatin1String("nan"), "%s: NaN written as %s", what, text(printable(field)));
        return;
    }
    if (std::isinf(v)) {
        FUZZ_CHECK(field == QLatin1String(v > 0 ? "inf" : "-inf"), "%s: %g written as %s", what, v,
                   text(printable(field)));
        return;
    }
    const int dot = field.indexOf(QLatin1Char('.'));
    FUZZ_CHECK(dot > 0 && dot < field.size() - 1 && !field.contains(QLatin1Char('e')), "%s: %.17g written as %s", what,
               v, text(printable(field)));
    bool ok = false;
    const double back = field.toDouble(&ok);
    const double tolerance = 0.005 * (1 + 1e-9) + std::abs(v) * 1e-15;
    FUZZ_CHECK(ok && std::abs(back - v) <= tolerance, "%s: %.17g written as %s", what, v, text(printable(field)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    orvanta::fuzz::Head head(data, size);
    const bool descending = head.byte() & 1;
    const int n = 1 + head.byte() % 48;
    const int count = head.byte() % 7;
    const uint8_t odd = head.byte();
    Numbers numbers(head.rest());

    QVector<qint64> frequencies;
    for (int p = 0; p < n; ++p) frequencies << numbers.next<qint64>();
    QVector<SweepRow> sweeps;
    QVector<int> kept;
    for (int s = 0; s < count; ++s) {
        const bool wrongLength = odd & (1 << s);
        const int len = wrongLength ? (s % 2 ? n + 1 : n - 1) : n;
        SweepRow row;
        for (int p = 0; p < len; ++p) row << numbers.next<double>();
        if (len == n) kept << s;
        sweeps << row;
    }

    const QByteArray file = sweepcsv::table(frequencies, sweeps, descending);
    FUZZ_CHECK(file.endsWith("\r\n"));
    const QList<QStringList> lines = csv::parse(QString::fromUtf8(file));
    FUZZ_CHECK(lines.size() == n, "%d lines for %d points", int(lines.size()), n);
    for (int p = 0; p < n; ++p) {
        const QStringList &f = lines[p];
        FUZZ_CHECK(f.size() == 1 + kept.size(), "line %d has %d fields", p, int(f.size()));
        checkValue(f[0], double(frequencies[descending ? n - 1 - p : p]), "frequency");
        for (int k = 0; k < kept.size(); ++k) checkValue(f[1 + k], sweeps[kept[k]][p], "level");
    }

    const QDateTime when = QDateTime::fromSecsSinceEpoch(numbers.next<quint32>(), Qt::UTC);
    const QString rbw = QString::fromUtf8(head.rest().right(6));
    for (int suffix : {0, 1, 12}) {
        const QString name = sweepcsv::fileName(sweepcsv::stamp(when), rbw, suffix);
        FUZZ_CHECK(!name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
                       name.endsWith(QLatin1String(".csv")),
                   "file name %s", text(printable(name)));
    }
    return 0;
}
