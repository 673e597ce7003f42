// Resident memory and time of loading the eight forms and showing the main
// window, with Qt's plain form loader (it maps every Qt Designer plugin
// installed on the machine into the process) and with the application's
// loader (none). Each loader runs in a process of its own, so that neither
// sees what the other mapped; without arguments the program runs both and
// prints them side by side.
//
//   bench_forms                      both loaders, --reps runs each (default 3)
//   bench_forms --loader plain|forms one run, one line of figures
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTextStream>
#include <QTimer>
#include <QUiLoader>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include <qcustomplot.h>

#include "app/FormLoader.h"

namespace {

const char *const kForms[] = {"spectrum.ui",   "bands.ui",  "settings.ui", "filebrowse.ui",
                              "phasenoise.ui", "fading.ui", "pattern.ui",  "offset.ui"};

// Kilobytes of VmRSS, or -1 without /proc.
long rssKb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

int designerLibraries() {
    QFile f(QStringLiteral("/proc/self/maps"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    QStringList libs;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.contains("/designer/")) libs << QString::fromLocal8Bit(line.mid(line.lastIndexOf(' ') + 1));
    libs.removeDuplicates();
    return libs.size();
}

// Qt's loader as a program gets it by default; it makes the plot widgets the
// same way as the application's, so the two differ only in the plugins.
class PlainLoader : public QUiLoader {
public:
    QWidget *createWidget(const QString &className, QWidget *parent, const QString &name) override {
        if (className == QLatin1String("QCustomPlot")) {
            auto *plot = new QCustomPlot(parent);
            plot->setObjectName(name);
            return plot;
        }
        return QUiLoader::createWidget(className, parent, name);
    }
};

int runOne(const QString &which) {
    const QString dir = orvanta::resourceDirectory();
    const long baseKb = rssKb();
    QElapsedTimer t;
    t.start();
    std::unique_ptr<QUiLoader> loader;
    if (which == QLatin1String("plain")) loader = std::make_unique<PlainLoader>();
    else loader = std::make_unique<orvanta::FormLoader>();
    std::vector<std::unique_ptr<QWidget>> windows;
    for (const char *form : kForms) {
        QFile file(QDir(dir).filePath(QString::fromLatin1(form)));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot open %s\n", qPrintable(file.fileName()));
            return 2;
        }
        QWidget *w = loader->load(&file);
        if (!w) {
            std::fprintf(stderr, "cannot load %s: %s\n", form, qPrintable(loader->errorString()));
            return 2;
        }
        windows.emplace_back(w);
    }
    const qint64 loadMs = t.elapsed();
    windows.front()->show();
    // Idle: the main window shown and every pending event handled, then a
    // second without anything to do.
    QTimer::singleShot(1000, qApp, &QApplication::quit);
    qApp->exec();
    std::printf("%s %ld %ld %lld %d\n", qPrintable(which), baseKb, rssKb(), loadMs, designerLibraries());
    return 0;
}

struct Figures {
    long baseKb = 0, idleKb = 0;
    qint64 loadMs = 0;
    int plugins = 0;
};

bool runChild(const QString &which, Figures *out) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--loader"), which});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) return false;
    QString name;
    QTextStream in(p.readAllStandardOutput());
    in >> name >> out->baseKb >> out->idleKb >> out->loadMs >> out->plugins;
    return name == which;
}

}  // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int at = args.indexOf(QStringLiteral("--loader"));
    if (at >= 0 && at + 1 < args.size()) return runOne(args.at(at + 1));
    const int repsAt = args.indexOf(QStringLiteral("--reps"));
    const int reps = repsAt >= 0 && repsAt + 1 < args.size() ? std::max(1, args.at(repsAt + 1).toInt()) : 3;

    std::printf("%-7s %12s %12s %12s %10s %8s\n", "loader", "before (MB)", "idle (MB)", "forms (MB)", "load (ms)",
                "plugins");
    for (const char *which : {"plain", "forms"}) {
        std::vector<Figures> runs;
        for (int i = 0; i < reps; ++i) {
            Figures f;
            if (!runChild(QString::fromLatin1(which), &f)) {
                std::fprintf(stderr, "the %s run failed\n", which);
                return 1;
            }
            runs.push_back(f);
        }
        // The median run by idle memory.
        std::sort(runs.begin(), runs.end(), [](const Figures &a, const Figures &b) { return a.idleKb < b.idleKb; });
        const Figures &m = runs[runs.size() / 2];
        std::printf("%-7s %12.1f %12.1f %12.1f %10lld %8d\n", which, m.baseKb / 1024.0, m.idleKb / 1024.0,
                    (m.idleKb - m.baseKb) / 1024.0, m.loadMs, m.plugins);
    }
    std::printf(
        "plain: Qt's form loader with the machine's Designer plugins; forms: the application's loader.\n"
        "before: resident memory with the application object only; idle: after loading the eight forms,\n"
        "showing the main window and a second without work (median of %d runs).\n",
        reps);
    return 0;
}
