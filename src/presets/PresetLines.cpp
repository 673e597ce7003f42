/*
 * Turns stored preset rows into two line tables sorted by frequency, picks the lines a view of a
 * frequency range draws, carries dragged label places over to a table read again, and reads the
 * preset rows from the SQLite configuration database. presetLines sorts once so that edgesWithin
 * and edgesToDraw only need binary searches. The file overload of storedPresets opens a connection
 * of its own so it can run on any thread.
 */
#include "presets/PresetLines.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QHash>
#include <algorithm>
#include <atomic>
#include <cmath>

#include "presets/PresetMath.h"

namespace orvanta::presets {

namespace {

// Null, unparsable, infinite or NaN values fail and leave *hz untouched; the caller counts them as
// value errors.
bool frequency(const QVariant &v, double *hz) {
    if (v.isNull()) return false;
    bool ok = false;
    // Stored numbers come as numbers; a hand-edited row may hold text.
    const double d = v.userType() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
    if (!ok || !std::isfinite(d)) return false;
    *hz = d;
    return true;
}

bool byFrequency(const PresetEdge &a, const PresetEdge &b) { return a.hz < b.hz; }

}  // namespace

PresetLineTable presetLines(const QVector<StoredPreset> &presets) {
    PresetLineTable t;
    t.first.reserve(presets.size());
    for (const StoredPreset &p : presets) {
        double start = 0;
        if (!frequency(p.startF, &start)) {
            ++t.valueErrors;
            continue;
        }
        if (isFixed(p.stopF)) {
            if (p.visible.toInt() == 0) continue;
            t.first.append({start, PresetEdge::Kind::Fixed, p.colour, p.name});
        } else if (isBand(p.startF, p.stopF)) {
            double stop = 0;
            if (!frequency(p.stopF, &stop)) {
                ++t.valueErrors;
                continue;
            }
            t.first.append({start, PresetEdge::Kind::BandStart, p.colour, p.name});
            t.second.append({stop, PresetEdge::Kind::BandStop, p.colour, p.name});
        }
    }
    // The binary searches in edgesWithin need both vectors sorted by hz; the stable sort keeps
    // table order among equal frequencies.
    std::stable_sort(t.first.begin(), t.first.end(), byFrequency);
    std::stable_sort(t.second.begin(), t.second.end(), byFrequency);
    return t;
}

EdgeRange edgesWithin(const QVector<PresetEdge> &edges, double lowHz, double highHz) {
    // The negated test also turns away NaN bounds, giving an empty range.
    if (!(lowHz <= highHz)) return {};
    const auto lo =
        std::lower_bound(edges.begin(), edges.end(), lowHz, [](const PresetEdge &e, double hz) { return e.hz < hz; });
    const auto hi = std::upper_bound(lo, edges.end(), highHz, [](double hz, const PresetEdge &e) { return hz < e.hz; });
    return {int(lo - edges.begin()), int(hi - edges.begin())};
}

QVector<int> edgesToDraw(const QVector<PresetEdge> &edges, double lowHz, double highHz, int columns) {
    const EdgeRange r = edgesWithin(edges, lowHz, highHz);
    QVector<int> out;
    if (r.size() <= 0) return out;
    const double width = highHz - lowHz;
    if (columns <= 0 || !(width > 0)) {
        out.append(r.first);  // a range of no width: one line
        return out;
    }
    out.reserve(std::min(r.size(), columns + 1));
    // Example: lowHz 100, highHz 200 and 10 columns give perColumn 0.1. An edge at 155 falls in
    // column floor(5.5) = 5, and an edge at 200 gives 10, which is clamped to 9.
    const double perColumn = double(columns) / width;
    qint64 lastColumn = -1;
    for (int i = r.first; i < r.last; ++i) {
        // The upper end of the range belongs to the last column.
        const qint64 column = std::min<qint64>(qint64(std::floor((edges.at(i).hz - lowHz) * perColumn)), columns - 1);
        // The edges are sorted, so edges sharing a column are adjacent, and only the first of each
        // column is kept.
        if (!out.isEmpty() && column == lastColumn) continue;
        out.append(i);
        lastColumn = column;
    }
    return out;
}

void carryLabelPlaces(const PresetLineTable &from, PresetLineTable *to) {
    QHash<QString, double> places;
    const auto key = [](const PresetEdge &e) {
        // Writing the frequency with 17 significant digits gives distinct doubles distinct keys.
        return QString::number(int(e.kind)) + QLatin1Char('|') + QString::number(e.hz, 'g', 17) + QLatin1Char('|') +
               e.name;
    };
    for (const QVector<PresetEdge> *edges : {&from.first, &from.second})
        for (const PresetEdge &e : *edges)
            if (e.labelPlace >= 0) places.insert(key(e), e.labelPlace);
    if (places.isEmpty()) return;
    for (QVector<PresetEdge> *edges : {&to->first, &to->second})
        for (PresetEdge &e : *edges) e.labelPlace = places.value(key(e), e.labelPlace);
}

QVector<StoredPreset> storedPresets(const QSqlDatabase &db) {
    QVector<StoredPreset> out;
    // Colour names by key first: a table of many presets shares a few colours.
    QHash<qint64, QString> colours;
    QSqlQuery c(db);
    c.setForwardOnly(true);
    if (!c.exec(QStringLiteral("SELECT ID, colour FROM SVGColour"))) return out;
    while (c.next()) colours.insert(c.value(0).toLongLong(), c.value(1).toString());
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT f.startF, f.stopF, f.colour, f.name, f.visible FROM frequencies f "
                               "JOIN freqtype t ON t.ID = f.type JOIN SVGColour c ON c.ID = f.colour "
                               "ORDER BY f.startF")))
        return out;
    while (q.next())
        out.append({q.value(0), q.value(1), colours.value(q.value(2).toLongLong()), q.value(3).toString(), q.value(4)});
    return out;
}

}  // namespace orvanta::presets

namespace orvanta::presets {

QVector<StoredPreset> storedPresets(const QString &databaseFile) {
    // Qt names connections per process, so each call, possibly on another thread at the same time,
    // takes a name of its own.
    static std::atomic<int> serial{0};
    const QString name = QStringLiteral("preset-lines-%1").arg(++serial);
    QVector<StoredPreset> out;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(databaseFile);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) out = storedPresets(db);
        db.close();
    }
    // The inner scope destroys db first, because removeDatabase must not run while a QSqlDatabase
    // still refers to the connection.
    QSqlDatabase::removeDatabase(name);
    return out;
}

}  // namespace orvanta::presets
