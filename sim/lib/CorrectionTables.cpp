#include "sim/lib/CorrectionTables.h"

#include <cmath>

namespace sim {

namespace {
// Frequency grids (Hz) and correction shapes (dB) of a plausible factory
// calibration: each table has one entry at 30 MHz with 0 dB, frequencies in
// increasing order, larger corrections at the ends of the band.
QVector<qint64> lowGrid(int n) {
    static const qint64 grid[] = {10000,     30000,     100000,    200000,    500000,    1000000,   5000000,
                                  10000000,  30000000,  100000000, 200000000, 300000000, 400000000, 500000000,
                                  600000000, 650000000, 700000000, 750000000, 800000000, 850000000};
    QVector<qint64> out;
    if (n == 20) {
        for (qint64 hz : grid) out.append(hz);
    } else {
        // Basic model: 10 entries up to 350 MHz.
        out = {30000, 100000, 1000000, 10000000, 30000000, 100000000, 150000000, 200000000, 300000000, 350000000};
    }
    return out;
}

QVector<qint64> ultraGrid() {
    // Above the low band: 30 MHz reference, then 700 MHz .. 6 GHz.
    QVector<qint64> out{30000000};
    for (int i = 0; i < 19; ++i) out.append(700000000LL + qint64(i) * 300000000LL);
    return out;
}

QVector<qint64> highGrid() {
    // Basic model's HIGH input, 240..960 MHz, with the 30 MHz reference first.
    return {30000000,  240000000, 300000000, 400000000, 500000000,
            600000000, 700000000, 800000000, 900000000, 960000000};
}

float shape(qint64 hz, double low, double high, double ripple, int phase) {
    // Roll-off at the low end, a slope towards the top, a little ripple.
    const double mhz = double(hz) / 1e6;
    double dB = 0.0;
    if (mhz < 30.0) dB += low * std::log10(30.0 / mhz) / std::log10(3000.0);
    else dB += high * (mhz - 30.0) / 6000.0 + ripple * std::sin((mhz / 150.0) + phase);
    if (hz == 30000000) dB = 0.0;
    return float(std::round(dB * 10.0) / 10.0);
}
}  // namespace

CorrectionTables::CorrectionTables(Model model, int build) {
    if (model == Model::Ultra) {
        names_ = QStringList{"low",  "lna",      "ultra", "ultra_lna",  "direct",  "direct_lna",
                             "harm", "harm_lna", "out",   "out_direct", "out_adf", "out_ultra"};
        if (build < 121) {
            names_.removeAll(QStringLiteral("harm"));
            names_.removeAll(QStringLiteral("harm_lna"));
        }
        entries_ = 20;
    } else {
        names_ = QStringList{"low", "high", "out"};
        entries_ = 10;
    }
    for (int t = 0; t < names_.size(); ++t) {
        const QString &name = names_[t];
        QVector<qint64> grid;
        if (model == Model::Basic && name == QLatin1String("high")) grid = highGrid();
        else if (name.startsWith(QLatin1String("ultra")) || name.startsWith(QLatin1String("harm")) ||
                 name == QLatin1String("out_ultra") || name == QLatin1String("out_adf"))
            grid = ultraGrid();
        else grid = lowGrid(entries_);
        const bool lna = name.endsWith(QLatin1String("lna"));
        const bool out = name.startsWith(QLatin1String("out"));
        const double low = out ? 1.5 : (lna ? 6.0 : 4.5);
        const double high = name.startsWith(QLatin1String("harm")) ? 18.0 : (lna ? 9.0 : 6.0);
        QVector<Entry> entries;
        for (qint64 hz : grid) entries.append({hz, shape(hz, low, high, out ? 0.6 : 0.3, t)});
        tables_.insert(name.toLatin1(), entries);
    }
}

QByteArray CorrectionTables::formatDb(double dB) {
    // Halves go away from zero: a table entry of 0.25 dB answers "0.3".
    const double tenths = std::round(dB * 10.0);
    QByteArray text = QByteArray::number(tenths / 10.0, 'f', 1);
    if (text == "-0.0") text = "0.0";
    return text;
}

QByteArray CorrectionTables::listing(const QByteArray &name) const {
    QByteArray out = "index frequency value\r\n";
    const QVector<Entry> entries = tables_.value(name);
    for (int i = 0; i < entries.size(); ++i)
        out += "correction " + name + ' ' + QByteArray::number(i) + ' ' + QByteArray::number(entries[i].hz) + ' ' +
               formatDb(entries[i].dB) + "\r\n";
    return out;
}

bool CorrectionTables::update(const QByteArray &name, int index, qint64 hz, float dB) {
    auto it = tables_.find(name);
    if (it == tables_.end() || index < 0 || index >= it->size()) return false;
    (*it)[index] = {hz, dB};
    return true;
}

void CorrectionTables::reset(const QByteArray &name) {
    auto it = tables_.find(name);
    if (it == tables_.end()) return;
    for (Entry &e : *it) e.dB = 0.0f;
}

QByteArray CorrectionTables::usage() const {
    return "usage: correction <list> 0-" + QByteArray::number(entries_ - 1) + " frequency(Hz) value(dB)\r\n";
}

}  // namespace sim
