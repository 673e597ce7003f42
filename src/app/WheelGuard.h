#pragma once
#include <QObject>

namespace orvanta {

// Keeps the mouse wheel from changing spin boxes, combo boxes and sliders that
// do not have the keyboard focus: scrolling the side panel must scroll it, not
// silently change the sweep settings under the pointer (the turn goes to the
// enclosing scroll area). A control that was
// clicked (and so has the focus) still takes the wheel. Install on the
// application object; GUI thread only.
class WheelGuard : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Gives every such control under `root` a click-and-tab focus policy.
    static void prepare(QWidget *root);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

}  // namespace orvanta
