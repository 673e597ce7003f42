#pragma once

namespace orvanta {

// The controls bound to row 0 of a one-row table of control values (the
// widget mapper the widget layer attaches to a ModelView). The model's own
// operations need only these two steps: a re-select of the model leaves the
// controls without a row, so it stores them first and points them at row 0
// again afterwards. Owned by its ModelView; GUI thread only.
class ControlBinding {
public:
    virtual ~ControlBinding() = default;
    // Writes every bound control's value into row 0 and stores the row.
    virtual bool submit() = 0;
    // Writes the stored values of row 0 into the bound controls.
    virtual void restore() = 0;
};

}  // namespace orvanta
