#pragma once
#include <QtDataVisualization/Q3DSurface>

namespace orvanta {

// Q3DSurface that times its own rendering, so that the data can be fed no
// faster than the (possibly software) renderer draws them.
class SurfaceWindow : public QtDataVisualization::Q3DSurface {
    Q_OBJECT
public:
    explicit SurfaceWindow(const QSurfaceFormat *format);
    // Duration of the last frame drawn, in milliseconds (0 before the first).
    double lastRenderMs() const { return lastRenderMs_; }
    int framesRendered() const { return frames_; }

protected:
    bool event(QEvent *event) override;

private:
    double lastRenderMs_ = 0;
    int frames_ = 0;
};

}  // namespace orvanta
