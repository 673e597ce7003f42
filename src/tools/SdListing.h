#pragma once
// Plain text and number helpers of the SD-card browser: the listing the
// instrument prints for "sd_list", the length header of an "sd_read"
// transfer, and the wait bound of a transfer.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace orvanta {

// The file name of one listing line: the text before the first blank, or the
// whole line when it has no blank.
QString sdFileName(const QString &line);

// The listing's lines (CR LF or LF separated), without empty lines and
// without the instrument's error lines ("err: (3) no card"), which name no file.
QStringList sdListingLines(const QString &listing);

// The file names of a listing, in listing order.
QStringList sdFileNames(const QString &listing);

// The instrument's error line of a listing ("err: ..."), or an empty string.
QString sdListingError(const QString &listing);

// True when name can be used as a file name inside the download folder: not
// empty, not "." or "..", no path separator and no control character. The
// names come from the instrument and must not reach outside the folder.
bool isPlainFileName(const QString &name);

// Length header of a transfer: 4 bytes, signed 32-bit little-endian.
qint32 sdLength(const QByteArray &four);

// True when the 4 header bytes are the start of a text reply instead of a
// length ("err: (4) no file", "usage: ..."): the instrument refused the read.
bool isSdRefusal(const QByteArray &four);

// Read time-out in seconds for `bytes` bytes of transfer content: 10 s for the
// instrument to start sending plus 1 s per 20 kB (the instrument sends far
// faster, 400 kB/s and more, so only a stalled transfer reaches it).
double sdTransferBound(qint64 bytes);

}  // namespace orvanta
