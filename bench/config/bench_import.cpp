// Importing a preset CSV file into the preset editor's table (the relational
// model with type, flag and colour names turned into keys), the way the
// editor's Import button does, without the dialogs. Target: 60 000 rows in
// under 5 seconds.
#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "base/Windows.h"
#include "configview/ConfigModels.h"

namespace {

// The seed database path: the directory in ORVANTA_RESOURCE_DIR when that is set and non-empty,
// else the built-in resource directory, followed by Kelvoprefs.db.
QString seed() {
    const QByteArray dir = qgetenv("ORVANTA_RESOURCE_DIR");
    return (dir.isEmpty() ? QString::fromLatin1(ORVANTA_BUILT_RESOURCE_DIR) : QString::fromLocal8Bit(dir)) +
           QStringLiteral("/Kelvoprefs.db");
}

// A file as a planner or a spreadsheet would give it: names, type and
// colour names, hertz, the visible flag as a word.
QString writeFile(const QTemporaryDir &dir, int rows) {
    const QString path = dir.filePath(QStringLiteral("presets.csv"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("name,preset,startF,stopF,value,colour\r\n");
    const char *types[] = {"Amateur", "Wireless mics", "ISM and SRD", "Broadcast"};
    const char *colours[] = {"red", "lime", "orange", "deepskyblue"};
    for (int i = 0; i < rows; ++i) {
        // Rows step by 12.5 kHz from 100 MHz; every third row gets a stop of 0, the others a 200
        // kHz band, e.g. row 4 is 100050000 to 100250000, Amateur, red.
        const qint64 start = 100000000LL + qint64(i) * 12500;
        f.write(QStringLiteral("Channel %1,%2,%3,%4,True,%5\r\n")
                    .arg(i)
                    .arg(QLatin1String(types[i % 4]))
                    .arg(start)
                    .arg(i % 3 == 0 ? 0 : start + 200000)
                    .arg(QLatin1String(colours[i % 4]))
                    .toUtf8());
    }
    return path;
}

// Only readCSV is timed; copying the seed, opening the connection, counting and cleanup all run
// with the timer paused.
void BM_importPresets(benchmark::State &state) {
    const int rows = int(state.range(0));
    QTemporaryDir dir;
    const QString csv = writeFile(dir, rows);
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new connection name and database file per iteration, so each import starts from the
        // untouched seed table.
        const QString con = QStringLiteral("bench%1").arg(n++);
        const QString db = dir.filePath(con + QStringLiteral(".db"));
        QFile::copy(seed(), db);
        // Owner read and write, so SQLite can write to the copy even when the seed file is
        // read-only.
        QFile::setPermissions(db, QFile::ReadOwner | QFile::WriteOwner);
        {
            QSqlDatabase conn = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), con);
            conn.setDatabaseName(db);
            conn.open();
            auto models = orvanta::ConfigModels::create(conn, orvanta::Windows{});
            models->bands->importTypeName = [] { return QStringLiteral("Amateur"); };
            state.ResumeTiming();
            QString error;
            // A failed import skips the run with the reader's message instead of reporting a time.
            if (!models->bands->readCSV(csv, &error)) state.SkipWithError(qPrintable(error));
            state.PauseTiming();
            QSqlQuery q(conn);
            // The stored counter counts every row in frequencies, the seed's rows included.
            q.exec(QStringLiteral("SELECT COUNT(*) FROM frequencies"));
            q.next();
            state.counters["stored"] = q.value(0).toDouble();
            // The models and the connection are released and the block ends before removeDatabase,
            // so no handle still uses the connection when it is removed.
            models.reset();
            conn.close();
        }
        QSqlDatabase::removeDatabase(con);
        QFile::remove(db);
        state.ResumeTiming();
    }
    // A rate over the timed seconds: e.g. 60 000 rows, 3 iterations, 6 s timed give 30 000 rows/s.
    state.counters["rows/s"] =
        benchmark::Counter(double(rows) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_importPresets)->Arg(16000)->Arg(60000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
