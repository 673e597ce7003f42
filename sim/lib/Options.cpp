/*
 * Turns the simulator's Options into what the simulated firmware reports: the version reply with
 * its commit hash, the Ultra's hardware line, the USB product string and the model names in both
 * directions. It also provides a version comparison that gates firmware features. Each function
 * depends only on its arguments, and the hash lookup reads one static table.
 */
#include "sim/lib/Options.h"

#include <QMap>

namespace sim {

// Eleven names, one per fault described beside Options::fault; the empty string that means no
// fault is not in the list.
QStringList faultNames() {
    return {QStringLiteral("touch"),     QStringLiteral("stall"),      QStringLiteral("garbage"),
            QStringLiteral("separator"), QStringLiteral("disconnect"), QStringLiteral("utf8"),
            QStringLiteral("version"),   QStringLiteral("correction"), QStringLiteral("sdcard"),
            QStringLiteral("markup"),    QStringLiteral("mute")};
}

namespace {
// Abbreviated commit hashes of builds seen on real instruments.
QString hashFor(const QString &tag, int build) {
    // Keyed by tag, a hyphen and the build number, so v1.4 build 240 is looked up as "v1.4-240".
    static const QMap<QString, QString> known{{QStringLiteral("v1.4-143"), QStringLiteral("864bb27")},
                                              {QStringLiteral("v1.4-170"), QStringLiteral("8e96644")},
                                              {QStringLiteral("v1.4-187"), QStringLiteral("c385f30")},
                                              {QStringLiteral("v1.4-196"), QStringLiteral("1e9c187")},
                                              {QStringLiteral("v1.4-240"), QStringLiteral("f5d5bed")},
                                              {QStringLiteral("v1.3-317"), QStringLiteral("9d82970")}};
    const auto it = known.constFind(tag + QLatin1Char('-') + QString::number(build));
    // Any tag and build pair missing from the table falls through to the computed hash below.
    if (it != known.constEnd()) return *it;
    // Stable stand-in: 28 bits of a multiplicative hash of the build number.
    const quint32 h = (quint32(build) * 2654435761u) ^ 0x5bd1e995u;
    // Masking to 28 bits leaves at most seven hex digits, and the field is zero-padded to exactly
    // seven, so a value of 0x1a2b prints as 0001a2b, the same width as the table entries.
    return QStringLiteral("%1").arg(h & 0x0fffffffu, 7, 16, QLatin1Char('0'));
}
}  // namespace

QString versionText(const Options &options) {
    const QString project = options.model == Model::Ultra ? QStringLiteral("tinySA4") : QStringLiteral("tinySA");
    // With Ultra, v1.4 and build 240 this gives tinySA4_v1.4-240-gf5d5bed. The build is passed in
    // its own arg() call because it is an int.
    return QStringLiteral("%1_%2-%3-g%4")
        .arg(project, options.tag)
        .arg(options.build)
        .arg(hashFor(options.tag, options.build));
}

bool atLeast(const Options &options, int v14Build) {
    // "v<major>.<minor>": compared as numbers, so v1.10 is after v1.4.
    const QStringList parts = options.tag.mid(1).split(QLatin1Char('.'));
    const int major = parts.value(0).toInt();
    const int minor = parts.value(1).toInt();
    // Only a v1.4 tag looks at the build. Any other tag decides by major and minor alone, so v1.3
    // build 900 gives false and v1.10 build 0 gives true.
    if (major != 1 || minor != 4) return major > 1 || (major == 1 && minor > 4);
    return options.build >= v14Build;
}

QString hwVersionLine(const Options &options) {
    return options.model == Model::Ultra ? QStringLiteral("HW Version:V0.4.5.1 ") : QString();
}

QString usbProduct(const Options &options) {
    return options.model == Model::Ultra ? QStringLiteral("tinySA4") : QStringLiteral("tinySA");
}

QString modelName(Model model) { return model == Model::Ultra ? QStringLiteral("ultra") : QStringLiteral("basic"); }

bool parseModel(const QString &name, Model *model) {
    // On an unknown name *model is left untouched.
    if (name == QLatin1String("ultra")) *model = Model::Ultra;
    else if (name == QLatin1String("basic")) *model = Model::Basic;
    else return false;
    return true;
}

}  // namespace sim
