#pragma once
#include <QPalette>
#include <QString>

namespace orvanta {

// The look of the windows, chosen in Preferences (`lookBox`): the system's own
// style and colours, or Qt's Fusion style with a light or a dark palette. The
// plots draw with colours of their own and look the same in every choice.
enum class Look { System, Light, Dark };

// The choice for a text of `lookBox` ("System", "Light", "Dark"); any other
// text, such as an empty stored value, is System.
Look lookFromText(const QString &text);

// The Fusion palette of the dark look: light text on dark grey, blue selection.
QPalette darkPalette();

// Switches the application's style and palette at once, in every window.
// The first call of the process notes the style and palette the application
// has then, so that System brings them back. GUI thread only, after the
// QApplication exists.
void applyLook(Look look);

}  // namespace orvanta
