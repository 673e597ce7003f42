#pragma once
#include <QStyledItemDelegate>

class QSqlRelationalTableModel;

namespace orvanta {

// How the configuration tables (the preset editor's, the trace colours in the
// preferences) show and edit their cells, by the model's
// column names: frequencies (startF, stopF, LO) in MHz while the database
// keeps hertz; the colour with a swatch of itself, chosen from a list of
// swatches; the visible flag as a check box; other related values (the
// preset type) chosen from a list wide enough for the longest name. Works on
// a QSqlRelationalTableModel; GUI thread only.
class ConfigTableDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

    // Hertz as the tables show them in MHz: up to six decimals, no trailing
    // zeros ("87.5", "446.00625"); empty stays empty.
    static QString mhzText(const QVariant &hz);

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
};

}  // namespace orvanta
