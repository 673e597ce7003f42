#pragma once
// Number parsing as the instrument's shell does it: decimal digits with an
// optional k/M/G suffix, "0x"/"0o"/"0b" prefixes for unsigned values.
// Parsing stops at the first character that does not fit, like the firmware.
#include <QByteArray>

namespace sim {

// Signed integer with optional '-' and k/M/G suffix ("100M" = 100000000).
qint64 shellInt(const QByteArray &text);
// Unsigned integer; also "0x1F", "0o17", "0b101".
quint64 shellUnsigned(const QByteArray &text);
// Real number with optional sign, fraction and k/M/G suffix.
double shellFloat(const QByteArray &text);

}  // namespace sim
