#pragma once
// Peak search of "Max" and "Min" markers: the mask width from the RBW setting
// and the nine strongest / weakest distinct points inside a window. Plain
// functions over arrays (hertz, dBm).
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <limits>

namespace orvanta {

// Number of picks of each kind; the rank controls run 1..kPeakPicks.
constexpr int kPeakPicks = 9;

// What the mask width is computed from: the RBW controls of the sweep.
struct RbwSetting {
    bool automatic = true;   // rbw_auto checked
    QString manualText;      // rbw_box text, kHz
    QStringList listValues;  // `value` column of the RBW list rows, kHz, in stored order
    double multiple = 1;     // settings' rbw_x
};

// Mask width in hertz for a sweep from firstF to lastF (hertz).
// Automatic RBW: estimate 7 kHz per MHz of span, take the first RBW-list row
// (rows 0 .. count-2; the last row is never taken) at or above it, else row
// count-2. A list of one row uses that row; an empty list uses the estimate
// itself. Manual RBW: the number in rbw_box. Either is multiplied by
// rbw_x × 1000. Unreadable numbers count as 0 (no mask).
double calcMaskFreq(const RbwSetting &rbw, double firstF, double lastF);

// Window and threshold of the search: the limit lines lowF, highF (hertz) and
// threshold (dBm). The default takes every point with a level.
struct PeakWindow {
    double lowF = -std::numeric_limits<double>::infinity();
    double highF = std::numeric_limits<double>::infinity();
    double threshold = -std::numeric_limits<double>::infinity();
};

// The frequencies of the picks, entry 0 first.
struct PeakPicks {
    std::array<double, kPeakPicks> maxima{};
    std::array<double, kPeakPicks> minima{};
};

// Eligible points lie within [lowF, highF] with a level above threshold
// (NaN levels never are). Each round picks the highest (lowest) remaining
// level, the lower index on a tie, then excludes every point closer than
// maskFreq to that pick (a point exactly maskFreq away stays). A round with
// nothing left picks index 0, the first point of the data. Empty data gives
// all zeros. Uses min(frequencies, levels) points. O(9 n).
PeakPicks maxMin(const QVector<double> &frequencies, const QVector<double> &levels, const PeakWindow &window,
                 double maskFreq);

}  // namespace orvanta
