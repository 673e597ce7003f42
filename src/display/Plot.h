#pragma once
#include <qcustomplot.h>

namespace orvanta {

// The application's plot widget: a QCustomPlot that repaints cheaply.
//
// QCustomPlot draws its layers into a transparent buffer, then at every
// repaint fills the widget with the background and blends the buffer over
// it. With an opaque black background (every plot of the main window has
// one) the lowest buffer here starts filled with black instead, so a
// repaint is a plain copy of it: no fill, no per-pixel blend. The pixels are
// the same: anything blended over transparent and then over black comes out
// as it does blended over black directly (over another colour the rounding
// of antialiased edges would differ, so other backgrounds, and background
// pixmaps, paint as QCustomPlot paints them).
//
// Exports (toPixmap, savePng, ...) draw afresh and do not use the buffers.
// GUI thread only.
class Plot : public QCustomPlot {
    Q_OBJECT
public:
    explicit Plot(QWidget *parent = nullptr);

    // Whether repaints copy an opaque buffer (the background is solid
    // opaque black and no background pixmap is set).
    bool opaqueBuffer() const;
    const QBrush &backgroundBrush() const { return mBackgroundBrush; }

protected:
    void paintEvent(QPaintEvent *event) override;
};

}  // namespace orvanta
