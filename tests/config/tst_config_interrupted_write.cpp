// A writer process killed (SIGKILL) while it stores leaves the previous or
// the new state, never a damaged or half-written database.
//
// The test binary is its own writer: started with "--writer <db> <dir>" it
// stores forever through the same models the application uses, printing a
// counter after each completed round.
#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlRecord>
#include <QtTest>

#include "ConfigTestDb.h"
#include "config/ModelView.h"

using namespace orvanta;
using namespace orvanta::test;

namespace {

// One round k: every column of the numbers row becomes k (one row write),
// one preset "w<k>" is appended, and a 20-row CSV batch "b<k>-<i>" is
// imported (one transaction).
[[noreturn]] void runWriter(const QString &dbPath, const QString &dir) {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "writer");
    db.setDatabaseName(dbPath);
    if (!db.open()) std::exit(2);
    ModelView numbers("numbers", db);
    numbers.tm->select();
    ModelView presets("frequencies", db);
    presets.tm->select();
    qint64 k = numbers.tm->data(numbers.tm->index(0, 1)).toLongLong();
    for (;;) {
        ++k;
        for (int c = 1; c < numbers.tm->columnCount(); ++c) numbers.tm->setData(numbers.tm->index(0, c), k);
        if (!numbers.tm->submit()) std::exit(3);
        presets.insertData({{"name", QString("w%1").arg(k)}, {"startF", k}});
        const QString file = QString("%1/batch%2.csv").arg(dir).arg(k);
        {
            QFile f(file);
            f.open(QIODevice::WriteOnly);
            f.write("name,startF\n");
            for (int i = 0; i < 20; ++i) f.write(QString("b%1-%2,%3\n").arg(k).arg(i).arg(i).toUtf8());
        }
        if (!presets.readCSV(file)) std::exit(4);
        QFile::remove(file);
        std::printf("%lld\n", static_cast<long long>(k));
        std::fflush(stdout);
    }
}

}  // namespace

class TestInterruptedWrite : public QObject {
    Q_OBJECT
private:
    TempHome home_;

private slots:
    void killedWriterLeavesOldOrNewState() {
        TestDb t("check");
        QVERIFY(t.ok);
        // Round 0: every stored value 0, no rounds' presets.
        const QSqlRecord columns = t.db.record("numbers");
        QStringList sets;
        for (int c = 1; c < columns.count(); ++c) sets << QString("\"%1\" = 0").arg(columns.fieldName(c));
        QVERIFY(exec(t.db, "UPDATE numbers SET " + sets.join(", ")));
        t.db.close();
        QTemporaryDir work;
        qint64 lastDone = 0;
        int killedMidway = 0;
        for (int round = 0; round < 25; ++round) {
            QProcess writer;
            writer.setProgram(QCoreApplication::applicationFilePath());
            writer.setArguments({"--writer", t.path, work.path()});
            writer.start();
            QVERIFY(writer.waitForStarted());
            QVERIFY2(writer.waitForReadyRead(20000), "the writer stores nothing");
            QTest::qWait(int(QRandomGenerator::global()->bounded(60)));
            writer.kill();  // SIGKILL: no clean-up of any kind
            QVERIFY(writer.waitForFinished());
            QCOMPARE(writer.exitStatus(), QProcess::CrashExit);
            const QList<QByteArray> lines = writer.readAllStandardOutput().trimmed().split('\n');
            QVERIFY(!lines.isEmpty());
            const qint64 printed = lines.last().toLongLong();
            QVERIFY(printed > lastDone);

            QVERIFY(t.db.open());
            QCOMPARE(scalar(t.db, "PRAGMA integrity_check;").toString(), QStringLiteral("ok"));
            // The numbers row holds one round's values throughout.
            QSqlQuery q(t.db);
            QVERIFY(q.exec("SELECT * FROM numbers"));
            QVERIFY(q.next());
            const QString value = q.value(1).toString();
            for (int c = 2; c < q.record().count(); ++c) QCOMPARE(q.value(c).toString(), value);
            QVERIFY(!q.next());
            const qint64 stored = value.toLongLong();
            // Every completed round is there; at most the interrupted one more.
            QVERIFY(stored == printed || stored == printed + 1);
            // The last completed round's preset and batch are stored; a round
            // cut short by an earlier kill is never resumed, so only
            // completeness is checked for the others.
            QCOMPARE(scalar(t.db, QString("SELECT COUNT(*) FROM frequencies WHERE name = 'w%1'").arg(printed)).toInt(),
                     1);
            QCOMPARE(
                scalar(t.db, QString("SELECT COUNT(*) FROM frequencies WHERE name LIKE 'b%1-%%'").arg(printed)).toInt(),
                20);
            QVERIFY(q.exec(
                "SELECT COUNT(*) FROM frequencies WHERE name LIKE 'b%' GROUP BY substr(name, 1, instr(name, '-'))"));
            while (q.next()) QCOMPARE(q.value(0).toInt(), 20);
            const bool batchOfNext =
                scalar(t.db, QString("SELECT COUNT(*) FROM frequencies WHERE name LIKE 'b%1-%%'").arg(printed + 1))
                    .toInt() == 20;
            if (stored != printed && !batchOfNext) ++killedMidway;  // the row was written, the batch not yet
            q.finish();
            t.db.close();
            lastDone = printed;
        }
        qInfo("%d of 25 kills landed inside a round", killedMidway);
    }
};

int main(int argc, char **argv) {
    if (argc == 4 && qstrcmp(argv[1], "--writer") == 0) {
        QCoreApplication app(argc, argv);
        runWriter(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    QCoreApplication app(argc, argv);
    TestInterruptedWrite test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_config_interrupted_write.moc"
