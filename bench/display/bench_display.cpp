// One display update plus the repaint it causes, on real widgets under Xvfb:
// the trace model taking a frame in (the history, the holds, the four
// traces), the spectrum graph with four traces and seven limit lines, the
// waterfall, and the 3D time spectrum page hidden or shown. N = 450, 10 000
// and 30 000 points, history 50. Each repetition is one update as a run
// makes them: the frames come from the job's own buffers (the sweep in
// progress copied, finished sweeps shared), row 0 moves on, and every six
// updates a sweep ends.
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" build/bin/bench_display
//
// Updates follow one another at once, or (paced:1) at about 30 a second as a
// run delivers them, with the event loop running in between. Reported per
// case (90 updates): the mean as Time, and the counters median_ms,
// p10_ms and p90_ms (the spread), gui_cpu_median_ms the GUI thread's own CPU
// time for an update (the rest is waiting for the X server); render3d_ms is the last 3D frame's render
// time, pushes3d_per_s the surface updates per second the throttle let
// through and busy3d the share of the GUI thread the 3D frames take; at the
// end the resident memory.
#include <QApplication>
#include <QFile>
#include <QThread>
#include <QtDataVisualization/Q3DSurface>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <random>
#include <time.h>

#include "DisplayFixture.h"
#include "display/FullDataGraph.h"
#include "sweep/SweepBuffers.h"
#include "sweep/SweepMath.h"

using orvanta::test::DisplayFixture;
using orvanta::test::SweepData;

namespace {

DisplayFixture *fixture = nullptr;

// CPU time of the GUI thread: the update's own work, without the time spent
// waiting for the X server or for other processes on a shared machine.
double threadCpuMs() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// One case: args N, 3D page shown (0/1). The run is set up once, warmed up
// by two sweeps, then every iteration is one timed update.
void BM_DisplayUpdate(benchmark::State &state) {
    const int n = int(state.range(0));
    const bool show3D = state.range(1) != 0;
    const bool paced = state.range(2) != 0;
    const int rows = 50;
    DisplayFixture &f = *fixture;
    // The job's buffers, as the sweep settings make them.
    orvanta::SweepBuffers b(orvanta::sweepmath::frequencies(88e6, 88e6 + double(n) * 44'444, n), rows);
    std::mt19937 rng(42);
    std::normal_distribution<double> noise(-95, 2);
    f.graphWidget->xAxis->setRange(double(b.frequencies().first()), double(b.frequencies().last()));
    f.model.restart(b.frame(0));
    f.view->runStarts();
    if (show3D) f.timeSpectrum->showView3D();
    else f.timeSpectrum->showViewNormal();
    settle();
    const int perUpdate = std::max(1, n / 6);  // six updates per sweep
    int position = 0;
    QVector<orvanta::FinishedSweep> finished;
    auto step = [&] {
        double *row0 = b.row0();
        for (int i = 0; i < perUpdate && position + i < n; ++i) {
            const int p = position + i;
            row0[p] = noise(rng) + (std::abs(p - n / 3) < 3 ? 60 : 0);
        }
        position += perUpdate;
        if (position >= n) {  // the sweep ends, as the job ends it
            position = 0;
            finished.append(orvanta::FinishedSweep{b.completeSweep(), b.completed(), 0});
        }
    };
    // The frame the job would give now.
    auto frame = [&] {
        orvanta::SweepFrame fr = b.frame(position);
        fr.elapsedNs = 33e6;
        fr.newSweeps.swap(finished);
        return fr;
    };
    for (int i = 0; i < 12; ++i) {  // two sweeps
        step();
        f.model.takeFrame(frame());
        settle();
    }
    const int pushesBefore = f.timeSpectrum->pushes();
    std::vector<double> times, cpu;
    const auto begin = std::chrono::steady_clock::now();
    auto due = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // Paced: updates come at a run's pace of about 30 a second, and in
        // between the event loop runs (the 3D view draws then), not timed.
        due += std::chrono::milliseconds(33);
        while (paced && std::chrono::steady_clock::now() < due) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::usleep(500);
        }
        step();  // the sweep moves on and the job makes its frame (not timed)
        const orvanta::SweepFrame next = frame();
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = threadCpuMs();
        f.model.takeFrame(next);
        settle();  // the queued replots and paints
        cpu.push_back(threadCpuMs() - cpuStart);
        const auto end = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(end - start).count();
        times.push_back(seconds * 1e3);
        state.SetIterationTime(seconds);
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    std::sort(times.begin(), times.end());
    auto pct = [&](double q) { return times[std::min(times.size() - 1, size_t(q * (times.size() - 1) + 0.5))]; };
    state.counters["median_ms"] = pct(0.5);
    std::sort(cpu.begin(), cpu.end());
    state.counters["gui_cpu_median_ms"] = cpu[cpu.size() / 2];
    state.counters["p10_ms"] = pct(0.1);
    state.counters["p90_ms"] = pct(0.9);
    state.counters["render3d_ms"] = f.timeSpectrum->lastRenderMs();
    state.counters["pushes3d_per_s"] = (f.timeSpectrum->pushes() - pushesBefore) / wall;
    // Share of the GUI thread the 3D frames take.
    state.counters["busy3d"] = state.counters["pushes3d_per_s"] * f.timeSpectrum->lastRenderMs() / 1000.0;
    state.counters["drawn_points"] = f.traces[0]->trace->drawnPointCount();
}

void cases(benchmark::internal::Benchmark *b) {
    for (int n : {450, 10000, 30000})
        for (int shown : {0, 1}) b->Args({n, shown, 0});
    for (int shown : {0, 1}) b->Args({30000, shown, 1});
    b->ArgNames({"N", "page3D", "paced"});
    b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(90);
}
BENCHMARK(BM_DisplayUpdate)->Apply(cases);

// Run start at depth M: the views made from a fresh configuration's frame
// (row 0 only; every other row the one shared row without data, as the sweep
// buffers hand it over), then the updates of the first sweep as the job gives
// them (a third of the sweep, two thirds, the sweep finished), each with its
// repaint. Args: M, 3D page shown. Per case: run_start_ms the wall-clock
// median from the views' creation until the finished sweep is painted,
// first_update_ms the first update with its paint, their GUI-thread CPU, and
// the longest single step (the GUI thread's longest stall).
void BM_RunStart(benchmark::State &state) {
    const int n = 30000;
    const int m = int(state.range(0));
    const bool show3D = state.range(1) != 0;
    DisplayFixture &f = *fixture;
    f.memBox->setValue(m);
    QVector<qint64> freqs(n);
    for (int i = 0; i < n; ++i) freqs[i] = 88'000'000 + qint64(i) * 700;
    f.graphWidget->xAxis->setRange(double(freqs.first()), double(freqs.last()));
    if (show3D) f.timeSpectrum->showView3D();
    else f.timeSpectrum->showViewNormal();
    settle();
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(-95, 2);
    std::vector<double> total, first, totalCpu, longest;
    // One run start; `keep` records its figures (the first, untimed, warms
    // up the renderer and the caches).
    auto runStart = [&](bool keep) {
        orvanta::SweepBuffers b(freqs, m);
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = threadCpuMs();
        double worst = 0, firstMs = 0;
        auto step = [&](const std::function<void()> &work) {
            const auto s = std::chrono::steady_clock::now();
            work();
            settle();
            worst = std::max(worst,
                             std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - s).count());
        };
        step([&] {
            f.model.restart(b.frame(0));
            f.view->runStarts();
        });
        for (int third = 1; third <= 3; ++third) {
            double *row0 = b.row0();
            for (int p = (third - 1) * n / 3; p < third * n / 3; ++p) row0[p] = noise(rng);
            orvanta::SweepFrame fr;
            if (third == 3) {
                const orvanta::SweepRow done = b.completeSweep();
                fr = b.frame(0);
                fr.newSweeps.append(orvanta::FinishedSweep{done, 1, 0});
            } else {
                fr = b.frame(third * n / 3);
            }
            fr.elapsedNs = 33e6;
            step([&] { f.model.takeFrame(fr); });
            if (third == 1)
                firstMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (keep) {
            first.push_back(firstMs);
            totalCpu.push_back(threadCpuMs() - cpuStart);
            total.push_back(seconds * 1e3);
            longest.push_back(worst);
        }
        return seconds;
    };
    runStart(false);
    for (auto _ : state) state.SetIterationTime(runStart(true));
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    state.counters["run_start_ms"] = median(total);
    state.counters["first_update_ms"] = median(first);
    state.counters["gui_cpu_ms"] = median(totalCpu);
    state.counters["longest_step_ms"] = median(longest);
    f.memBox->setValue(50);
}
BENCHMARK(BM_RunStart)
    ->ArgsProduct({{50, 200, 1000}, {0, 1}})
    ->ArgNames({"M", "page3D"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7);

QString residentMemory() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("unknown");
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return QString::fromLatin1(line.mid(6).trimmed());
    return QStringLiteral("unknown");
}

}  // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    DisplayFixture f(true);
    f.main.resize(1500, 900);
    f.main.show();
    settle();
    fixture = &f;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("3D available: %s; resident memory after N = 30000 with a history of 50: %s\n",
                f.timeSpectrum->available() ? "yes" : "no", qPrintable(residentMemory()));
    return 0;
}
