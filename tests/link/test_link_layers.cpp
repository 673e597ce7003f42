// The instrument layer (link/), the sweep engine (sweep/) and the long-term
// data (longterm/) know no widget:
// a widget header reached from any of their files (directly or through one of
// our headers they include) is a fault, and so is an include of a layer above
// theirs.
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

// Follows `file` and our headers it reaches below src/: every widget header
// reached goes to *found, every include of a folder not in `allowed` to
// *above, each as "file -> header".
void walk(const QString &src, const QString &file, const QSet<QString> &widgetHeaders, const QStringList &allowed,
          QSet<QString> *seen, QStringList *found, QStringList *above) {
    if (seen->contains(file)) return;
    seen->insert(file);
    for (const Include &inc : includesOf(QDir(src).filePath(file))) {
        const QString bare = inc.name.section(QLatin1Char('/'), -1);
        if (widgetHeaders.contains(bare)) *found << file + QStringLiteral(" -> ") + inc.name;
        if (inc.angled) continue;
        if (!allowed.contains(inc.name.section(QLatin1Char('/'), 0, 0)))
            *above << file + QStringLiteral(" -> ") + inc.name;
        if (QFile::exists(QDir(src).filePath(inc.name)))
            walk(src, inc.name, widgetHeaders, allowed, seen, found, above);
    }
}

QSet<QString> widgetHeaders() {
    const QStringList names = QDir(QStringLiteral(ORVANTA_QTWIDGETS_DIR)).entryList(QDir::Files);
    QSet<QString> out(names.begin(), names.end());
    out << QStringLiteral("qcustomplot.h");
    return out;
}

}  // namespace

class TestLinkLayers : public QObject {
    Q_OBJECT
private slots:
    void noWidgetHeaderAndNoHigherLayer_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("allowed");
        QTest::newRow("link") << "link" << QStringList{"base", "link"};
        QTest::newRow("sweep") << "sweep" << QStringList{"base", "link", "sweep"};
        QTest::newRow("longterm") << "longterm" << QStringList{"base", "sweep", "longterm"};
    }
    void noWidgetHeaderAndNoHigherLayer() {
        QFETCH(QString, folder);
        QFETCH(QStringList, allowed);
        const QSet<QString> widgets = widgetHeaders();
        QVERIFY2(widgets.contains(QStringLiteral("QWidget")), ORVANTA_QTWIDGETS_DIR);
        const QString src = sourceDir() + QStringLiteral("/src");
        const QStringList files = QDir(src + QLatin1Char('/') + folder).entryList({"*.h", "*.cpp"}, QDir::Files);
        QVERIFY(files.size() > 5);
        QSet<QString> seen;
        QStringList found, above;
        for (const QString &f : files)
            walk(src, folder + QLatin1Char('/') + f, widgets, allowed, &seen, &found, &above);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1String("\n"))));
        QVERIFY2(above.isEmpty(), qPrintable(above.join(QLatin1String("\n"))));
    }

    // The check finds a widget header behind one of our headers, and an
    // include of a higher layer.
    void findsWhatIsHidden() {
        QTemporaryDir dir;
        for (const char *d : {"sweep", "base", "display"}) QDir(dir.path()).mkpath(QLatin1String(d));
        auto write = [&](const QString &name, const QByteArray &text) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(text);
        };
        write(QStringLiteral("sweep/A.cpp"), "#include \"base/B.h\"\n#include <QString>\n#include \"display/C.h\"\n");
        write(QStringLiteral("base/B.h"), "#pragma once\n  #  include <QLabel>\n");
        write(QStringLiteral("display/C.h"), "#pragma once\n#include <qcustomplot.h>\n");
        QSet<QString> seen;
        QStringList found, above;
        walk(dir.path(), QStringLiteral("sweep/A.cpp"), {QStringLiteral("QLabel"), QStringLiteral("qcustomplot.h")},
             {"base", "link", "sweep"}, &seen, &found, &above);
        QCOMPARE(found, (QStringList{"base/B.h -> QLabel", "display/C.h -> qcustomplot.h"}));
        QCOMPARE(above, QStringList{"sweep/A.cpp -> display/C.h"});
    }
};

QTEST_GUILESS_MAIN(TestLinkLayers)
#include "test_link_layers.moc"
