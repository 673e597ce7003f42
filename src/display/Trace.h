#pragma once
#include <QPointer>
#include <QString>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QCustomPlot;
class QCPGraph;

namespace orvanta {

class FullDataGraph;
class TextBox;

// The data a trace currently plots: frequencies (Hz, or point numbers in zero
// span) and levels (dBm), of equal length, exactly as given to update().
struct TraceData {
    QVector<double> frequencies;
    QVector<double> levels;
};

// One of the four traces T1..T4 of the spectrum graph. GUI thread only.
// The curves belong to their plots; the trace owns its phase-noise box.
class Trace {
public:
    // name: "1".."4". checkBox is trace<n>, typeBox t<n>_type. noisePlot is
    // the phase-noise plot (may be null where there is none, e.g. in tests).
    Trace(const QString &name, QCustomPlot *graphWidget, QCustomPlot *noisePlot, QCheckBox *checkBox,
          QComboBox *typeBox);
    ~Trace();
    Trace(const Trace &) = delete;
    Trace &operator=(const Trace &) = delete;

    QString name;
    QString pen;                   // colour name, set by setup()
    FullDataGraph *trace;          // curve on the spectrum graph, line width 1
    QString traceType;             // current text of the type list
    QCPGraph *noise = nullptr;     // curve on the phase-noise plot
    std::unique_ptr<TextBox> box;  // frequency box on the phase-noise plot, hidden at first
    // Stores the check-box states (the `checkboxes` mapper's submit); called
    // by enable(). Wired by the application shell.
    std::function<void()> submitCheckboxes;

    // Reads the type, colours both curves with `colour` (the trace-colour
    // model's colour name of this trace), then enable(). A trace set to
    // "Freeze" that holds no data (a stored type at start-up) becomes
    // "Normal".
    void setup(const QString &colour);
    // The type becomes the type list's current text.
    void tType();
    // Shows or hides the curve by the check box, colours the type list, then
    // submits the check boxes.
    void enable();
    // Unless the type is "Freeze": the curve shows these data from now on.
    void update(const QVector<double> &frequencies, const QVector<double> &levels);
    // What the curve shows; absent before the first update.
    std::optional<TraceData> fetchData() const;

    QCheckBox *checkBox() const { return checkBox_; }
    QComboBox *typeBox() const { return typeBox_; }

    // Style sheet of the type list for a ticked / unticked trace.
    static QString typeStyle(bool ticked, const QString &colour);

private:
    QPointer<QCustomPlot> graph_;
    QPointer<QCheckBox> checkBox_;
    QPointer<QComboBox> typeBox_;
};

}  // namespace orvanta
