#pragma once
#include <QList>
#include <QString>
#include <QVariant>

// How a stored preset tunes the sweep and whether it draws lines. Plain
// functions of the stored startF / stopF values (hertz, possibly empty).
namespace orvanta::presets {

// A preset band: stopF neither 0, nor empty, nor equal to startF.
bool isBand(const QVariant &startF, const QVariant &stopF);
// A fixed marker: stopF 0 or empty.
bool isFixed(const QVariant &stopF);

// Why a preset row cannot be stored (a user's text, e.g. "it has no start
// frequency"), or an empty string when it can: it needs a name, a start
// above 0 Hz and a stop that is empty, 0 (a fixed marker) or a frequency
// above 0 Hz. A row stored without them would tune the sweep to 0 Hz.
QString rowProblem(const QVariant &name, const QVariant &startF, const QVariant &stopF);

// The sweep a preset asks for, in MHz: a band gives start and stop; anything
// else gives the centre (startF) and a span of the whole part of a tenth of it.
struct Tuning {
    bool band = false;
    double startMHz = 0, stopMHz = 0;   // band
    double centreMHz = 0, spanMHz = 0;  // fixed marker
};
Tuning tuningFor(const QVariant &startF, const QVariant &stopF);

// The stored frequencies of one preset (hertz, possibly empty).
struct Stored {
    QVariant startF, stopF;
};
// The sweep the frequency fields hold, in MHz, and how close a preset must
// come to count as the same (half the fields' last digit).
struct Sweep {
    double startMHz = 0, stopMHz = 0, centreMHz = 0;
    double toleranceMHz = 0;
};
// Index of the first preset that tunes to the sweep: a band with the sweep's
// start and stop, else a fixed marker (or a band whose stop equals its start)
// at the sweep's centre; -1 when none does.
int presetOfSweep(const QList<Stored> &presets, const Sweep &sweep);

}  // namespace orvanta::presets
