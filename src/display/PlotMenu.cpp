/*
 * Gives a plot a context menu: the plot's own entries, then "Export..." and "Save image...". The
 * PlotMenu object is a child of the plot and is found again by its object name, so attach() reuses
 * it. Each right-click builds a fresh menu that deletes itself when closed. The export dialog is
 * made once and kept through a guarded pointer; the image file name comes from the shared
 * save-file question.
 */
#include "display/PlotMenu.h"

#include <QFileInfo>
#include <QMenu>
#include <qcustomplot.h>

#include "base/Log.h"
#include "base/PopUp.h"
#include "display/ExportDialog.h"
#include "display/PlotExporter.h"

namespace orvanta {

PlotMenu::PlotMenu(QCustomPlot *plot) : QObject(plot), plot_(plot) {
    setObjectName(QStringLiteral("plotMenu"));
    plot->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(plot, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu *menu = buildMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(plot_->mapToGlobal(at));
    });
}

PlotMenu *PlotMenu::attach(QCustomPlot *plot) {
    // Repeat calls return the existing object, so entries added through either call land in the
    // same list.
    if (PlotMenu *m = of(plot)) return m;
    return new PlotMenu(plot);
}

PlotMenu *PlotMenu::of(QCustomPlot *plot) {
    // Finds the object by the name the constructor sets; only direct children count.
    return plot->findChild<PlotMenu *>(QStringLiteral("plotMenu"), Qt::FindDirectChildrenOnly);
}

void PlotMenu::addEntry(const QString &text, std::function<void()> action) {
    entries_.append({text, std::move(action)});
}

QMenu *PlotMenu::buildMenu() {
    auto *menu = new QMenu(plot_);
    for (const auto &entry : entries_) menu->addAction(entry.first, this, entry.second);
    if (!entries_.isEmpty()) menu->addSeparator();
    menu->addAction(QStringLiteral("Export..."), this, [this] { openExportDialog(); });
    menu->addAction(QStringLiteral("Save image..."), this, [this] { saveImage(); });
    return menu;
}

ExportDialog *PlotMenu::openExportDialog() {
    // dialog_ turns null once the dialog is destroyed, so a deleted dialog is made again here.
    if (!dialog_) dialog_ = new ExportDialog(plot_, plot_->window());
    dialog_->show();
    dialog_->raise();
    return dialog_;
}

bool PlotMenu::saveImage() {
    QString file =
        askSaveFileName(plot_->window(), QStringLiteral("Save image"), {QStringLiteral("PNG image (*.png)")});
    if (file.isEmpty()) return false;
    // "trace" becomes "trace.png"; "trace.jpg" keeps its suffix.
    if (QFileInfo(file).suffix().isEmpty()) file += QStringLiteral(".png");
    return saveImageTo(file);
}

bool PlotMenu::saveImageTo(const QString &fileName) {
    // Saves at the plot's current size in pixels; a failure is both logged and shown.
    if (plot_->savePng(fileName, plot_->width(), plot_->height())) return true;
    const QString message = QStringLiteral("Could not save the image to %1").arg(fileName);
    logLine(message);
    popUp(plot_->window(), message, PopUpButtons::Ok, PopUpIcon::Warning);
    return false;
}

}  // namespace orvanta
