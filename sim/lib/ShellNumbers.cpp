/*
 * Parsers that read a shell argument from its start and stop at the first character that fits
 * nowhere, returning what was read so far. shellInt strips one sign and hands the rest to
 * shellUnsigned, and the integer and real parsers share one suffix table.
 */
#include "sim/lib/ShellNumbers.h"

#include <limits>

namespace sim {

namespace {
// Only 'k', 'M' and 'G' scale. Any other character, including 'K' or 'm', gives 1, so "5K" reads
// as 5.
double suffixFactor(char c) {
    switch (c) {
    case 'k':
        return 1e3;
    case 'M':
        return 1e6;
    case 'G':
        return 1e9;
    default:
        return 1.0;
    }
}
}  // namespace

quint64 shellUnsigned(const QByteArray &text) {
    int i = 0;
    int base = 10;
    // A prefix needs at least two characters and a leading 0, so "0x" alone yields 0 and "0" stays
    // decimal.
    if (text.size() > 1 && text[0] == '0') {
        const char p = text[1];
        if (p == 'x' || p == 'X') base = 16;
        else if (p == 'o' || p == 'O') base = 8;
        else if (p == 'b' || p == 'B') base = 2;
        if (base != 10) i = 2;
    }
    quint64 value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else break;
        // Hex letters are scanned in every base, but a digit not below the base stops the loop, so
        // decimal "12a" ends at 'a' with 12.
        if (digit >= base) break;
        value = value * quint64(base) + quint64(digit);
    }
    // The suffix is the character where the digits stopped, applied only in base 10. "100M" gives
    // 100 × 1e6 = 100000000, while "0x10M" gives 16.
    if (base == 10 && i < text.size()) {
        const double scaled = double(value) * suffixFactor(text[i]);
        value = scaled >= 1.8e19 ? ~quint64(0) : quint64(scaled);  // saturate, never overflow
    }
    return value;
}

qint64 shellInt(const QByteArray &text) {
    // Magnitudes beyond 63 bits saturate.
    const bool negative = text.startsWith('-');
    // Only one sign is stripped, so "-0x10" gives -16. A magnitude past the qint64 range becomes
    // the largest qint64, and a negative one becomes its negation, not the minimum.
    const quint64 magnitude = shellUnsigned(text.startsWith('-') || text.startsWith('+') ? text.mid(1) : text);
    const qint64 value = magnitude > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                                 : qint64(magnitude);
    return negative ? -value : value;
}

double shellFloat(const QByteArray &text) {
    int i = 0;
    double sign = 1.0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        if (text[i] == '-') sign = -1.0;
        ++i;
    }
    double value = 0.0;
    // There is no exponent: "1e3" stops at 'e', which is no suffix, and gives 1. An empty integer
    // part is allowed, so ".5" gives 0.5.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10.0 + (text[i] - '0');
    if (i < text.size() && text[i] == '.') {
        double scale = 0.1;
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, scale /= 10.0)
            value += (text[i] - '0') * scale;
    }
    if (i < text.size()) value *= suffixFactor(text[i]);
    return sign * value;
}

}  // namespace sim
