/*
 * Draws and edits the cells of relational SQL table views according to each column's role, which
 * roleOf picks from the column's field name and its relation. The startF, stopF and LO columns are
 * shown in MHz and edited with a spin box that stores whole hertz. A related "colour" column gets
 * a swatch and a combo of swatched names, and a related "value" column becomes a check box toggled
 * by click or key. Other related columns get a combo over the related table. Names shown in a cell
 * are turned back into keys through related and keyOf, which read the relation's key and display
 * columns in the related model.
 */
#include "configview/ConfigTableDelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QSqlRecord>
#include <QSqlRelationalTableModel>
#include <QStyle>
#include <cmath>

namespace orvanta {

namespace {

enum class Role { Plain, Hertz, Colour, Flag, Related };

QString columnName(const QModelIndex &index) {
    const auto *m = qobject_cast<const QSqlRelationalTableModel *>(index.model());
    return m ? m->record().fieldName(index.column()) : QString();
}

// Frequency columns get Hertz even without a relation, while colour and value count only when the
// column has a valid relation, else Plain. A model that is not a QSqlRelationalTableModel gives an
// empty name and so Plain.
Role roleOf(const QModelIndex &index) {
    const QString name = columnName(index);
    if (name == QLatin1String("startF") || name == QLatin1String("stopF") || name == QLatin1String("LO"))
        return Role::Hertz;
    const auto *m = qobject_cast<const QSqlRelationalTableModel *>(index.model());
    if (!m || !m->relation(index.column()).isValid()) return Role::Plain;
    if (name == QLatin1String("colour")) return Role::Colour;
    if (name == QLatin1String("value")) return Role::Flag;
    return Role::Related;
}

QSqlTableModel *relatedModel(const QModelIndex &index) {
    auto *m = qobject_cast<QSqlRelationalTableModel *>(const_cast<QAbstractItemModel *>(index.model()));
    return m ? m->relationModel(index.column()) : nullptr;
}

// Columns of the related table: its key and the name shown.
struct Related {
    QSqlTableModel *model = nullptr;
    int key = -1, shown = -1;
};
// key and shown stay -1 when the relation's columns are not found in the related record, and every
// caller checks them before reading.
Related related(const QModelIndex &index) {
    Related r;
    const auto *m = qobject_cast<const QSqlRelationalTableModel *>(index.model());
    r.model = relatedModel(index);
    if (!m || !r.model) return r;
    const QSqlRelation rel = m->relation(index.column());
    r.key = r.model->record().indexOf(rel.indexColumn());
    r.shown = r.model->record().indexOf(rel.displayColumn());
    return r;
}

// The key of the related row whose shown name is `name`; null when none.
QVariant keyOf(const Related &r, const QString &name) {
    if (!r.model || r.key < 0 || r.shown < 0) return QVariant();
    while (r.model->canFetchMore()) r.model->fetchMore();
    // Matches on the shown text, so with duplicate names the first row's key is returned. Fetching
    // everything first means a name beyond the first fetched batch is still found.
    for (int row = 0; row < r.model->rowCount(); ++row)
        if (r.model->data(r.model->index(row, r.shown)).toString() == name)
            return r.model->data(r.model->index(row, r.key));
    return QVariant();
}

// An unknown colour name gives a blank, transparent 14x14 icon, so every entry keeps the same
// indent. A 13x13 rectangle with a one-pixel pen fills exactly 14 pixels.
QIcon swatch(const QString &colourName) {
    QPixmap p(14, 14);
    p.fill(Qt::transparent);
    const QColor c(colourName);
    if (c.isValid()) {
        QPainter painter(&p);
        painter.setPen(QColor(Qt::darkGray));
        painter.setBrush(c);
        painter.drawRect(0, 0, 13, 13);
    }
    return QIcon(p);
}

// The cell shows the related name, not the key, so the flag is looked up again by that name. It is
// checked only when the key is 1, and a name with no match counts as unchecked.
bool flagSet(const QModelIndex &index) {
    const QVariant key = keyOf(related(index), index.data(Qt::DisplayRole).toString());
    return key.isValid() && key.toLongLong() == 1;
}

}  // namespace

QString ConfigTableDelegate::mhzText(const QVariant &hz) {
    if (hz.isNull() || hz.toString().trimmed().isEmpty()) return QString();
    bool ok = false;
    const double v = hz.toString().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v)) return hz.toString();
    // Example: "145500000" gives "145.500000", then trailing zeros go for "145.5"; "1000000" gives
    // "1.000000", then "1.", then "1". Text that is not a finite number is shown unchanged.
    QString t = QString::number(v / 1e6, 'f', 6);
    while (t.endsWith(QLatin1Char('0'))) t.chop(1);
    if (t.endsWith(QLatin1Char('.'))) t.chop(1);
    return t;
}

void ConfigTableDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    switch (roleOf(index)) {
    case Role::Hertz:
        option->text = mhzText(index.data(Qt::DisplayRole));
        option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
        break;
    case Role::Colour:
        // option->text already holds the related name the model shows, which names the swatch's
        // colour.
        option->features |= QStyleOptionViewItem::HasDecoration;
        option->icon = swatch(option->text);
        option->decorationSize = QSize(14, 14);
        break;
    case Role::Flag:
        option->features |= QStyleOptionViewItem::HasCheckIndicator;
        option->checkState = flagSet(index) ? Qt::Checked : Qt::Unchecked;
        // The name is cleared so only the check indicator is drawn.
        option->text.clear();
        break;
    case Role::Plain:
    case Role::Related:
        break;
    }
}

bool ConfigTableDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                      const QModelIndex &index) {
    // Columns other than the flag, and read-only cells, keep the default behaviour.
    if (roleOf(index) != Role::Flag || !(model->flags(index) & Qt::ItemIsEditable))
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    // The check box toggles on a click on it, or on Space / Select.
    bool toggle = false;
    if (event->type() == QEvent::MouseButtonRelease) {
        QStyleOptionViewItem opt(option);
        // The indicator's rectangle depends on HasCheckIndicator being set, so the copy gets this
        // delegate's options before the hit test.
        initStyleOption(&opt, index);
        const QWidget *w = option.widget;
        QStyle *style = w ? w->style() : QApplication::style();
        const QRect box = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, w);
        toggle = static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton &&
                 box.contains(static_cast<QMouseEvent *>(event)->pos());
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        return true;  // no text editor for a check box
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        toggle = key == Qt::Key_Space || key == Qt::Key_Select;
    }
    // Events that do not toggle are not consumed here.
    if (!toggle) return false;
    const Related r = related(index);
    if (!r.model || r.key < 0) return false;
    // The key 0 or 1 is written, not a name, through the relational model's edit role.
    const qint64 wanted = flagSet(index) ? 0 : 1;
    return model->setData(index, wanted, Qt::EditRole);
}

QWidget *ConfigTableDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                           const QModelIndex &index) const {
    switch (roleOf(index)) {
    case Role::Hertz: {
        auto *box = new QDoubleSpinBox(parent);
        box->setDecimals(6);
        box->setRange(0, 1e6);  // MHz: 0 Hz to 1 THz
        box->setSuffix(QStringLiteral(" MHz"));
        box->setFrame(false);
        return box;
    }
    case Role::Colour:
    case Role::Related: {
        const Related r = related(index);
        if (!r.model || r.shown < 0) break;
        r.model->select();  // the list as stored now: a type added a moment ago is in it
        auto *combo = new QComboBox(parent);
        if (roleOf(index) == Role::Colour) {
            // Each name with its swatch, in the related table's order (so
            // that entry i is row i, as setModelData reads it). The SQL model
            // keeps no icons, so the entries are the combo's own.
            while (r.model->canFetchMore()) r.model->fetchMore();
            for (int row = 0; row < r.model->rowCount(); ++row) {
                const QString name = r.model->data(r.model->index(row, r.shown)).toString();
                combo->addItem(swatch(name), name);
            }
            // A scrolling list of a screenful at most, not the ~150 names at
            // once (some styles open every entry unless told otherwise).
            combo->setMaxVisibleItems(20);
            combo->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
        } else {
            // Here too entry i is row i of the related model, which setModelData relies on.
            combo->setModel(r.model);
            combo->setModelColumn(r.shown);
        }
        // The list opens as wide as its longest name, whatever the column's width.
        combo->view()->setMinimumWidth(combo->view()->sizeHintForColumn(0) + 40);
        combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        return combo;
    }
    case Role::Flag:
        return nullptr;
    case Role::Plain:
        break;
    }
    return QStyledItemDelegate::createEditor(parent, option, index);
}

void ConfigTableDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const {
    if (auto *box = qobject_cast<QDoubleSpinBox *>(editor); box && roleOf(index) == Role::Hertz) {
        bool ok = false;
        const double hz = index.data(Qt::EditRole).toString().toDouble(&ok);
        // A stored value that is not a finite number opens the editor at 0 MHz.
        box->setValue(ok && std::isfinite(hz) ? hz / 1e6 : 0);
        return;
    }
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        // A name missing from the list gives index -1, and setModelData then writes nothing
        // through the relation.
        combo->setCurrentIndex(combo->findText(index.data(Qt::DisplayRole).toString()));
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void ConfigTableDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const {
    if (auto *box = qobject_cast<QDoubleSpinBox *>(editor); box && roleOf(index) == Role::Hertz) {
        box->interpretText();
        // Example: 145.5 MHz times 1e6 is 145500000 Hz, and llround absorbs floating error such as
        // 145499999.9999.
        model->setData(index, qint64(std::llround(box->value() * 1e6)), Qt::EditRole);  // whole hertz
        return;
    }
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        const Related r = related(index);
        if (r.model && r.key >= 0 && combo->currentIndex() >= 0) {
            // Reads the key from the related model's row at the combo's index, relying on the
            // combo's entries being in the related model's row order.
            model->setData(index, r.model->data(r.model->index(combo->currentIndex(), r.key)), Qt::EditRole);
            return;
        }
    }
    // Plain cells, and combos without a usable relation or selection, use the default editor
    // handling.
    QStyledItemDelegate::setModelData(editor, model, index);
}

}  // namespace orvanta
