#include "app/FormLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <qcustomplot.h>

#include "display/Plot.h"

namespace orvanta {

// QUiLoader loads every Designer plugin it finds under the library paths
// while it is being made, before anything could stop it: the paths are
// emptied for that moment and given back at once. GUI thread only, at a
// time no other thread loads plugins (forms are loaded at start-up).
struct FormLoader::NoLibraryPaths {
    QStringList saved = QCoreApplication::libraryPaths();
    NoLibraryPaths() { QCoreApplication::setLibraryPaths(QStringList()); }
    ~NoLibraryPaths() { QCoreApplication::setLibraryPaths(saved); }
};

FormLoader::FormLoader(QObject *parent) : FormLoader(parent, NoLibraryPaths()) {}

FormLoader::FormLoader(QObject *parent, const NoLibraryPaths &) : QUiLoader(parent) {
    clearPluginPaths();  // and none are looked for later
}

QWidget *FormLoader::createWidget(const QString &className, QWidget *parent, const QString &name) {
    if (!parent && host_) {
        QWidget *host = host_;
        host_ = nullptr;
        if (!host->inherits(className.toLatin1().constData())) {
            refused_ = QStringLiteral("its top level is a %1, the window a %2")
                           .arg(className, QString::fromLatin1(host->metaObject()->className()));
            return nullptr;
        }
        host->setObjectName(name);
        return host;
    }
    if (className == QLatin1String("QCustomPlot")) {
        auto *plot = new Plot(parent);
        plot->setObjectName(name);
        return plot;
    }
    return QUiLoader::createWidget(className, parent, name);
}

QWidget *FormLoader::loadFile(const QString &path, QWidget *parent) {
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) throw FormError(("cannot open form " + path).toStdString());
    refused_.clear();
    QWidget *w = load(&file, parent);
    host_ = nullptr;
    if (!w) {
        const QString why = refused_.isEmpty() ? errorString() : refused_;
        throw FormError(("cannot load form " + path + ": " + why).toStdString());
    }
    return w;
}

void FormLoader::loadInto(const QString &path, QWidget *host) {
    host_ = host;
    QWidget *w = loadFile(path, nullptr);
    if (w != host) {
        delete w;
        throw FormError(("cannot load form " + path + " into its window").toStdString());
    }
}

QString resourceDirectory() { return QCoreApplication::applicationDirPath(); }

QString app_dir(const QString &filename) {
    const QString path = QDir(resourceDirectory()).filePath(filename);
    return QFileInfo::exists(path) ? path : QString();
}

}  // namespace orvanta
