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
//                  history of M rows; its thread's CPU time per million points
//   bookkeeping    one sweep's end at N = 30000, M = 50
//   handOff/M      what giving one display update costs the worker at
//                  N = 30000 (the copy or the shared rows it carries)
//
// The summary after the table prints points per second of worker and plain
// read, their ratio (target: at least 0.5 at every N) and the worker's CPU
// per million points; then the worker at M = 50, 200, 1000 (N = 30000).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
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
#include "link/Analyser.h"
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
qint64 pointsPerRun(int n) { return std::max<qint64>(qint64(n) * 20, 3000000); }
// Stream bytes that carry p points of n-point sweeps ("}{" after each sweep).
qint64 bytesFor(qint64 p, int n) { return p * 3 + (p / n) * 2; }
double pointsIn(qint64 bytes, int n) { return double(bytes) * n / (3.0 * n + 2.0); }

struct Rate {
    double pointsPerSecond = 0;
    double cpuMsPerMillion = 0;
};
std::map<int, double> plainRate;            // by N
std::map<int, double> plainCpu;             // by N: ms of CPU per million points
std::map<std::pair<int, int>, Rate> worker;  // by (N, M)

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Forwards to the real port; counts the bytes that read() hands the job and
// stops the run once `target` bytes have gone by, noting the time from the
// first counted byte to the target.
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
        if (!r.isEmpty()) {
            if (total_ == 0) clock_.start();
            total_ += r.size();
            if (elapsedNs_ == 0 && total_ >= target_) {
                elapsedNs_ = clock_.nsecsElapsed();
                counted_ = total_;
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

    qint64 counted() const { return counted_; }  // bytes up to the target
    qint64 total() const { return total_; }      // every byte read
    qint64 elapsedNs() const { return elapsedNs_; }

private:
    std::unique_ptr<SerialStream> inner_;
    std::atomic<bool> &sweeping_;
    qint64 target_;
    qint64 total_ = 0;
    qint64 counted_ = 0;
    qint64 elapsedNs_ = 0;
    QElapsedTimer clock_;
};

void BM_worker(benchmark::State &state) {
    const int n = int(state.range(0));
    const int m = int(state.range(1));
    const qint64 targetBytes = bytesFor(pointsPerRun(n), n);
    double points = 0, seconds = 0, cpu = 0, cpuPoints = 0;
    for (auto _ : state) {
        StreamGenerator gen;
        const QString path = gen.start();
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
        auto *metered = new MeteredStream(std::move(a.usb), a.sweeping, targetBytes);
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
            s.scanMemory = m;
            s.intervalMs = 30;
        });
        WorkerSignals sig;
        // The GUI side: takes every notification and touches its data.
        double sink = 0;
        int ends = 0;
        // (A display reads every row: the depth shows in what a frame costs here.)
        QObject::connect(&sig, &WorkerSignals::result, [&](const SweepFrame &f) {
            for (int r = 0; r < f.rows; ++r) sink += f.at(r, 0);
            sink += f.maxima.at(0);
        });
        QObject::connect(&sig, &WorkerSignals::sweepEnds, [&](const QVector<qint64> &f) { ends += f.size() > 0; });
        QEventLoop loop;  // blocks between notifications, as the GUI thread does
        QObject::connect(&sig, &WorkerSignals::finished, &loop, &QEventLoop::quit);

        Measurement job(a, settings, sig);
        a.sweeping = true;
        double jobCpu = 0;
        std::thread t([&] {
            const double c0 = threadCpuSeconds();
            job.measurement(settings.set_arrays());
            jobCpu = threadCpuSeconds() - c0;
        });
        loop.exec();
        t.join();
        benchmark::DoNotOptimize(sink);
        if (metered->counted() < targetBytes) {
            state.SkipWithError("run ended early");
            return;
        }
        state.SetIterationTime(metered->elapsedNs() / 1e9);
        points += pointsIn(metered->counted(), n);
        seconds += metered->elapsedNs() / 1e9;
        cpu += jobCpu;
        cpuPoints += pointsIn(metered->total(), n);
        state.counters["sweep_ends_handled"] = ends;
        a.closePort();
        gen.stop();
    }
    Rate r;
    r.pointsPerSecond = points / seconds;
    r.cpuMsPerMillion = cpu * 1e3 / (cpuPoints / 1e6);
    worker[{n, m}] = r;
    state.counters["points_per_s"] = r.pointsPerSecond;
    state.counters["cpu_ms_per_Mpt"] = r.cpuMsPerMillion;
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
    const qint64 target = bytesFor(pointsPerRun(n), n);
    double points = 0, seconds = 0, cpu = 0;
    static char buf[65536];
    for (auto _ : state) {
        StreamGenerator gen;
        const QString path = gen.start();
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
        cpu += threadCpuSeconds() - c0;
        ::close(fd);
        gen.stop();
        if (got < header + target || ns <= 0) {
            state.SkipWithError("stream ended early");
            return;
        }
        state.SetIterationTime(ns / 1e9);
        points += pointsIn(target, n);
        seconds += ns / 1e9;
    }
    plainRate[n] = points / seconds;
    plainCpu[n] = cpu * 1e3 / (points / 1e6);
    state.counters["points_per_s"] = plainRate[n];
    state.counters["cpu_ms_per_Mpt"] = plainCpu[n];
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
        SweepFrame f = b.frame();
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
    ->Iterations(3)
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
        // core of its own).
        std::printf("\n%8s %6s %14s %14s %7s %12s %12s %9s\n", "N", "M", "worker pts/s", "plain pts/s", "ratio",
                    "worker CPU", "plain CPU", "CPU ratio");
        std::printf("%8s %6s %14s %14s %7s %12s %12s %9s\n", "", "", "", "", "", "ms/Mpt", "ms/Mpt", "");
        bool met = true;
        for (const auto &[key, w] : worker) {
            const auto p = plainRate.find(key.first);
            const double plain = p == plainRate.end() ? 0 : p->second;
            const double pcpu = plainCpu.count(key.first) ? plainCpu[key.first] : 0;
            const double ratio = plain > 0 ? w.pointsPerSecond / plain : 0;
            const double cpuRatio = w.cpuMsPerMillion > 0 ? pcpu / w.cpuMsPerMillion : 0;
            if (key.second == 50 && plain > 0) met = met && ratio >= 0.5;
            std::printf("%8d %6d %14.0f %14.0f %7.2f %12.1f %12.1f %9.2f\n", key.first, key.second,
                        w.pointsPerSecond, plain, ratio, w.cpuMsPerMillion, pcpu, cpuRatio);
        }
        std::printf("target (worker >= 0.5 x plain read at every N, M = 50): %s\n", met ? "met" : "NOT met");
        const auto m50 = worker.find({30000, 50}), m1000 = worker.find({30000, 1000});
        if (m50 != worker.end() && m1000 != worker.end())
            std::printf("N = 30000: M = 1000 ingests %.0f%% of M = 50 (target: within 20%%)\n",
                        100.0 * m1000->second.pointsPerSecond / m50->second.pointsPerSecond);
    }
    return 0;
}
