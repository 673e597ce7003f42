#include "sim/lib/Scene.h"

#include <algorithm>
#include <cmath>

namespace sim {

namespace {
double toMilliwatt(double dBm) { return std::pow(10.0, dBm / 10.0); }
double toDbm(double mW) { return 10.0 * std::log10(mW); }

// Expected noise of the Ultra per RBW filter (kHz, dBm), from the firmware's
// planning table.
struct FloorPoint {
    double kHz;
    double dBm;
};
const FloorPoint kUltraFloor[] = {{0.2, -125}, {1, -122},  {3, -120},  {10, -115}, {30, -110},
                                  {100, -105}, {300, -95}, {600, -95}, {850, -90}};

quint32 mix(quint32 h) {
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

// The basic model's input reaches 960 MHz; above it, only noise.
constexpr double kBasicTopHz = 960e6;
}  // namespace

double unitHash(quint32 seed, quint32 a, quint32 b, quint32 c) {
    quint32 h = mix(seed ^ 0x9e3779b9u);
    h = mix(h ^ a);
    h = mix(h ^ (b + 0x632be5abu));
    h = mix(h ^ (c + 0x85ebca6bu));
    return double(h >> 8) / double(1u << 24);
}

Scene::Scene(Model model, quint32 seed) : model_(model), seed_(seed) {}

double Scene::noiseFloor(const Conditions &c) const {
    const double kHz = c.rbwHz / 1000.0;
    const int n = int(sizeof kUltraFloor / sizeof kUltraFloor[0]);
    double floor;
    if (kHz <= kUltraFloor[0].kHz) {
        floor = kUltraFloor[0].dBm;
    } else if (kHz >= kUltraFloor[n - 1].kHz) {
        floor = kUltraFloor[n - 1].dBm;
    } else {
        int i = 1;
        while (kUltraFloor[i].kHz < kHz) ++i;
        const FloorPoint &a = kUltraFloor[i - 1];
        const FloorPoint &b = kUltraFloor[i];
        const double t = std::log10(kHz / a.kHz) / std::log10(b.kHz / a.kHz);
        floor = a.dBm + t * (b.dBm - a.dBm);
    }
    if (model_ == Model::Basic) floor += 7.0;
    if (c.lna && model_ == Model::Ultra) floor -= 20.0;
    return floor + c.attenuationDb;
}

bool Scene::transmitterOn(int sweep) const {
    // Runs of 4 sweeps, each on or off with equal chance.
    return unitHash(seed_, 0x433u, quint32(sweep / 4), 0) < 0.5;
}

QVector<Carrier> Scene::carriers(int sweep) const {
    QVector<Carrier> list{
        // FM broadcast band.
        {88.8e6, -52, 100e3},
        {92.4e6, -45, 100e3},
        {96.1e6, -58, 100e3},
        {100.7e6, -41, 100e3},
        {104.3e6, -49, 100e3},
        // A strong, clean 2 m band carrier.
        {145.5e6, -30, 500},
        // Wi-Fi channel 6: a 20 MHz wide hump.
        {2437e6, -30, 18e6},
    };
    if (transmitterOn(sweep)) list.append({kIsmHz, -45, 20e3});
    return list;
}

double Scene::throughFilter(const Carrier &carrier, double hz, double rbwHz) {
    // Gaussian emission (sigma s) through a Gaussian filter of unit peak power
    // gain (sigma r): the response is Gaussian with sigma sqrt(s^2 + r^2) and
    // a peak reduced by r / sqrt(s^2 + r^2) (the share of the emission that
    // fits into the filter).
    const double k = 2.0 * std::sqrt(2.0 * std::log(2.0));  // FWHM / sigma
    const double s = carrier.widthHz / k;
    const double r = rbwHz / k;
    const double total2 = s * s + r * r;
    const double d = hz - carrier.hz;
    const double gain = (r / std::sqrt(total2)) * std::exp(-d * d / (2.0 * total2));
    return carrier.dBm + 10.0 * std::log10(std::max(gain, 1e-30));
}

double Scene::levelAt(double hz, const Conditions &c, int sweep) const {
    double mW = toMilliwatt(noiseFloor(c));
    if (model_ == Model::Ultra || hz <= kBasicTopHz) {
        for (const Carrier &carrier : carriers(sweep)) mW += toMilliwatt(throughFilter(carrier, hz, c.rbwHz));
    }
    return toDbm(mW);
}

double Scene::measure(double hz, const Conditions &c, int sweep, int point) const {
    const double noise = toMilliwatt(noiseFloor(c));
    const double signal = toMilliwatt(levelAt(hz, c, sweep)) - noise;
    // Averaging repeats narrows the spread of the noise.
    const double spread = kNoiseSpreadDb / std::sqrt(double(std::max(1, c.repeat)));
    const double u = 2.0 * unitHash(seed_, quint32(sweep), quint32(point), 0x5eedu) - 1.0;
    return toDbm(std::max(signal, 0.0) + noise * std::pow(10.0, u * spread / 10.0));
}

}  // namespace sim
