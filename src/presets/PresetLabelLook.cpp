/*
 * Keeps a tri-state check box's text in step with its check state and, through an event filter on
 * the box, repaints its middle state as checked. The check state itself is never changed.
 */
#include "presets/PresetLabelLook.h"

#include <QCheckBox>
#include <QEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace orvanta {

PresetLabelLook::PresetLabelLook(QCheckBox *box) : QObject(box), box_(box) {
    box_->setText(textFor(box_->checkState()));
    connect(box_, &QCheckBox::stateChanged, this, [this](int state) { box_->setText(textFor(state)); });
    box_->installEventFilter(this);
}

QString PresetLabelLook::textFor(int checkState) {
    return checkState == Qt::Checked ? QStringLiteral("Labels upright") : QStringLiteral("Labels");
}

bool PresetLabelLook::eventFilter(QObject *watched, QEvent *event) {
    // Only the box's own paint events in the middle state are drawn here; every other event goes
    // on as usual.
    if (watched != box_ || event->type() != QEvent::Paint || box_->checkState() != Qt::PartiallyChecked)
        return QObject::eventFilter(watched, event);
    // What QCheckBox paints, with the middle state shown as checked.
    QStylePainter painter(box_);
    QStyleOptionButton option;
    option.initFrom(box_);
    if (box_->isDown()) option.state |= QStyle::State_Sunken;
    option.state |= QStyle::State_On;
    option.text = box_->text();
    option.icon = box_->icon();
    option.iconSize = box_->iconSize();
    painter.drawControl(QStyle::CE_CheckBox, option);
    // True stops the box's own paint, which would draw the dimmed middle state over this one.
    return true;
}

}  // namespace orvanta
