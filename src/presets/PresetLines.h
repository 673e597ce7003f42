#pragma once
// The preset marker lines as plain data: which stored presets draw lines,
// where, and which of them a view of a given frequency range shows. Building
// the table takes time linear in the number of presets (plus a sort); finding
// the lines of a view is a binary search plus the lines it shows, so that a
// table of tens of thousands of presets costs a view no more than the few it
// shows. No widgets; GUI thread or any.
#include <QString>
#include <QVariant>
#include <QVector>

class QSqlDatabase;

namespace orvanta::presets {

// One stored preset as the lines need it (hertz, possibly empty or text).
struct StoredPreset {
    QVariant startF, stopF;
    QString colour;  // colour name
    QString name;
    QVariant visible;
};

// One line: a fixed marker's, or one edge of a preset band.
struct PresetEdge {
    enum class Kind { Fixed, BandStart, BandStop };
    double hz = 0;
    Kind kind = Kind::Fixed;
    QString colour;
    QString name;
    double labelPlace = -1;  // a place the user dragged the label to; -1: the default
};

struct PresetLineTable {
    QVector<PresetEdge> first;   // fixed markers and band starts (kept on marker 1), by frequency
    QVector<PresetEdge> second;  // band stops (kept on marker 2), by frequency
    int valueErrors = 0;         // presets whose frequency cannot place a line
};

// Fixed markers (stopF 0 or empty) draw one line unless `visible` is 0;
// preset bands (stopF neither 0, nor empty, nor startF) draw both edges
// whatever `visible` says; a preset whose stop equals its start draws
// nothing. A frequency that is empty, not a number or not finite counts as a
// value error and draws nothing. Edges of equal frequency keep table order.
PresetLineTable presetLines(const QVector<StoredPreset> &presets);

// Indexes [first, last) of the edges from lowHz to highHz, both included.
struct EdgeRange {
    int first = 0, last = 0;
    int size() const { return last - first; }
};
EdgeRange edgesWithin(const QVector<PresetEdge> &edges, double lowHz, double highHz);

// The edges a view shows when `columns` pixel columns hold the range: every
// edge of the range, except that of several edges falling into one pixel
// column only the first is drawn (closer lines cannot be told apart, and a
// dense table would otherwise draw thousands of them); an edge on highHz is
// in the last column. At most `columns` edges. Indexes into edges.
QVector<int> edgesToDraw(const QVector<PresetEdge> &edges, double lowHz, double highHz, int columns);

// Label places the user dragged in `from` go to the same lines of `to`
// (same kind, frequency and name), so that a table read again keeps them.
void carryLabelPlaces(const PresetLineTable &from, PresetLineTable *to);

// The presets of the configuration database as the preset marker lines read
// them: every row of table frequencies whose type and colour exist (as the
// relational preset models list them), with its colour's name. Read with
// one forward-only query.
QVector<StoredPreset> storedPresets(const QSqlDatabase &db);
// The same over a read-only connection of its own to the database file:
// for any thread. Nothing when the file cannot be opened.
QVector<StoredPreset> storedPresets(const QString &databaseFile);

}  // namespace orvanta::presets
