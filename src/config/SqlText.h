#pragma once
#include <QString>

namespace orvanta {

// Text as an SQL string literal: enclosed in single quotes with inner single
// quotes doubled, so that any user-editable name (a preset type, a correction
// mode) can only ever be compared with, never change the statement.
QString sqlLiteral(const QString &text);

// A stored control reference "window.objectName" split at its first full stop.
// False when there is no full stop or either part is empty.
struct ControlRef {
    QString window;
    QString object;
};
bool parseControlRef(const QString &reference, ControlRef *out);

}  // namespace orvanta
