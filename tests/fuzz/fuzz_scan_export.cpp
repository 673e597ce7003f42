// The scan files for the wireless-microphone planners, read back as the
// planners read CSV.
//
// Input: 3 bytes that choose the case, then the numbers.
//   byte 0: x values (frequencies, Hz), value % 40
//   byte 1: y values (levels, dBm), value % 40
//   byte 2: rows beyond the longer of the two, value % 3 (another trace of
//           the plot is longer)
//   then the x and then the y values, 8 bytes each (a double); missing bytes
//   read as zero
// Properties, for every finite value:
//   - WWB: one line per row; the frequency in MHz with exactly three
//     decimals and the level with exactly four, each within half a unit of the
//     last digit (or the value's own precision) of the value; a row past the
//     end of a column has that field empty;
//   - WSM: the header of 15 lines (Receiver ... Frequency/RF level), the
//     frequency range giving the first and last frequency in whole kHz and the
//     count of x values, then one line per row: whole kHz, an empty field and
//     the level with at most five decimals, without trailing zeros.
#include <QVector>
#include <cmath>
#include <cstring>

#include "FuzzCheck.h"
#include "config/Csv.h"
#include "export/ScanFormat.h"

using namespace orvanta;
using orvanta::fuzz::printable;
using orvanta::fuzz::text;

namespace {

QVector<double> column(const QByteArray &b, int *pos, int count) {
    QVector<double> c;
    for (int i = 0; i < count; ++i) {
        char raw[8] = {};
        for (char &r : raw) r = *pos < b.size() ? b[(*pos)++] : 0;
        double v;
        std::memcpy(&v, raw, 8);
        c << v;
    }
    return c;
}

// A number field: `decimals` digits after the point exactly (or at most, when
// `atMost`), reading back within half a unit of the last digit of `want`.
void number(const QString &field, double want, int decimals, bool atMost, const char *what) {
    if (!std::isfinite(want)) return;
    const int dot = field.indexOf(QLatin1Char('.'));
    const int digits = dot < 0 ? 0 : int(field.size()) - dot - 1;
    FUZZ_CHECK(atMost ? (dot >= 0 && digits <= decimals) : digits == decimals, "%s: %.17g written as %s", what, want,
               text(printable(field)));
    FUZZ_CHECK(!field.contains(QLatin1Char('e')), "%s: exponent in %s", what, text(printable(field)));
    bool ok = false;
    const double back = field.toDouble(&ok);
    // Half a unit of the last digit, and the rounding of the text read back.
    const double tolerance = 0.5 * std::pow(10.0, -decimals) * (1 + 1e-9) + std::abs(want) * 1e-15;
    FUZZ_CHECK(ok && std::abs(back - want) <= tolerance, "%s: %.17g written as %s", what, want, text(printable(field)));
}

void wholeKHz(const QString &field, double hz, const char *what) {
    if (!std::isfinite(hz)) return;
    bool ok = false;
    const double back = field.toDouble(&ok);
    const double kHz = hz / 1000.0;
    FUZZ_CHECK(ok && !field.contains(QLatin1Char('.')) && !field.contains(QLatin1Char('e')) && back == std::trunc(back) &&
                   std::abs(back - kHz) <= std::max(1.0, std::abs(kHz) * 1e-15) && std::abs(back) <= std::abs(kHz) + 1e-9,
               "%s: %.17g Hz written as %s kHz", what, hz, text(printable(field)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    orvanta::fuzz::Head head(data, size);
    const int nx = head.byte() % 40;
    const int ny = head.byte() % 40;
    const int rows = std::max(nx, ny) + head.byte() % 3;
    const QByteArray bytes = head.rest();
    int pos = 0;
    const QVector<double> x = column(bytes, &pos, nx);
    const QVector<double> y = column(bytes, &pos, ny);

    const QList<QStringList> wwb = csv::parse(QString::fromUtf8(scanformat::wwb(x, y, rows)), QLatin1Char(','));
    FUZZ_CHECK(wwb.size() == rows, "WWB: %d lines for %d rows", int(wwb.size()), rows);
    for (int i = 0; i < rows; ++i) {
        FUZZ_CHECK(wwb[i].size() == 2);
        FUZZ_CHECK(wwb[i][0].isEmpty() == (i >= nx) && wwb[i][1].isEmpty() == (i >= ny), "WWB: row %d", i);
        if (i < nx) number(wwb[i][0], std::trunc(x[i]) / 1e6, 3, false, "WWB MHz");
        if (i < ny) number(wwb[i][1], y[i], 4, false, "WWB level");
    }

    const QList<QStringList> wsm = csv::parse(QString::fromUtf8(scanformat::wsm(x, y, rows)), QLatin1Char(';'));
    FUZZ_CHECK(wsm.size() == 15 + rows, "WSM: %d lines for %d rows", int(wsm.size()), rows);
    FUZZ_CHECK(wsm[0][0] == QLatin1String("Receiver") && wsm[2] == (QStringList{"RFUnit", "dBm"}) &&
               wsm[14] == (QStringList{"Frequency", "RF level (%)", "RF level"}));
    const QStringList &range = wsm[13];
    FUZZ_CHECK(range.size() == 4 && range[0] == QLatin1String("Frequency Range [kHz]") && range[3] == QString::number(nx));
    if (nx > 0) {
        wholeKHz(range[1], x.first(), "WSM range start");
        wholeKHz(range[2], x.last(), "WSM range stop");
    }
    for (int i = 0; i < rows; ++i) {
        const QStringList &f = wsm[15 + i];
        FUZZ_CHECK(f.size() == 3 && f[1].isEmpty());
        FUZZ_CHECK(f[0].isEmpty() == (i >= nx) && f[2].isEmpty() == (i >= ny), "WSM: row %d", i);
        if (i < nx) wholeKHz(f[0], x[i], "WSM kHz");
        if (i < ny && std::isfinite(y[i])) {
            number(f[2], y[i], 5, true, "WSM level");
            FUZZ_CHECK(f[2].endsWith(QLatin1Char('.')) || !f[2].endsWith(QLatin1Char('0')), "WSM: trailing zero in %s",
                       text(printable(f[2])));
        }
    }
    return 0;
}
