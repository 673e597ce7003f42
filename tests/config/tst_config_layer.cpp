// The configuration layer holds the database, the table models, the CSV
// interchange, the import and the upgrade, and knows no widget: a widget
// header reached from any of its files (directly or through one of our
// headers it includes) is a fault, and so is an include of a layer above it.
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include "TestSupport.h"

using namespace orvanta::test;

namespace {

struct Include {
    QString name;
    bool angled = false;
};

QList<Include> includesOf(const QString &path) {
    QList<Include> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return out;
    static const QRegularExpression re(QStringLiteral("^\\s*#\\s*include\\s*([<\"])([^>\"]+)[>\"]"));
    for (const QByteArray &line : f.readAll().split('\n')) {
        const auto m = re.match(QString::fromUtf8(line));
        if (m.hasMatch()) out << Include{m.captured(2), m.captured(1) == QLatin1String("<")};
    }
    return out;
}

// Every widget header reached from `file`, as "file -> header", following
// our own headers below src/.
void widgetHeadersReached(const QString &src, const QString &file, const QSet<QString> &widgetHeaders,
                          QSet<QString> *seen, QStringList *found, QStringList *aboveLayer) {
    if (seen->contains(file)) return;
    seen->insert(file);
    for (const Include &inc : includesOf(QDir(src).filePath(file))) {
        if (inc.angled) {
            const QString bare = inc.name.section(QLatin1Char('/'), -1);
            if (widgetHeaders.contains(bare)) *found << file + QStringLiteral(" -> ") + inc.name;
            continue;
        }
        const QString layer = inc.name.section(QLatin1Char('/'), 0, 0);
        if (layer != QLatin1String("base") && layer != QLatin1String("config"))
            *aboveLayer << file + QStringLiteral(" -> ") + inc.name;
        if (QFile::exists(QDir(src).filePath(inc.name)))
            widgetHeadersReached(src, inc.name, widgetHeaders, seen, found, aboveLayer);
    }
}

}  // namespace

class TestConfigLayer : public QObject {
    Q_OBJECT
private slots:
    void noWidgetHeaderAndNoHigherLayer() {
        const QString src = sourceDir() + QStringLiteral("/src");
        const QDir widgetsDir(QStringLiteral(ORVANTA_QTWIDGETS_DIR));
        const QStringList names = widgetsDir.entryList(QDir::Files);
        QVERIFY2(names.contains(QStringLiteral("QWidget")), qPrintable(widgetsDir.path()));
        const QSet<QString> widgetHeaders(names.begin(), names.end());

        const QStringList files = QDir(src + QStringLiteral("/config")).entryList({"*.h", "*.cpp"}, QDir::Files);
        QVERIFY(files.contains(QStringLiteral("ModelView.cpp")));
        QSet<QString> seen;
        QStringList found, above;
        for (const QString &f : files)
            widgetHeadersReached(src, QStringLiteral("config/") + f, widgetHeaders, &seen, &found, &above);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1String("\n"))));
        QVERIFY2(above.isEmpty(), qPrintable(above.join(QLatin1String("\n"))));
    }

    // The check itself finds a widget header behind one of our headers.
    void findsAWidgetHeaderBehindOurHeader() {
        QTemporaryDir dir;
        QDir(dir.path()).mkpath(QStringLiteral("config"));
        QDir(dir.path()).mkpath(QStringLiteral("base"));
        auto write = [&](const QString &name, const QByteArray &text) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(text);
        };
        write(QStringLiteral("config/A.cpp"), "#include \"base/B.h\"\n#include <QString>\n");
        write(QStringLiteral("base/B.h"), "#pragma once\n  #  include <QMessageBox>\n");
        QSet<QString> seen;
        QStringList found, above;
        widgetHeadersReached(dir.path(), QStringLiteral("config/A.cpp"), {QStringLiteral("QMessageBox")}, &seen, &found,
                             &above);
        QCOMPARE(found, QStringList{QStringLiteral("base/B.h -> QMessageBox")});
        QVERIFY(above.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestConfigLayer)
#include "tst_config_layer.moc"
