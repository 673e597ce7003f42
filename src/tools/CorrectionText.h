#pragma once
// Plain text helpers of the level-correction tables: which tables each model
// has, the entry lines of the instrument's "correction {table}" reply, an
// upload command built from a stored row, and the check of the answer that
// confirms it.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace orvanta {

// The tables of a model, in the instrument's order. The Ultra has 12 tables
// of 20 entries ("harm" and "harm_lna" came with build 121; before that 10);
// the basic model 3 tables ("low high out") of 10 entries. build: the
// firmware build number, -1 when unknown (taken as current).
QStringList correctionModes(bool ultra, int build = -1);
int correctionEntriesPerTable(bool ultra);

// One table entry as texts: mode, entry, frequency (Hz), dB.
struct CorrectionEntry {
    QString mode, entry, frequency, dB;
};

// The entry lines of a reply (the lines after the first, at most `limit`),
// each split at every blank; a line with fewer than five words gives nullopt
// (its display row stays empty). Words 1 to 4 are mode, entry, frequency, dB.
QList<std::optional<CorrectionEntry>> correctionEntries(const QString &reply, int limit);

// A stored value as the instrument is sent it: integers in decimal digits,
// reals in the shortest decimal form that reads back as the same number, a
// whole real with one decimal place ("5.0"), text unchanged, NULL empty.
QString correctionValueText(const QVariant &value);

// One stored row made ready for the instrument.
struct CorrectionUpload {
    QString mode;
    int entry = 0;
    qint64 hz = 0;
    double dB = 0;
    QString dBText;  // as sent: the stored value's shortest form
};

// A stored row as it can be uploaded to an instrument with these tables and
// entries per table; nullopt with the reason in *why when it cannot: a mode
// the instrument does not have, an entry out of range, a frequency that is
// not a whole non-negative number of hertz, a dB that is not a number.
std::optional<CorrectionUpload> correctionUpload(const QVariant &mode, const QVariant &entry, const QVariant &frequency,
                                                 const QVariant &dB, const QStringList &modes, int entries,
                                                 QString *why = nullptr);

// "correction {mode} {entry} {frequency} {dB}" followed by CR.
QString correctionCommand(const CorrectionUpload &u);

// True when `answer` confirms the upload: exactly "updated {entry} to
// {frequency} {dB}" with the same entry and frequency, and a dB that the
// instrument printed with one decimal from the value sent (within half a
// tenth: 0.25 sent, "0.3" answered).
bool correctionConfirmed(const QString &answer, const CorrectionUpload &u);

// False when a text would change the shell line (a control character such as
// CR or LF, a blank inside one word, or the shell's quote), or an empty text.
bool isCorrectionWord(const QString &text);

}  // namespace orvanta
