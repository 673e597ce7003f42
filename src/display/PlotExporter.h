#pragma once
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QCustomPlot;
class QWidget;

namespace orvanta {

// One parameter of an exporter, shown in the export dialog: a list of
// choices (a combo box) or, without choices, free text.
struct ExportParam {
    QString name;         // key in ExportValues, e.g. "trace"
    QString title;        // shown, e.g. "Export trace"
    QStringList choices;  // e.g. {"1", "2", "3", "4"}
    QString value;        // the default
};
using ExportValues = QMap<QString, QString>;  // parameter name -> chosen value

// An exporter of a plot's data, listed by name in the export dialog of every
// plot's context menu. An exporter object serves one export: the dialog makes
// a fresh one for each, so nothing collected outlives an export.
class PlotExporter {
public:
    virtual ~PlotExporter() = default;
    virtual QString name() const = 0;
    virtual QList<ExportParam> params() const = 0;
    // Name filters of the save dialog, e.g. {"*.csv", "*.tsv"}.
    virtual QStringList nameFilters() const { return {QStringLiteral("*")}; }
    // Whether this exporter makes sense for `plot`; the export dialog of a
    // plot lists only the exporters that accept it.
    virtual bool accepts(const QCustomPlot *plot) const {
        Q_UNUSED(plot);
        return true;
    }
    // Writes the plot's data to fileName with the chosen values. Runs on the
    // GUI thread; reports its own errors to the user.
    virtual void exportTo(QCustomPlot *plot, const QString &fileName, const ExportValues &values) = 0;
};

// An exporter made of parts: its name, parameters and file filters, the plot
// it is offered for (null: every plot) and the function that writes the
// file from the data behind the plot (the models, not the curves).
class DataExporter : public PlotExporter {
public:
    using Write = std::function<void(const QString &fileName, const ExportValues &values)>;
    DataExporter(QString name, const QCustomPlot *target, QStringList nameFilters, Write write,
                 QList<ExportParam> params = {});
    QString name() const override { return name_; }
    QList<ExportParam> params() const override { return params_; }
    QStringList nameFilters() const override { return filters_; }
    bool accepts(const QCustomPlot *plot) const override { return !target_ || plot == target_; }
    // Without a plot the export reports "Must have a PlotItem selected for
    // CSV export." (export/ExportFile's reporter).
    void exportTo(QCustomPlot *plot, const QString &fileName, const ExportValues &values) override;

private:
    QString name_;
    const QCustomPlot *target_;  // compared, never used: the plot outlives its exporters
    QStringList filters_;
    Write write_;
    QList<ExportParam> params_;
};

using ExporterFactory = std::function<std::unique_ptr<PlotExporter>()>;

// The registry of exporters (GUI thread). Names are listed in the order of
// their first registration; registering a name again replaces its factory.
void registerExporter(const QString &name, ExporterFactory factory);
QStringList exporterNames();
// The registered names, in registration order, without those whose exporter
// does not accept `plot`.
QStringList exporterNamesFor(const QCustomPlot *plot);
std::unique_ptr<PlotExporter> createExporter(const QString &name);  // null for an unknown name
void unregisterExporter(const QString &name);

// The save-file question of the export dialog and of "Save image...": a file
// dialog; empty when the user cancels. Tests and headless runs replace it.
using SaveFileNameProvider =
    std::function<QString(QWidget *parent, const QString &caption, const QStringList &nameFilters)>;
QString askSaveFileName(QWidget *parent, const QString &caption, const QStringList &nameFilters);
void setSaveFileNameProvider(SaveFileNameProvider provider);  // empty: the file dialog again

}  // namespace orvanta
