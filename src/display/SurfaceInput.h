#pragma once
#include <QPoint>
#include <QtDataVisualization/QAbstract3DInputHandler>
#include <functional>

namespace orvanta {

// The mouse on the 3D view: a drag with the left button orbits the camera
// (sideways: azimuth, up and down: elevation, in degrees), the wheel moves
// it nearer or farther (a factor on the camera distance per notch).
class SurfaceInput : public QtDataVisualization::QAbstract3DInputHandler {
    Q_OBJECT
public:
    static constexpr double kDegreesPerPixel = 0.4;
    static constexpr double kDistancePerNotch = 0.9;  // wheel forward: nearer

    explicit SurfaceInput(QObject *parent = nullptr);
    std::function<void(double azimuthDegrees, double elevationDegrees)> orbit;
    std::function<void(double distanceFactor)> zoom;

    void mousePressEvent(QMouseEvent *event, const QPoint &mousePos) override;
    void mouseReleaseEvent(QMouseEvent *event, const QPoint &mousePos) override;
    void mouseMoveEvent(QMouseEvent *event, const QPoint &mousePos) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    bool dragging_ = false;
    QPoint last_;
};

}  // namespace orvanta
