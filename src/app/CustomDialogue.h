#pragma once
#include <QDialog>

namespace orvanta {

// A dialog built from one form file: the form is loaded into the dialog, so
// every widget of the form is found by object name from it. Non-modal, no
// parent window, keeps its state when closed (closing only hides it).
class CustomDialogue : public QDialog {
    Q_OBJECT
public:
    // formPath: full path of the form; throws FormError when it cannot be loaded.
    explicit CustomDialogue(const QString &formPath, const QString &iconPath = QString());
};

}  // namespace orvanta
