#pragma once
// Contract shared by the display (limit lines), the markers (marker and delta
// lines) and the presets (preset marker lines). Implemented in InfiniteLine.cpp.
#include <QColor>
#include <QObject>
#include <QBrush>
#include <QPen>
#include <QPointer>
#include <QString>

class QCustomPlot;
class QCPItemStraightLine;
class QCPLayer;

namespace orvanta {

class AnchoredText;
class LineGlyph;
namespace detail {
class LineDispatcher;
}

// An infinite vertical or horizontal line on a QCustomPlot, optionally
// draggable with the mouse, with an optional label that can be dragged along
// the line and an optional glyph (triangle or arrow) on it. GUI thread only.
// The line removes its plot items when destroyed.
class InfiniteLine : public QObject {
    Q_OBJECT
public:
    enum class Orientation { Vertical, Horizontal };

    // pos: x (vertical line) or y (horizontal line) in plot coordinates.
    InfiniteLine(QCustomPlot *plot, Orientation orientation, double pos, const QPen &pen, bool movable,
                 QObject *parent = nullptr);
    ~InfiniteLine() override;

    QCustomPlot *plot() const;
    Orientation orientation() const;
    double position() const;
    // Emits positionChanged only when the value really changes.
    void setPosition(double pos);
    QPen pen() const;
    void setPen(const QPen &pen);
    bool isMovable() const;
    void setMovable(bool movable);
    bool isVisible() const;
    void setVisible(bool visible);

    // Label: text in colour, at `place` (0 = lower/left end, 1 = upper/right
    // end of the visible length), draggable along the line when asked.
    void setLabel(const QString &text, const QColor &colour, double place, bool draggable = true);
    QString labelText() const;
    void setLabelText(const QString &text);  // may hold a line break
    double labelPlace() const;
    void setLabelPlace(double place);
    void setLabelRotation(double degrees);  // 90: reads upwards
    // Anchor of the label box relative to its point on the line, in fractions
    // of the box: (0, 0) is the box's top-left corner on the point.
    void setLabelAnchor(double fx, double fy);

    // A box behind the label (Qt::NoBrush, the default, for none), so that
    // it stays legible over the traces.
    void setLabelBackground(const QBrush &brush);
    // A label that gives way: it is not drawn where it would cover another
    // label or text box of the plot drawn before it (preset names crowding
    // a wide span, or the marker readouts).
    void setLabelYields(bool yields);

    // Glyph codes: "|>" and "<|" a triangle on one side or the other of the
    // line, "<|>" on both sides, "^" an upward arrow. place as for the label.
    void setGlyph(const QString &code, double place, int sizePixels = 10);

    QString glyphCode() const;
    double glyphPlace() const;

    // The plot items, for tests and screenshots; owned by the plot, removed
    // with the line.
    QCPItemStraightLine *lineItem() const;
    AnchoredText *labelItem() const;
    LineGlyph *glyphItem() const;

    // Requests a repaint of the plot (queued, so several changes coalesce).
    void replot();

    // The layer of the plot's texts (the lines' labels, readout boxes),
    // above the layer of the lines, which it makes when missing; the lines
    // are under every text whatever the order they were made in.
    static QCPLayer *textLayer(QCustomPlot *plot);

    // Whether a press at `pos` (widget pixels) would take hold of a line or
    // label of `plot`.
    static bool grabsAt(QCustomPlot *plot, const QPointF &pos);

signals:
    // Position changed, by a drag or by setPosition.
    void positionChanged(double pos);
    // A mouse click on the line (press and release without a drag).
    void clicked();
    // The mouse took hold of the line or its label (a press, before any drag).
    void grabbed();

public:
    struct Impl;  // opaque; public only so that the per-plot mouse dispatcher can name it

private:
    friend class detail::LineDispatcher;
    Impl *d;
};

}  // namespace orvanta
