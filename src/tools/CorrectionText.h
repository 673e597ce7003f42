#pragma once
// Plain text helpers of the level-correction tables: the entry lines of the
// instrument's "correction {mode}" reply, and the texts of an upload command
// and of the answer that confirms it.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace orvanta {

// One table entry as texts: mode, entry (0-19), frequency (Hz), dB.
struct CorrectionEntry {
    QString mode, entry, frequency, dB;
};

// The entry lines of a reply (the lines after the first, at most `limit`),
// each split at every blank; a line with fewer than five words gives nullopt
// (its display row stays empty). Words 1 to 4 are mode, entry, frequency, dB.
QList<std::optional<CorrectionEntry>> correctionEntries(const QString &reply, int limit = 20);

// A stored value as the instrument is sent it: integers in decimal digits,
// reals in the shortest decimal form that reads back as the same number, a
// whole real with one decimal place ("5.0"), text unchanged, NULL empty.
QString correctionValueText(const QVariant &value);

// "correction {mode} {entry} {frequency} {dB}" followed by CR.
QString correctionCommand(const CorrectionEntry &e);
// "updated {entry} to {frequency} {dB}".
QString correctionAnswer(const CorrectionEntry &e);

// False when a text would change the shell line (a control character such as
// CR or LF, a blank inside one word, or the shell's quote), or an empty text:
// such a row is not sent.
bool isCorrectionWord(const QString &text);

}  // namespace orvanta
