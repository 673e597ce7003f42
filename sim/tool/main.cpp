// tinysa-sim: serves a simulated tinySA on a pseudo-terminal until SIGINT or
// SIGTERM. The first line on stdout is the device path to open.
//
//   tinysa-sim [--model ultra|basic] [--tag vX.Y] [--build N] [--speed realistic|max]
//              [--fault NAME] [--fault-after N] [--seed N] [--transcript FILE]
#include <QCommandLineParser>
#include <QRegularExpression>
#include <QCoreApplication>
#include <QFile>
#include <csignal>
#include <cstdio>
#include <pthread.h>

#include "sim/lib/PtyHost.h"

namespace {
// Prints the message on stderr with the program prefix and returns exit status 2, which main
// passes straight back.
int fail(const QString &message) {
    std::fprintf(stderr, "tinysa-sim: %s\n", qPrintable(message));
    return 2;
}
}  // namespace

int main(int argc, char **argv) {
    // Block the stop signals in every thread; the main thread waits for them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // The mask is set before QCoreApplication and the host exist, so threads started later inherit
    // it. SIGINT or SIGTERM then stays pending until sigwait takes it, rather than ending the
    // process before the host is stopped and the transcript written.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tinysa-sim"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Simulated tinySA instrument on a pseudo-terminal."));
    parser.addHelpOption();
    const QCommandLineOption model(QStringLiteral("model"), QStringLiteral("ultra or basic."), QStringLiteral("model"),
                                   QStringLiteral("ultra"));
    const QCommandLineOption build(QStringLiteral("build"), QStringLiteral("Firmware build number."),
                                   QStringLiteral("N"), QStringLiteral("240"));
    const QCommandLineOption tag(QStringLiteral("tag"), QStringLiteral("Firmware release tag, e.g. v1.3."),
                                 QStringLiteral("tag"), QStringLiteral("v1.4"));
    const QCommandLineOption speed(QStringLiteral("speed"), QStringLiteral("realistic or max."),
                                   QStringLiteral("speed"), QStringLiteral("realistic"));
    const QCommandLineOption fault(QStringLiteral("fault"),
                                   QStringLiteral("Fault to inject: ") + sim::faultNames().join(QStringLiteral(", ")),
                                   QStringLiteral("name"));
    const QCommandLineOption faultAfter(QStringLiteral("fault-after"),
                                        QStringLiteral("Completed sweeps before a stream fault."), QStringLiteral("N"),
                                        QStringLiteral("3"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Random seed."), QStringLiteral("N"),
                                  QStringLiteral("1"));
    const QCommandLineOption transcript(QStringLiteral("transcript"),
                                        QStringLiteral("Write the received command lines to FILE on exit."),
                                        QStringLiteral("FILE"));
    parser.addOptions({model, tag, build, speed, fault, faultAfter, seed, transcript});
    // process() handles --help and rejects unknown options before any value is read. Every option
    // has a default except fault and transcript.
    parser.process(app);

    sim::Options options;
    // Each check below returns status 2 before the host is created, so a bad option never opens a
    // pseudo-terminal.
    if (!sim::parseModel(parser.value(model), &options.model)) return fail(QStringLiteral("unknown model"));
    bool ok = false;
    options.build = parser.value(build).toInt(&ok);
    // toInt clears ok on non-numeric text. A negative number parses but is still refused.
    if (!ok || options.build < 0) return fail(QStringLiteral("bad build number"));
    options.tag = parser.value(tag);
    // The tag must be exactly "v", digits, a dot, digits: "v1.4" passes, while "v1", "1.4" and
    // "v1.4.2" fail.
    if (!QRegularExpression(QStringLiteral("^v\\d+\\.\\d+$")).match(options.tag).hasMatch())
        return fail(QStringLiteral("bad tag"));
    if (parser.value(speed) == QLatin1String("realistic")) options.speed = sim::Speed::Realistic;
    else if (parser.value(speed) == QLatin1String("max")) options.speed = sim::Speed::Max;
    else return fail(QStringLiteral("unknown speed"));
    options.fault = parser.value(fault);
    // An empty value means no fault. Any other name must be one of faultNames(), the same list the
    // help text shows.
    if (!options.fault.isEmpty() && !sim::faultNames().contains(options.fault))
        return fail(QStringLiteral("unknown fault"));
    options.faultAfterSweeps = parser.value(faultAfter).toInt(&ok);
    if (!ok || options.faultAfterSweeps < 0) return fail(QStringLiteral("bad --fault-after"));
    // toUInt refuses a leading minus, so a negative seed fails here.
    options.seed = parser.value(seed).toUInt(&ok);
    if (!ok) return fail(QStringLiteral("bad seed"));

    sim::PtyHost host(options);
    const QString path = host.start();
    // An empty path is how start reports failure, and errorString then gives the reason.
    if (path.isEmpty()) return fail(host.errorString());
    // The path goes out as the first stdout line and is flushed at once. On a pipe stdout is
    // block-buffered, so a parent waiting for this line would otherwise stall.
    std::printf("%s\n", qPrintable(path));
    std::fflush(stdout);

    int received = 0;
    // The main thread blocks here and never runs a Qt event loop. The number of the signal
    // received is not used.
    sigwait(&stopSignals, &received);
    host.stop();

    // The transcript is read after stop, and only when --transcript was given. A file that cannot
    // be opened gives status 2 even though the host has already stopped.
    if (parser.isSet(transcript)) {
        QFile file(parser.value(transcript));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return fail(file.errorString());
        // Each received command line is written as UTF-8 followed by one newline, replacing any
        // earlier content of the file.
        for (const QString &line : host.transcript()) file.write(line.toUtf8() + '\n');
    }
    return 0;
}
