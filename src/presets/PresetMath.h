#pragma once
#include <QVariant>

// How a stored preset tunes the sweep and whether it draws lines. Plain
// functions of the stored startF / stopF values (hertz, possibly empty).
namespace orvanta::presets {

// A preset band: stopF neither 0, nor empty, nor equal to startF.
bool isBand(const QVariant &startF, const QVariant &stopF);
// A fixed marker: stopF 0 or empty.
bool isFixed(const QVariant &stopF);

// The sweep a preset asks for, in MHz: a band gives start and stop; anything
// else gives the centre (startF) and a span of the whole part of a tenth of it.
struct Tuning {
    bool band = false;
    double startMHz = 0, stopMHz = 0;   // band
    double centreMHz = 0, spanMHz = 0;  // fixed marker
};
Tuning tuningFor(const QVariant &startF, const QVariant &stopF);

}  // namespace orvanta::presets
