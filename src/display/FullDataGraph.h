#pragma once
#include <QVector>
#include <qcustomplot.h>

#include "display/ColumnRuns.h"

namespace orvanta {

// A QCPGraph that keeps the full data it is given but hands the painter no
// more points than the plot has pixel columns (each column's minimum and
// maximum), so that 30 000-point sweeps draw as fast as 450-point ones. The
// reduction is redone when the visible range or the plot width changes.
// Exporters and markers read the full data, never the reduced one.
//
// On the screen a dense curve (a point or more in every pixel column) in a
// plain 1-pixel line is not drawn as lines at all: each pixel column gets
// one vertical run of pixels (see columnRuns), written straight into the
// plot's paint buffer, and kept until the data, the axes or the plot area
// change.
class FullDataGraph : public QCPGraph {
    Q_OBJECT
public:
    FullDataGraph(QCPAxis *keyAxis, QCPAxis *valueAxis);

    // Copies are cheap: the vectors are implicitly shared.
    void setFullData(const QVector<double> &keys, const QVector<double> &values);
    void clearFullData();
    bool hasFullData() const { return hasData_; }
    const QVector<double> &fullKeys() const { return keys_; }
    const QVector<double> &fullValues() const { return values_; }
    // Points handed to the painter (reduced now if new data wait for it).
    int drawnPointCount();
    // Whether the last drawing was made of column runs.
    bool drewRuns() const { return drewRuns_; }

    double selectTest(const QPointF &pos, bool onlySelectable, QVariant *details = nullptr) const override;

protected:
    void draw(QCPPainter *painter) override;

private:
    void reduce();
    // Draws the curve as column runs when the painter and the curve allow
    // it; false when it must be drawn as lines.
    bool drawRuns(QCPPainter *painter);

    QVector<double> keys_, values_;
    bool hasData_ = false;
    bool dirty_ = false;
    int reducedWidth_ = -1;
    QCPRange reducedRange_;
    // The runs of the last drawing and what they were made for.
    QVector<ColumnRun> runs_;
    bool runsValid_ = false;  // runs_ (or their failure) are for runsMapping_ and runsClip_
    bool runsPossible_ = false;
    bool drewRuns_ = false;
    CurveMapping runsMapping_;
    QRect runsClip_;
};

// The data of a plottable as it was given to it: the full data of a
// FullDataGraph, the data of any other graph or curve. False when the
// plottable holds no data it can give.
bool plottableData(const QCPAbstractPlottable *plottable, QVector<double> *x, QVector<double> *y);

}  // namespace orvanta
