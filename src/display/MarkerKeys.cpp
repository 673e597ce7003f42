/*
 * Lets the keyboard step the selected marker: grabbing a marker's line or label selects its view,
 * and an event filter on the graph turns Left and Right into marker steps and Escape into
 * deselection.
 */
#include "display/MarkerKeys.h"

#include <QKeyEvent>
#include <qcustomplot.h>

#include "display/InfiniteLine.h"
#include "display/MarkerView.h"
#include "markers/Marker.h"

namespace orvanta {

MarkerKeys::MarkerKeys(QCustomPlot *graph, const QVector<MarkerView *> &views, QObject *parent)
    : QObject(parent), graph_(graph), views_(views) {
    // Without a graph neither the filter nor the grab connections are set up; select() still
    // works.
    if (!graph_) return;
    // A click into the graph gives it the keys (the arrows step the marker).
    graph_->setFocusPolicy(Qt::ClickFocus);
    graph_->installEventFilter(this);
    for (MarkerView *v : views_) connect(v->line, &InfiniteLine::grabbed, this, [this, v] { select(v); });
}

void MarkerKeys::select(MarkerView *view) {
    // Selecting the current view again does nothing; otherwise the old one is unselected before
    // the new one.
    if (view == selected_) return;
    if (selected_) selected_->setSelected(false);
    selected_ = view;
    if (selected_) selected_->setSelected(true);
}

bool MarkerKeys::eventFilter(QObject *watched, QEvent *event) {
    if (watched != graph_ || event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() == Qt::Key_Escape && selected_) {
        select(nullptr);
        return true;
    }
    // Other keys, no selection, or a marker that is off pass the event on unhandled.
    if ((key->key() != Qt::Key_Left && key->key() != Qt::Key_Right) || !selected_ || selected_->marker().isOff())
        return QObject::eventFilter(watched, event);
    // Shift+Left steps by -10, plain Right by +1.
    const int size = key->modifiers() & Qt::ShiftModifier ? kShiftStep : 1;
    selected_->marker().step(key->key() == Qt::Key_Right ? size : -size);
    return true;
}

}  // namespace orvanta
