/*
 * Builds the configuration search directories from the platform's per-user location, the XDG site
 * list or an override variable, and the program and current directories.
 */
#include "config/ConfigPaths.h"

#include <QDir>
#include <QStandardPaths>

#include "base/AppInfo.h"

namespace orvanta {

ConfigPaths ConfigPaths::standard(const QString &programDir) {
    ConfigPaths p;
    const QString app = QString::fromLatin1(kAppName);
    p.perUserDir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') + app;
    // section keeps only the text before the first colon: "/etc:/usr/local/etc" gives "/etc".
    QString first = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_DIRS")).section(QLatin1Char(':'), 0, 0);
    if (first.isEmpty()) first = QStringLiteral("/etc/xdg");  // the XDG default
    p.siteDir = first + QLatin1Char('/') + app;
    const QString own = QString::fromLocal8Bit(qgetenv("ORVANTA_SITE_CONFIG_DIR"));
    if (!own.isEmpty()) p.siteDir = own;
    p.programDir = programDir;
    p.workingDir = QDir::currentPath();
    return p;
}

}  // namespace orvanta
