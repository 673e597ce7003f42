#include "sim/lib/Options.h"

#include <QMap>

namespace sim {

QStringList faultNames() {
    return {QStringLiteral("touch"),      QStringLiteral("stall"),   QStringLiteral("garbage"),
            QStringLiteral("separator"),  QStringLiteral("disconnect"), QStringLiteral("utf8"),
            QStringLiteral("version"),    QStringLiteral("correction")};
}

namespace {
// Abbreviated commit hashes of builds seen on real instruments.
QString hashFor(int build) {
    static const QMap<int, QString> known{{143, QStringLiteral("864bb27")},
                                          {170, QStringLiteral("8e96644")},
                                          {187, QStringLiteral("c385f30")},
                                          {196, QStringLiteral("1e9c187")},
                                          {240, QStringLiteral("f5d5bed")}};
    const auto it = known.constFind(build);
    if (it != known.constEnd()) return *it;
    // Stable stand-in: 28 bits of a multiplicative hash of the build number.
    const quint32 h = (quint32(build) * 2654435761u) ^ 0x5bd1e995u;
    return QStringLiteral("%1").arg(h & 0x0fffffffu, 7, 16, QLatin1Char('0'));
}
}  // namespace

QString versionText(const Options &options) {
    const QString project = options.model == Model::Ultra ? QStringLiteral("tinySA4") : QStringLiteral("tinySA");
    return QStringLiteral("%1_v1.4-%2-g%3").arg(project).arg(options.build).arg(hashFor(options.build));
}

QString hwVersionLine(const Options &options) {
    return options.model == Model::Ultra ? QStringLiteral("HW Version:V0.4.5.1 ") : QString();
}

QString usbProduct(const Options &options) {
    return options.model == Model::Ultra ? QStringLiteral("tinySA4") : QStringLiteral("tinySA");
}

QString modelName(Model model) { return model == Model::Ultra ? QStringLiteral("ultra") : QStringLiteral("basic"); }

bool parseModel(const QString &name, Model *model) {
    if (name == QLatin1String("ultra")) *model = Model::Ultra;
    else if (name == QLatin1String("basic")) *model = Model::Basic;
    else return false;
    return true;
}

}  // namespace sim
