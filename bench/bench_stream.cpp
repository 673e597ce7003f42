// Stream ingestion: how fast the measurement worker takes sweeps from an
// instrument that sends faster than anything can read, against the limit of
// simply reading the same bytes from the same kind of pseudo-terminal.
//
// The instrument is StreamGenerator: a child process writing pre-built sweeps
// into a pseudo-terminal in large blocks (no scene, nothing computed per
// point), so the pseudo-terminal and the reader are the limit.
//
//   plain/N        read() of up to 64 KiB at a time on the pty slave, nothing
//                  else done with the bytes
//   worker/N/M     the real measurement job (the application's serial port,
//                  the stream parser, display throttle at 30 ms, bookkeeping
//                  per sweep, notifications handled by this main thread's
//                  event loop, which touches what each one carries) with a
//                  history of M rows; its thread's CPU time per million points.
//                  Each iteration reads plainly first, then runs the worker,
//                  so that both see the same load. The worker is measured
//                  once its history is full (a long run's steady state); the
//                  first M sweeps, each of which takes a new row, are timed
//                  apart as "filling"
//   bookkeeping    one sweep's end at N = 30000, M = 50
//   handOff/M      what giving one display update costs the worker at
//                  N = 30000 (the copy or the shared rows it carries)
//
// The summary after the table prints, as medians over the iterations, points
// per second of worker and plain read, their ratio (target: at least 0.5 at
// every N) and the CPU per million points of both; then the worker at
// M = 50, 200, 1000 (N = 30000; target: M = 1000 within 20 % of M = 50).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <memory>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "StreamGenerator.h"
#include "link/InstrumentLink.h"
#include "sweep/RunState.h"
#include "link/PosixSerialPort.h"
#include "sweep/Measurement.h"
#include "sweep/SweepBuffers.h"
#include "sweep/SweepSettings.h"
#include "sweep/WorkerSignals.h"

using namespace orvanta;

namespace {

constexpr qint64 kStartHz = 100000000;
constexpr qint64 kStopHz = 200000000;

// Points read per measured run: enough sweeps to make the per-run costs
// (command, echo, first allocation) small against the stream.
qint64 pointsPerRun(int n) { return std::max<qint64>(qint64(n) * 20, 6000000); }
// Stream bytes that carry p points of n-point sweeps ("}{" after each sweep).
qint64 bytesFor(qint64 p, int n) { return p * 3 + (p / n) * 2; }
double pointsIn(qint64 bytes, int n) { return double(bytes) * n / (3.0 * n + 2.0); }

struct Rate {
    double pointsPerSecond = 0;  // history full (steady state)
    double cpuMsPerMillion = 0;
    double fillPointsPerSecond = 0;  // while the history fills
    double fillCpuMsPerMillion = 0;
    double plainPointsPerSecond = 0;  // the plain read of the same iterations
    double plainCpuMsPerMillion = 0;
    double ratio = 0;  // median over the iterations of worker / plain read
};
std::map<std::pair<int, int>, Rate> worker;  // by (N, M)

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Forwards to the real port; counts the bytes that read() hands the job,
// passes over the first `warmup` of them (the sweeps that fill the history),
// then measures the next `target` bytes: the wall-clock time and the job
// thread's CPU time (read() runs on the job thread) from the first counted
// byte to the last, and stops the run there. The filling phase is timed too.
class MeteredStream : public SerialStream {
public:
    MeteredStream(std::unique_ptr<SerialStream> inner, std::atomic<bool> &sweeping, qint64 warmup, qint64 target)
        : inner_(std::move(inner)), sweeping_(sweeping), warmup_(warmup), target_(target) {}
    bool open(const QString &d, int b, QString *e) override { return inner_->open(d, b, e); }
    void close() override { inner_->close(); }
    bool isOpen() const override { return inner_->isOpen(); }
    QString device() const override { return inner_->device(); }
    void write(const QByteArray &bytes) override { inner_->write(bytes); }
    QByteArray read(int n) override {
        QByteArray r = inner_->read(n);
        if (!r.isEmpty()) {
            if (total_ == 0) {
                clock_.start();
                fillCpu0_ = threadCpuSeconds();
            }
            total_ += r.size();
            if (startNs_ < 0 && total_ >= warmup_) {
                startNs_ = clock_.nsecsElapsed();
                cpu0_ = threadCpuSeconds();
                fillBytes_ = total_;
                fillCpu_ = cpu0_ - fillCpu0_;
            }
            if (elapsedNs_ == 0 && startNs_ >= 0 && total_ - fillBytes_ >= target_) {
                elapsedNs_ = clock_.nsecsElapsed() - startNs_;
                cpu_ = threadCpuSeconds() - cpu0_;
                counted_ = total_ - fillBytes_;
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

    qint64 counted() const { return counted_; }      // bytes measured (after the warm-up)
    qint64 elapsedNs() const { return elapsedNs_; }  // their wall-clock window
    double cpuSeconds() const { return cpu_; }       // the job thread's CPU meanwhile
    qint64 fillBytes() const { return fillBytes_; }  // the warm-up's bytes
    qint64 fillNs() const { return startNs_; }       // and its window
    double fillCpuSeconds() const { return fillCpu_; }

private:
    std::unique_ptr<SerialStream> inner_;
    std::atomic<bool> &sweeping_;
    qint64 warmup_;
    qint64 target_;
    qint64 total_ = 0;
    qint64 counted_ = 0;
    qint64 startNs_ = -1;
    qint64 elapsedNs_ = 0;
    qint64 fillBytes_ = 0;
    double cpu0_ = 0, cpu_ = 0, fillCpu0_ = 0, fillCpu_ = 0;
    QElapsedTimer clock_;
};

// One measured run of each kind; an empty error means it counted everything.
struct Sample {
    double pointsPerSecond = 0;
    double cpuMsPerMillion = 0;
    double fillPointsPerSecond = 0;  // the worker while its history fills
    double fillCpuMsPerMillion = 0;
    int sweepEnds = 0;
    QString error;
};

// The measurement job on a fresh generator with a history of m rows: the
// first m + 10 sweeps fill it (timed apart), then pointsPerRun(n) points are
// measured.
Sample workerRun(int n, int m) {
    Sample out;
    const qint64 targetBytes = bytesFor(pointsPerRun(n), n);
    // The history is full (and the rows leaving it are being reused) after
    // M sweeps; a few more for the spare rows to settle.
    const qint64 warmupBytes = bytesFor(qint64(m + 10) * n, n);
    StreamGenerator gen;
    const QString path = gen.start();
    if (path.isEmpty()) {
        out.error = QStringLiteral("no pseudo-terminal");
        return out;
    }
    InstrumentLink a;
    RunState state;
    auto port = std::make_unique<PosixSerialPort>();
    if (!port->open(path, 576000, &out.error)) return out;
    a.port = std::move(port);
    a.firmware = QStringList{"tinySA4", "v1.4", "240", "gf5d5bed"};
    a.model = Model::Ultra;
    a.serialWrite(QStringLiteral("abort on\r"));  // as the model set-up does
    auto *metered = new MeteredStream(std::move(a.port), state.sweeping, warmupBytes, targetBytes);
    a.port.reset(metered);

    SweepSettings settings;
    settings.update([&](SweepSnapshot &s) {
        s.startMHz = kStartHz / 1e6;
        s.stopMHz = kStopHz / 1e6;
        s.spanMHz = (kStopHz - kStartHz) / 1e6;
        s.pointsAuto = false;
        s.pointsBox = n;
        s.rbwText = QStringLiteral("100");
        s.spurMode = QStringLiteral("off");
        s.scanMemory = m;
        s.intervalMs = 30;
    });
    WorkerSignals sig;
    // The GUI side: takes every notification and touches its data.
    double sink = 0;
    QObject::connect(&sig, &WorkerSignals::result, [&](const SweepFrame &f) {
        sink += f.current.at(0);
        for (const FinishedSweep &s : f.newSweeps) sink += s.levels.at(0);
        out.sweepEnds += f.newSweeps.size();
    });
    QEventLoop loop;  // blocks between notifications, as the GUI thread does
    QObject::connect(&sig, &WorkerSignals::finished, &loop, &QEventLoop::quit);

    Measurement job(a, state, settings, sig);
    state.sweeping = true;
    std::thread t([&] { job.measurement(settings.set_arrays()); });
    loop.exec();
    t.join();
    benchmark::DoNotOptimize(sink);
    a.closePort();
    gen.stop();
    if (metered->counted() < targetBytes) {
        out.error = QStringLiteral("run ended early");
        return out;
    }
    const double points = pointsIn(metered->counted(), n);
    out.pointsPerSecond = points / (metered->elapsedNs() / 1e9);
    out.cpuMsPerMillion = metered->cpuSeconds() * 1e3 / (points / 1e6);
    const double fill = pointsIn(metered->fillBytes(), n);
    out.fillPointsPerSecond = fill / (metered->fillNs() / 1e9);
    out.fillCpuMsPerMillion = metered->fillCpuSeconds() * 1e3 / (fill / 1e6);
    return out;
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

// The limit: the same command and pointsPerRun(n) points read with plain
// 64 KiB read() calls and nothing else.
Sample plainRead(int n) {
    Sample out;
    const qint64 target = bytesFor(pointsPerRun(n), n);
    static char buf[65536];
    StreamGenerator gen;
    const QString path = gen.start();
    const int fd = path.isEmpty() ? -1 : openRaw(path);
    if (fd < 0) {
        out.error = QStringLiteral("no pseudo-terminal");
        return out;
    }
    const QByteArray cmd = QByteArray("scanraw ") + QByteArray::number(kStartHz) + ' ' + QByteArray::number(kStopHz) +
                           ' ' + QByteArray::number(n) + " 3\r";
    if (::write(fd, cmd.constData(), size_t(cmd.size())) != cmd.size()) {
        out.error = QStringLiteral("write failed");
        ::close(fd);
        return out;
    }
    // The echo and "{" first, then the points: counted from the first point.
    const qint64 header = cmd.size() + 2;
    qint64 got = 0;
    QElapsedTimer clock;
    bool started = false;
    const double c0 = threadCpuSeconds();
    while (got < header + target) {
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
    const double cpu = threadCpuSeconds() - c0;
    ::close(fd);
    gen.stop();
    if (got < header + target || ns <= 0) {
        out.error = QStringLiteral("stream ended early");
        return out;
    }
    const double points = pointsIn(target, n);
    out.pointsPerSecond = points / (ns / 1e9);
    out.cpuMsPerMillion = cpu * 1e3 / (points / 1e6);
    return out;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t h = v.size() / 2;
    return v.size() % 2 ? v[h] : (v[h - 1] + v[h]) / 2;
}

void BM_plain(benchmark::State &state) {
    const int n = int(state.range(0));
    std::vector<double> rate, cpu;
    for (auto _ : state) {
        const Sample s = plainRead(n);
        if (!s.error.isEmpty()) {
            state.SkipWithError(s.error.toLocal8Bit().constData());
            return;
        }
        state.SetIterationTime(pointsPerRun(n) / s.pointsPerSecond);
        rate.push_back(s.pointsPerSecond);
        cpu.push_back(s.cpuMsPerMillion);
    }
    state.counters["points_per_s"] = median(rate);
    state.counters["cpu_ms_per_Mpt"] = median(cpu);
}

// Each iteration reads the stream plainly and then runs the worker on it, so
// that both see the same machine load; the summary compares medians.
void BM_worker(benchmark::State &state) {
    const int n = int(state.range(0));
    const int m = int(state.range(1));
    std::vector<double> rate, cpu, fill, fillCpu, plain, plainC, ratio;
    for (auto _ : state) {
        const Sample p = plainRead(n);
        const Sample w = p.error.isEmpty() ? workerRun(n, m) : p;
        if (!w.error.isEmpty()) {
            state.SkipWithError(w.error.toLocal8Bit().constData());
            return;
        }
        state.SetIterationTime(pointsPerRun(n) / w.pointsPerSecond);
        rate.push_back(w.pointsPerSecond);
        cpu.push_back(w.cpuMsPerMillion);
        fill.push_back(w.fillPointsPerSecond);
        fillCpu.push_back(w.fillCpuMsPerMillion);
        plain.push_back(p.pointsPerSecond);
        plainC.push_back(p.cpuMsPerMillion);
        ratio.push_back(w.pointsPerSecond / p.pointsPerSecond);
        state.counters["sweep_ends_handled"] = w.sweepEnds;
    }
    Rate r;
    r.pointsPerSecond = median(rate);
    r.cpuMsPerMillion = median(cpu);
    r.fillPointsPerSecond = median(fill);
    r.fillCpuMsPerMillion = median(fillCpu);
    r.plainPointsPerSecond = median(plain);
    r.plainCpuMsPerMillion = median(plainC);
    r.ratio = median(ratio);
    worker[{n, m}] = r;
    state.counters["points_per_s"] = r.pointsPerSecond;
    state.counters["cpu_ms_per_Mpt"] = r.cpuMsPerMillion;
    state.counters["filling_points_per_s"] = r.fillPointsPerSecond;
}

void BM_bookkeeping(benchmark::State &state) {
    const int n = int(state.range(0));
    SweepBuffers b(QVector<qint64>(n, 0), 50);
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

// What one display update costs the worker: the frame it hands over, with a
// full history of M rows.
void BM_handOff(benchmark::State &state) {
    const int m = int(state.range(0));
    SweepBuffers b(QVector<qint64>(30000, 0), m);
    for (int s = 0; s < m; ++s) b.completeSweep();
    for (auto _ : state) {
        SweepFrame f = b.frame(15000);
        benchmark::DoNotOptimize(f.current.constData());
    }
}

}  // namespace

BENCHMARK(BM_plain)->Arg(450)->Arg(10000)->Arg(30000)->Arg(100000)->Iterations(3)->UseManualTime()->Unit(
    benchmark::kMillisecond);
BENCHMARK(BM_worker)
    ->Args({450, 50})
    ->Args({10000, 50})
    ->Args({30000, 50})
    ->Args({100000, 50})
    ->Args({30000, 200})
    ->Args({30000, 1000})
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_bookkeeping)->Arg(30000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_handOff)->Arg(50)->Arg(1000)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    if (!worker.empty()) {
        // "ratio": worker over plain read in points per second; "CPU ratio":
        // plain read's CPU per point over the worker's, the same comparison
        // with the machine's load taken out (what each would manage on a
        // core of its own). The worker's figures are with the history full;
        // "filling" is the same worker over the first M sweeps, while every
        // finished sweep still takes a new row.
        std::printf("\n%8s %6s %14s %14s %7s %12s %12s %9s %14s %12s\n", "N", "M", "worker pts/s", "plain pts/s",
                    "ratio", "worker CPU", "plain CPU", "CPU ratio", "filling pts/s", "filling CPU");
        std::printf("%8s %6s %14s %14s %7s %12s %12s %9s %14s %12s\n", "", "", "", "", "", "ms/Mpt", "ms/Mpt", "", "",
                    "ms/Mpt");
        bool met = true;
        for (const auto &[key, w] : worker) {
            const double plain = w.plainPointsPerSecond;
            const double pcpu = w.plainCpuMsPerMillion;
            const double ratio = w.ratio;
            const double cpuRatio = w.cpuMsPerMillion > 0 ? pcpu / w.cpuMsPerMillion : 0;
            if (key.second == 50 && plain > 0) met = met && ratio >= 0.5;
            std::printf("%8d %6d %14.0f %14.0f %7.2f %12.1f %12.1f %9.2f %14.0f %12.1f\n", key.first, key.second,
                        w.pointsPerSecond, plain, ratio, w.cpuMsPerMillion, pcpu, cpuRatio, w.fillPointsPerSecond,
                        w.fillCpuMsPerMillion);
        }
        std::printf("target (worker >= 0.5 x plain read at every N, M = 50): %s\n", met ? "met" : "NOT met");
        const auto m50 = worker.find({30000, 50}), m1000 = worker.find({30000, 1000});
        if (m50 != worker.end() && m1000 != worker.end()) {
            // The rates of two benchmarks run seconds apart carry the load's
            // drift; each one's ratio to the plain read of its own
            // iterations does not, so that is the figure the target is read on.
            const double rel = m1000->second.ratio / m50->second.ratio;
            std::printf(
                "N = 30000: M = 1000 ingests %.0f%% of M = 50 against the plain read of the same iterations "
                "(%.0f%% in points per second, %.0f%% of its CPU per point): %s\n",
                100.0 * rel, 100.0 * m1000->second.pointsPerSecond / m50->second.pointsPerSecond,
                100.0 * m1000->second.cpuMsPerMillion / m50->second.cpuMsPerMillion,
                rel >= 0.8 ? "within 20%" : "NOT within 20%");
        }
    }
    return 0;
}
