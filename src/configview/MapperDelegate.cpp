/*
 * Moves values between a mapped widget and its model cell according to the widget's type.
 * writeToWidget parses the stored value and sets the control only when the value fits,
 * readFromWidget returns the control's value, and the delegate overrides route the mapper's
 * transfers through these two. The type tests run in a fixed order, so a tri-state QCheckBox is
 * matched before the general QAbstractButton case. eventFilter lets Escape pass through to the
 * window.
 */
#include "configview/MapperDelegate.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSpinBox>
#include <cmath>

namespace orvanta {

namespace {
// Returns false and leaves *out untouched for a null value, unparsable text or a result that is
// infinite or NaN; " 2.5 " gives 2.5.
bool toNumber(const QVariant &v, double *out) {
    if (v.isNull()) return false;
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d)) return false;
    *out = d;
    return true;
}
}  // namespace

void MapperDelegate::writeToWidget(QWidget *editor, const QVariant &value) {
    double n = 0;
    if (auto *cb = qobject_cast<QCheckBox *>(editor); cb && cb->isTristate()) {
        // Only 0, 1 and 2 are accepted and then cast to Qt::CheckState; a fraction is truncated,
        // so 1.6 gives state 1.
        if (toNumber(value, &n) && n >= 0 && n <= 2) cb->setCheckState(Qt::CheckState(int(n)));
    } else if (auto *b = qobject_cast<QAbstractButton *>(editor)) {
        const QString t = value.toString().trimmed();
        // The words true and false are matched case-insensitively first, then any number: "TRUE"
        // checks, "0" unchecks, and "abc" leaves the button as it is.
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) b->setChecked(true);
        else if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) b->setChecked(false);
        else if (toNumber(value, &n)) b->setChecked(n != 0);
    } else if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        // A null value leaves the combo box unchanged; for a non-editable combo box, a text that
        // is not in the list also leaves the current item.
        if (value.isNull()) return;
        const QString t = value.toString();
        if (combo->isEditable()) {
            combo->setCurrentText(t);
        } else {
            const int i = combo->findText(t, Qt::MatchExactly);
            if (i >= 0) combo->setCurrentIndex(i);
        }
    } else if (auto *spin = qobject_cast<QSpinBox *>(editor)) {
        // Rounded to the nearest integer with halves going away from zero, so 2.5 becomes 3 and
        // -2.5 becomes -3.
        if (toNumber(value, &n)) spin->setValue(int(std::lround(n)));
    } else if (auto *dspin = qobject_cast<QDoubleSpinBox *>(editor)) {
        if (toNumber(value, &n)) dspin->setValue(n);
    } else if (auto *slider = qobject_cast<QAbstractSlider *>(editor)) {
        if (toNumber(value, &n)) slider->setValue(int(std::lround(n)));
    } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        // A line edit takes the text as it is; a null value gives an empty text.
        line->setText(value.toString());
    }
}

QVariant MapperDelegate::readFromWidget(QWidget *editor) {
    // Tested before QAbstractButton so a tri-state box returns 0, 1 or 2 rather than 0 or 1.
    if (auto *cb = qobject_cast<QCheckBox *>(editor); cb && cb->isTristate()) return int(cb->checkState());
    if (auto *b = qobject_cast<QAbstractButton *>(editor)) return b->isChecked() ? 1 : 0;
    if (auto *combo = qobject_cast<QComboBox *>(editor)) return combo->currentText();
    if (auto *spin = qobject_cast<QSpinBox *>(editor)) return spin->value();
    if (auto *dspin = qobject_cast<QDoubleSpinBox *>(editor)) return dspin->value();
    if (auto *slider = qobject_cast<QAbstractSlider *>(editor)) return slider->value();
    if (auto *line = qobject_cast<QLineEdit *>(editor)) return line->text();
    // An invalid QVariant marks an unhandled widget type, and setModelData then writes nothing.
    return QVariant();
}

void MapperDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const {
    writeToWidget(editor, index.data(Qt::EditRole));
}

void MapperDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const {
    const QVariant v = readFromWidget(editor);
    // Leaves the cell unchanged when the widget type is not one of those handled.
    if (v.isValid()) model->setData(index, v, Qt::EditRole);
}

bool MapperDelegate::eventFilter(QObject *watched, QEvent *event) {
    // An item delegate takes Escape as "revert this editor" and eats it; a
    // mapped control is no item editor.
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) &&
        static_cast<QKeyEvent *>(event)->matches(QKeySequence::Cancel))
        return false;
    return QItemDelegate::eventFilter(watched, event);
}

}  // namespace orvanta
