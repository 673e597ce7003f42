/*
 * Builds a dialog listing the exporters that accept the plot. Choosing one rebuilds a form of
 * editors from that exporter's parameters. Export reads the editors back by object name, asks for
 * a file and runs a freshly created exporter. Close rejects the dialog, and Export leaves it open.
 */
#include "display/ExportDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "display/PlotExporter.h"
#include <qcustomplot.h>

namespace orvanta {

ExportDialog::ExportDialog(QCustomPlot *plot, QWidget *parent) : QDialog(parent), plot_(plot) {
    setWindowTitle(QStringLiteral("Export"));
    setObjectName(QStringLiteral("exportDialog"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Export format")));
    list_ = new QListWidget;
    list_->addItems(exporterNamesFor(plot));
    layout->addWidget(list_);
    layout->addWidget(new QLabel(QStringLiteral("Export options")));
    formHost_ = new QWidget;
    form_ = new QFormLayout(formHost_);
    layout->addWidget(formHost_);
    auto *buttons = new QDialogButtonBox;
    exportButton_ = buttons->addButton(QStringLiteral("Export"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Close);
    layout->addWidget(buttons);
    connect(list_, &QListWidget::currentRowChanged, this, &ExportDialog::showParams);
    connect(exportButton_, &QPushButton::clicked, this, &ExportDialog::exportNow);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Export stays disabled until a row is current. Selecting row 0 fires currentRowChanged, which
    // fills the form and enables the button.
    exportButton_->setEnabled(false);
    if (list_->count()) list_->setCurrentRow(0);
}

void ExportDialog::showParams() {
    while (form_->rowCount()) form_->removeRow(0);
    auto *item = list_->currentItem();
    exportButton_->setEnabled(item != nullptr);
    if (!item) return;
    const auto exporter = createExporter(item->text());
    if (!exporter) return;
    for (const ExportParam &p : exporter->params()) {
        QWidget *editor;
        if (!p.choices.isEmpty()) {
            auto *box = new QComboBox;
            box->addItems(p.choices);
            box->setCurrentText(p.value);
            editor = box;
        } else {
            editor = new QLineEdit(p.value);
        }
        // The object name is the parameter name, which is how paramEditor and exportNow find this
        // editor again.
        editor->setObjectName(p.name);
        form_->addRow(p.title, editor);
    }
}

QWidget *ExportDialog::paramEditor(const QString &name) const { return formHost_->findChild<QWidget *>(name); }

bool ExportDialog::exportNow() {
    auto *item = list_->currentItem();
    if (!item || !plot_) return false;
    auto exporter = createExporter(item->text());
    if (!exporter) return false;
    ExportValues values;
    // A parameter with no matching editor falls back to its default value.
    for (const ExportParam &p : exporter->params()) {
        QWidget *editor = paramEditor(p.name);
        if (auto *box = qobject_cast<QComboBox *>(editor)) values.insert(p.name, box->currentText());
        else if (auto *line = qobject_cast<QLineEdit *>(editor)) values.insert(p.name, line->text());
        else values.insert(p.name, p.value);
    }
    const QString file = askSaveFileName(this, QStringLiteral("Export"), exporter->nameFilters());
    // An empty name, as when the user cancels, ends here without calling the exporter.
    if (file.isEmpty()) return false;
    exporter->exportTo(plot_, file, values);
    return true;
}

}  // namespace orvanta
