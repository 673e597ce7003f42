#include "app/FormLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVBoxLayout>
#include <qcustomplot.h>

namespace orvanta {

QWidget *FormLoader::createWidget(const QString &className, QWidget *parent, const QString &name) {
    if (className == QLatin1String("QCustomPlot")) {
        auto *plot = new QCustomPlot(parent);
        plot->setObjectName(name);
        return plot;
    }
    return QUiLoader::createWidget(className, parent, name);
}

QWidget *FormLoader::loadFile(const QString &path, QWidget *parent) {
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        throw FormError(("cannot open form " + path).toStdString());
    QWidget *w = load(&file, parent);
    if (!w) throw FormError(("cannot load form " + path + ": " + errorString()).toStdString());
    return w;
}

void FormLoader::loadInto(const QString &path, QWidget *host) {
    QWidget *form = loadFile(path, host);
    // The form becomes the host's only child, filling it; every control of the
    // form is then a descendant of the host and found by name from it.
    form->setWindowFlags(Qt::Widget);
    host->setObjectName(form->objectName());
    form->setObjectName(form->objectName() + QStringLiteral("_form"));
    host->setWindowTitle(form->windowTitle());
    host->resize(form->size());
    auto *outer = new QVBoxLayout(host);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(form);
}

QString resourceDirectory() { return QCoreApplication::applicationDirPath(); }

QString app_dir(const QString &filename) {
    const QString path = QDir(resourceDirectory()).filePath(filename);
    return QFileInfo::exists(path) ? path : QString();
}

}  // namespace orvanta
