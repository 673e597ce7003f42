// The plot helpers other windows build on: the draggable infinite line with
// its label and glyph, and the text box anchored in the plot area.
#include <QSignalSpy>
#include <QtTest>
#include <functional>
#include <memory>
#include <qcustomplot.h>

#include "TestSupport.h"
#include "display/AnchoredText.h"
#include "display/InfiniteLine.h"
#include "display/LineGlyph.h"
#include "display/TextBox.h"

using namespace orvanta;

namespace {

// Sends the event straight to the widget, bypassing the event queue. A move reports Qt::NoButton
// as the button that changed, with `held` as the buttons still down. Press and release report the
// left button.
void sendMouse(QWidget *w, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, at, w->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Press at `from`, move in small steps to `to`, release there.
void drag(QWidget *w, QPoint from, QPoint to) {
    // The press and release go through QTest, and the moves between them go through sendMouse so
    // each move carries the held left button. With 5 steps from (100, 200) to (150, 200), the
    // moves land at x = 110, 120, 130, 140 and 150. The last move therefore always ends exactly on
    // `to`, with each coordinate rounded by QPoint division.
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, from);
    const int steps = 5;
    for (int i = 1; i <= steps; ++i) {
        const QPoint p = from + (to - from) * i / steps;
        sendMouse(w, QEvent::MouseMove, p, Qt::LeftButton);
    }
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, to);
}

}  // namespace

// Each test runs against a fresh, shown 640×420 plot that init builds and cleanup destroys. Lines,
// boxes and graphs from one test cannot stay on the next one's plot.
class TestDisplayLines : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TempHome> home_;
    // Made in init and reset in cleanup. Test objects that hold items on it, such as InfiniteLine
    // and TextBox, are locals that go out of scope before cleanup runs.
    std::unique_ptr<QCustomPlot> plot_;

    // Maps plot coordinates to whole widget pixels through the current axis ranges. Results only
    // match the screen after the plot has been laid out at its shown size, which is why init
    // replots after the window is exposed.
    QPoint pixelOf(double x, double y) const {
        return QPoint(qRound(plot_->xAxis->coordToPixel(x)), qRound(plot_->yAxis->coordToPixel(y)));
    }

private slots:
    // Made once for the whole test case rather than per test, and kept until the test object is
    // destroyed.
    void initTestCase() { home_ = std::make_unique<test::TempHome>(); }

    // The x range is 0..100 and the y range is -100..0, so the plot centre is (50, -50). Range
    // dragging and zooming are switched on so a drag that misses a line would pan the plot. The
    // tests rely on that to tell a line drag from a plot drag.
    void init() {
        plot_ = std::make_unique<QCustomPlot>();
        plot_->resize(640, 420);
        plot_->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
        plot_->xAxis->setRange(0, 100);
        plot_->yAxis->setRange(-100, 0);
        plot_->show();
        // coordToPixel only reflects the real widget size once the window is exposed and
        // replotted. Without this, pixelOf could point at the wrong places.
        QVERIFY(QTest::qWaitForWindowExposed(plot_.get()));
        plot_->replot();
    }
    // Destroying the plot here also destroys any items still attached to it.
    void cleanup() { plot_.reset(); }

    // Each row gives the start position, the value passed to setPosition, and how many
    // positionChanged signals are expected. The NaN row expects no signal and the old position
    // kept.
    void setPositionSignalsOnlyRealChanges_data() {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("next");
        QTest::addColumn<int>("emitted");
        QTest::newRow("same value") << 50.0 << 50.0 << 0;
        QTest::newRow("new value") << 50.0 << 50.5 << 1;
        QTest::newRow("zero to zero") << 0.0 << 0.0 << 0;
        QTest::newRow("not a number") << 10.0 << qQNaN() << 0;
    }
    // When nothing is emitted the line must still be at `start`. When one signal is emitted, both
    // the line and the signal's argument must carry the new value.
    void setPositionSignalsOnlyRealChanges() {
        QFETCH(double, start);
        QFETCH(double, next);
        QFETCH(int, emitted);
        InfiniteLine line(plot_.get(), InfiniteLine::Orientation::Vertical, start, QPen(Qt::yellow), true);
        QSignalSpy spy(&line, &InfiniteLine::positionChanged);
        line.setPosition(next);
        QCOMPARE(spy.count(), emitted);
        QCOMPARE(line.position(), emitted ? next : start);
        if (emitted) QCOMPARE(spy.at(0).at(0).toDouble(), next);
    }

    // Vertical lines move along x and horizontal ones along y. The fixed row checks the drag falls
    // through to the plot.
    void dragMovesTheLineNotThePlot_data() {
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<bool>("movable");
        QTest::newRow("vertical movable") << true << true;
        QTest::newRow("horizontal movable") << false << true;
        QTest::newRow("vertical fixed") << true << false;
    }
    // A vertical line moves from x 40 to 70 along y = -50, and a horizontal one from y -50 to -20
    // along x = 50. Both start and target lie well inside the visible ranges.
    void dragMovesTheLineNotThePlot() {
        QFETCH(bool, vertical);
        QFETCH(bool, movable);
        const double start = vertical ? 40 : -50;
        const double target = vertical ? 70 : -20;
        InfiniteLine line(plot_.get(),
                          vertical ? InfiniteLine::Orientation::Vertical : InfiniteLine::Orientation::Horizontal, start,
                          QPen(Qt::cyan), movable);
        QSignalSpy moved(&line, &InfiniteLine::positionChanged);
        QSignalSpy clicked(&line, &InfiniteLine::clicked);
        // The ranges are captured before the drag so a movable line can be shown to have taken the
        // drag without panning the plot.
        const QCPRange xBefore = plot_->xAxis->range(), yBefore = plot_->yAxis->range();
        const QPoint from = vertical ? pixelOf(start, -50) : pixelOf(50, start);
        const QPoint to = vertical ? pixelOf(target, -50) : pixelOf(50, target);
        drag(plot_.get(), from, to);
        // A press followed by movement counts as a drag, never as a click, whether or not the line
        // moves.
        QCOMPARE(clicked.count(), 0);
        if (movable) {
            QVERIFY(moved.count() >= 1);
            // One pixel is about 0.2 units on either axis here.
            QVERIFY2(std::abs(line.position() - target) < 0.5, qPrintable(QString::number(line.position())));
            // The last positionChanged argument must equal the final position, so listeners end up
            // with where the line stopped.
            QCOMPARE(moved.last().at(0).toDouble(), line.position());
            QCOMPARE(plot_->xAxis->range(), xBefore);
            QCOMPARE(plot_->yAxis->range(), yBefore);
        } else {
            QCOMPARE(moved.count(), 0);
            QCOMPARE(line.position(), start);
            // A fixed line leaves the plot free to pan as usual.
            QVERIFY(!(plot_->xAxis->range() == xBefore));
        }
        // Range dragging is back after the line drag.
        QCOMPARE(plot_->axisRect()->rangeDrag(), Qt::Horizontal | Qt::Vertical);
    }

    // The first click lands 2 px right of the line and still counts as a hit. The second lands at
    // x = 60, about 30 units (roughly 150 px) away, and must not.
    void clickWithoutDragEmitsClicked() {
        InfiniteLine line(plot_.get(), InfiniteLine::Orientation::Vertical, 30, QPen(Qt::yellow), true);
        QSignalSpy clicked(&line, &InfiniteLine::clicked);
        QSignalSpy moved(&line, &InfiniteLine::positionChanged);
        // mouseClick sends a press and release at the same point with no movement, which is the
        // click case.
        QTest::mouseClick(plot_.get(), Qt::LeftButton, Qt::NoModifier, pixelOf(30, -70) + QPoint(2, 0));
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(moved.count(), 0);
        // A click away from the line is not a click on it.
        QTest::mouseClick(plot_.get(), Qt::LeftButton, Qt::NoModifier, pixelOf(60, -70));
        QCOMPARE(clicked.count(), 1);
    }

    // At about 0.2 units per pixel, lines at 50 and 50.6 are roughly 3 px apart. A click 2 px left
    // of `a` is about 2 px from it and 5 px from `b`. Only the nearer line may take it, even
    // though both are within reach.
    void pressGoesToTheNearestOfOverlappingLines() {
        InfiniteLine a(plot_.get(), InfiniteLine::Orientation::Vertical, 50, QPen(Qt::yellow), true);
        InfiniteLine b(plot_.get(), InfiniteLine::Orientation::Vertical, 50.6, QPen(Qt::yellow), true);
        QSignalSpy ca(&a, &InfiniteLine::clicked), cb(&b, &InfiniteLine::clicked);
        QTest::mouseClick(plot_.get(), Qt::LeftButton, Qt::NoModifier, pixelOf(50, -50) - QPoint(2, 0));
        QCOMPARE(ca.count(), 1);
        QCOMPARE(cb.count(), 0);
    }

    // The line is hidden before the click, so the click goes nowhere and its line item must also
    // report itself as not visible.
    void hiddenLineIgnoresTheMouse() {
        InfiniteLine line(plot_.get(), InfiniteLine::Orientation::Vertical, 30, QPen(Qt::yellow), true);
        line.setVisible(false);
        QSignalSpy clicked(&line, &InfiniteLine::clicked);
        QTest::mouseClick(plot_.get(), Qt::LeftButton, Qt::NoModifier, pixelOf(30, -50));
        QCOMPARE(clicked.count(), 0);
        QVERIFY(!line.lineItem()->visible());
    }

    // Place is measured up the axis rect from the bottom. A label at 0.5 dragged up by a quarter
    // of the rect height should end near 0.75. Because the press is on the label box rather than
    // the line, the line's position must stay at 50.
    void labelDragsAlongTheLine() {
        InfiniteLine line(plot_.get(), InfiniteLine::Orientation::Vertical, 50, QPen(Qt::yellow), true);
        line.setLabel(QStringLiteral("1"), Qt::yellow, 0.5);
        plot_->replot();
        QSignalSpy moved(&line, &InfiniteLine::positionChanged);
        // The box is read after a replot because the label's pixel geometry is only laid out when
        // the plot is drawn.
        const QRectF box = line.labelItem()->boxPolygon().boundingRect();
        const QRect rect = plot_->axisRect()->rect();
        const QPoint from = box.center().toPoint();
        drag(plot_.get(), from, from - QPoint(0, rect.height() / 4));
        QVERIFY2(std::abs(line.labelPlace() - 0.75) < 0.02, qPrintable(QString::number(line.labelPlace())));
        QCOMPARE(moved.count(), 0);  // the line stays where it is
        QCOMPARE(line.position(), 50.0);
    }

    // Places near 0 and 1 push the label against an end of the axis rect, where it must still fit
    // inside.
    void labelSitsAtItsPlaceAlongTheVisibleLength_data() {
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<double>("place");
        QTest::newRow("vertical near top") << true << 0.98;
        QTest::newRow("vertical near bottom") << true << 0.02;
        QTest::newRow("horizontal near right") << false << 0.98;
    }
    // For a vertical line the expected label point is rect.bottom − place × height. With a 300 px
    // tall rect and place 0.98, that is 6 px below the top. For a horizontal line it is rect.left
    // + place × width. A 1.5 px tolerance covers rounding.
    void labelSitsAtItsPlaceAlongTheVisibleLength() {
        QFETCH(bool, vertical);
        QFETCH(double, place);
        InfiniteLine line(plot_.get(),
                          vertical ? InfiniteLine::Orientation::Vertical : InfiniteLine::Orientation::Horizontal,
                          vertical ? 50 : -50, QPen(Qt::red), false);
        line.setLabel(QStringLiteral("-25.0"), Qt::red, place);
        plot_->replot();
        const QRect rect = plot_->axisRect()->rect();
        const QPointF p = line.labelItem()->position->pixelPosition();
        if (vertical) {
            QCOMPARE(qRound(p.x()), qRound(plot_->xAxis->coordToPixel(50)));
            QVERIFY(std::abs(p.y() - (rect.bottom() - place * rect.height())) <= 1.5);
        } else {
            QVERIFY(std::abs(p.x() - (rect.left() + place * rect.width())) <= 1.5);
        }
        // Whatever the place, the label box stays inside the plot area.
        const QRectF box = line.labelItem()->boxPolygon().boundingRect();
        // One pixel of slack on each side allows for fractional box edges.
        QVERIFY(QRectF(rect).adjusted(-1, -1, 1, 1).contains(box));
    }

    // After a 90° turn the anchor (0, 0.2) puts the box's bottom on the line's point, with a fifth
    // of its width on one side. The checks follow from that: the box is much taller than wide, its
    // bottom is at most 1 px below the point, and it straddles the line's x.
    void rotatedLabelReadsUpwards() {
        InfiniteLine line(plot_.get(), InfiniteLine::Orientation::Vertical, 50, QPen(Qt::cyan), false);
        line.setLabel(QStringLiteral("FM broadcast"), Qt::cyan, 0.0);
        line.setLabelRotation(90);
        line.setLabelAnchor(0, 0.2);
        plot_->replot();
        const QRectF box = line.labelItem()->boxPolygon().boundingRect();
        // Turned upright: taller than wide, rising from its point on the line.
        QVERIFY2(box.height() > 2 * box.width(), qPrintable(QString("%1x%2").arg(box.width()).arg(box.height())));
        const QPointF at = line.labelItem()->position->pixelPosition();
        QVERIFY(box.bottom() <= at.y() + 1);
        QVERIFY(box.left() < at.x() && box.right() > at.x());  // a fifth of its height across the line
    }

    // Each row gives a glyph code, the line orientation, the expected polygon count and the first
    // polygon's tip. Widget y grows downward, so "up" from (100, 100) with size 10 is (100, 95).
    void glyphPolygons_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<int>("count");
        QTest::addColumn<QPointF>("tip");  // tip of the first polygon, centre (100, 100), size 10
        QTest::newRow("|> on vertical points right") << "|>" << true << 1 << QPointF(105, 100);
        QTest::newRow("<| on vertical points left") << "<|" << true << 1 << QPointF(95, 100);
        QTest::newRow("|> on horizontal points up") << "|>" << false << 1 << QPointF(100, 95);
        QTest::newRow("<| on horizontal points down") << "<|" << false << 1 << QPointF(100, 105);
        QTest::newRow("<|> both sides") << "<|>" << false << 2 << QPointF(100, 95);
        QTest::newRow("^ points up") << "^" << true << 1 << QPointF(100, 95);
        QTest::newRow("unknown code") << "o" << true << 0 << QPointF();
    }
    // The glyph is built directly from the free function, without a plot, so the expected points
    // are exact numbers.
    void glyphPolygons() {
        QFETCH(QString, code);
        QFETCH(bool, vertical);
        QFETCH(int, count);
        QFETCH(QPointF, tip);
        const auto polys = orvanta::glyphPolygons(code, vertical, QPointF(100, 100), 10);
        QCOMPARE(polys.size(), count);
        if (count == 0) return;
        const QPolygonF &p = polys.first();
        // Every glyph polygon is a triangle.
        QCOMPARE(p.size(), 3);
        // QPolygonF::contains here is the vector element test, not a geometric one. The tip must
        // be exactly one of the three vertices.
        QVERIFY2(p.contains(tip), qPrintable(code));
    }

    // A "^" glyph of size 10 at place 0 sits on the line's x with its lower edge (centre + 5)
    // within about a pixel of the plot's bottom. That means it is drawn at the end of the line
    // without sticking out below the axis rect.
    void glyphStaysInsideThePlotArea() {
        InfiniteLine line(plot_.get(), InfiniteLine::Orientation::Vertical, 50, QPen(Qt::yellow), true);
        line.setGlyph(QStringLiteral("^"), 0.0, 10);
        plot_->replot();
        const QRectF rect = plot_->axisRect()->rect();
        const QPointF c = line.glyphItem()->centrePixels();
        QCOMPARE(qRound(c.x()), qRound(plot_->xAxis->coordToPixel(50)));
        QVERIFY(c.y() + 5 <= rect.bottom() + 0.5);
        QVERIFY(c.y() + 5 >= rect.bottom() - 1.5);
        QVERIFY(line.glyphItem()->visible());
        // Hiding the line must also hide its glyph and label items.
        line.setVisible(false);
        QVERIFY(!line.glyphItem()->visible());
        QVERIFY(!line.labelItem()->visible());
    }

    // An InfiniteLine adds items to the plot for its lifetime. Leaving the inner scope destroys it
    // and must bring the item count back exactly to where it was.
    void lineRemovesItsItems() {
        const int before = plot_->itemCount();
        {
            InfiniteLine line(plot_.get(), InfiniteLine::Orientation::Horizontal, -25, QPen(Qt::red), false);
            QVERIFY(plot_->itemCount() > before);
        }
        QCOMPARE(plot_->itemCount(), before);
    }

    // The anchors are negative fractions of the box's own size, measured inward from the axis
    // rect's top-left corner. An ay of −1.7 places a box 1.7 box heights down, below a readout at
    // −0.1.
    void textBoxAnchoredInThePlotArea_data() {
        QTest::addColumn<double>("ax");
        QTest::addColumn<double>("ay");
        QTest::newRow("marker 1 readout") << -0.7 << -0.1;
        QTest::newRow("marker 3 readout") << -0.7 << -1.7;
        QTest::newRow("frequency box") << -1.0 << -0.4;
    }
    // The expected left is rect.left − ax × width. For example, ax = −0.7 and a 200 px wide box
    // gives a left edge 140 px right of the rect's left. The top follows the same rule with ay and
    // the height, within 1 px.
    void textBoxAnchoredInThePlotArea() {
        QFETCH(double, ax);
        QFETCH(double, ay);
        TextBox box(plot_.get(), ax, ay);
        box.setText(QStringLiteral("M1 98.111MHz -45.3dBm"));
        box.setFill(Qt::black);
        box.setBorder(Qt::NoPen);
        plot_->replot();
        const QRectF r = box.rect();
        const QRect rect = plot_->axisRect()->rect();
        // A minimum size shows the text was actually laid out before the box was measured.
        QVERIFY(r.width() > 20 && r.height() > 5);
        QVERIFY(std::abs(r.left() - (rect.left() - ax * r.width())) <= 1.0);
        QVERIFY(std::abs(r.top() - (rect.top() - ay * r.height())) <= 1.0);
    }

    // A white plot background makes both the black fill and the yellow text stand out from what is
    // around the box.
    void textBoxDrawsItsFillAndText() {
        plot_->setBackground(Qt::white);
        TextBox box(plot_.get(), -0.7, -0.1);
        box.setText(QStringLiteral("MMMMMMMM"));
        box.setFill(Qt::black);
        box.setTextColour(Qt::yellow);
        plot_->replot();
        const QImage img = plot_->toPixmap(plot_->width(), plot_->height()).toImage();
        const QRectF r = box.rect();
        // Corner of the box: fill colour; somewhere inside: the text colour.
        QCOMPARE(QColor(img.pixel((r.topLeft() + QPointF(1, 1)).toPoint())), QColor(Qt::black));
        bool yellow = false;
        for (int x = int(r.left()); x < int(r.right()) && !yellow; ++x)
            for (int y = int(r.top()); y < int(r.bottom()) && !yellow; ++y) {
                const QColor c(img.pixel(x, y));
                // Any strongly yellow pixel counts, which tolerates antialiased glyph edges that
                // are not pure yellow. The scan stops at the first hit.
                yellow = c.red() > 200 && c.green() > 200 && c.blue() < 80;
            }
        QVERIFY(yellow);
        box.setVisible(false);
        QVERIFY(!box.isVisible());
    }

    // A label with a background stays legible over a curve drawn across it:
    // no pixel of the curve's colour inside its box.
    void labelBackgroundCoversTheCurves_data() {
        // The row without a background is the control: it proves the curve does cross the box, so
        // a clean box in the other row means something.
        QTest::addColumn<bool>("background");
        QTest::newRow("with background") << true;
        QTest::newRow("without (the curve shows through)") << false;
    }
    void labelBackgroundCoversTheCurves() {
        QFETCH(bool, background);
        InfiniteLine line(plot_.get(), InfiniteLine::Orientation::Vertical, 50, QPen(Qt::yellow), true);
        line.setLabel(QString::fromUtf8("\u0394"
                                        "1 -3.0dB\n500.0kHz"),
                      Qt::yellow, 0.5, true);
        if (background) line.setLabelBackground(Qt::black);
        // Black plot and axis backgrounds leave the green curve as the only green source inside
        // the label box.
        plot_->setBackground(Qt::black);
        plot_->axisRect()->setBackground(Qt::black);
        // A green curve zigzagging through the middle of the plot, under the label.
        QCPGraph *curve = plot_->addGraph();
        curve->setPen(QPen(Qt::green, 1));
        // 201 points 0.5 units apart alternate between −40 and −60. That draws a dense zigzag
        // across the middle band where the label at place 0.5 sits.
        for (int i = 0; i <= 200; ++i) curve->addData(i * 0.5, i % 2 ? -40 : -60);
        plot_->replot();
        const QImage img = plot_->toPixmap(plot_->width(), plot_->height()).toImage();
        // Inside the box, clear of its edge (fractional pixels).
        const QRect box = line.labelItem()->boxPolygon().boundingRect().toRect().adjusted(2, 2, -2, -2);
        int green = 0;
        for (int x = box.left(); x <= box.right(); ++x)
            for (int y = box.top(); y <= box.bottom(); ++y) {
                const QColor c(img.pixel(x, y));
                if (c.green() > 150 && c.red() < 100) ++green;
            }
        // With a background the count must be zero. Without one there must be at least one green
        // pixel.
        QCOMPARE(green == 0, background);
    }

    // On screen a label is kept as a picture: a change of its text or colour
    // shows at the next repaint exactly as a label made with them, and the
    // picture is what an export (drawn afresh) shows.
    void labelPictureFollowsItsLook() {
        // Each call builds its own plot. The plot takes ownership of the label, so nothing is
        // deleted by hand. The first grab draws the label as made. A change after that must still
        // show in the second grab, to match a label made with the final look from the start.
        auto picture = [](const QString &text, const QColor &colour,
                          const std::function<void(AnchoredText *)> &change) {
            QCustomPlot plot;
            plot.resize(320, 200);
            plot.setBackground(Qt::black);
            auto *label = new AnchoredText(&plot);
            label->position->setType(QCPItemPosition::ptAbsolute);
            label->position->setCoords(60, 40);
            label->setBrush(QBrush(QColor(20, 20, 60)));
            label->setPadding(QMargins(3, 1, 3, 1));
            label->setText(text);
            label->setColor(colour);
            plot.replot();
            plot.grab();  // drawn once as it was made
            if (change) {
                change(label);
                plot.replot();
            }
            return plot.grab().toImage();
        };
        // "plain" is the unchanged reference. The later inequality checks show the changed
        // pictures really differ from it.
        const QImage plain = picture(QStringLiteral("A"), Qt::red, nullptr);
        const QImage wider =
            picture(QStringLiteral("A"), Qt::red, [](AnchoredText *l) { l->setText(QStringLiteral("WWW 1.5")); });
        QCOMPARE(wider, picture(QStringLiteral("WWW 1.5"), Qt::red, nullptr));
        QVERIFY(wider != plain);
        const QImage blue = picture(QStringLiteral("A"), Qt::red, [](AnchoredText *l) { l->setColor(Qt::blue); });
        QCOMPARE(blue, picture(QStringLiteral("A"), Qt::blue, nullptr));
        QVERIFY(blue != plain);
        // The picture against the same box drawn as QCP draws its own text
        // items (what a label was before it kept a picture).
        // Antialiased (QCP then moves the painter by half a pixel) and not.
        auto drawn = [](bool own, bool antialiased) {
            QCustomPlot plot;
            plot.resize(320, 200);
            if (!antialiased) plot.setNotAntialiasedElements(QCP::aeItems);
            QCPItemText *label = own ? new AnchoredText(&plot) : new QCPItemText(&plot);
            label->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
            label->position->setType(QCPItemPosition::ptAbsolute);
            label->position->setCoords(60, 40);
            label->setPen(QPen(Qt::white));
            label->setBrush(QBrush(QColor(20, 20, 60)));
            label->setPadding(QMargins(3, 1, 3, 1));
            label->setText(QStringLiteral("-90.0\nM1"));
            label->setColor(Qt::cyan);
            plot.replot();
            return plot.grab().toImage().convertToFormat(QImage::Format_RGB32);
        };
        // Grey levels are cut into four bands of 64, so small shading differences along glyph
        // edges do not count. At most 10 pixels may fall in a different band.
        for (bool antialiased : {true, false}) {
            const QImage own = drawn(true, antialiased), qcp = drawn(false, antialiased);
            int differing = 0;
            for (int y = 0; y < own.height(); ++y)
                for (int x = 0; x < own.width(); ++x)
                    if (qGray(own.pixel(x, y)) / 64 != qGray(qcp.pixel(x, y)) / 64) ++differing;
            QVERIFY2(differing <= 10,
                     qPrintable(QStringLiteral("%1 pixels, antialiased %2").arg(differing).arg(antialiased)));
        }
    }

    // Labels that give way (preset names) are left out where they would
    // cover a text drawn before them: the corner readouts, or one another.
    void yieldingLabelsDoNotPileUp() {
        // The readout sits near the top-left, where labels placed near the top of the area can run
        // into it.
        TextBox readout(plot_.get(), -0.7, -0.1);
        readout.setText(QStringLiteral("M1 98.111MHz -45.3dBm"));
        std::vector<std::unique_ptr<InfiniteLine>> presets;
        // Lines sit at x = 1, 3.5, … 98.5, about 12 px apart. Labels at place 0.97 crowd the top
        // edge, so some must give way.
        for (int i = 0; i < 40; ++i) {  // a wide span: 40 names 2.5 % apart
            auto l = std::make_unique<InfiniteLine>(plot_.get(), InfiniteLine::Orientation::Vertical, 1 + i * 2.5,
                                                    QPen(Qt::yellow), false);
            l->setLabel(QStringLiteral("Band %1").arg(i), Qt::yellow, 0.97, true);
            l->setLabelYields(true);
            presets.push_back(std::move(l));
        }
        plot_->replot();
        const QRectF readoutBox = readout.rect();
        QVector<QRectF> drawn;
        int left = 0;
        // Every label still drawn is checked against the readout and against each earlier drawn
        // label. Skipped labels are counted instead.
        for (auto &l : presets) {
            AnchoredText *label = l->labelItem();
            if (label->gaveWay()) {
                ++left;
                continue;
            }
            const QRectF box = label->boxPolygon().boundingRect();
            QVERIFY2(!box.intersects(readoutBox), qPrintable(label->text()));
            for (const QRectF &other : drawn) QVERIFY2(!box.intersects(other), qPrintable(label->text()));
            drawn << box;
        }
        // Both must happen: at least one label left out, and more than three still drawn. That
        // rules out a result where everything or nothing gave way.
        QVERIFY(left > 0);
        QVERIFY(drawn.size() > 3);
        // A left-out label takes no clicks.
        AnchoredText *hidden = nullptr;
        for (auto &l : presets)
            if (l->labelItem()->gaveWay()) hidden = l->labelItem();
        QVERIFY(hidden);
        // −1 is QCustomPlot's selectTest value for "not hit". Even a point at the centre of the
        // left-out label's box must not select it.
        QCOMPARE(hidden->selectTest(hidden->boxPolygon().boundingRect().center(), false), -1.0);
        // An export draws the same choice.
        const QImage img = plot_->toPixmap(plot_->width(), plot_->height()).toImage();
        QVERIFY(!img.isNull());
        QVERIFY(hidden->gaveWay());
    }

    // A line's label near an end of the axis (a preset at the edge of the
    // span, "FM broadcast" at 108 MHz) is moved in whole, not cut to "F";
    // a line off the plot keeps its label with it (nothing drawn).
    void labelAtTheEdgeIsMovedIn_data() {
        // Each row gives the line's x, the horizontal anchor of the box, and whether the box
        // should be moved from where its anchor alone would put it.
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("anchorX");  // 0: box right of the line, 1: left of it, 0.5 centred
        QTest::addColumn<bool>("moved");
        QTest::newRow("centred, at the left edge") << 0.2 << 0.5 << true;
        QTest::newRow("right of the line, at the right edge") << 99.5 << 0.0 << true;
        QTest::newRow("left of the line, at the left edge") << 0.5 << 1.0 << true;
        QTest::newRow("in the middle: where it was put") << 50.0 << 0.5 << false;
    }
    // The label must fit inside the axis rect, with half a pixel of slack for fractional edges.
    void labelAtTheEdgeIsMovedIn() {
        QFETCH(double, x);
        QFETCH(double, anchorX);
        QFETCH(bool, moved);
        InfiniteLine line(plot_.get(), InfiniteLine::Orientation::Vertical, x, QPen(Qt::yellow), false);
        line.setLabel(QStringLiteral("FM broadcast"), Qt::yellow, 0.97, true);
        line.setLabelAnchor(anchorX, 0);
        plot_->replot();
        const QRectF area = plot_->axisRect()->rect();
        const QRectF box = line.labelItem()->boxPolygon().boundingRect();
        QVERIFY2(area.adjusted(-0.5, -0.5, 0.5, 0.5).contains(box),
                 qPrintable(
                     QString("%1..%2 in %3..%4").arg(box.left()).arg(box.right()).arg(area.left()).arg(area.right())));
        const double lineX = plot_->xAxis->coordToPixel(x);
        // Where the anchor alone would put the box. For a line at x = 0.2 (about 1 px from the
        // left) with anchor 0.5 and an 80 px box, that is about −39 px, outside the area. The box
        // must therefore have been moved, unlike the middle row.
        const double asAnchored = lineX - anchorX * box.width();
        QCOMPARE(std::abs(box.left() - asAnchored) > 0.5, moved);

        // Moving the range to 200..300 takes x off the plot. The label must go with its line
        // rather than be clamped into the area.
        plot_->xAxis->setRange(200, 300);  // the line off the plot
        plot_->replot();
        QVERIFY(!area.intersects(line.labelItem()->boxPolygon().boundingRect()));
    }

    // Texts are never crossed by lines: a marker's readout box and line
    // label stay readable when a later marker's line or a preset line runs
    // through them (no pixel of that line's colour inside their boxes).
    void laterLinesRunUnderEarlierTexts() {
        // Black backgrounds again leave the green lines as the only green source in the scanned
        // boxes.
        plot_->setBackground(Qt::black);
        plot_->axisRect()->setBackground(Qt::black);
        TextBox readout(plot_.get(), -0.05, -0.1);
        readout.setFill(QBrush(Qt::black));
        readout.setText(QStringLiteral("M1 98.111MHz -45.3dBm"));
        InfiniteLine m1(plot_.get(), InfiniteLine::Orientation::Vertical, 50, QPen(Qt::yellow), true);
        m1.setLabel(QString::fromUtf8("\u03941 -3.0dB\n500.0kHz"), Qt::yellow, 0.5, true);
        m1.setLabelBackground(Qt::black);
        // The readout box is read before m2 exists so m2 can be placed through its centre.
        const QRectF readoutBox = readout.rect();
        // Made later: lines of another colour right through both texts.
        const double throughReadout = plot_->xAxis->pixelToCoord(readoutBox.center().x());
        InfiniteLine m2(plot_.get(), InfiniteLine::Orientation::Vertical, throughReadout, QPen(Qt::green), true);
        // The label's box is laid out at replot, so it is drawn once before being measured for the
        // preset line.
        plot_->replot();
        const QRectF labelBox = m1.labelItem()->boxPolygon().boundingRect();
        // The preset goes 3 px right of the label's centre, inside the box and clear of any exact
        // centre alignment.
        InfiniteLine preset(plot_.get(), InfiniteLine::Orientation::Vertical,
                            plot_->xAxis->pixelToCoord(labelBox.center().x() + 3), QPen(Qt::green), false);
        plot_->replot();
        const QImage img = plot_->toPixmap(plot_->width(), plot_->height()).toImage();
        // Each box is scanned 2 px inside its border. No green pixel may show, meaning the later
        // lines are drawn under both texts.
        for (const QRectF &r : {readoutBox, labelBox}) {
            const QRect inner = r.toRect().adjusted(2, 2, -2, -2);
            int green = 0;
            for (int x = inner.left(); x <= inner.right(); ++x)
                for (int y = inner.top(); y <= inner.bottom(); ++y) {
                    const QColor c(img.pixel(x, y));
                    if (c.green() > 150 && c.red() < 100) ++green;
                }
            QCOMPARE(green, 0);
        }
    }
};

// QTEST_MAIN creates a full QApplication, which these tests need because they show widgets, send
// mouse events and grab pixmaps.
QTEST_MAIN(TestDisplayLines)
#include "test_display_lines.moc"
