#pragma once
#include <QVector>
#include <QtGlobal>

#include "longterm/LongTermRows.h"
#include "longterm/Occupancy.h"
#include "sweep/SweepFrame.h"

namespace orvanta {

// The whole run at a glance: the long-term waterfall's rows and the
// occupancy, fed with every finished sweep (the trace model's sweepFinished,
// or a recording read back). It covers one frequency range: a sweep over
// other frequencies (the user changed the range) starts it afresh; a restart
// over the same frequencies (another depth or RBW, a new run after Stop, the
// run that goes on after the instrument was plugged in again) goes on with it.
// Plain data; one thread (the GUI thread in the program).
class LongTerm {
public:
    // A finished sweep over `frequencies` (Hz, ascending).
    void take(const QVector<qint64> &frequencies, const FinishedSweep &sweep);
    // Forgets everything (the user's Clear, a recording opened).
    void clear();

    const LongTermRows &rows() const { return rows_; }
    const Occupancy &occupancy() const { return occupancy_; }
    const QVector<qint64> &frequencies() const { return frequencies_; }
    bool isEmpty() const { return rows_.isEmpty(); }
    // Changes with every sweep taken and every clear.
    quint64 revision() const { return revision_; }

private:
    QVector<qint64> frequencies_;
    LongTermRows rows_;
    Occupancy occupancy_;
    quint64 revision_ = 0;
};

}  // namespace orvanta
