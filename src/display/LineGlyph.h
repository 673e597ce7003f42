#pragma once
#include <QList>
#include <QPolygonF>
#include <QString>
#include <qcustomplot.h>

namespace orvanta {

// Polygons (widget pixels) of a line glyph centred on `centre`, `size` pixels
// across. vertical: the line runs up and down the screen. Codes: "|>" a
// triangle whose base lies on the line and whose tip points to the right of
// a vertical / above a horizontal line, "<|" the same on the other side, "<|>"
// both, "^" an arrow pointing up the screen centred on the line. An unknown
// code gives no polygon.
QList<QPolygonF> glyphPolygons(const QString &code, bool vertical, QPointF centre, double size);

// Draws the glyph of an infinite line. Its position is the point on the line
// (x in plot coordinates of a vertical line, y as a ratio of the axis rect
// along it, or the reverse for a horizontal line); the glyph is kept inside
// the axis rect along the line. Plot-owned like every QCP item.
class LineGlyph : public QCPAbstractItem {
    Q_OBJECT
public:
    LineGlyph(QCustomPlot *plot, bool vertical);

    QCPItemPosition *const position;

    void setCode(const QString &code) { code_ = code; }
    QString code() const { return code_; }
    void setSize(double pixels) { size_ = pixels; }
    double size() const { return size_; }
    void setColour(const QColor &c) { colour_ = c; }
    // Centre of the glyph as drawn, in widget pixels.
    QPointF centrePixels() const;

    double selectTest(const QPointF &pos, bool onlySelectable, QVariant *details = nullptr) const override;

protected:
    void draw(QCPPainter *painter) override;

private:
    bool vertical_;
    QString code_;
    double size_ = 10;
    QColor colour_ = Qt::white;
};

}  // namespace orvanta
