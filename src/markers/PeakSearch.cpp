/*
 * Computes the mask width from the RBW controls and picks the nine highest and nine lowest
 * eligible points. Each pick masks its neighbourhood, so later picks stay at least maskFreq away
 * from it. maxMin marks the ineligible points once and runs one pickRounds pass for each kind.
 */
#include "markers/PeakSearch.h"

#include <QDebug>
#include <algorithm>
#include <cmath>

namespace orvanta {

namespace {

// Unparsable or non-finite text reads as 0, which makes a manual mask or a list row 0.
double number(const QString &text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

// One kind of search (maxima when `highest`), writing kPeakPicks frequencies.
void pickRounds(const QVector<double> &f, const QVector<double> &l, int n, std::vector<char> excluded, double maskFreq,
                bool highest, std::array<double, kPeakPicks> &out) {
    for (int round = 0; round < kPeakPicks; ++round) {
        int best = -1;
        for (int i = 0; i < n; ++i) {
            if (excluded[size_t(i)]) continue;
            if (best < 0 || (highest ? l[i] > l[best] : l[i] < l[best])) best = i;
        }
        // With nothing eligible left, f[0] stands in; maxMin only calls this with n > 0.
        const int pick = best < 0 ? 0 : best;
        out[size_t(round)] = f[pick];
        if (best < 0) continue;  // nothing left: later rounds pick index 0 as well
        const double pickF = f[best];
        for (int i = 0; i < n; ++i) {
            if (!excluded[size_t(i)] && std::fabs(f[i] - pickF) < maskFreq) excluded[size_t(i)] = 1;
        }
        // A zero (or unreadable) mask must not pick the same point again.
        excluded[size_t(best)] = 1;
    }
}

}  // namespace

double calcMaskFreq(const RbwSetting &rbw, double firstF, double lastF) {
    if (!rbw.automatic) {
        // Manual text is in kHz, hence the × 1000; rbw.multiple scales both branches alike.
        const double mask = rbw.multiple * number(rbw.manualText) * 1000;
        qDebug().noquote() << QStringLiteral("manual rbw masking factor = %1kHz").arg(mask / 1000);
        return mask;
    }
    // Example: a 0–100 MHz sweep gives 700 kHz; with rows 100, 1000, 3000, 10000 the loop checks
    // rows 0..2 and takes 1000, falling back to 3000 otherwise.
    const double estimate = 7 * (lastF - firstF) / 1000000;  // kHz
    const int rows = rbw.listValues.size();
    double kHz;
    if (rows >= 2) {
        kHz = number(rbw.listValues[rows - 2]);
        for (int i = 0; i <= rows - 2; ++i) {
            const double value = number(rbw.listValues[i]);
            if (value >= estimate) {
                kHz = value;
                break;
            }
        }
    } else if (rows == 1) {
        kHz = number(rbw.listValues[0]);
    } else {
        kHz = std::max(0.0, estimate);
    }
    return rbw.multiple * kHz * 1000;
}

PeakPicks maxMin(const QVector<double> &frequencies, const QVector<double> &levels, const PeakWindow &window,
                 double maskFreq) {
    PeakPicks picks;
    const int n = int(std::min(frequencies.size(), levels.size()));
    if (n == 0) return picks;
    std::vector<char> excluded(size_t(n), 0);
    for (int i = 0; i < n; ++i) {
        const double f = frequencies[i];
        // Written as "not eligible" so that NaN frequencies and levels drop out.
        excluded[size_t(i)] = !(f >= window.lowF && f <= window.highF && levels[i] > window.threshold);
    }
    pickRounds(frequencies, levels, n, excluded, maskFreq, true, picks.maxima);
    // The maxima pass gets a copy of excluded and this pass the original, so masking from maxima
    // never removes points from the minima search.
    pickRounds(frequencies, levels, n, std::move(excluded), maskFreq, false, picks.minima);
    return picks;
}

}  // namespace orvanta
