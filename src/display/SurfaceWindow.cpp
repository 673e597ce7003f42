/*
 * Times each update request handled by the Q3DSurface window, keeping its duration in milliseconds
 * and a frame count; every other event passes straight through.
 */
#include "display/SurfaceWindow.h"

#include <QElapsedTimer>
#include <QEvent>

namespace orvanta {

SurfaceWindow::SurfaceWindow(const QSurfaceFormat *format) : Q3DSurface(format) {}

bool SurfaceWindow::event(QEvent *event) {
    if (event->type() != QEvent::UpdateRequest) return Q3DSurface::event(event);
    QElapsedTimer t;
    t.start();
    const bool r = Q3DSurface::event(event);
    lastRenderMs_ = t.nsecsElapsed() / 1e6;
    ++frames_;
    return r;
}

}  // namespace orvanta
