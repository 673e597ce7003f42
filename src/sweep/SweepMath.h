#pragma once
#include <QString>
#include <QVector>

// Plain arithmetic of the sweep settings: frequency arrays, automatic points,
// read time-outs, the external-mixer scan range and the frequency-field forms.
// No widgets, no I/O; every function is total: whatever the controls or the
// stored settings hold, no division by zero and no out-of-range index.
namespace orvanta::sweepmath {

// Bounds that keep the buffers sane whatever the stored settings hold.
inline constexpr int kMaxPoints = 200000;  // points per sweep
inline constexpr double kMinRbwKHz = 0.2;  // RBW clip range of the time-out, kHz
inline constexpr double kMaxRbwKHz = 850.0;
inline constexpr double kFallbackScanStartHz = 88000000.0;  // used after a mixer offset error
inline constexpr double kFallbackScanStopHz = 108000000.0;

// N clamped to 1..kMaxPoints.
int clampPoints(qint64 n);

// The points of one sweep, spaced as the instrument spaces them. For
// "scanraw {start} {stop} {N}" the firmware steps by (stop - start) / N in
// whole hertz: point i is at start + i*step, and the last point is stop - step,
// not stop. So the sweep asks for stop' = start + N*step with a whole-hertz
// step, and every point the instrument measures is exactly at(i).
struct SweepGrid {
    qint64 start = 0;  // Hz
    qint64 step = 0;   // Hz, >= 0
    int points = 1;
    qint64 at(int i) const { return start + step * i; }
    qint64 last() const { return at(points - 1); }
    // The stop to ask the instrument for: its points then fall on at(i).
    qint64 requestStop() const { return start + step * points; }
    QVector<qint64> frequencies() const;
};

// The grid for the user's range: start and stop rounded to whole hertz, step =
// round((stop - start) / (N - 1)), so the first point is the start and the last
// lies near the stop; the user's start and stop stay as typed. Where whole-hertz
// steps cannot place N points over the span (the last point would be more than
// a step and more than kSpanSlack of the span away from the stop, or the step
// would be 0), the grid has fewer points: the step is the smallest whole number
// of hertz that fits, and the last point falls within a step below the stop.
// So the grid never covers another range than the one asked for. N < 1 counts
// as 1 (the single point start); stop at or below start gives a zero step
// (every point at start: zero span).
SweepGrid sweepGrid(double startHz, double stopHz, int n);
// How far the last point of a grid may lie from the stop, as a part of the span.
inline constexpr double kSpanSlack = 0.005;

// The status bar's note when a grid has fewer points than asked:
// "Sweeping 5001 points instead of 10000: whole-hertz steps (1 Hz here) fit
// no more into the 5 kHz span".
QString loweredPointsText(int asked, const SweepGrid &grid, qint64 spanHz);
// A frequency difference as the note writes it: "5 kHz", "1.5 MHz", "999 Hz".
QString hertzText(qint64 hz);

// sweepGrid(startHz, stopHz, n).frequencies().
QVector<qint64> frequencies(double startHz, double stopHz, int n);

// The number in an RBW text in kHz ("10" -> 10), clipped to kMinRbwKHz..kMaxRbwKHz.
// A text that is not a number counts as the smallest RBW (the longest time-out,
// the most points before the bounds).
double rbwKHz(const QString &text);

// Automatic number of points: rbwX * trunc(spanMHz*1000/rbw), raised to
// minPoints, then lowered to maxPoints; the result is always 1..kMaxPoints.
int autoPoints(double spanMHz, const QString &rbwText, int rbwX, int minPoints, int maxPoints);

// Read time-out in seconds for one sweep over f0..f1 Hz with n points.
// rbwAuto estimates the RBW as 7 kHz per MHz of span; spurMode is "off", "on" or "auto".
double sweepTimeout(qint64 f0, qint64 f1, int n, bool rbwAuto, const QString &rbwText, const QString &spurMode);

// Scan range for the displayed radio frequencies first..last with the mixer
// LO at loHz. error: the range would be negative; start/stop then hold the
// fallback 88..108 MHz.
struct ScanRange {
    double start = 0;
    double stop = 0;
    bool error = false;
};
ScanRange freqOffset(qint64 first, qint64 last, double loHz);

// What to ask the instrument for to measure exactly the points of `frequencies`
// (a grid made by sweepGrid), with the mixer LO at loHz (0: no mixer).
// start: the first point the instrument measures; stop: the stop that makes
// its step the grid's step (start + N*step). With the LO above the first
// frequency the sides are inverted: scan point j measures the radio frequency
// frequencies[N-1-j]. error and the 88..108 MHz fallback as for freqOffset.
ScanRange scanRequest(const QVector<qint64> &frequencies, double loHz);

// The two forms of the frequency fields, MHz.
struct CentreSpan {
    double centre = 0;
    double span = 0;
};
struct StartStop {
    double start = 0;
    double stop = 0;
};
// Start/stop form: a start above the stop moves the stop up to it.
StartStop orderedStartStop(double start, double stop);
CentreSpan centreSpan(double start, double stop);
StartStop startStop(double centre, double span);
// Positions of the lowF and highF lines in Hz, one twentieth of the span
// inside each edge; valid is false with zero span (the lines stay put).
struct EdgeLines {
    double lowHz = 0;
    double highHz = 0;
    bool valid = false;
};
EdgeLines edgeLines(double startMHz, double stopMHz, double spanMHz);

// Shell command texts, each ended by CR.
QString rbwCommand(bool rbwAuto, const QString &rbwText);           // "rbw {value}\r"
QByteArray scanCommand(double startHz, double stopHz, int points);  // "scanraw {start} {stop} {points} 3\r"

// Level in dBm of a raw 16-bit reading.
inline double level(unsigned raw, double scale) { return raw / 32.0 - scale; }

}  // namespace orvanta::sweepmath
