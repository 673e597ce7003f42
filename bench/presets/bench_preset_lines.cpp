// Preset marker lines with a large preset table. The whole application is
// started in this process, without an instrument, over a fresh home whose
// database holds the shipped presets alone (82) or 60 000 more, laid out as a
// planner's channel list gives them (every 12.5 kHz from 100 MHz, a third
// fixed frequencies, the rest 200 kHz bands, several types and colours), with
// the preset lines and their labels on.
//
//   start   from the construction of the application until start-up has
//           returned and the event loop has drained what it queued (the
//           first repaint of the main graph included): the window answers.
//           Also the longest GUI-thread stall in the second after that and
//           the resident memory.
//   span    with the large table: a change of the frequency fields as the
//           user makes it (centre and span, then the change handler) until
//           the graph has been repainted and the event loop has drained.
//
// Targets: a start with 60 000 presets within 0.1 s of a start with 82; a span
// change under 50 ms.
//
// A timed program, not a test: it prints the figures and exits 0. Needs a
// display: xvfb-run -a -s "-screen 0 1600x1000x24" build/bin/bench_preset_lines [--reps N] [--presets N]
// (--presets: the number added to the shipped ones, 60 000 unless given).
#include <QApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <qcustomplot.h>
#include <vector>

#include "app/Application.h"
#include "base/Windows.h"
#include "app/SweepPanel.h"
#include "display/MarkerView.h"

using namespace orvanta;

namespace {

QString seed() {
    const QByteArray dir = qgetenv("ORVANTA_RESOURCE_DIR");
    return (dir.isEmpty() ? QString::fromLatin1(ORVANTA_BUILT_RESOURCE_DIR) : QString::fromLocal8Bit(dir)) +
           QStringLiteral("/Kelvoprefs.db");
}

double residentMiB() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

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
        last_ = worst_ = 0;
        timer_.start();
    }
    qint64 worstMs() { return std::max(worst_, clock_.elapsed() - last_); }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0, worst_ = 0;
};

// Turns the event loop until everything queued so far, and everything that
// queued in turn, has run: two zero timers in a row with no repaint of the
// graph between them.
void drain(QCustomPlot *graph) {
    for (;;) {
        int replots = 0;
        auto c = QObject::connect(graph, &QCustomPlot::afterReplot, [&replots] { ++replots; });
        bool fired = false;
        QTimer::singleShot(0, [&fired] { fired = true; });
        while (!fired) QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QObject::disconnect(c);
        if (replots == 0) return;
    }
}

// A home whose database holds the shipped presets and `extra` more.
struct Home {
    QTemporaryDir dir;
    explicit Home(int extra) {
        qputenv("HOME", dir.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (dir.path() + "/.config").toLocal8Bit());
        qputenv("XDG_CONFIG_DIRS", (dir.path() + "/etc").toLocal8Bit());
        const QString folder = dir.path() + "/.config/Orvanta";
        QDir().mkpath(folder);
        const QString db = folder + "/Kelvoprefs.db";
        QFile::copy(seed(), db);
        QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner);
        {
            QSqlDatabase conn = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-fill"));
            conn.setDatabaseName(db);
            conn.open();
            conn.transaction();
            QSqlQuery q(conn);
            q.prepare(QStringLiteral(
                "INSERT INTO frequencies (name, type, startF, stopF, visible, colour) VALUES (?, ?, ?, ?, 1, ?)"));
            const int colours[] = {53, 64, 90, 30};
            for (int i = 0; i < extra; ++i) {
                const qint64 start = 100000000LL + qint64(i) * 12500;
                q.addBindValue(QStringLiteral("Channel %1").arg(i));
                q.addBindValue(1 + i % 4);
                q.addBindValue(start);
                q.addBindValue(i % 3 == 0 ? 0 : start + 200000);
                q.addBindValue(colours[i % 4]);
                q.exec();
            }
            conn.commit();
            // As the application leaves a database it has opened once (the
            // import that brought the presets in ran in it).
            q.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS frequencies_by_start ON frequencies (startF)"));
            conn.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("bench-fill"));
    }
};

struct StartFigures {
    double ms = 0, stallMs = 0, rssMiB = 0;
};

std::unique_ptr<Application> startApp(StartFigures *f) {
    AppOptions options;
    options.extraPorts = [] { return QList<PortInfo>{}; };
    options.replaceSystemPorts = true;
    QElapsedTimer t;
    t.start();
    auto app = std::make_unique<Application>(options);
    app->start();
    auto *graph = app->windows.main->findChild<QCustomPlot *>(QStringLiteral("graphWidget"));
    drain(graph);
    f->ms = double(t.nsecsElapsed()) / 1e6;
    StallMeter stall;
    stall.start();
    QElapsedTimer second;
    second.start();
    while (second.elapsed() < 1000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    f->stallMs = double(stall.worstMs());
    f->rssMiB = residentMiB();
    return app;
}

void stopApp(std::unique_ptr<Application> app) {
    app->shutDown();
    for (QWidget *w : QApplication::topLevelWidgets()) w->hide();
    app.reset();
    QCoreApplication::processEvents();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char **argv) {
    int reps = 3, large = 60000;
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--reps")) reps = std::max(1, std::atoi(argv[i + 1]));
        if (!std::strcmp(argv[i], "--presets")) large = std::max(0, std::atoi(argv[i + 1]));
    }
    QApplication qapp(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\ndefault.info=false"));

    std::printf("preset lines: start-up and span changes (medians of %d)\n", reps);
    {
        // The first start in a process also loads fonts, plugins and the
        // forms' resources: not counted.
        Home home(0);
        StartFigures f;
        stopApp(startApp(&f));
    }
    double startMs[2] = {0, 0};
    const int extras[2] = {0, large};
    for (int c = 0; c < 2; ++c) {
        std::vector<double> ms, stall, rss;
        for (int r = 0; r < reps; ++r) {
            Home home(extras[c]);
            StartFigures f;
            auto app = startApp(&f);
            ms.push_back(f.ms);
            stall.push_back(f.stallMs);
            rss.push_back(f.rssMiB);
            stopApp(std::move(app));
        }
        startMs[c] = median(ms);
        std::printf("start  %6d presets: %8.1f ms to an idle window, then worst stall %5.1f ms, RSS %6.1f MiB\n",
                    82 + extras[c], startMs[c], median(stall), median(rss));
    }
    std::printf("start  difference:      %8.1f ms (target: under 100 ms)\n", startMs[1] - startMs[0]);

    Home home(extras[1]);
    StartFigures f;
    auto app = startApp(&f);
    auto *graph = app->windows.main->findChild<QCustomPlot *>(QStringLiteral("graphWidget"));
    auto *centre = app->windows.main->findChild<QDoubleSpinBox *>(QStringLiteral("centre_freq"));
    auto *span = app->windows.main->findChild<QDoubleSpinBox *>(QStringLiteral("span_freq"));
    struct Span {
        const char *what;
        double centreMHz, spanMHz;
    };
    const Span spans[] = {{"1 MHz in the table", 433.0, 1},      {"20 MHz in the table", 500.0, 20},
                          {"all of it (0-6 GHz)", 3000.0, 6000}, {"100 MHz, half of it", 850.0, 100},
                          {"outside (2.4 GHz)", 2440.0, 80},     {"back to 1 MHz", 433.0, 1}};
    double worst = 0;
    for (const Span &s : spans) {
        std::vector<double> ms;
        for (int r = 0; r < reps; ++r) {
            // From elsewhere each time, so that every repetition changes the range.
            centre->setValue(5000);
            span->setValue(10);
            app->sweep->freq_changed(true);
            drain(graph);
            QElapsedTimer t;
            t.start();
            centre->setValue(s.centreMHz);
            span->setValue(s.spanMHz);
            app->sweep->freq_changed(true);
            drain(graph);
            ms.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        const double m = median(ms);
        worst = std::max(worst, m);
        std::printf("span   %-22s %8.1f ms, %d preset lines drawn\n", s.what, m,
                    int(app->markerViews[0]->fifo.size() + app->markerViews[1]->fifo.size()));
    }
    std::printf("span   worst:                 %8.1f ms (target: under 50 ms)\n", worst);
    stopApp(std::move(app));
    return 0;
}
