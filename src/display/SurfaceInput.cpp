#include "display/SurfaceInput.h"

#include <QMouseEvent>
#include <QWheelEvent>
#include <cmath>

namespace orvanta {

SurfaceInput::SurfaceInput(QObject *parent) : QAbstract3DInputHandler(parent) {}

void SurfaceInput::mousePressEvent(QMouseEvent *event, const QPoint &mousePos) {
    if (event->button() != Qt::LeftButton) return;
    dragging_ = true;
    last_ = mousePos;
}

void SurfaceInput::mouseReleaseEvent(QMouseEvent *, const QPoint &) { dragging_ = false; }

void SurfaceInput::mouseMoveEvent(QMouseEvent *, const QPoint &mousePos) {
    if (!dragging_) return;
    const QPoint d = mousePos - last_;
    last_ = mousePos;
    // The scene follows the pointer: dragging right turns it to the right,
    // dragging down tips its near edge down (the camera rises).
    if (orbit && !d.isNull()) orbit(-d.x() * kDegreesPerPixel, d.y() * kDegreesPerPixel);
}

void SurfaceInput::wheelEvent(QWheelEvent *event) {
    const double notches = event->angleDelta().y() / 120.0;
    if (zoom && notches != 0) zoom(std::pow(kDistancePerNotch, notches));
    event->accept();
}

}  // namespace orvanta
