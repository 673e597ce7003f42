// The Debian package, built from this build tree with cpack into a temporary
// folder and unpacked there (no root needed): every file where the system and
// the program look for it, the declared dependencies, the changelog, the menu
// entry and metadata through Debian's own validators, the udev rule, and the
// unpacked program started from its link on the path, finding its forms and
// its seed database in the unpacked tree.
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <unistd.h>

namespace {

const QString kId = QStringLiteral("org.orvanta.Orvanta");
const QString kProgramDir = QStringLiteral("usr/lib/orvanta");
const QStringList kForms = {"spectrum.ui",   "bands.ui",  "settings.ui", "filebrowse.ui",
                            "phasenoise.ui", "fading.ui", "pattern.ui",  "offset.ui"};

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
    bool ok() const { return exitCode == 0; }
};

// Runs a program to its end and keeps what it wrote.
Run run(const QString &program, const QStringList &args, int timeoutMs = 120000) {
    QProcess p;
    p.start(program, args);
    Run r;
    if (!p.waitForStarted(10000)) {
        r.err = program + QStringLiteral(": cannot start");
        return r;
    }
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(5000);
        r.err = program + QStringLiteral(": did not finish");
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// The same path on the other side of the merged /usr (/lib <-> /usr/lib).
QString usrAlias(const QString &path) {
    return path.startsWith(QLatin1String("/usr/")) ? path.mid(4) : QStringLiteral("/usr") + path;
}

// The Debian package that owns an installed file, or empty.
QString owningPackage(const QString &path) {
    for (const QString &p :
         {path, usrAlias(path), QFileInfo(path).canonicalFilePath(), usrAlias(QFileInfo(path).canonicalFilePath())}) {
        const Run r = run(QStringLiteral("dpkg"), {QStringLiteral("-S"), p});
        if (r.ok()) return r.out.section(QLatin1Char(':'), 0, 0).trimmed();
    }
    return {};
}

// Package names of a Depends field, without versions or alternatives' bars.
QStringList dependsNames(const QString &field) {
    QStringList names;
    for (const QString &alt : field.split(QRegularExpression(QStringLiteral("[,|]")), Qt::SkipEmptyParts))
        names << alt.trimmed().section(QLatin1Char(' '), 0, 0);
    return names;
}

}  // namespace

class TestPackage : public QObject {
    Q_OBJECT
    QTemporaryDir work_;
    QString deb_;
    QString root_;     // the unpacked tree
    QString control_;  // the unpacked control files
    QStringList listing_;

    QString rooted(const QString &relative) const { return root_ + QLatin1Char('/') + relative; }
    QString field(const QString &name) const {
        return run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), deb_, name}).out.trimmed();
    }

private slots:
    void initTestCase() {
        QVERIFY(work_.isValid());
        const QString out = work_.filePath(QStringLiteral("out"));
        QElapsedTimer t;
        t.start();
        const Run cpack = run(QStringLiteral(ORVANTA_CPACK),
                              {QStringLiteral("--config"), QStringLiteral(ORVANTA_BUILD_DIR "/CPackConfig.cmake"),
                               QStringLiteral("-B"), out},
                              600000);
        QVERIFY2(cpack.ok(), qPrintable(cpack.out + cpack.err));
        qInfo("cpack built the package in %.1f s", double(t.elapsed()) / 1000.0);
        const QStringList debs = QDir(out).entryList({QStringLiteral("*.deb")}, QDir::Files);
        QCOMPARE(debs.size(), 1);
        deb_ = out + QLatin1Char('/') + debs.first();

        const Run list = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), deb_});
        QVERIFY2(list.ok(), qPrintable(list.err));
        listing_ = list.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        root_ = work_.filePath(QStringLiteral("root"));
        control_ = work_.filePath(QStringLiteral("control"));
        const Run x = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), deb_, root_});
        QVERIFY2(x.ok(), qPrintable(x.err));
        const Run e = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-e"), deb_, control_});
        QVERIFY2(e.ok(), qPrintable(e.err));
        root_ = QDir(root_).canonicalPath();  // as the program reports its own directory
    }

    void filesWhereTheyBelong_data() {
        QTest::addColumn<QString>("path");
        for (const QString &f : kForms + QStringList{"tinySAsmall.png", "Kelvoprefs.db"})
            QTest::newRow(qPrintable(f)) << kProgramDir + QLatin1Char('/') + f;
        QTest::newRow("site-wide database") << QStringLiteral("etc/Orvanta/Kelvoprefs.db");
        QTest::newRow("desktop entry") << QStringLiteral("usr/share/applications/") + kId + ".desktop";
        QTest::newRow("metadata") << QStringLiteral("usr/share/metainfo/") + kId + ".metainfo.xml";
        QTest::newRow("scalable icon") << QStringLiteral("usr/share/icons/hicolor/scalable/apps/orvanta.svg");
        QTest::newRow("udev rule") << QStringLiteral("usr/lib/udev/rules.d/70-orvanta-tinysa.rules");
        QTest::newRow("copyright") << QStringLiteral("usr/share/doc/orvanta/copyright");
        QTest::newRow("changelog") << QStringLiteral("usr/share/doc/orvanta/changelog.Debian.gz");
        QTest::newRow("manual page") << QStringLiteral("usr/share/man/man1/orvanta.1.gz");
    }
    void filesWhereTheyBelong() {
        QFETCH(QString, path);
        const QFileInfo f(rooted(path));
        QVERIFY2(f.isFile() && !f.isSymLink(), qPrintable(path));
        QVERIFY(f.size() > 0);
        QVERIFY2(!f.isExecutable(), qPrintable(path));
    }

    // The program lies beside its resources and is reached from the path
    // through a relative link, so the tree works wherever it is unpacked.
    void programOnThePath() {
        const QFileInfo program(rooted(kProgramDir + QStringLiteral("/orvanta")));
        QVERIFY(program.isFile() && program.isExecutable());
        const QFileInfo link(rooted(QStringLiteral("usr/bin/orvanta")));
        QVERIFY(link.isSymLink());
        char target[4096];
        const ssize_t n = ::readlink(QFile::encodeName(link.filePath()).constData(), target, sizeof target - 1);
        QVERIFY(n > 0);
        QVERIFY2(QDir::isRelativePath(QFile::decodeName(QByteArray(target, int(n)))),
                 "an absolute link leaves the tree");
        QCOMPARE(link.canonicalFilePath(), program.canonicalFilePath());
        // Stripped: the package carries no debugging sections.
        const Run sections = run(QStringLiteral("readelf"), {QStringLiteral("-S"), program.filePath()});
        QVERIFY(sections.ok());
        QVERIFY(!sections.out.contains(QLatin1String(".debug_info")));
    }

    // The menu entry starts the program on the path and shows the theme's icon.
    void menuEntryFindsProgramAndIcon() {
        QFile f(rooted(QStringLiteral("usr/share/applications/") + kId + ".desktop"));
        QVERIFY(f.open(QIODevice::ReadOnly | QIODevice::Text));
        QString exec, icon;
        for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("Exec="))) exec = line.mid(5).section(QLatin1Char(' '), 0, 0);
            if (line.startsWith(QLatin1String("Icon="))) icon = line.mid(5);
        }
        QVERIFY(!exec.contains(QLatin1Char('/')));  // found on the path
        QVERIFY2(QFileInfo(rooted(QStringLiteral("usr/bin/") + exec)).isExecutable(), qPrintable(exec));
        QVERIFY2(QFile::exists(rooted(QStringLiteral("usr/share/icons/hicolor/48x48/apps/%1.png").arg(icon))),
                 qPrintable(icon));
    }

    // Nothing but the program's own files: no tests, simulator or demo.
    void programDirectoryHoldsOnlyTheProgram() {
        QStringList expected = kForms + QStringList{"tinySAsmall.png", "Kelvoprefs.db", "orvanta"};
        QStringList found = QDir(rooted(kProgramDir)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        expected.sort();
        found.sort();
        QCOMPARE(found, expected);
    }

    // Owned by root and writable by no one else, whoever built the package.
    void everyEntryBelongsToRoot() {
        QVERIFY(!listing_.isEmpty());
        for (const QString &line : listing_) {
            const QStringList cols = line.simplified().split(QLatin1Char(' '));
            QVERIFY2(cols.size() >= 6 && cols[0].size() == 10, qPrintable(line));
            QVERIFY2(cols[1] == QLatin1String("root/root"), qPrintable(line));
            const bool link = cols[0].at(0) == QLatin1Char('l');
            QVERIFY2(link || (cols[0].at(5) != QLatin1Char('w') && cols[0].at(8) != QLatin1Char('w')),
                     qPrintable(line));
        }
    }

    void iconsAtTheUsualSizes_data() {
        QTest::addColumn<int>("size");
        for (int s : {16, 22, 24, 32, 48, 64, 128, 256}) QTest::newRow(qPrintable(QString::number(s))) << s;
    }
    void iconsAtTheUsualSizes() {
        QFETCH(int, size);
        const QString path = rooted(QStringLiteral("usr/share/icons/hicolor/%1x%1/apps/orvanta.png").arg(size));
        const QImage image(path);
        QVERIFY2(!image.isNull(), qPrintable(path));
        QCOMPARE(image.size(), QSize(size, size));
        QVERIFY(image.hasAlphaChannel());
        // Drawn, not blank: the corner is transparent, the middle is not.
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(image.pixel(size / 2, size / 2)), 255);
    }

    // Every library the program links comes from a package the package
    // depends on, and so does the database driver Qt loads at run time.
    void dependenciesDeclared() {
        const QStringList depends = dependsNames(field(QStringLiteral("Depends")));
        QVERIFY2(depends.contains(QStringLiteral("libqt5sql5-sqlite")), qPrintable(depends.join(", ")));
        const QString program = rooted(kProgramDir + QStringLiteral("/orvanta"));
        const Run dyn = run(QStringLiteral("readelf"), {QStringLiteral("-d"), program});
        QVERIFY(dyn.ok());
        QStringList needed;
        const QRegularExpression neededRe(QStringLiteral("\\(NEEDED\\).*\\[(.+)\\]"));
        for (const QString &line : dyn.out.split(QLatin1Char('\n'))) {
            const auto m = neededRe.match(line);
            if (m.hasMatch()) needed << m.captured(1);
        }
        QVERIFY(needed.contains(QStringLiteral("libQt5Widgets.so.5")));
        const Run ldd = run(QStringLiteral("ldd"), {program});
        QVERIFY(ldd.ok());
        for (const QString &lib : needed) {
            const QRegularExpression pathRe(QStringLiteral("^\\s*%1 => (\\S+)").arg(QRegularExpression::escape(lib)),
                                            QRegularExpression::MultilineOption);
            const auto m = pathRe.match(ldd.out);
            QVERIFY2(m.hasMatch(), qPrintable(lib));
            const QString pkg = owningPackage(m.captured(1)).section(QLatin1Char(','), 0, 0);
            QVERIFY2(!pkg.isEmpty(), qPrintable(lib + " has no owning package"));
            QVERIFY2(depends.contains(pkg),
                     qPrintable(lib + " comes from " + pkg + ", not in Depends: " + depends.join(", ")));
        }
    }

    // The package's version is the newest changelog entry's, and the
    // metadata's newest release is the same upstream version.
    void changelogAndMetadataMatchTheVersion() {
        const QString version = field(QStringLiteral("Version"));
        QVERIFY2(version.startsWith(QStringLiteral(ORVANTA_VERSION "-")), qPrintable(version));
        const Run changelog =
            run(QStringLiteral("gzip"),
                {QStringLiteral("-dc"), rooted(QStringLiteral("usr/share/doc/orvanta/changelog.Debian.gz"))});
        QVERIFY(changelog.ok());
        QVERIFY2(changelog.out.startsWith(QStringLiteral("orvanta (%1) ").arg(version)),
                 qPrintable(changelog.out.section(QLatin1Char('\n'), 0, 0)));
        QFile meta(rooted(QStringLiteral("usr/share/metainfo/") + kId + ".metainfo.xml"));
        QVERIFY(meta.open(QIODevice::ReadOnly));
        const QRegularExpression releaseRe(QStringLiteral("<release version=\"([^\"]+)\""));
        const auto m = releaseRe.match(QString::fromUtf8(meta.readAll()));
        QVERIFY(m.hasMatch());
        QCOMPARE(m.captured(1), QStringLiteral(ORVANTA_VERSION));
        QVERIFY(!field(QStringLiteral("Maintainer")).isEmpty());
    }

    // dpkg keeps an administrator's changes to the site-wide database.
    void siteDatabaseIsAConfigurationFile() {
        QFile conffiles(control_ + QStringLiteral("/conffiles"));
        QVERIFY(conffiles.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(conffiles.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                 QStringList{QStringLiteral("/etc/Orvanta/Kelvoprefs.db")});
        QFile site(rooted(QStringLiteral("etc/Orvanta/Kelvoprefs.db")));
        QFile beside(rooted(kProgramDir + QStringLiteral("/Kelvoprefs.db")));
        QVERIFY(site.open(QIODevice::ReadOnly) && beside.open(QIODevice::ReadOnly));
        QVERIFY(site.readAll() == beside.readAll());
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("site"));
            db.setDatabaseName(site.fileName());
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("PRAGMA user_version;")) && q.next());
            QCOMPARE(q.value(0).toInt(), 122);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("site"));
    }

    void validators_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("mentions");  // proof that it looked at our file
        const QString desktop = rooted("usr/share/applications/" + kId + ".desktop");
        const QString meta = rooted("usr/share/metainfo/" + kId + ".metainfo.xml");
        QTest::newRow("desktop-file-validate") << "desktop-file-validate" << QStringList{desktop} << "";
        QTest::newRow("appstreamcli validate")
            << "appstreamcli" << QStringList{"validate", "--no-net", meta} << "Validation was successful";
        // The tree as a whole: metadata, its desktop entry and the icons agree.
        QTest::newRow("appstreamcli validate-tree")
            << "appstreamcli" << QStringList{"validate-tree", "--no-net", root_} << kId + ".metainfo.xml";
    }
    void validators() {
        QFETCH(QString, program);
        QFETCH(QStringList, args);
        QFETCH(QString, mentions);
        const Run r = run(program, args);
        const QString all = r.out + r.err;
        QVERIFY2(r.ok(), qPrintable(all));
        QVERIFY2(all.contains(mentions), qPrintable(all));
        // Hints and pedantic notes are advice; errors and warnings fail.
        QVERIFY2(!all.contains(QRegularExpression(
                     QStringLiteral("(error|warning):|^\\s*[EW]: "),
                     QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption)),
                 qPrintable(all));
    }

    // The rule matches the instrument's serial port by its USB IDs and tags it
    // for the logged-in user; it must sort before 73-seat-late.rules, which
    // turns the tag into access rights.
    void udevRuleGivesTheSeatAccess() {
        const QDir rules(rooted(QStringLiteral("usr/lib/udev/rules.d")));
        const QStringList files = rules.entryList({QStringLiteral("*.rules")}, QDir::Files);
        QCOMPARE(files.size(), 1);
        QVERIFY2(files.first() < QStringLiteral("73-seat-late.rules"), qPrintable(files.first()));
        QFile f(rules.filePath(files.first()));
        QVERIFY(f.open(QIODevice::ReadOnly | QIODevice::Text));
        QStringList rulesLines;
        for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')))
            if (!line.trimmed().isEmpty() && !line.trimmed().startsWith(QLatin1Char('#'))) rulesLines << line;
        QCOMPARE(rulesLines.size(), 1);
        QStringList keys = rulesLines.first().split(QLatin1Char(','));
        for (QString &k : keys) k = k.trimmed();
        for (const QString &want : {QStringLiteral("SUBSYSTEM==\"tty\""), QStringLiteral("ATTRS{idVendor}==\"0483\""),
                                    QStringLiteral("ATTRS{idProduct}==\"5740\""), QStringLiteral("TAG+=\"uaccess\"")})
            QVERIFY2(keys.contains(want), qPrintable(want));
        QVERIFY(!rulesLines.first().contains(QLatin1String("MODE=")));  // no access for everyone
    }

    // Started from the link on the path with a fresh home and a working folder
    // without a database: the forms come from the unpacked tree (a missing one
    // ends start-up), and the first start copies the site-wide database, here
    // the unpacked tree's etc/Orvanta (not the machine's, which an installed
    // package would provide).
    void unpackedProgramStarts() {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QDir(home.path()).mkdir(QStringLiteral("run"));
        QFile::setPermissions(home.filePath(QStringLiteral("run")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral(".config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
        const QString site = rooted(QStringLiteral("etc/Orvanta"));
        env.insert(QStringLiteral("ORVANTA_SITE_CONFIG_DIR"), site);
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(home.path());
        p.start(rooted(QStringLiteral("usr/bin/orvanta")), QStringList{});
        QVERIFY(p.waitForStarted(10000));

        const QString perUser =
            QDir(home.filePath(QStringLiteral(".config"))).absolutePath() + QStringLiteral("/Orvanta");
        const QString copied = QStringLiteral("Database Kelvoprefs.db copied from %1 to %2").arg(site, perUser);
        const QStringList expected = {QStringLiteral("Orvanta v1.2.2"), copied,
                                      QStringLiteral("Database version is 122, expected 122")};
        QStringList lines;
        QByteArray buffer;
        auto allSeen = [&] {
            buffer += p.readAllStandardError();
            lines = QString::fromUtf8(buffer).split(QLatin1Char('\n'));
            for (const QString &e : expected)
                if (!lines.contains(e)) return false;
            return true;
        };
        QElapsedTimer t;
        t.start();
        while (!allSeen() && p.state() == QProcess::Running && t.elapsed() < 60000) p.waitForReadyRead(200);
        QVERIFY2(allSeen(), qPrintable(lines.join('\n')));
        QVERIFY(QFile::exists(perUser + QStringLiteral("/Kelvoprefs.db")));
        // Still running with its windows up; a terminate signal ends it cleanly.
        QTest::qWait(1000);
        QCOMPARE(p.state(), QProcess::Running);
        ::kill(pid_t(p.processId()), SIGTERM);
        QVERIFY(p.waitForFinished(30000));
        allSeen();
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        QVERIFY2(lines.contains(QStringLiteral("Orvanta Closed")), qPrintable(lines.join('\n')));
    }
};

QTEST_GUILESS_MAIN(TestPackage)
#include "test_package.moc"
