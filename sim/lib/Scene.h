#pragma once
// The radio scene the simulated instrument looks at: a noise floor that
// follows the receiver settings, and a few transmitters seen through the
// RBW filter. Pure functions of (frequency, receiver settings, sweep number,
// seed), so tests can recompute exactly what the instrument sends.
//
// Transmitters (total power; -3 dB width):
//   FM broadcast 88.8 / 92.4 / 96.1 / 100.7 / 104.3 MHz at -52 / -45 / -58 /
//   -41 / -49 dBm, 100 kHz wide; a 2 m band carrier at 145.5 MHz, -30 dBm,
//   500 Hz; Wi-Fi channel 6 at 2437 MHz, -30 dBm over 18 MHz; and a remote
//   control at 433.92 MHz, -45 dBm, 20 kHz, keyed on and off in runs of 4
//   sweeps (transmitterOn). The basic model sees nothing above 960 MHz.
#include <QVector>

#include "sim/lib/Options.h"

namespace sim {

// Receiver settings that change what a sweep shows.
struct Conditions {
    double rbwHz = 850e3;      // the RBW filter in use (Hz)
    bool lna = false;          // Ultra low-noise amplifier
    double attenuationDb = 0;  // input attenuation (dB)
    int repeat = 1;            // readings averaged per point
};

// One transmitter. Its spectrum is taken as Gaussian with the given -3 dB
// width; narrower than the RBW it shows the RBW filter's shape.
struct Carrier {
    double hz;
    double dBm;      // total power
    double widthHz;  // -3 dB width of the emission
};

class Scene {
public:
    // The displayed noise may lie this far (dB) either side of levelAt().
    static constexpr double kNoiseSpreadDb = 3.0;
    // The intermittent transmitter (an ISM-band remote control).
    static constexpr double kIsmHz = 433.92e6;

    Scene(Model model, quint32 seed);

    // Average displayed noise level (dBm) for these settings: the Ultra's
    // expected noise per RBW (850 kHz -90 ... 0.2 kHz -125 dBm, interpolated
    // on a log scale between filters), about 20 dB lower with the LNA,
    // higher by the attenuation. The basic model is 7 dB less sensitive.
    double noiseFloor(const Conditions &c) const;

    // Expected displayed level (dBm) at hz in sweep number `sweep`: the power
    // sum of the noise floor and every carrier through the RBW filter, without
    // the random part of the noise.
    double levelAt(double hz, const Conditions &c, int sweep = 0) const;

    // What the instrument measures at point `point` of sweep `sweep`: levelAt
    // with the noise power scaled by a seeded random factor, so the result is
    // within kNoiseSpreadDb of levelAt (less with repeats). Deterministic.
    double measure(double hz, const Conditions &c, int sweep, int point) const;

    // Whether the intermittent 433.92 MHz transmitter sends in that sweep; it
    // keys in runs of a few sweeps, from the seed.
    bool transmitterOn(int sweep) const;

    // The carriers present in that sweep.
    QVector<Carrier> carriers(int sweep) const;

    // Level (dBm) a carrier shows at hz through a Gaussian RBW filter.
    static double throughFilter(const Carrier &carrier, double hz, double rbwHz);

private:
    Model model_;
    quint32 seed_;
};

// Seeded hash of up to three integers to a number in [0, 1).
double unitHash(quint32 seed, quint32 a, quint32 b, quint32 c);

}  // namespace sim
