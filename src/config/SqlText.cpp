/*
 * Quotes text as an SQL string literal and splits a stored window.object control reference at its
 * first full stop.
 */
#include "config/SqlText.h"

namespace orvanta {

// Doubling each inner quote keeps the text a single literal: it's becomes 'it''s'.
QString sqlLiteral(const QString &text) {
    QString inner = text;
    inner.replace(QLatin1String("'"), QLatin1String("''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

bool parseControlRef(const QString &reference, ControlRef *out) {
    const int dot = reference.indexOf(QLatin1Char('.'));
    // ".x" and "w." fail here; " .x" passes this test but its window trims to empty and fails
    // below.
    if (dot <= 0 || dot == reference.size() - 1) return false;
    out->window = reference.left(dot).trimmed();
    out->object = reference.mid(dot + 1).trimmed();
    return !out->window.isEmpty() && !out->object.isEmpty();
}

}  // namespace orvanta
