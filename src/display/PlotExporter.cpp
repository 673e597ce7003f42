/*
 * Keeps a process-wide registry of plot exporters by name, in registration order, and an optional
 * replacement for the save-file dialog. Each createExporter call asks the factory for a new
 * exporter. exporterNamesFor creates one of each to ask whether it accepts a plot.
 */
#include "display/PlotExporter.h"

#include <QFileDialog>

#include "base/UserTexts.h"
#include "export/ExportFile.h"

namespace orvanta {

namespace {
struct Registry {
    QStringList names;
    QMap<QString, ExporterFactory> factories;
};
Registry &registry() {
    static Registry r;
    return r;
}
SaveFileNameProvider &provider() {
    static SaveFileNameProvider p;
    return p;
}
}  // namespace

DataExporter::DataExporter(QString name, const QCustomPlot *target, QStringList nameFilters, Write write,
                           QList<ExportParam> params)
    : name_(std::move(name)),
      target_(target),
      filters_(std::move(nameFilters)),
      write_(std::move(write)),
      params_(std::move(params)) {}

void DataExporter::exportTo(QCustomPlot *plot, const QString &fileName, const ExportValues &values) {
    if (!plot) {
        reportExportError(text::noPlotItemForExport());
        return;
    }
    // Without a write function, a non-null plot exports nothing and reports no error.
    if (write_) write_(fileName, values);
}

void registerExporter(const QString &name, ExporterFactory factory) {
    Registry &r = registry();
    // Registering a name again replaces its factory but keeps its first place in the list.
    if (!r.names.contains(name)) r.names.append(name);
    r.factories.insert(name, std::move(factory));
}

QStringList exporterNames() { return registry().names; }

QStringList exporterNamesFor(const QCustomPlot *plot) {
    QStringList out;
    for (const QString &name : registry().names) {
        const auto exporter = createExporter(name);
        // A name whose factory yields nothing is still listed.
        if (!exporter || exporter->accepts(plot)) out << name;
    }
    return out;
}

std::unique_ptr<PlotExporter> createExporter(const QString &name) {
    const auto it = registry().factories.constFind(name);
    // An unknown name or an empty factory gives nullptr.
    if (it == registry().factories.constEnd() || !*it) return nullptr;
    return (*it)();
}

void unregisterExporter(const QString &name) {
    registry().names.removeAll(name);
    registry().factories.remove(name);
}

QString askSaveFileName(QWidget *parent, const QString &caption, const QStringList &nameFilters) {
    // A set provider replaces the dialog entirely; setting an empty provider brings the dialog
    // back.
    if (provider()) return provider()(parent, caption, nameFilters);
    return QFileDialog::getSaveFileName(parent, caption, QString(), nameFilters.join(QStringLiteral(";;")));
}

void setSaveFileNameProvider(SaveFileNameProvider p) { provider() = std::move(p); }

}  // namespace orvanta
