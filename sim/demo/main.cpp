// orvanta-demo: Orvanta with simulated tinySA instruments attached.
//
// Each simulated instrument runs behind a pseudo-terminal, so the application
// reaches it through its real serial code; only the port enumeration is added.
// `orvanta-demo --help` lists the options (model, firmware build, faults,
// unplugging and plugging in while the application runs, ...).
#include <QFile>
#include <QStringList>
#include <QTextStream>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/Application.h"
#include "app/StatusPanel.h"
#include "app/SweepPanel.h"
#include "link/InstrumentLink.h"
#include "sim/demo/DemoArgs.h"
#include "sim/demo/DemoInstruments.h"

namespace {

// Flushes after each line so a program reading a pipe sees every status line as it happens.
void printLine(const QString &line) {
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// The extras of the demo, wired once start-up is through.
void wireExtras(orvanta::Application &app, const demo::DemoArgs &args) {
    using orvanta::InstrumentLink;
    if (args.printStatus) {
        // The current state is printed once before connecting, so there is a first line even if
        // the connection never changes.
        printLine(QStringLiteral("connection: ") + app.status->connection());
        QObject::connect(app.link, &InstrumentLink::connectionChanged, &app,
                         [](const QString &text) { printLine(QStringLiteral("connection: ") + text); });
        QObject::connect(app.status, &orvanta::StatusPanel::reported, &app,
                         [](const QString &text) { printLine(QStringLiteral("report: ") + text); });
    }
    if (args.run) {
        // Shared with the lambda so Run is pressed only the first time the link turns Ready, not
        // again after a reconnect or replug.
        auto pressed = std::make_shared<bool>(false);
        QObject::connect(app.link, &InstrumentLink::connectionChanged, &app, [&app, pressed] {
            if (*pressed || app.link->linkStatus().state != orvanta::LinkState::Ready) return;
            *pressed = true;
            // Deferred to the event loop so the scan starts after the connectionChanged handlers
            // have returned; it is skipped if a sweep is already running.
            QTimer::singleShot(0, app.sweep, [&app] {
                if (!app.runState.sweeping) app.sweep->scan();
            });
        });
    }
}

}  // namespace

int main(int argc, char **argv) {
    QStringList raw;
    // argv[0] is left out because parseArgs reads the arguments without the program name.
    for (int i = 1; i < argc; ++i) raw << QString::fromLocal8Bit(argv[i]);
    demo::DemoArgs args;
    QString why;
    switch (demo::parseArgs(raw, &args, &why)) {
    case demo::ParseOutcome::Help:
        std::fputs(demo::helpText().toUtf8().constData(), stdout);
        return 0;
    case demo::ParseOutcome::Error:
        std::fprintf(stderr, "orvanta-demo: %s\nTry 'orvanta-demo --help' for the options.\n", qPrintable(why));
        return 2;
    case demo::ParseOutcome::Run:
        break;
    }

    // Created before the application and kept alive past runApplication, because the extraPorts
    // and started lambdas capture it by reference.
    demo::DemoInstruments instruments(args);
    if (!instruments.plugInInitial(&why)) {
        std::fprintf(stderr, "orvanta-demo: cannot start the simulated instrument: %s\n", qPrintable(why));
        return 1;
    }

    orvanta::AppOptions options;
    options.extraPorts = [&instruments] { return instruments.ports(); };
    options.replaceSystemPorts = true;  // only the simulated instruments
    options.started = [&instruments, &args](orvanta::Application &app) {
        instruments.startSchedule();
        wireExtras(app, args);
    };
    // Rebuilds argc and argv for Qt from the program name and the passed-on arguments; qtArgs owns
    // the bytes that qtArgv points into, so it must outlive runApplication, and the final null
    // follows the argv convention.
    std::vector<QByteArray> qtArgs{QByteArray(argv[0])};
    for (const QString &a : args.passOn) qtArgs.push_back(a.toLocal8Bit());
    std::vector<char *> qtArgv;
    for (QByteArray &a : qtArgs) qtArgv.push_back(a.data());
    qtArgv.push_back(nullptr);
    // Counts the arguments only, not the terminating null.
    int qtArgc = int(qtArgs.size());
    const int status = orvanta::runApplication(qtArgc, qtArgv.data(), options);

    // Runs after the application has returned, so every command line sent during the session is
    // included; a transcript file that cannot be opened is skipped without a message.
    const QStringList lines = instruments.stopAll();
    if (!args.transcript.isEmpty()) {
        QFile f(args.transcript);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            QTextStream out(&f);
            for (const QString &l : lines) out << l << '\n';
        }
    }
    // The demo exits with the application's own status.
    return status;
}
