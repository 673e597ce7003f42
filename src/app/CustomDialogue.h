#pragma once
#include <QDialog>

namespace orvanta {

// A dialog built from one form file: the dialog is the form's top-level
// window, so every widget of the form is found by object name from it.
// Non-modal, no parent window, keeps its state when closed (closing only
// hides it). Escape, the title bar's close button and the form's button box
// (OK accepts, Close rejects) all close it and emit finished().
class CustomDialogue : public QDialog {
    Q_OBJECT
public:
    // formPath: full path of a form whose top level is a QDialog; throws
    // FormError when it cannot be loaded.
    explicit CustomDialogue(const QString &formPath, const QString &iconPath = QString());
};

}  // namespace orvanta
