#pragma once
// Frequency formatting and point lookup for the marker readouts. Plain
// functions over arrays, shared by the markers and the analysis windows.
#include <QString>
#include <QVector>

namespace orvanta {

// A unit for showing a frequency: text and hertz per unit.
struct FreqUnit {
    QString unit;
    double multiplier = 1.0;
};

// Decimals (0..6) for showing a frequency against a sweep of `frequencies`
// (hertz): the digits that a point spacing of span / count can resolve.
// Descending, single-point or empty data gives 6; |spotF| below 1000 Hz gives 0.
int setPrecision(const QVector<double> &frequencies, double spotF);

// Unit for a frequency in hertz, chosen by its decimal exponent: Hz, kHz, MHz
// or GHz. Magnitudes below 1 Hz (including 0 and non-finite junk) show in Hz,
// 100 GHz and above stay in GHz, so a readout never fails.
FreqUnit setUnit(double spotF);

// Decimals and unit together: setPrecision(frequencies, spotF) and setUnit(spotF).
struct ReadoutFormat {
    int decimals = 0;
    FreqUnit unit;
};
ReadoutFormat readoutFormat(const QVector<double> &frequencies, double spotF);

// The format of the marker readouts of one trace, chosen from the sweep as a
// whole, so that a sweep from 0 Hz reads in MHz like any other: the unit of
// the higher end of the sweep, and one decimal more than the point spacing
// (span / count) needs in that unit, 0 to 6. Zero span, or no data: 6.
ReadoutFormat sweepReadoutFormat(const QVector<double> &frequencies);

// hz / unit multiplier with the format's decimals, followed by the unit text
// ("98.111MHz"). A negative value keeps its "-"; a positive one has no sign.
QString formatFrequency(double hz, const ReadoutFormat &format);

// Main readout "M{n} {frequency}{unit} {level}dBm"; format from the first
// frequency of the trace data, level to one decimal. In every readout a level
// the trace has no data for (NaN) reads "--".
QString markerReadout(const QString &name, double markerHz, double dBm, const ReadoutFormat &format);

// Main readout in zero span, where the marker sits on a point of a time
// axis: "M{n} {frequency}{unit} #{point} {level}dBm", the sweep's one
// frequency with 6 decimals of its unit, point counted from 1.
QString zeroSpanReadout(const QString &name, double frequencyHz, int point, double dBm);

// Relative delta label: "Δ{n} {difference}dB" and, on a second line, the
// offset deltaF with its sign; format from readoutFormat(frequencies, deltaF).
QString deltaRelativeLabel(const QString &name, double differenceDb, double deltaF, const ReadoutFormat &format);

// Absolute delta label: "Δ{n} {level}dBm" and, on a second line, the delta
// line's own frequency in the main readout's format.
QString deltaAbsoluteLabel(const QString &name, double levelDbm, double deltaHz, const ReadoutFormat &mainFormat);

// Index of the frequency nearest f (smallest absolute difference, the lower
// index on a tie); NaN entries never match. -1 when there is no candidate.
int nearestIndex(const QVector<double> &frequencies, double f);

}  // namespace orvanta
