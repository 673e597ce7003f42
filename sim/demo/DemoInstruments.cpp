/*
 * Owns the simulated instruments, each a PtyHost kept with the command lines it received before a
 * replug. plugInInitial starts those present at launch. startSchedule arms one-shot timers for the
 * unplug and the late plug-in and, when a replug delay is set, a 100 ms poll (watch) that restarts
 * each disconnected host after that delay with its fault cleared. ports() shows the running,
 * connected hosts to the application's enumeration; stopAll stops them all and gathers their
 * transcripts, and the destructor calls it too.
 */
#include "sim/demo/DemoInstruments.h"

namespace demo {

namespace {
constexpr int kWatchMs = 100;
// Truncates toward zero: 0.0015 s gives 1 ms. The largest accepted value, 86400 s, is 86400000 ms
// and fits in an int.
int ms(double seconds) { return int(seconds * 1000.0); }
}  // namespace

DemoInstruments::DemoInstruments(const DemoArgs &args) : args_(args) {
    connect(&watch_, &QTimer::timeout, this, &DemoInstruments::watch);
}

DemoInstruments::~DemoInstruments() { stopAll(); }

bool DemoInstruments::plugIn(const sim::Options &options, QString *error) {
    Instrument in;
    in.host = std::make_unique<sim::PtyHost>(options);
    // An empty device path from start() means no pseudo-terminal; the instrument is then not kept.
    if (in.host->start().isEmpty()) {
        if (error) *error = in.host->errorString();
        return false;
    }
    instruments_.push_back(std::move(in));
    return true;
}

bool DemoInstruments::plugInInitial(QString *error) {
    // With --device the external port is the only instrument, so no simulated ones are started.
    if (!args_.externalDevice.isEmpty()) return true;
    for (int i = 0; i < args_.devices; ++i) {
        sim::Options o = args_.options;
        // Each instrument gets its own seed: seed 1 with three devices gives 1, 2 and 3.
        o.seed = args_.options.seed + quint32(i);
        if (!plugIn(o, error)) return false;
    }
    return true;
}

void DemoInstruments::startSchedule() {
    if (args_.unplugAt >= 0) {
        QTimer::singleShot(ms(args_.unplugAt), this, [this] {
            if (!instruments_.empty()) instruments_.front().host->disconnect();
        });
    }
    if (args_.plugLater >= 0) {
        QTimer::singleShot(ms(args_.plugLater), this, [this] {
            sim::Options o = args_.options;
            o.fault.clear();
            // The late instrument's seed follows those already present: seed 1 with two
            // instruments gives 3.
            o.seed = args_.options.seed + quint32(instruments_.size());
            plugIn(o, nullptr);
        });
    }
    if (args_.replugAfter >= 0) watch_.start(kWatchMs);
}

void DemoInstruments::watch() {
    for (size_t i = 0; i < instruments_.size(); ++i) {
        Instrument &in = instruments_[i];
        // replugDue keeps a single pending timer per disconnection, though the poll sees the host
        // disconnected every 100 ms.
        if (in.replugDue || !in.host->isDisconnected()) continue;
        in.replugDue = true;
        // Captures the index rather than a reference, since a late plug-in may grow the vector and
        // move its elements.
        QTimer::singleShot(ms(args_.replugAfter), this, [this, i] {
            Instrument &back = instruments_[i];
            back.earlier += back.host->transcript();
            sim::Options o = back.host->options();
            o.fault.clear();  // the instrument comes back well
            back.host->setOptions(o);
            back.host->start();
            back.replugDue = false;
        });
    }
}

QList<orvanta::PortInfo> DemoInstruments::ports() const {
    QList<orvanta::PortInfo> out;
    const QString product = sim::usbProduct(args_.options);
    if (!args_.externalDevice.isEmpty()) {
        out.append({args_.externalDevice, sim::kUsbVendorId, sim::kUsbProductId, true, product});
        return out;
    }
    for (const Instrument &in : instruments_) {
        // Hidden hosts make an unplugged instrument look to the application like a port that
        // disappeared.
        if (!in.host->running() || in.host->isDisconnected()) continue;
        out.append(
            {in.host->devicePath(), sim::kUsbVendorId, sim::kUsbProductId, true, sim::usbProduct(in.host->options())});
    }
    return out;
}

QStringList DemoInstruments::stopAll() {
    watch_.stop();
    QStringList lines;
    for (Instrument &in : instruments_) {
        in.host->stop();
        lines += in.earlier;
        lines += in.host->transcript();
        in.earlier.clear();
    }
    instruments_.clear();
    return lines;
}

}  // namespace demo
