#pragma once
#include <QPointer>
#include <QString>
#include <functional>

class QCheckBox;
class QComboBox;
class QCustomPlot;

namespace orvanta {

class FullDataGraph;
class TraceModel;

// How one of the four traces T1..T4 shows on the spectrum graph: its curve,
// colour and visibility, and its controls (the trace<n> check box and the
// t<n>_type list, which sets the trace's type in the trace model). What the
// trace holds is the model's; the curve only draws it. GUI thread only; the
// curve belongs to the graph.
class Trace {
public:
    // name: "1".."4", the model's trace index + 1. checkBox, typeBox and
    // model may be null where a test does not need them.
    Trace(const QString &name, QCustomPlot *graphWidget, TraceModel *model, QCheckBox *checkBox, QComboBox *typeBox);
    Trace(const Trace &) = delete;
    Trace &operator=(const Trace &) = delete;

    QString name;
    QString pen;           // colour name, set by setup()
    FullDataGraph *trace;  // curve on the spectrum graph, line width 1
    // Stores the check-box states (the `checkboxes` mapper's submit); called
    // by enable(). Wired by the application shell.
    std::function<void()> submitCheckboxes;

    // Takes the type from the list, colours the curve with `colour` (the
    // trace-colour model's colour name of this trace), then enable(). A
    // trace stored as "Freeze" that holds no data (at start-up) becomes
    // "Normal".
    void setup(const QString &colour);
    // The type list's current entry becomes the trace's type in the model.
    void typeChosen();
    // Shows or hides the curve by the check box, colours the type list, then
    // submits the check boxes.
    void enable();
    // The curve shows what the model holds for this trace (no work when that
    // has not changed since the last call).
    void draw();

    int index() const { return name.toInt() - 1; }
    bool shown() const;
    QCheckBox *checkBox() const { return checkBox_; }
    QComboBox *typeBox() const { return typeBox_; }

    // Style sheet of the type list for a ticked / unticked trace.
    static QString typeStyle(bool ticked, const QString &colour);

private:
    QPointer<QCustomPlot> graph_;
    TraceModel *model_;
    QPointer<QCheckBox> checkBox_;
    QPointer<QComboBox> typeBox_;
    quint64 drawn_ = 0;  // the model's revision on the curve
};

}  // namespace orvanta
