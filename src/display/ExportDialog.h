#pragma once
#include <QDialog>
#include <QPointer>

class QComboBox;
class QCustomPlot;
class QFormLayout;
class QListWidget;
class QPushButton;

namespace orvanta {

// The export dialog of a plot: the registered exporters that accept the plot
// (by name), the chosen exporter's parameters, and "Export", which asks for a
// file name and hands plot, file and values to a fresh exporter. Stays open
// for further exports.
class ExportDialog : public QDialog {
    Q_OBJECT
public:
    explicit ExportDialog(QCustomPlot *plot, QWidget *parent = nullptr);

    QListWidget *exporterList() const { return list_; }
    QPushButton *exportButton() const { return exportButton_; }
    // The editor of a parameter of the chosen exporter (a QComboBox for a
    // list, a QLineEdit otherwise), by parameter name.
    QWidget *paramEditor(const QString &name) const;

    // Exports with the chosen exporter and the values in the editors.
    // Returns false when nothing was chosen or the user gave no file name.
    bool exportNow();

private:
    void showParams();

    QPointer<QCustomPlot> plot_;
    QListWidget *list_;
    QFormLayout *form_;
    QWidget *formHost_;
    QPushButton *exportButton_;
};

}  // namespace orvanta
