/*
 * Turns sweep settings into frequency grids, point counts, time-outs, mixer scan ranges and
 * command texts. sweepGrid picks a whole-hertz step so that the instrument's own spacing lands on
 * the grid. frequencies expands that grid, and scanRequest turns the expanded grid back into the
 * start and stop to send, shifted by the mixer LO.
 */
#include "sweep/SweepMath.h"

#include <QByteArray>
#include <algorithm>
#include <cmath>

namespace orvanta::sweepmath {

namespace {
// Truncation toward zero that is defined for every double (NaN counts as 0,
// values beyond the 64-bit range saturate).
qint64 truncHz(double v) {
    if (!std::isfinite(v)) return 0;
    // 9e18 lies just under the largest qint64 (about 9.22e18), so the conversion after the clamp
    // stays in range.
    constexpr double lim = 9.0e18;
    return qint64(std::trunc(std::clamp(v, -lim, lim)));
}
double finiteOr(double v, double fallback) { return std::isfinite(v) ? v : fallback; }
}  // namespace

int clampPoints(qint64 n) { return int(std::clamp<qint64>(n, 1, kMaxPoints)); }

QVector<qint64> SweepGrid::frequencies() const {
    QVector<qint64> f(std::max(points, 1));
    for (int i = 0; i < f.size(); ++i) f[i] = at(i);
    return f;
}

SweepGrid sweepGrid(double startHz, double stopHz, int n) {
    SweepGrid g;
    g.points = clampPoints(n);
    // Frequencies stay within what a 64-bit grid of kMaxPoints points can hold.
    constexpr double kLimitHz = 1e15;
    startHz = std::clamp(finiteOr(startHz, 0), 0.0, kLimitHz);
    stopHz = std::clamp(finiteOr(stopHz, startHz), 0.0, kLimitHz);
    g.start = qint64(std::llround(startHz));
    const qint64 span = std::max<qint64>(0, qint64(std::llround(stopHz)) - g.start);
    // With one point the step is the whole span, so requestStop still equals the stop.
    if (g.points <= 1) {
        g.step = span;
        return g;
    }
    if (span == 0) return g;  // zero span: every point at start
    const double ideal = double(span) / double(g.points - 1);
    g.step = qint64(std::llround(ideal));
    const double drift = std::abs(double(g.step) * double(g.points - 1) - double(span));
    // The rounded step is accepted when the last point is within one step, or within half a
    // percent of the span, of the stop. Example: a 100 MHz span with 450 points gives a step of
    // 222717 Hz and a drift of 67 Hz, so it is kept.
    if (g.step >= 1 && (drift <= double(g.step) || drift <= kSpanSlack * double(span))) return g;
    // Fewer points, each step the smallest whole number of hertz that keeps
    // the last point at or below the stop.
    g.step = std::max<qint64>(1, qint64(std::ceil(ideal)));
    // Example: a 5 kHz span with 10000 points gives an ideal step of 0.50005, which rounds to 1
    // Hz. The drift of 4999 Hz fails both tests, so the step stays 1 Hz and the grid has 5001
    // points.
    g.points = clampPoints(span / g.step + 1);
    return g;
}

QString hertzText(qint64 hz) {
    const double v = double(hz);
    // Six significant digits with trailing zeros dropped: 1500000 gives "1.5 MHz". Below 1 kHz the
    // whole number is written.
    if (std::abs(v) >= 1e9) return QStringLiteral("%1 GHz").arg(v / 1e9, 0, 'g', 6);
    if (std::abs(v) >= 1e6) return QStringLiteral("%1 MHz").arg(v / 1e6, 0, 'g', 6);
    if (std::abs(v) >= 1e3) return QStringLiteral("%1 kHz").arg(v / 1e3, 0, 'g', 6);
    return QStringLiteral("%1 Hz").arg(hz);
}

QString loweredPointsText(int asked, const SweepGrid &grid, qint64 spanHz) {
    return QStringLiteral("Sweeping %1 points instead of %2: whole-hertz steps (%3 here) fit no more into the %4 span")
        .arg(grid.points)
        .arg(asked)
        .arg(hertzText(grid.step), hertzText(spanHz));
}

QVector<qint64> frequencies(double startHz, double stopHz, int n) {
    return sweepGrid(startHz, stopHz, n).frequencies();
}

double rbwKHz(const QString &text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    // Surrounding spaces are ignored. A non-number gives 0.2, and "1000" clips to 850.
    if (!ok || !std::isfinite(v)) return kMinRbwKHz;
    return std::clamp(v, kMinRbwKHz, kMaxRbwKHz);
}

int autoPoints(double spanMHz, const QString &rbwText, int rbwX, int minPoints, int maxPoints) {
    const double rbw = rbwKHz(rbwText);
    // Example: a 100 MHz span, RBW 100 kHz and rbwX 3 give 1000 cells and 3000 points, kept
    // between 450 and 30000. A negative span gives negative cells, so the result is minPoints.
    const double cells = std::trunc(finiteOr(spanMHz, 0) * 1000.0 / rbw);
    double n = double(rbwX) * cells;
    if (!std::isfinite(n)) n = kMaxPoints;
    // Compare in double before converting: the product may exceed int.
    if (n < minPoints) n = minPoints;
    if (n > maxPoints) n = maxPoints;
    n = std::clamp(n, 1.0, double(kMaxPoints));
    return int(n);
}

double sweepTimeout(qint64 f0, qint64 f1, int n, bool rbwAuto, const QString &rbwText, const QString &spurMode) {
    n = std::max(n, 1);
    const double span = double(f1) - double(f0);
    // Auto RBW is 7e-6 of the span in hertz, read as kHz: a 100 MHz span gives 700 kHz, inside the
    // clip range.
    double rbw = rbwAuto ? span * 7e-6 : rbwKHz(rbwText);
    if (!std::isfinite(rbw)) rbw = kMinRbwKHz;
    rbw = std::clamp(rbw, kMinRbwKHz, kMaxRbwKHz);
    // Example: 100..200 MHz, RBW 100 kHz and 3000 points give 0.5 + 6 = 6.5. Auto spur mode
    // doubles this to 13, and the result is 13*20/3000 + 1, about 1.09 s.
    double t = span / 20000.0 / (rbw * rbw) + double(n) / 500.0;
    // Spur mode "on" doubles the time only when the stop is above 800 MHz; "auto" doubles it at
    // any frequency.
    if ((spurMode == QLatin1String("on") && f1 > 800000000) || spurMode == QLatin1String("auto")) t *= 2;
    // A reversed range (negative span) must not give a time-out below the base second.
    return std::max(t, 0.0) * 20.0 / double(n) + 1.0;
}

ScanRange freqOffset(qint64 first, qint64 last, double loHz) {
    const double s = double(first);
    const double w = double(last) - s;
    ScanRange r;
    // With the LO above the band the sides invert: 100..110 MHz with the LO at 1000 MHz scans
    // 890..900 MHz. An LO at 50 MHz instead scans 50..60 MHz.
    if (loHz > s) {
        r.start = loHz - s - w;
        r.stop = loHz - s;
    } else {
        r.start = s - loHz;
        r.stop = s - loHz + w;
    }
    if (!(r.start >= 0) || !(r.stop >= 0)) {  // also catches NaN
        r.start = kFallbackScanStartHz;
        r.stop = kFallbackScanStopHz;
        r.error = true;
    }
    return r;
}

ScanRange scanRequest(const QVector<qint64> &frequencies, double loHz) {
    const int n = std::max(1, int(frequencies.size()));
    const qint64 first = frequencies.isEmpty() ? 0 : frequencies.first();
    const qint64 last = frequencies.isEmpty() ? 0 : frequencies.last();
    // A grid's points are evenly spaced in whole hertz: its step is exact.
    const qint64 step = n > 1 ? (last - first) / (n - 1) : 0;
    ScanRange r = loHz != 0 ? freqOffset(first, last, std::round(loHz)) : ScanRange{double(first), double(last), false};
    // The stop is start + N*step because the instrument divides the span by N. A 450-point grid
    // from 100 MHz with a 222717 Hz step asks for 200222650 Hz.
    if (!r.error) r.stop = r.start + double(step) * n;
    return r;
}

// Only the stop moves: a start of 300 against a stop of 200 gives 300..300.
StartStop orderedStartStop(double start, double stop) { return {start, start > stop ? start : stop}; }

CentreSpan centreSpan(double start, double stop) { return {start + (stop - start) / 2.0, stop - start}; }

StartStop startStop(double centre, double span) { return {centre - span / 2.0, centre + span / 2.0}; }

EdgeLines edgeLines(double startMHz, double stopMHz, double spanMHz) {
    EdgeLines e;
    if (spanMHz == 0 || !std::isfinite(spanMHz)) return e;
    e.lowHz = (startMHz + spanMHz / 20.0) * 1e6;
    e.highHz = (stopMHz - spanMHz / 20.0) * 1e6;
    e.valid = true;
    return e;
}

QString rbwCommand(bool rbwAuto, const QString &rbwText) {
    return QStringLiteral("rbw ") + (rbwAuto ? QStringLiteral("auto") : rbwText) + QLatin1Char('\r');
}

QByteArray scanCommand(double startHz, double stopHz, int points) {
    QByteArray c("scanraw ");
    c += QByteArray::number(truncHz(startHz));
    c += ' ';
    c += QByteArray::number(truncHz(stopHz));
    c += ' ';
    c += QByteArray::number(points);
    c += " 3\r";
    return c;
}

}  // namespace orvanta::sweepmath
