#pragma once
#include <QWidget>
#include <functional>

#include "display/SurfaceMath.h"

namespace orvanta {

// A strip showing the colours the 3D surface's colour map gives, from the
// lowest level the view shows (left) to the highest (right), with the levels
// of both ends. GUI thread only.
class ColourMapSwatch : public QWidget {
    Q_OBJECT
public:
    // map: the colour map as the controls set it now; lowDbm, highDbm: the
    // levels at the ends of the strip.
    ColourMapSwatch(std::function<SurfaceColourMap()> map, double lowDbm, double highDbm, QWidget *parent = nullptr);

    // The colour shown at `fraction` (0 left end .. 1 right end) of the strip.
    QColor colourAt(double fraction) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<SurfaceColourMap()> map_;
    double low_, high_;
};

}  // namespace orvanta
