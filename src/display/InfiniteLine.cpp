/*
 * Draws a vertical or horizontal line across a QCustomPlot as a straight-line item on a "lines"
 * layer, with a label on a text layer above it and an optional glyph, and lets the mouse drag the
 * line or slide the label along it. Each InfiniteLine owns an Impl that holds its state and plot
 * items, and place() recomputes every item position whenever the position or a place fraction
 * changes. One LineDispatcher per plot receives the plot's mouse signals, picks the nearest hit
 * among the registered Impls on a press, and forwards moves and the release to that one only.
 * Panning by range drag is switched off during a grab and restored on release or destruction.
 */
#include "display/InfiniteLine.h"

#include <QHash>
#include <QMouseEvent>
#include <algorithm>
#include <cmath>
#include <qcustomplot.h>

#include "display/AnchoredText.h"
#include "display/LineGlyph.h"

namespace orvanta {

namespace {
// Also widens the axis rect by this much on each side in the hit test, so a line at the very edge
// of the plot area can still be taken.
constexpr double kHitPixels = 5;  // how near the cursor must be to grab a line
// Measured as the Manhattan length from the press point: a move of (2, 0) stays a click, a move of
// (2, 1) reaches 3 and starts a drag.
constexpr int kClickPixels = 3;   // movement below this is a click, not a drag
// Created above the plot's "main" layer by textLayer(); the lines and their glyphs are drawn here.
const char *const kLayer = "lines";
// Above every line: a label or readout box is never crossed by a line (of a
// later marker or preset) drawn after it.
const char *const kTextLayer = "texts";
}  // namespace

namespace detail {

// One per plot: receives the plot's mouse signals once and hands a press to
// the nearest line or label under the cursor, so that overlapping lines do
// not all react. Child of the plot, so it goes with it.
class LineDispatcher : public QObject {
public:
    // Connects to the three mouse signals once per plot; of() finds this object again by exactly
    // this object name.
    explicit LineDispatcher(QCustomPlot *plot) : QObject(plot) {
        setObjectName(QStringLiteral("orvantaLineDispatcher"));
        connect(plot, &QCustomPlot::mousePress, this, [this](QMouseEvent *e) { press(e); });
        connect(plot, &QCustomPlot::mouseMove, this, [this](QMouseEvent *e) { move(e); });
        connect(plot, &QCustomPlot::mouseRelease, this, [this](QMouseEvent *e) { release(e); });
    }
    // Returns the plot's dispatcher, creating it on first use; only direct children of the plot
    // are searched.
    static LineDispatcher *of(QCustomPlot *plot) {
        auto *d =
            plot->findChild<LineDispatcher *>(QStringLiteral("orvantaLineDispatcher"), Qt::FindDirectChildrenOnly);
        return d ? d : new LineDispatcher(plot);
    }
    void add(InfiniteLine::Impl *line) { lines_.append(line); }
    bool grabsAt(const QPointF &pos) const;
    // Clearing active_ keeps a later move or the release from reaching a line that has been
    // destroyed mid-grab.
    void remove(InfiniteLine::Impl *line) {
        lines_.removeAll(line);
        if (active_ == line) active_ = nullptr;
    }

private:
    void press(QMouseEvent *e);
    void move(QMouseEvent *e);
    void release(QMouseEvent *e);

    // Not owning; kept in creation order, which decides ties in press().
    QList<InfiniteLine::Impl *> lines_;
    // The line that took the current press, set in press() and cleared on release; null while no
    // press is tracked.
    InfiniteLine::Impl *active_ = nullptr;
};

}  // namespace detail

struct InfiniteLine::Impl {
    enum class Grab { None, Line, Label };

    Impl(InfiniteLine *q_, QCustomPlot *plot_, Orientation o, double pos_, const QPen &pen_, bool movable_)
        : q(q_), plot(plot_), orientation(o), pos(pos_), pen(pen_), movable(movable_) {}

    InfiniteLine *q;
    // Becomes null if the plot goes first; the public setters then only store values and leave the
    // items alone.
    QPointer<QCustomPlot> plot;
    Orientation orientation;
    double pos;
    QPen pen;
    bool movable;
    bool visible = true;

    QCPItemStraightLine *line = nullptr;
    AnchoredText *label = nullptr;
    LineGlyph *glyph = nullptr;
    // Fraction of the axis rect along the line: 0 is the bottom or left end, 1 the top or right
    // end.
    double labelPlace = 0.5;
    bool labelDraggable = true;
    // Cleared for good by setLabelAnchor(), after which place() no longer touches the label's
    // anchor.
    bool autoAnchor = true;
    double glyphPlace = 0.5;

    Grab grab = Grab::None;
    QPoint pressAt;
    bool dragging = false;  // moved past the click distance
    double grabOffset = 0;  // pixels between the cursor and the grabbed point
    // True only while a grab has switched panning off, so end() and the destructor restore
    // savedRangeDrag once.
    bool rangeDragDisabled = false;
    Qt::Orientations savedRangeDrag;

    bool vertical() const { return orientation == Orientation::Vertical; }
    QCPAxis *posAxis() const { return vertical() ? plot->xAxis : plot->yAxis; }

    // Puts a point on the line at fraction `along`: the line's own axis uses plot coordinates and
    // the other axis a ratio of the axis rect. QCP's ratio 0 is the top of the rect, so a vertical
    // line flips it: along 0.02 becomes ratio 0.98, near the bottom.
    void setupPosition(QCPItemPosition *p, double along) {
        p->setAxes(plot->xAxis, plot->yAxis);
        p->setAxisRect(plot->axisRect());
        if (vertical()) {
            p->setTypeX(QCPItemPosition::ptPlotCoords);
            p->setTypeY(QCPItemPosition::ptAxisRectRatio);
            p->setCoords(pos, 1.0 - along);
        } else {
            p->setTypeX(QCPItemPosition::ptAxisRectRatio);
            p->setTypeY(QCPItemPosition::ptPlotCoords);
            p->setCoords(along, pos);
        }
    }
    // The end points at fractions 0 and 1 only fix the direction; the straight-line item extends
    // through them indefinitely.
    void place() {
        setupPosition(line->point1, 0.0);
        setupPosition(line->point2, 1.0);
        setupPosition(label->position, labelPlace);
        setupPosition(glyph->position, glyphPlace);
        if (autoAnchor) {
            // Keeps the label inside the plot area at either end of the line:
            // beside a vertical line, above a horizontal one.
            if (vertical()) label->setAnchorFraction(0.0, 1.0 - labelPlace);
            else label->setAnchorFraction(labelPlace, 1.0);
        }
    }
    // An empty label text or glyph code keeps that item hidden even while the line is visible.
    void applyVisibility() {
        line->setVisible(visible);
        label->setVisible(visible && !label->text().isEmpty());
        glyph->setVisible(visible && !glyph->code().isEmpty());
    }

    // Distance in pixels from the cursor to what a press there would grab.
    double hit(QPointF at, Grab *what) const {
        *what = Grab::None;
        // 1e9 stands for no hit; real hits are at most kHitPixels, so it never wins a comparison
        // in press().
        if (!visible || !plot) return 1e9;
        const QRectF r = plot->axisRect()->rect();
        if (!r.adjusted(-kHitPixels, -kHitPixels, kHitPixels, kHitPixels).contains(at)) return 1e9;
        // The label is tested before the line and reports distance 0, so a press inside it beats
        // any line in the dispatcher.
        if (label->visible() && labelDraggable && label->selectTest(at, false) == 0) {
            *what = Grab::Label;
            return 0;
        }
        // Only the coordinate across the line counts: for a vertical line at pixel x 200, a press
        // at x 203 gives 3 and grabs it, one at x 206 grabs nothing.
        const double pix = posAxis()->coordToPixel(pos);
        const double d = std::abs((vertical() ? at.x() : at.y()) - pix);
        if (d <= kHitPixels) {
            *what = Grab::Line;
            return d;
        }
        return 1e9;
    }

    // Stores the press point and the offset from the grabbed point, so that a drag keeps the
    // cursor's offset instead of making the line jump under it.
    void begin(Grab what, QMouseEvent *e) {
        grab = what;
        pressAt = e->pos();
        dragging = false;
        if (what == Grab::Line) {
            const double pix = posAxis()->coordToPixel(pos);
            grabOffset = (vertical() ? e->pos().x() : e->pos().y()) - pix;
        } else {
            const QPointF p = label->position->pixelPosition();
            grabOffset = vertical() ? e->pos().y() - p.y() : e->pos().x() - p.x();
        }
        // A fixed line can still be grabbed and clicked, but the plot keeps panning when it is
        // pressed.
        if ((what == Grab::Line && movable) || what == Grab::Label) {
            // The plot would pan along with the line otherwise.
            QCPAxisRect *rect = plot->axisRect();
            savedRangeDrag = rect->rangeDrag();
            rect->setRangeDrag(Qt::Orientations());
            rangeDragDisabled = true;
        }
        emit q->grabbed();
    }
    void dragTo(QMouseEvent *e) {
        // Moves inside the click distance are ignored until the first one beyond it; after that
        // every move counts, even one back near the press point.
        if (!dragging && (e->pos() - pressAt).manhattanLength() < kClickPixels) return;
        dragging = true;
        if (grab == Grab::Line && movable) {
            const double pix = (vertical() ? e->pos().x() : e->pos().y()) - grabOffset;
            // Through setPosition, so positionChanged fires for every drag step that changes the
            // value.
            q->setPosition(posAxis()->pixelToCoord(pix));
            q->replot();
        } else if (grab == Grab::Label) {
            const QRectF r = plot->axisRect()->rect();
            double placeNow;
            // Turns the cursor back into a fraction of the rect: with top 50 and height 400, a
            // cursor at y 150 and offset 0 gives 1 - 100/400 = 0.75. max(1, ...) keeps a collapsed
            // rect from dividing by zero.
            if (vertical()) placeNow = 1.0 - (e->pos().y() - grabOffset - r.top()) / std::max(1.0, r.height());
            else placeNow = (e->pos().x() - grabOffset - r.left()) / std::max(1.0, r.width());
            q->setLabelPlace(std::clamp(placeNow, 0.0, 1.0));
            q->replot();
        }
    }
    // All grab state and panning are restored before clicked is emitted, so nothing of this object
    // is used after the emit.
    void end() {
        const bool wasClick = !dragging;
        const Grab was = grab;
        grab = Grab::None;
        dragging = false;
        if (rangeDragDisabled && plot) {
            plot->axisRect()->setRangeDrag(savedRangeDrag);
            rangeDragDisabled = false;
        }
        // Only a press on the line itself counts as a click, not one on the label.
        if (wasClick && was == Grab::Line) emit q->clicked();
    }
};

namespace detail {

// Every press clears the previous target first; only the left button can start a grab.
void LineDispatcher::press(QMouseEvent *e) {
    active_ = nullptr;
    if (e->button() != Qt::LeftButton) return;
    double best = 1e9;
    InfiniteLine::Impl::Grab bestWhat = InfiniteLine::Impl::Grab::None;
    // Later lines are drawn on top, so on a tie they win.
    for (InfiniteLine::Impl *l : lines_) {
        InfiniteLine::Impl::Grab what;
        const double d = l->hit(e->pos(), &what);
        if (what != InfiniteLine::Impl::Grab::None && d <= best) {
            best = d;
            bestWhat = what;
            active_ = l;
        }
    }
    if (active_) active_->begin(bestWhat, e);
}

// Uses the same hit test as press(), but needs no ranking: true as soon as any line or label would
// be taken.
bool LineDispatcher::grabsAt(const QPointF &pos) const {
    for (InfiniteLine::Impl *l : lines_) {
        InfiniteLine::Impl::Grab what;
        l->hit(pos, &what);
        if (what != InfiniteLine::Impl::Grab::None) return true;
    }
    return false;
}

void LineDispatcher::move(QMouseEvent *e) {
    if (active_) active_->dragTo(e);
}

void LineDispatcher::release(QMouseEvent *) {
    InfiniteLine::Impl *l = active_;
    active_ = nullptr;
    if (l) l->end();  // may emit clicked, whose handler may delete lines
}

}  // namespace detail

// Creates "lines" above "main" and "texts" above "lines" only when missing, so repeated calls from
// several owners build the stack once.
QCPLayer *InfiniteLine::textLayer(QCustomPlot *plot) {
    if (!plot->layer(QString::fromLatin1(kLayer)))
        plot->addLayer(QString::fromLatin1(kLayer), plot->layer(QStringLiteral("main")), QCustomPlot::limAbove);
    if (!plot->layer(QString::fromLatin1(kTextLayer)))
        plot->addLayer(QString::fromLatin1(kTextLayer), plot->layer(QString::fromLatin1(kLayer)),
                       QCustomPlot::limAbove);
    return plot->layer(QString::fromLatin1(kTextLayer));
}

// textLayer() runs first so that the lines layer exists before it is looked up by name.
InfiniteLine::InfiniteLine(QCustomPlot *plot, Orientation orientation, double pos, const QPen &pen, bool movable,
                           QObject *parent)
    : QObject(parent), d(new Impl(this, plot, orientation, pos, pen, movable)) {
    QCPLayer *texts = textLayer(plot);
    QCPLayer *layer = plot->layer(QString::fromLatin1(kLayer));
    d->line = new QCPItemStraightLine(plot);
    d->line->setLayer(layer);
    d->line->setSelectable(false);
    d->line->setPen(pen);
    d->label = new AnchoredText(plot);
    d->label->setLayer(texts);
    d->label->setSelectable(false);
    d->label->setClipToAxisRect(true);
    d->label->setKeepInside(true);
    d->label->setColor(pen.color());
    d->label->setText(QString());  // QCP's default text is "text"
    d->glyph = new LineGlyph(plot, orientation == Orientation::Vertical);
    d->glyph->setLayer(layer);
    d->glyph->setColour(pen.color());
    d->place();
    d->applyVisibility();
    // Registers last, once the label exists, since the dispatcher's hit test reads it.
    detail::LineDispatcher::of(plot)->add(d);
}

// Deregisters before anything else so no further mouse event reaches the Impl, and restores
// panning if destroyed mid-grab.
InfiniteLine::~InfiniteLine() {
    if (d->plot) {
        detail::LineDispatcher::of(d->plot)->remove(d);
        if (d->rangeDragDisabled) d->plot->axisRect()->setRangeDrag(d->savedRangeDrag);
        d->plot->removeItem(d->line);
        d->plot->removeItem(d->label);
        d->plot->removeItem(d->glyph);
        d->plot->replot(QCustomPlot::rpQueuedReplot);
    }
    delete d;
}

QCustomPlot *InfiniteLine::plot() const { return d->plot; }
InfiniteLine::Orientation InfiniteLine::orientation() const { return d->orientation; }
double InfiniteLine::position() const { return d->pos; }

void InfiniteLine::setPosition(double pos) {
    // NaN never reaches the items, and an unchanged value neither re-places the items nor emits.
    if (pos == d->pos || std::isnan(pos)) return;
    d->pos = pos;
    if (d->plot) d->place();
    emit positionChanged(pos);
}

QPen InfiniteLine::pen() const { return d->pen; }
// Only the line and glyph follow the pen; the label keeps the colour given to setLabel().
void InfiniteLine::setPen(const QPen &pen) {
    d->pen = pen;
    if (!d->plot) return;
    d->line->setPen(pen);
    d->glyph->setColour(pen.color());
}

bool InfiniteLine::isMovable() const { return d->movable; }
void InfiniteLine::setMovable(bool movable) { d->movable = movable; }
bool InfiniteLine::isVisible() const { return d->visible; }
void InfiniteLine::setVisible(bool visible) {
    d->visible = visible;
    if (d->plot) d->applyVisibility();
}

// Place and draggability are stored even without a plot; colour and text need the items.
void InfiniteLine::setLabel(const QString &text, const QColor &colour, double place, bool draggable) {
    d->labelDraggable = draggable;
    d->labelPlace = place;
    if (!d->plot) return;
    d->label->setColor(colour);
    d->label->setText(text);
    d->place();
    d->applyVisibility();
}
QString InfiniteLine::labelText() const { return d->plot ? d->label->text() : QString(); }
void InfiniteLine::setLabelText(const QString &text) {
    if (!d->plot) return;
    d->label->setText(text);
    d->applyVisibility();
}
double InfiniteLine::labelPlace() const { return d->labelPlace; }
// Not clamped here; a label drag clamps to 0..1 before calling it.
void InfiniteLine::setLabelPlace(double place) {
    d->labelPlace = place;
    if (d->plot) d->place();
}
void InfiniteLine::setLabelRotation(double degrees) {
    // QCP turns clockwise for positive angles; ours read anticlockwise.
    if (d->plot) d->label->setRotation(-degrees);
}
void InfiniteLine::setLabelAnchor(double fx, double fy) {
    d->autoAnchor = false;
    if (d->plot) d->label->setAnchorFraction(fx, fy);
}

void InfiniteLine::setLabelBackground(const QBrush &brush) {
    if (!d->plot) return;
    d->label->setBrush(brush);
    // The padding is added only with a brush, and a later NoBrush leaves it in place.
    if (brush.style() != Qt::NoBrush) d->label->setPadding(QMargins(3, 1, 3, 1));
}

void InfiniteLine::setLabelYields(bool yields) {
    if (d->plot) d->label->setYields(yields);
}

// Looks the dispatcher up without creating one, so a plot that never had a line answers false.
bool InfiniteLine::grabsAt(QCustomPlot *plot, const QPointF &pos) {
    auto *dispatcher =
        plot->findChild<detail::LineDispatcher *>(QStringLiteral("orvantaLineDispatcher"), Qt::FindDirectChildrenOnly);
    return dispatcher && dispatcher->grabsAt(pos);
}

void InfiniteLine::setGlyph(const QString &code, double place, int sizePixels) {
    d->glyphPlace = place;
    if (!d->plot) return;
    d->glyph->setCode(code);
    d->glyph->setSize(sizePixels);
    d->place();
    d->applyVisibility();
}

// Null once the plot is gone, since the plot owned these items.
QCPItemStraightLine *InfiniteLine::lineItem() const { return d->plot ? d->line : nullptr; }
AnchoredText *InfiniteLine::labelItem() const { return d->plot ? d->label : nullptr; }
LineGlyph *InfiniteLine::glyphItem() const { return d->plot ? d->glyph : nullptr; }
QString InfiniteLine::glyphCode() const { return d->plot ? d->glyph->code() : QString(); }
double InfiniteLine::glyphPlace() const { return d->glyphPlace; }

void InfiniteLine::replot() {
    if (d->plot) d->plot->replot(QCustomPlot::rpQueuedReplot);
}

}  // namespace orvanta
