#pragma once
#include <QString>
#include <memory>

#include "config/ControlBinding.h"

class QDataWidgetMapper;

namespace orvanta {

class ModelView;
struct Windows;

// The widget mapper of a one-row table of control values (checkboxes,
// numbers): the controls the `mapping` table lists for the table, bound to
// its columns, with automatic submit when an edit is committed. Attached to
// its ModelView, which owns it; GUI thread only.
class ControlMapper : public ControlBinding {
public:
    // Creates the mapper on model's table and attaches it to `model`
    // (replacing any earlier one); the returned mapper lives as long as it.
    static ControlMapper &attach(ModelView &model);
    ~ControlMapper() override;

    // Binds the controls that table `mapping` (wrapper `maps`) lists for
    // modelName. References "window.object" are looked up by name in
    // `windows`; rows that do not resolve, or whose column is not a number of
    // the model, are skipped. Returns the number of controls bound.
    int mapWidget(const QString &modelName, ModelView &maps, const Windows &windows);

    bool submit() override;
    void restore() override;  // the mapper to row 0

    QDataWidgetMapper *mapper() const { return mapper_.get(); }

private:
    explicit ControlMapper(ModelView &model);
    ModelView &model_;
    std::unique_ptr<QDataWidgetMapper> mapper_;
};

}  // namespace orvanta
