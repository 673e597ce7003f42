#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>
#include <functional>
#include <utility>

class QCustomPlot;
class QMenu;

namespace orvanta {

class ExportDialog;

// The context menu every plot gets: "Export..." (the export dialog with the
// registered exporters) and "Save image..." (the plot as a PNG file).
// attach() once per plot; the menu object is a child of the plot.
class PlotMenu : public QObject {
    Q_OBJECT
public:
    static PlotMenu *attach(QCustomPlot *plot);
    static PlotMenu *of(QCustomPlot *plot);  // null when not attached

    // An entry of the plot's own (such as "View all"), listed before the
    // export entries.
    void addEntry(const QString &text, std::function<void()> action);
    // The menu as it pops up (caller owns it).
    QMenu *buildMenu();
    // Opens (or raises) the plot's export dialog.
    ExportDialog *openExportDialog();
    // Asks for a file name and saves the plot as a PNG there ("png" is added
    // when the name has no suffix). False when cancelled or not written; a
    // failed write is reported to the user.
    bool saveImage();
    // Saves without asking.
    bool saveImageTo(const QString &fileName);

private:
    explicit PlotMenu(QCustomPlot *plot);
    QCustomPlot *plot_;
    QPointer<ExportDialog> dialog_;
    QVector<std::pair<QString, std::function<void()>>> entries_;
};

}  // namespace orvanta
