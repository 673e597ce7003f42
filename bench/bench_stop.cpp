// Stop and quit latency of a run with long sweeps: the whole application in
// this process, the simulated Ultra (build 240) behind a pseudo-terminal at
// realistic speed, 0-6 GHz at RBW 3 kHz with 10 000 points (a sweep takes
// about half a minute and the read time-out is minutes long).
//
//   stop      Run, 3 s of streaming, then Stop: time until both Run buttons
//             read "Run" again, and the longest the GUI thread did not turn
//             (a 10 ms timer's worst gap) from the Stop until 3 s after it
//   quit      Run, 3 s of streaming, then the shutdown as a Quit or SIGTERM
//             runs it once the event loop has ended (stop request, wait for
//             the job, "resume", port closed): its duration
//   garbage   the stored defaults (87.5-108 MHz, 615 points, RBW 100 kHz); the instrument
//             starts sending random bytes in the middle of the first sweep:
//             time until the run has ended, and the longest GUI-thread stall
//             from the start of the run until 5 s after its end
//   menu      the stored defaults, the simulator flat out: the time from a
//             click on the File menu's title (an input event queued behind
//             whatever the GUI thread has queued) until the menu has painted,
//             idle and while streaming, and the GUI thread's share of a core
//             meanwhile (the event loop blocking as in the application)
//   start     30 000 points, history depths 50 and 1 000, the simulator flat
//             out: time from Run to the first display update handled and to
//             the first finished sweep on screen, the longest GUI-thread
//             stall meanwhile, and the resident memory idle and after 5 s of
//             streaming against the history's own size (M x N levels)
//
// A timed program, not a test: it prints the figures and exits 0. Needs a
// display (the main window is shown): run it under xvfb-run.
//   xvfb-run -a -s "-screen 0 1600x1000x24" build/bin/bench_stop [--reps N]
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>
#include <time.h>

#include "app/Application.h"
#include "base/Windows.h"
#include "link/InstrumentLink.h"
#include "sim/lib/PtyHost.h"
#include "sweep/RunController.h"
#include "sweep/WorkerSignals.h"

using namespace orvanta;

namespace {

constexpr int kGiveUpMs = 300000;  // a figure above this is reported as "more than"

// Worst gap between two ticks of a 10 ms timer on the GUI thread.
class StallMeter {
public:
    StallMeter() {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.elapsed();
            worst_ = std::max(worst_, now - last_);
            last_ = now;
        });
    }
    void start() {
        clock_.start();
        last_ = 0;
        worst_ = 0;
        timer_.start();
    }
    qint64 worstMs() {
        worst_ = std::max(worst_, clock_.elapsed() - last_);
        return worst_;
    }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 worst_ = 0;
};

// Turns the event loop until done() or the time is up; returns the ms waited.
qint64 turnUntil(const std::function<bool()> &done, int limitMs) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < limitMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return t.elapsed();
}

void turnFor(int ms) {
    turnUntil([] { return false; }, ms);
}

// Each session starts from a fresh configuration, never the user's own nor
// what an earlier session stored.
struct FreshHome {
    QTemporaryDir dir;
    FreshHome() {
        qputenv("HOME", dir.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (dir.path() + "/.config").toLocal8Bit());
    }
};

struct Session {
    FreshHome home;
    sim::PtyHost host;
    Application app;

    explicit Session(const sim::Options &o) : host(o), app(options(host)) {}
    static AppOptions options(sim::PtyHost &host) {
        const QString path = host.start();
        AppOptions a;
        a.extraPorts = [path] { return QList<PortInfo>{PortInfo{path, 0x0483, 0x5740, true, "tinySA4"}}; };
        a.replaceSystemPorts = true;
        return a;
    }
    template <class T>
    T *find(const char *name) {
        return app.windows.main->findChild<T *>(QString::fromLatin1(name));
    }
    bool start() {
        app.start();
        turnUntil([this] { return app.link->model == Model::Ultra; }, 20000);
        return app.link->model == Model::Ultra;
    }
    void narrowSettings() {
        auto *start = find<QDoubleSpinBox>("start_freq");
        auto *stop = find<QDoubleSpinBox>("stop_freq");
        start->setValue(0);
        stop->setValue(6000);
        emit stop->editingFinished();
        find<QCheckBox>("rbw_auto")->setChecked(false);
        find<QCheckBox>("points_auto")->setChecked(false);
        find<QComboBox>("rbw_box")->setCurrentText(QStringLiteral("3"));
        auto *points = find<QSpinBox>("points_box");
        points->setValue(10000);
        emit points->editingFinished();
        turnFor(1500);  // the queued commands go out with the queue timer
    }
    QAbstractButton *runButton() { return find<QAbstractButton>("scan_button"); }
    bool stopped() { return runButton()->text() == QLatin1String("Run") && runButton()->isEnabled(); }
};

QString ms(qint64 v) { return v >= kGiveUpMs ? QStringLiteral("> %1").arg(kGiveUpMs) : QString::number(v); }

void stopCase(int reps) {
    sim::Options o;
    o.speed = sim::Speed::Realistic;
    Session s(o);
    if (!s.start()) {
        std::printf("stop: no instrument\n");
        return;
    }
    s.narrowSettings();
    StallMeter stall;
    for (int i = 0; i < reps; ++i) {
        s.runButton()->click();
        turnFor(3000);
        stall.start();
        QElapsedTimer t;
        t.start();
        s.runButton()->click();
        turnUntil([&] { return s.stopped(); }, kGiveUpMs);
        const qint64 stopMs = t.elapsed();
        turnFor(3000);
        std::printf("stop    RBW 3 kHz, 10000 points: Run again after %s ms, GUI stall at most %lld ms\n",
                    qPrintable(ms(stopMs)), stall.worstMs());
        std::fflush(stdout);
        if (stopMs >= kGiveUpMs) break;
    }
    s.app.shutDown();
}

void quitCase(int reps) {
    for (int i = 0; i < reps; ++i) {
        sim::Options o;
        o.speed = sim::Speed::Realistic;
        Session s(o);
        if (!s.start()) {
            std::printf("quit: no instrument\n");
            return;
        }
        s.narrowSettings();
        s.runButton()->click();
        turnFor(3000);
        QApplication::closeAllWindows();
        QElapsedTimer t;
        t.start();
        s.app.shutDown();
        std::printf("quit    RBW 3 kHz, 10000 points: shutdown took %lld ms\n", t.elapsed());
        std::fflush(stdout);
    }
}

void garbageCase(int reps) {
    for (int i = 0; i < reps; ++i) {
        sim::Options o;
        o.speed = sim::Speed::Realistic;
        o.fault = QStringLiteral("garbage");
        o.faultAfterSweeps = 0;
        Session s(o);
        if (!s.start()) {
            std::printf("garbage: no instrument\n");
            return;
        }
        turnFor(1500);
        StallMeter stall;
        stall.start();
        QElapsedTimer t;
        t.start();
        s.runButton()->click();
        turnUntil([&] { return s.stopped(); }, kGiveUpMs);
        const qint64 endMs = t.elapsed();
        turnFor(5000);
        std::printf("garbage 615 points, RBW 100 kHz: run over after %s ms, GUI stall at most %lld ms\n",
                    qPrintable(ms(endMs)), stall.worstMs());
        std::fflush(stdout);
        s.app.shutDown();
    }
}

// Resident memory of this process, MiB.
double residentMiB() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

void startCase(int reps) {
    for (int depth : {50, 1000}) {
        for (int i = 0; i < reps; ++i) {
            sim::Options o;
            o.speed = sim::Speed::Max;
            Session s(o);
            if (!s.start()) {
                std::printf("start: no instrument\n");
                return;
            }
            auto *points = s.find<QSpinBox>("points_box");
            s.find<QCheckBox>("points_auto")->setChecked(false);
            points->setValue(30000);
            emit points->editingFinished();
            auto *memory = s.find<QSpinBox>("memBox");
            memory->setValue(depth);
            emit memory->editingFinished();
            turnFor(1500);
            const double idle = residentMiB();

            QElapsedTimer t;
            qint64 firstUpdate = -1, firstSweep = -1;
            // Connected after the display's own handler: runs once the update is applied.
            const QMetaObject::Connection c =
                QObject::connect(&s.app.runs->workerSignals(), &WorkerSignals::result, [&](const SweepFrame &f) {
                    if (firstUpdate < 0) firstUpdate = t.elapsed();
                    if (firstSweep < 0 && f.completed > 0) firstSweep = t.elapsed();
                });
            StallMeter stall;
            stall.start();
            t.start();
            s.runButton()->click();
            turnUntil([&] { return firstSweep >= 0; }, 30000);
            const qint64 stallMs = stall.worstMs();
            turnFor(5000);
            const double streaming = residentMiB();
            QObject::disconnect(c);
            s.runButton()->click();
            turnUntil([&] { return s.stopped(); }, 10000);
            const double historyMiB = 30000.0 * depth * 8 / (1 << 20);
            std::printf(
                "start   30000 points, M = %4d: first update %lld ms, first sweep %lld ms, GUI stall at most "
                "%lld ms; RSS idle %.0f MiB, streaming %.0f MiB (history %.0f MiB)\n",
                depth, firstUpdate, firstSweep, stallMs, idle, streaming, historyMiB);
            std::fflush(stdout);
            s.app.shutDown();
        }
    }
}

// Runs a blocking event loop (as the application's) for ms, or until quit.
void waitBlocking(int ms, QEventLoop *loop = nullptr) {
    QEventLoop own;
    QEventLoop &l = loop ? *loop : own;
    QTimer::singleShot(ms, &l, &QEventLoop::quit);
    l.exec();
}

double threadCpuMs() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Notes the first paint of a widget after it was armed.
class FirstPaint : public QObject {
public:
    QElapsedTimer clock;
    QEventLoop *loop = nullptr;
    qint64 paintedNs = -1;
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Paint && paintedNs < 0) {
            paintedNs = clock.nsecsElapsed();
            if (loop) loop->quit();
        }
        return false;
    }
};

void menuCase(int reps) {
    sim::Options o;
    o.speed = sim::Speed::Max;
    Session s(o);
    if (!s.start()) {
        std::printf("menu: no instrument\n");
        return;
    }
    QMenuBar *bar = s.app.windows.main->menuBar();
    QAction *file = bar ? bar->actions().value(0) : nullptr;
    QMenu *menu = file ? file->menu() : nullptr;
    if (!menu) {
        std::printf("menu: no File menu\n");
        return;
    }
    waitBlocking(1000);
    auto measure = [&](const char *label) {
        std::vector<double> times;
        int missed = 0;
        const double cpu0 = threadCpuMs();
        QElapsedTimer wall;
        wall.start();
        for (int i = 0; i < std::max(reps, 15); ++i) {
            FirstPaint first;
            QEventLoop loop;
            first.loop = &loop;
            menu->installEventFilter(&first);
            const QPoint at = bar->actionGeometry(file).center();
            first.clock.start();
            QCoreApplication::postEvent(bar, new QMouseEvent(QEvent::MouseButtonPress, at, bar->mapToGlobal(at),
                                                             Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
            waitBlocking(5000, &loop);
            menu->removeEventFilter(&first);
            if (first.paintedNs < 0) ++missed;
            else times.push_back(first.paintedNs / 1e6);
            menu->hide();
            waitBlocking(250);
        }
        const double cpuShare = (threadCpuMs() - cpu0) / double(wall.elapsed());
        std::sort(times.begin(), times.end());
        const double median = times.empty() ? -1 : times[times.size() / 2];
        const double worst = times.empty() ? -1 : times.back();
        std::printf(
            "menu    %-9s: click to menu painted median %.1f ms, worst %.1f ms (%zu shown, %d not within 5 s); "
            "GUI thread %.0f %% of a core\n",
            label, median, worst, times.size(), missed, 100 * cpuShare);
        std::fflush(stdout);
    };
    measure("idle");
    s.runButton()->click();
    waitBlocking(3000);
    measure("streaming");
    s.runButton()->click();
    turnUntil([&] { return s.stopped(); }, 10000);
    s.app.shutDown();
}

}  // namespace

int main(int argc, char **argv) {
    int reps = 3;
    QStringList cases{"stop", "quit", "garbage", "start", "menu"};
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--reps") && i + 1 < argc) reps = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--case") && i + 1 < argc) cases = QStringList{QString::fromLatin1(argv[++i])};
    }
    FreshHome home;  // nothing of the user's own, from the start
    QCoreApplication::setAttribute(Qt::AA_UseDesktopOpenGL);
    QApplication qapp(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    if (cases.contains("stop")) stopCase(reps);
    if (cases.contains("quit")) quitCase(reps);
    if (cases.contains("garbage")) garbageCase(reps);
    if (cases.contains("start")) startCase(reps);
    if (cases.contains("menu")) menuCase(reps);
    return 0;
}
