#pragma once
#include <QItemDelegate>

namespace orvanta {

// Transfers the value of a persisted control between its widget and its
// column: check boxes and checkable buttons by checked state (0/1; a
// tri-state check box by its state 0/1/2, so "partially checked" survives),
// combo boxes by current text, spin boxes and sliders by value, line edits by
// text. A stored value that does not fit (empty, not a number, a text the
// list does not hold) leaves the control as it is. Setting a value uses the
// controls' plain setters; the application's handlers are wired afterwards.
// Escape is left to the window: it neither stops at a persisted control nor
// takes back the user's change there, so a dialog closes on it from any of
// its controls.
class MapperDelegate : public QItemDelegate {
    Q_OBJECT
public:
    using QItemDelegate::QItemDelegate;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

    // The same transfer as plain functions (used by the delegate and tests).
    static void writeToWidget(QWidget *editor, const QVariant &value);
    static QVariant readFromWidget(QWidget *editor);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

}  // namespace orvanta
