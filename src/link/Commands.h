#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>

#include "link/PortInfo.h"

// Plain functions behind the instrument link: texts of the shell commands and
// the reading of the instrument's version text. No I/O, no widgets.
namespace orvanta::commands {

inline constexpr quint16 kVendorId = 0x0483;   // 1155
inline constexpr quint16 kProductId = 0x5740;  // 22336
inline constexpr int kBaud = 576000;
inline const QByteArray kPrompt = QByteArrayLiteral("ch> ");

// True for a port that carries the instrument's USB IDs.
bool isInstrumentPort(const PortInfo &port);

// "{identity} on {device}": the product string on Linux and macOS, "USB device"
// on every other system. osName as QSysInfo::kernelType() gives it.
QString identify(const PortInfo &port, const QString &osName);
QString deviceEntry(const PortInfo &port, const QString &osName);

// The version text with every "_" replaced by "-", split at every "-".
QStringList firmwareFields(const QString &versionText);
// Field 2 read as a decimal integer, or -1.
int firmwareBuild(const QStringList &fields);
// Field 1 begins with "v" and field 2 exists.
bool isUsableFirmware(const QStringList &fields);
// The instrument as the window names it everywhere: its model and firmware,
// "tinySA Ultra v1.4-240" (fields 0 to 2).
QString instrumentName(const QStringList &fields);

// True when an instrument of this model (ultra) and firmware (fields) knows
// `command` (a queued shell command ended by CR): the basic model has no LNA,
// no clock and no SD card and knows "spur" only as on/off; "abort" and
// "abort on" exist from v1.4-166. Anything else is known to both.
bool knownTo(const QString &command, bool ultra, const QStringList &fields);

// "spur {word}\r": "auto" becomes "on" unless the instrument is an Ultra.
QString spurCommand(const QString &spurText, bool ultra);
// "attenuate {auto|value}\r"
QString attenuateCommand(bool automatic, int value);
QString lnaCommand(bool on);
QString repeatCommand(int count);
// "time b 0x{yy}{MM}{DD} 0x{hh}{mm}{ss}\r" for a local date and time.
QString clockCommand(const QDateTime &local);

// The log line of a command that got no answer: "no answer to "abort": the
// tinySA is not answering".
QString notAnsweringLog(const QString &command);

// Decodes reply bytes as UTF-8; invalid sequences become U+FFFD, never fail.
QString decode(const QByteArray &bytes);

}  // namespace orvanta::commands
