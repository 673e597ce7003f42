/*
 * Builds the instrument-choice dialog in code rather than from a form. `ask` makes it on the
 * stack, blocks in `exec`, then reads `chosen`, which turns the dialog's result and the list's
 * current row into one index.
 */
#include "app/DeviceChoice.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvanta {

DeviceChoice::DeviceChoice(const QStringList &entries, QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Choose the instrument"));
    setObjectName(QStringLiteral("deviceChoice"));
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("Several instruments are attached. Which one shall Orvanta use?"), this);
    label->setWordWrap(true);
    layout->addWidget(label);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("deviceList"));
    list_->addItems(entries);
    // With no entries no row is current, so `chosen` gives -1 even if the dialog were accepted.
    list_->setCurrentRow(entries.isEmpty() ? -1 : 0);
    // As tall as its entries (a few), as wide as the longest.
    const int rows = qBound(2, entries.size(), 8);
    // The row count is clamped to 2..8. For example, 12 entries give an 8-row list that scrolls,
    // and 1 entry still gets 2 rows of height.
    list_->setFixedHeight(rows * list_->sizeHintForRow(0) + 2 * list_->frameWidth() + 4);
    list_->setMinimumWidth(qMax(320, list_->sizeHintForColumn(0) + 2 * list_->frameWidth() + 24));
    list_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    layout->addWidget(list_);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Use this one"));
    buttons->button(QDialogButtonBox::Ok)->setEnabled(!entries.isEmpty());
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Double-click or Enter on an entry accepts with that entry current.
    connect(list_, &QListWidget::itemActivated, this, &QDialog::accept);
}

// Cancel, Escape or closing the window all leave the result rejected, so these give -1.
int DeviceChoice::chosen() const { return result() == QDialog::Accepted ? list_->currentRow() : -1; }

int DeviceChoice::ask(QWidget *parent, const QStringList &entries) {
    DeviceChoice dialog(entries, parent);
    dialog.exec();
    return dialog.chosen();
}

}  // namespace orvanta
