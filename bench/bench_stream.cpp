// Stream ingestion: how fast the measurement worker takes sweeps from an
// instrument that sends as fast as it can, against the limit of simply
// reading the same bytes from the same kind of pseudo-terminal.
//
//   worker/N      the real measurement job (PosixSerialPort, per-point 3-byte
//                 read, store, restart check, display throttle at 30 ms,
//                 per-sweep bookkeeping, notifications handled by this main
//                 thread's event loop) on the simulator at Speed::Max, build
//                 240 (one scanraw streams sweep after sweep), history 50
//   plain/N       one read() of up to 64 KiB at a time on the same kind of
//                 pty, same command and bytes, nothing else done with them
//   bookkeeping   one sweep's end at N = 30000, M = 50 (max/min hold and
//                 history rotation), and the copy of the history that a
//                 notification carries
//
// The summary after the table prints points per second for worker and plain
// read and their ratio; the target is a ratio of at least 0.5 at every N.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <memory>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "link/Analyser.h"
#include "link/PosixSerialPort.h"
#include "sim/lib/PtyHost.h"
#include "sweep/Measurement.h"
#include "sweep/SweepBuffers.h"
#include "sweep/SweepSettings.h"
#include "sweep/WorkerSignals.h"

using namespace orvanta;

namespace {

constexpr int kHistory = 50;
constexpr qint64 kStartHz = 100000000;
constexpr qint64 kStopHz = 200000000;

// Points read per measured run: enough sweeps to make the per-run costs
// (command, echo) small against the stream.
int pointsPerRun(int n) { return std::max(n * 20, 300000); }

sim::Options flatOut() {
    sim::Options o;
    o.model = sim::Model::Ultra;
    o.build = 240;
    o.speed = sim::Speed::Max;
    return o;
}

std::map<int, double> workerRate, plainRate;  // points per second by N

// Forwards to the real port and stops the run after `target` points; records
// when the first and the last counted point were read.
class MeteredStream : public SerialStream {
public:
    MeteredStream(std::unique_ptr<SerialStream> inner, std::atomic<bool> &sweeping, qint64 target)
        : inner_(std::move(inner)), sweeping_(sweeping), target_(target) {}
    bool open(const QString &d, int b, QString *e) override { return inner_->open(d, b, e); }
    void close() override { inner_->close(); }
    bool isOpen() const override { return inner_->isOpen(); }
    QString device() const override { return inner_->device(); }
    void write(const QByteArray &bytes) override { inner_->write(bytes); }
    QByteArray read(int n) override {
        QByteArray r = inner_->read(n);
        if (n == 3 && r.size() == 3 && counted_ < target_) {
            if (counted_ == 0) clock_.start();
            if (++counted_ == target_) {
                elapsedNs_ = clock_.nsecsElapsed();
                sweeping_ = false;
            }
        }
        return r;
    }
    QByteArray readLine() override { return inner_->readLine(); }
    QByteArray readUntil(const QByteArray &t) override { return inner_->readUntil(t); }
    qint64 bytesWaiting() override { return inner_->bytesWaiting(); }
    void setTimeout(double s) override { inner_->setTimeout(s); }
    double timeout() const override { return inner_->timeout(); }

    qint64 counted() const { return counted_; }
    qint64 elapsedNs() const { return elapsedNs_; }

private:
    std::unique_ptr<SerialStream> inner_;
    std::atomic<bool> &sweeping_;
    qint64 target_;
    qint64 counted_ = 0;
    qint64 elapsedNs_ = 0;
    QElapsedTimer clock_;
};

void BM_worker(benchmark::State &state) {
    const int n = int(state.range(0));
    const qint64 target = pointsPerRun(n);
    double totalPoints = 0, totalSeconds = 0;
    for (auto _ : state) {
        sim::PtyHost host(flatOut());
        const QString path = host.start();
        if (path.isEmpty()) {
            state.SkipWithError("no pseudo-terminal");
            return;
        }
        Analyser a;
        auto port = std::make_unique<PosixSerialPort>();
        QString error;
        if (!port->open(path, 576000, &error)) {
            state.SkipWithError(error.toLocal8Bit().constData());
            return;
        }
        a.usb = std::move(port);
        a.firmware = QStringList{"tinySA4", "v1.4", "240", "gf5d5bed"};
        a.tinySA4 = ModelFlag::Ultra;
        a.serialWrite(QStringLiteral("abort on\r"));  // as the model set-up does
        auto *metered = new MeteredStream(std::move(a.usb), a.sweeping, target);
        a.usb.reset(metered);

        SweepSettings settings;
        settings.update([&](SweepSnapshot &s) {
            s.startMHz = kStartHz / 1e6;
            s.stopMHz = kStopHz / 1e6;
            s.spanMHz = (kStopHz - kStartHz) / 1e6;
            s.pointsAuto = false;
            s.pointsBox = n;
            s.rbwText = QStringLiteral("100");
            s.spurMode = QStringLiteral("off");
            s.scanMemory = kHistory;
            s.intervalMs = 30;
        });
        WorkerSignals sig;
        // The GUI side: takes every notification and touches its data.
        double sink = 0;
        int ends = 0;
        QObject::connect(&sig, &WorkerSignals::result,
                         [&](const QVector<qint64> &, const SweepHistory &h, const QVector<double> &mx,
                             const QVector<double> &, double) { sink += h.at(0, 0) + mx.at(0); });
        QObject::connect(&sig, &WorkerSignals::sweepEnds, [&](const QVector<qint64> &f) { ends += f.size() > 0; });
        QObject::connect(&sig, &WorkerSignals::saveResults,
                         [&](const QVector<qint64> &, const SweepHistory &h) { sink += h.at(1, 0); });
        QEventLoop loop;  // blocks between notifications, as the GUI thread does
        QObject::connect(&sig, &WorkerSignals::finished, &loop, &QEventLoop::quit);

        Measurement m(a, settings, sig);
        a.sweeping = true;
        std::thread job([&] { m.measurement(settings.set_arrays()); });
        loop.exec();
        job.join();
        benchmark::DoNotOptimize(sink);
        if (metered->counted() < target) {
            state.SkipWithError("run ended early");
            return;
        }
        state.SetIterationTime(metered->elapsedNs() / 1e9);
        totalPoints += double(target);
        totalSeconds += metered->elapsedNs() / 1e9;
        state.counters["sweep_ends_handled"] = ends;
        a.closePort();
        host.stop();
    }
    workerRate[n] = totalPoints / totalSeconds;
    state.counters["points_per_s"] = workerRate[n];
}

// Raw termios on the pty slave, as the serial port sets it up.
int openRaw(const QString &path) {
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    tcsetattr(fd, TCSANOW, &t);
    return fd;
}

void BM_plain(benchmark::State &state) {
    const int n = int(state.range(0));
    const qint64 target = pointsPerRun(n);
    double totalPoints = 0, totalSeconds = 0;
    static char buf[65536];
    for (auto _ : state) {
        sim::PtyHost host(flatOut());
        const QString path = host.start();
        const int fd = path.isEmpty() ? -1 : openRaw(path);
        if (fd < 0) {
            state.SkipWithError("no pseudo-terminal");
            return;
        }
        const QByteArray cmd = QByteArray("scanraw ") + QByteArray::number(kStartHz) + ' ' +
                               QByteArray::number(kStopHz) + ' ' + QByteArray::number(n) + " 3\r";
        if (::write(fd, cmd.constData(), size_t(cmd.size())) != cmd.size()) {
            state.SkipWithError("write failed");
            return;
        }
        // Same bytes as the worker counts: the echo and "{" first, then the points.
        const qint64 header = cmd.size() + 2;
        const qint64 want = header + target * 3 + (target / n) * 2;  // points and "}{" separators
        qint64 got = 0;
        QElapsedTimer clock;
        bool started = false;
        while (got < want) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 2000) <= 0) break;
            const ssize_t r = ::read(fd, buf, sizeof buf);
            if (r <= 0) break;
            if (!started && got + r > header) {
                clock.start();
                started = true;
            }
            got += r;
        }
        const qint64 ns = started ? clock.nsecsElapsed() : 0;
        ::write(fd, "abort\r", 6);
        ::close(fd);
        host.stop();
        if (got < want || ns <= 0) {
            state.SkipWithError("stream ended early");
            return;
        }
        state.SetIterationTime(ns / 1e9);
        totalPoints += double(target);
        totalSeconds += ns / 1e9;
    }
    plainRate[n] = totalPoints / totalSeconds;
    state.counters["points_per_s"] = plainRate[n];
}

void BM_bookkeeping(benchmark::State &state) {
    const int n = int(state.range(0));
    SweepBuffers b(QVector<qint64>(n, 0), kHistory);
    double level = -100;
    for (auto _ : state) {
        state.PauseTiming();
        double *r = b.row0();
        for (int p = 0; p < n; ++p) r[p] = level + (p & 7);
        level = level > -20 ? -100 : level + 0.5;
        state.ResumeTiming();
        b.completeSweep();
        benchmark::ClobberMemory();
    }
}

void BM_notificationCopy(benchmark::State &state) {
    const int n = int(state.range(0));
    SweepBuffers b(QVector<qint64>(n, 0), kHistory);
    for (auto _ : state) {
        SweepHistory h = b.history();
        benchmark::DoNotOptimize(h.values.constData());
    }
    state.SetBytesProcessed(state.iterations() * qint64(n) * kHistory * 8);
}

}  // namespace

BENCHMARK(BM_plain)->Arg(450)->Arg(10000)->Arg(30000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_worker)->Arg(450)->Arg(10000)->Arg(30000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_bookkeeping)->Arg(30000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_notificationCopy)->Arg(30000)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    if (!workerRate.empty() && !plainRate.empty()) {
        std::printf("\n%8s %16s %16s %8s\n", "N", "worker pts/s", "plain read pts/s", "ratio");
        bool met = true;
        for (const auto &[n, w] : workerRate) {
            const auto p = plainRate.find(n);
            if (p == plainRate.end()) continue;
            const double ratio = w / p->second;
            met = met && ratio >= 0.5;
            std::printf("%8d %16.0f %16.0f %8.2f\n", n, w, p->second, ratio);
        }
        std::printf("target (worker >= 0.5 x plain read at every N): %s\n", met ? "met" : "NOT met");
    }
    return 0;
}
