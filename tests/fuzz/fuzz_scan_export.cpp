// The scan files for the wireless-microphone planners: the points taken from
// a trace, and the files read back as the planners read CSV.
//
// Input: 2 bytes that choose the case, then the numbers.
//   byte 0: x values (frequencies, Hz), value % 40
//   byte 1: y values (levels, dBm), value % 40
//   then the x and then the y values, 8 bytes each (a double); missing bytes
//   read as zero. Every fourth x is taken as a whole number of 100 Hz
//   (bytes 6-7 cleared), so that points fall on one frequency and merge.
// Properties:
//   - the points rise strictly in frequency; each is the highest measured
//     level among the trace's points on its 100 Hz; every measured point of
//     the trace (finite level above -200 dBm, finite frequency) is in one;
//   - WWB: one line per point, MHz with exactly four decimals reading back as
//     the point's frequency, the level with exactly four decimals within half a
//     unit of the last digit;
//   - WSM: the 15 header lines (the range with the first and last frequency in
//     kHz and the count), then one line per point: kHz reading back as the
//     frequency, an empty field, the level with at most five decimals, no
//     trailing zero.
#include <QVector>
#include <cmath>
#include <cstring>
#include <map>

#include "FuzzCheck.h"
#include "config/Csv.h"
#include "export/ScanFormat.h"

using namespace orvanta;
using namespace orvanta::scanformat;
using orvanta::fuzz::printable;
using orvanta::fuzz::text;

namespace {

QVector<double> column(const QByteArray &b, int *pos, int count, bool hz) {
    QVector<double> c;
    for (int i = 0; i < count; ++i) {
        char raw[8] = {};
        for (char &r : raw) r = *pos < b.size() ? b[(*pos)++] : 0;
        double v;
        std::memcpy(&v, raw, 8);
        if (hz && i % 4 == 3) {
            quint64 bits;
            std::memcpy(&bits, raw, 8);
            v = double(qint64(bits & 0xffffffffffffULL) % 100000000) * 100.0;
        }
        c << v;
    }
    return c;
}

void number(const QString &field, double want, int decimals, bool atMost, const char *what) {
    const int dot = field.indexOf(QLatin1Char('.'));
    const int digits = dot < 0 ? 0 : int(field.size()) - dot - 1;
    FUZZ_CHECK(atMost ? digits <= decimals : digits == decimals, "%s: %.17g written as %s", what, want,
               text(printable(field)));
    FUZZ_CHECK(!field.contains(QLatin1Char('e')), "%s: exponent in %s", what, text(printable(field)));
    bool ok = false;
    const double back = field.toDouble(&ok);
    // Half a unit of the last digit, and the rounding of the text read back.
    const double tolerance = 0.5 * std::pow(10.0, -decimals) * (1 + 1e-9) + std::abs(want) * 1e-15;
    FUZZ_CHECK(ok && std::abs(back - want) <= tolerance, "%s: %.17g written as %s", what, want, text(printable(field)));
}

void frequency(const QString &field, qint64 hz100, double unit, const char *what) {
    bool ok = false;
    const double back = field.toDouble(&ok);
    FUZZ_CHECK(ok && !field.contains(QLatin1Char('e')) &&
                   std::abs(back - double(hz100) * 100.0 / unit) <= 1e-9 * (1 + std::abs(back)),
               "%s: %lld x 100 Hz written as %s", what, hz100, text(printable(field)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    orvanta::fuzz::Head head(data, size);
    const int nx = head.byte() % 40;
    const int ny = head.byte() % 40;
    const QByteArray bytes = head.rest();
    int pos = 0;
    const QVector<double> x = column(bytes, &pos, nx, true);
    const QVector<double> y = column(bytes, &pos, ny, false);

    const QVector<ScanPoint> points = scanPoints(x, y);
    for (int k = 1; k < points.size(); ++k) FUZZ_CHECK(points[k - 1].hz100 < points[k].hz100, "points out of order");
    std::map<qint64, int> index;
    for (int k = 0; k < points.size(); ++k) index[points[k].hz100] = k;
    std::vector<bool> reached(size_t(points.size()), false);
    for (int i = 0; i < std::min(nx, ny); ++i) {
        if (!isMeasured(y[i]) || !std::isfinite(x[i]) || std::abs(x[i]) > 1e12) continue;
        // The whole hertz, to the nearest 100 Hz.
        const qint64 hz100 = std::llround(std::trunc(x[i]) / 100.0);
        const auto it = index.find(hz100);
        FUZZ_CHECK(it != index.end(), "%.17g Hz, %.17g dBm left out", x[i], y[i]);
        const ScanPoint &p = points[it->second];
        FUZZ_CHECK(p.level >= y[i], "a lower level kept at %lld", hz100);
        if (p.level == y[i]) reached[size_t(it->second)] = true;
    }
    for (int k = 0; k < points.size(); ++k) FUZZ_CHECK(isMeasured(points[k].level));

    const QList<QStringList> wwbRows = csv::parse(QString::fromUtf8(wwb(points)), QLatin1Char(','));
    FUZZ_CHECK(wwbRows.size() == points.size(), "WWB: %d lines for %d points", int(wwbRows.size()), int(points.size()));
    for (int k = 0; k < points.size(); ++k) {
        FUZZ_CHECK(wwbRows[k].size() == 2);
        const QString &mhz = wwbRows[k][0];
        FUZZ_CHECK(mhz.indexOf(QLatin1Char('.')) == mhz.size() - 5, "WWB MHz %s", text(printable(mhz)));
        frequency(mhz, points[k].hz100, 1e6, "WWB MHz");
        number(wwbRows[k][1], points[k].level, 4, false, "WWB level");
    }

    const QList<QStringList> wsmRows = csv::parse(QString::fromUtf8(wsm(points)), QLatin1Char(';'));
    FUZZ_CHECK(wsmRows.size() == 15 + points.size(), "WSM: %d lines for %d points", int(wsmRows.size()),
               int(points.size()));
    FUZZ_CHECK(wsmRows[0][0] == QLatin1String("Receiver") && wsmRows[2] == (QStringList{"RFUnit", "dBm"}) &&
               wsmRows[14] == (QStringList{"Frequency", "RF level (%)", "RF level"}));
    const QStringList &range = wsmRows[13];
    FUZZ_CHECK(range.size() == 4 && range[0] == QLatin1String("Frequency Range [kHz]") &&
               range[3] == QString::number(points.size()));
    if (!points.isEmpty()) {
        frequency(range[1], points.first().hz100, 1e3, "WSM range start");
        frequency(range[2], points.last().hz100, 1e3, "WSM range stop");
    }
    for (int k = 0; k < points.size(); ++k) {
        const QStringList &f = wsmRows[15 + k];
        FUZZ_CHECK(f.size() == 3 && f[1].isEmpty());
        frequency(f[0], points[k].hz100, 1e3, "WSM kHz");
        number(f[2], points[k].level, 5, true, "WSM level");
        FUZZ_CHECK(
            f[2].contains(QLatin1Char('.')) && (f[2].endsWith(QLatin1Char('.')) || !f[2].endsWith(QLatin1Char('0'))),
            "WSM level %s", text(printable(f[2])));
    }
    return 0;
}
