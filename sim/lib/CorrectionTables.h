#pragma once
// The instrument's level-correction tables (RAM copy): per table a list of
// (frequency, dB) entries, with the texts the "correction" command prints.
#include <QByteArray>
#include <QMap>
#include <QStringList>
#include <QVector>

#include "sim/lib/Options.h"

namespace sim {

class CorrectionTables {
public:
    struct Entry {
        qint64 hz;
        float dB;
    };

    // Factory values: the Ultra's 12 tables of 20 entries (10 before build
    // 121, which added "harm" and "harm_lna"), the basic model's 3 tables of 10.
    CorrectionTables(Model model, int build);

    QStringList names() const { return names_; }
    int entriesPerTable() const { return entries_; }
    bool hasTable(const QByteArray &name) const { return tables_.contains(name); }
    QVector<Entry> table(const QByteArray &name) const { return tables_.value(name); }

    // Reply lines of "correction <table>": "index frequency value", then
    // "correction <table> <i> <hz> <dB>" per entry; each line ends in CR LF.
    QByteArray listing(const QByteArray &name) const;
    // Sets entry i; false when the table or index does not exist.
    bool update(const QByteArray &name, int index, qint64 hz, float dB);
    void reset(const QByteArray &name);

    // The usage line for bad input, "usage: correction <list> 0-19 ...".
    QByteArray usage() const;

    // dB with exactly one decimal, as the firmware prints it ("0.0", "-0.4",
    // 0.25 -> "0.3").
    static QByteArray formatDb(double dB);

private:
    QStringList names_;
    int entries_;
    QMap<QByteArray, QVector<Entry>> tables_;
};

}  // namespace sim
