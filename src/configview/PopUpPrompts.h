#pragma once
#include "config/Prompts.h"

class QWidget;

namespace orvanta {

// The configuration layer's questions and notices as message boxes on
// `window` (may be null): a question with Ok and Cancel, a notice with Ok.
Prompts popUpPrompts(QWidget *window);

}  // namespace orvanta
