#pragma once
// Plain text and number helpers of the SD-card browser: the listing the
// instrument prints for "sd_list", the names in the instrument's code page,
// the command line that reads a file, a safe local name for it, and the
// length header of an "sd_read" transfer.
#include <QByteArray>
#include <QList>
#include <QString>

namespace orvanta {

// One file of the card as listed: "<name> <size>" per line, the size being
// the last blank-separated field (names may hold blanks).
struct SdEntry {
    QByteArray raw;    // the name's bytes as the instrument sent them (code page 866)
    QString name;      // the same, decoded
    qint64 size = -1;  // listed size in bytes; -1 when the line has none
};

struct SdListing {
    QList<SdEntry> entries;  // in listing order
    QString error;           // the instrument's error line ("err: (3) no card"), or empty
};

// The listing's entries from the reply text (between the echo and the prompt).
// Lines are CR LF or LF separated; empty lines are skipped; a line whose last
// field is not a number is a name as a whole.
SdListing parseSdListing(const QByteArray &reply);

// Names in the instrument's code page (866) and back. A character the code
// page lacks cannot be encoded: encodeSdName returns an empty array then.
QString decodeSdName(const QByteArray &raw);
QByteArray encodeSdName(const QString &name);

// The shell's line holds at most this many characters; more are dropped
// silently, so a longer command would read another file.
constexpr int kShellLineMax = 47;

// The command that reads a listed file: "sd_read {name}" and CR, the name in
// double quotes when it holds a blank or a tab. Empty, with the reason in
// *why, when the name cannot travel on the shell's line: a control character
// (CR or LF would end the line and run what follows as a command), a double
// quote, or a line longer than the shell takes.
QByteArray sdReadCommand(const QByteArray &raw, QString *why = nullptr);

// The name a listed file is saved under in the chosen folder: the listed name
// where it is safe; otherwise a safe variant (path separators, characters
// that file systems refuse and a leading ":" that Qt would read as a resource
// path become "_"; trailing dots and blanks go; the name is shortened to fit
// 255 bytes, keeping its suffix). Empty, with the reason in *why, when no
// name remains ("", ".", "..").
QString localSdFileName(const QString &name, QString *why = nullptr);

// "12 345 bytes", "1.2 kB", "3.4 MB": the size as the list shows it.
QString sdSizeText(qint64 bytes);

// Length header of a transfer: 4 bytes, unsigned 32-bit little-endian; -1
// when fewer than 4 bytes are given.
qint64 sdLength(const QByteArray &four);

// True when the 4 header bytes are the start of a text reply instead of a
// length ("err: (4) no file", "usage: ..."): the instrument refused the read.
bool isSdRefusal(const QByteArray &four);

}  // namespace orvanta
