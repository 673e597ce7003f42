/*
 * Turns the demo's command line into a DemoArgs and builds the --help text. parseArgs reads the
 * arguments once, left to right: single-dash ones go to passOn, each "--" option is split into
 * name and value, its value is checked, and parsing stops at the first error or at --help.
 * helpText joins a fixed option list with one line per fault from sim::faultNames, adding the
 * fault's meaning when faultMeaning knows it. The three timed options share one check of their
 * seconds.
 */
#include "sim/demo/DemoArgs.h"

#include <QMap>
#include <cmath>

namespace demo {

namespace {
// Accepts a number of seconds from 0 to 86400 (one day); "2.5" gives 2.5. On false, *out is left
// as it was, so the field keeps its default of -1, meaning the event never happens.
bool seconds(const QString &text, double *out) {
    bool ok = false;
    const double v = text.toDouble(&ok);
    // The range test alone would let NaN through, since every comparison with NaN is false;
    // isfinite rejects it and the infinities.
    if (!ok || !std::isfinite(v) || v < 0 || v > 86400) return false;
    *out = v;
    return true;
}

// What each fault does, for the help text.
QString faultMeaning(const QString &name) {
    // Built once, on the first call. A fault name that has no entry here still gets a help line,
    // with the name alone.
    static const QMap<QString, QString> meaning{
        {QStringLiteral("touch"), QStringLiteral("the screen is touched during a sweep: the run ends")},
        {QStringLiteral("stall"), QStringLiteral("the stream stops in the middle of a sweep")},
        {QStringLiteral("garbage"), QStringLiteral("from the middle of a sweep on, every byte is random")},
        {QStringLiteral("separator"), QStringLiteral("wrong bytes between two streamed sweeps")},
        {QStringLiteral("disconnect"), QStringLiteral("the instrument vanishes in the middle of a sweep")},
        {QStringLiteral("utf8"), QStringLiteral("version and battery replies carry bytes that are not UTF-8")},
        {QStringLiteral("version"), QStringLiteral("\"version\" is answered with another product's text")},
        {QStringLiteral("correction"), QStringLiteral("correction-table updates are refused")},
        {QStringLiteral("sdcard"), QStringLiteral("two extra SD-card files: one ends short, one announces 2 GB")},
        {QStringLiteral("markup"), QStringLiteral("the battery reply is rich-text markup with control bytes")},
        {QStringLiteral("mute"),
         QStringLiteral("the instrument hangs, its port open: in a sweep, or once identified with --fault-after 0")},
    };
    // value() returns an empty QString for an unknown name, which helpText takes as having no
    // meaning to print.
    return meaning.value(name);
}
}  // namespace

QString helpText() {
    QString faults;
    // The order of the help lines follows sim::faultNames, not the alphabetical order of the map.
    for (const QString &f : sim::faultNames()) {
        const QString meaning = faultMeaning(f);
        // arg(f, -12) pads the name on the right to 12 characters, so "touch" is followed by 7
        // spaces and the meanings line up; a longer name is not cut and pushes its meaning to the
        // right.
        faults += QStringLiteral("                           %1%2\n")
                      .arg(f, -12)
                      .arg(meaning.isEmpty() ? QString() : QStringLiteral(" ") + meaning);
    }
    return QStringLiteral(
               "usage: orvanta-demo [OPTION]...\n"
               "Orvanta with simulated tinySA instruments attached (pseudo-terminals).\n"
               "\n"
               "  --model ultra|basic    the instrument's model (default ultra)\n"
               "  --build N              firmware build number (default 240; below 177: one sweep per command)\n"
               "  --speed realistic|max  sweep pacing (default realistic)\n"
               "  --devices N            instruments attached at start, 0 to 8 (default 1)\n"
               "  --fault NAME           fault the instruments inject, one of:\n") +
           faults +
           QStringLiteral(
               "  --fault-after N        completed sweeps before a stream fault fires (default 3)\n"
               "  --seed N               random seed of the scene (default 1)\n"
               "  --unplug-at S          unplug the first instrument S seconds after start\n"
               "  --replug S             an instrument that went away (unplugged, or the disconnect\n"
               "                         fault) is plugged in again S seconds later, on a new\n"
               "                         pseudo-terminal, without the fault\n"
               "  --plug-later S         plug in one more instrument (without the fault) S seconds\n"
               "                         after start\n"
               "  --run                  press Run once the first instrument is identified\n"
               "  --print-status         write the status bar's connection state and reports to\n"
               "                         standard output as they change (\"connection: ...\",\n"
               "                         \"report: ...\")\n"
               "  --device PATH          present the serial device PATH as the one tinySA instead\n"
               "  --transcript FILE      at exit, write every command line the simulated\n"
               "                         instruments received to FILE\n"
               "  --help                 show this text\n"
               "Arguments with a single dash (-platform xcb, ...) go to Qt.\n");
}

// Fills *a in place: options that are not given keep their values, a repeated option keeps its
// last value, and options read before an error stay applied. --help wins only if it comes before
// any error: "--bogus --help" gives Error, "--help --bogus" gives Help.
ParseOutcome parseArgs(const QStringList &args, DemoArgs *a, QString *message) {
    auto fail = [message](const QString &why) {
        *message = why;
        return ParseOutcome::Error;
    };
    for (int i = 0; i < args.size(); ++i) {
        const QString arg = args.at(i);
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) return ParseOutcome::Help;
        // Every argument without a leading "--" is passed on, including bare words, so "-platform
        // xcb" reaches Qt as two arguments.
        if (!arg.startsWith(QLatin1String("--"))) {
            a->passOn << arg;
            continue;
        }
        // --name=value and --name value alike.
        QString name = arg;
        QString value;
        bool inlineValue = false;
        // Splits at the first '=', so "--transcript=a=b.txt" names the file "a=b.txt". "--seed="
        // gives an empty value that then fails the number check.
        const int eq = arg.indexOf(QLatin1Char('='));
        if (eq > 0) {
            name = arg.left(eq);
            value = arg.mid(eq + 1);
            inlineValue = true;
        }
        static const QStringList flags{QStringLiteral("--run"), QStringLiteral("--print-status")};
        static const QStringList valued{
            QStringLiteral("--model"),     QStringLiteral("--build"),  QStringLiteral("--speed"),
            QStringLiteral("--devices"),   QStringLiteral("--fault"),  QStringLiteral("--fault-after"),
            QStringLiteral("--seed"),      QStringLiteral("--device"), QStringLiteral("--transcript"),
            QStringLiteral("--unplug-at"), QStringLiteral("--replug"), QStringLiteral("--plug-later")};
        if (flags.contains(name)) {
            // "--run=1" is refused rather than ignored.
            if (inlineValue) return fail(QStringLiteral("%1 takes no value").arg(name));
            if (name == QLatin1String("--run")) a->run = true;
            else a->printStatus = true;
            continue;
        }
        if (!valued.contains(name)) return fail(QStringLiteral("unknown option %1").arg(name));
        // The next argument is taken as the value whatever it looks like, so "--transcript --run"
        // writes the transcript to a file named "--run".
        if (!inlineValue) {
            if (i + 1 >= args.size()) return fail(QStringLiteral("%1 needs a value").arg(name));
            value = args.at(++i);
        }
        // Starts true so the options without a numeric check pass the common test at the end;
        // options that give their own message return early instead.
        bool ok = true;
        if (name == QLatin1String("--model")) {
            if (!sim::parseModel(value, &a->options.model))
                return fail(QStringLiteral("--model takes ultra or basic, not \"%1\"").arg(value));
        } else if (name == QLatin1String("--build")) {
            a->options.build = value.toInt(&ok);
            // Only negative builds are refused; there is no upper limit.
            ok = ok && a->options.build >= 0;
        } else if (name == QLatin1String("--speed")) {
            if (value == QLatin1String("realistic")) a->options.speed = sim::Speed::Realistic;
            else if (value == QLatin1String("max")) a->options.speed = sim::Speed::Max;
            else return fail(QStringLiteral("--speed takes realistic or max, not \"%1\"").arg(value));
        } else if (name == QLatin1String("--devices")) {
            a->devices = value.toInt(&ok);
            // Allows 0, which starts the demo with no instruments plugged in.
            ok = ok && a->devices >= 0 && a->devices <= 8;
        } else if (name == QLatin1String("--fault")) {
            if (!sim::faultNames().contains(value))
                return fail(QStringLiteral("unknown fault \"%1\" (faults: %2)")
                                .arg(value, sim::faultNames().join(QStringLiteral(", "))));
            a->options.fault = value;
        } else if (name == QLatin1String("--fault-after")) {
            a->options.faultAfterSweeps = value.toInt(&ok);
            ok = ok && a->options.faultAfterSweeps >= 0;
        } else if (name == QLatin1String("--seed")) {
            // toUInt refuses negative numbers and anything above 4294967295.
            a->options.seed = value.toUInt(&ok);
        } else if (name == QLatin1String("--device")) {
            a->externalDevice = value;
        } else if (name == QLatin1String("--transcript")) {
            a->transcript = value;
        } else if (name == QLatin1String("--unplug-at")) {
            ok = seconds(value, &a->unplugAt);
        } else if (name == QLatin1String("--replug")) {
            ok = seconds(value, &a->replugAfter);
        } else if (name == QLatin1String("--plug-later")) {
            ok = seconds(value, &a->plugLater);
        }
        // One message shared by every failed numeric or seconds value, for example: --devices: "9"
        // is not a valid value.
        if (!ok) return fail(QStringLiteral("%1: \"%2\" is not a valid value").arg(name, value));
    }
    // Reached only when every argument was read without --help or an error.
    return ParseOutcome::Run;
}

}  // namespace demo
