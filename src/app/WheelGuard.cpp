#include "app/WheelGuard.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QCoreApplication>
#include <QScrollBar>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QWidget>

namespace orvanta {

namespace {
bool guarded(QObject *o) {
    // Scroll bars are sliders too, but they are what the wheel is meant for.
    return qobject_cast<QAbstractSpinBox *>(o) || qobject_cast<QComboBox *>(o) ||
           (qobject_cast<QAbstractSlider *>(o) && !qobject_cast<QScrollBar *>(o));
}
}  // namespace

void WheelGuard::prepare(QWidget *root) {
    for (QWidget *w : root->findChildren<QWidget *>())
        if (guarded(w)) w->setFocusPolicy(Qt::StrongFocus);
}

bool WheelGuard::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Wheel && guarded(watched)) {
        auto *w = static_cast<QWidget *>(watched);
        if (!w->hasFocus()) {
            // Hand the turn to the enclosing scroll area, if any.
            for (QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
                if (auto *area = qobject_cast<QAbstractScrollArea *>(p)) {
                    QCoreApplication::sendEvent(area->verticalScrollBar(), event);
                    break;
                }
            }
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace orvanta
