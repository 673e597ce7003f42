#pragma once
#include <QObject>
#include <QPointer>
#include <QVector>

class QCustomPlot;

namespace orvanta {

class MarkerView;

// Markers moved from the keyboard: a press on a marker's line (or its
// label) selects that marker, drawn with a wider line; with the graph
// holding the keyboard focus (it takes it on a click), Left and Right step
// the selected marker one reading of its trace, ten with Shift held.
// Escape ends the selection. GUI thread only; the views must outlive it.
class MarkerKeys : public QObject {
    Q_OBJECT
public:
    MarkerKeys(QCustomPlot *graph, const QVector<MarkerView *> &views, QObject *parent = nullptr);

    MarkerView *selected() const { return selected_; }
    void select(MarkerView *view);  // nullptr: none

    static constexpr int kShiftStep = 10;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QCustomPlot> graph_;
    QVector<MarkerView *> views_;
    MarkerView *selected_ = nullptr;
};

}  // namespace orvanta
