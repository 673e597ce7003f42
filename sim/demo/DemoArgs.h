#pragma once
// The command line of orvanta-demo: what the simulated instruments are and
// what happens to them while the application runs.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

#include "sim/lib/Options.h"

namespace demo {

struct DemoArgs {
    sim::Options options;      // model, build, speed, fault, seed of every instrument
    int devices = 1;           // instruments attached at start (0 to 8)
    QString externalDevice;    // --device: a serial device presented as the one tinySA
    QString transcript;        // --transcript: file for every command line received
    double unplugAt = -1;      // s after start; < 0: never
    double replugAfter = -1;   // s after an instrument went away; < 0: it stays away
    double plugLater = -1;     // s after start, one more instrument; < 0: none
    bool run = false;          // press Run once the first instrument is identified
    bool printStatus = false;  // connection state and reports on standard output
    QStringList passOn;        // single-dash arguments, left for Qt (-platform ...)
};

enum class ParseOutcome { Run, Help, Error };

// Reads the arguments (without the program name). On Error, *message says
// what is wrong in one line.
ParseOutcome parseArgs(const QStringList &args, DemoArgs *out, QString *message);

// The --help text: every option, every fault name.
QString helpText();

}  // namespace demo
