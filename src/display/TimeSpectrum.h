#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVector>
#include <functional>

#include "display/HistoryView.h"
#include "display/SurfaceMath.h"

class QAbstractSlider;
class QCheckBox;
class QLabel;
class QStackedWidget;

namespace QtDataVisualization {
class Q3DSurface;
class QSurface3DSeries;
class QCustom3DItem;
}  // namespace QtDataVisualization

namespace orvanta {

class ColourMapSwatch;
class SurfaceAxisFormatter;
class SurfaceInput;
class SurfaceWindow;

// Controls of the main window the 3D time spectrum uses. Spin boxes may be
// integer or floating point: their "value" property is read.
struct TimeSpectrumWidgets {
    QStackedWidget *stackedWidget = nullptr;
    QWidget *viewNormal = nullptr;    // page ViewNormal
    QWidget *view3D = nullptr;        // page View3D
    QWidget *openGLWidget = nullptr;  // placeholder that receives the 3D view (or the message)
    QCheckBox *grid = nullptr, *glNormals = nullptr, *glSmooth = nullptr;
    QWidget *rMulti = nullptr, *rConst = nullptr, *rExponent = nullptr;
    QWidget *gMulti = nullptr, *gConst = nullptr, *gExponent = nullptr;
    QWidget *bMulti = nullptr, *bConst = nullptr;  // the blue exponent is gExponent's value
    QWidget *rotateBy = nullptr, *panBy = nullptr;
    QAbstractSlider *zoom = nullptr;
};

// The 3D time spectrum: a surface over point number and history row whose
// height is the level, with a translucent grid plane, on the View3D page.
// GUI thread only.
//
// Seen from the camera as reset3D leaves it, frequency rises from left to
// right (as on the graph) and the newest sweep is nearest; the axes are
// titled (frequency, sweeps ago, level in dBm). A drag with the mouse orbits
// the camera, the wheel moves it nearer or farther (and the Zoom slider with
// it: the slider's right end is the nearest). The "Surface colours" group
// shows the colours its coefficients give.
//
// Where no OpenGL context can be had (no display, the offscreen platform, a
// driver that refuses) the page shows a message instead and every operation
// is a harmless no-op. On a software renderer the surface is drawn with at
// most 800 columns and 100 rows (a deeper history is drawn as the maximum of
// runs of sweeps, each placed where its sweeps are on the history axis), no
// shadows and no multisampling, and its data are
// pushed no more often than the renderer manages, so the window never waits
// for the 3D view; the latest data always arrive in the end.
class TimeSpectrum : public QObject {
    Q_OBJECT
public:
    static const QString &unavailableMessage();

    explicit TimeSpectrum(const TimeSpectrumWidgets &w, QObject *parent = nullptr);
    ~TimeSpectrum() override;

    // Whether the 3D view exists and has OpenGL. The view is made when the
    // View3D page is first shown (showView3D or any other way): before that
    // this is false and the operations only keep their state (camera, the
    // run's surface size), which the view takes on when it is made.
    bool available() const { return graph_ != nullptr; }
    bool made() const { return made_; }

    // Run start and restart: a new surface (plain dBm heights) and grid plane.
    void createTimeSpectrum(const QVector<double> &frequencies, const HistoryView &history);
    // Display update: while View3D is shown the heights become history + 120
    // (throttled); on either page the grid plane follows the grid check box.
    // keys: where the graph plots each point (falling with a mirrored mixer
    // axis, whose points are then laid out in reverse so that frequency still
    // rises to the right; point numbers in zero span).
    void updateTimeSpectrum(const QVector<double> &keys, const HistoryView &history);

    // The whole history drawn now (a surface of its size made first when
    // the one shown has another), not held back by the renderer's pace:
    // for the page coming into view. frequencies: Hz of the points.
    void drawHistory(const QVector<double> &frequencies, const QVector<double> &keys, const HistoryView &history);
    // Called when the View3D page comes into view (the view made): the
    // owner answers with drawHistory, so that a page hidden during a run
    // or shown after it does not stay flat.
    std::function<void()> wantsHistory;

    void showView3D();
    void showViewNormal();
    bool view3DShown() const;

    // Camera operations of the buttons.
    void orbit3D(int sign, bool azimuth);
    void axes3D(int sign, const QString &axis);
    void grid(int sign);
    void zoom3D();
    // The camera as at a run start: turned by 135 rotation steps, looking at
    // the middle of the surface (history and frequency) from above its floor.
    void reset3D();

    const Camera3D &camera() const { return camera_; }
    // Q3D's rotation about its vertical axis for a camera azimuth (degrees,
    // -180..180): the azimuth turns the other way round.
    static double q3dRotation(double azimuth);
    // The mouse, as a drag by (dx, dy) pixels and wheel notches would move it.
    void mouseOrbit(double azimuthDegrees, double elevationDegrees);
    void mouseZoom(double distanceFactor);
    ColourMapSwatch *swatch() const { return swatch_; }
    SurfaceColourMap colourMap() const;  // from the coefficient controls
    QtDataVisualization::Q3DSurface *graph() const;
    QtDataVisualization::QSurface3DSeries *series() const { return series_; }
    QtDataVisualization::QCustom3DItem *gridPlane() const { return plane_; }
    double gridPosition() const { return gridX_; }  // world x (history axis) of the plane
    int columns() const { return columns_; }
    // Surface data pushes so far and the last render time, for the benchmark.
    int pushes() const { return pushes_; }
    double lastRenderMs() const;
    // Least time between two pushes (ms); the renderer's pace may make it longer.
    void setMinimumInterval(int ms) { minInterval_ = ms; }

private:
    void makeView();
    void push(const HistoryView &history, double offset);
    double historyCentre() const;                // world x of the middle of the history axis
    void takeKeys(const QVector<double> &keys);  // the graph's keys of the points, for the axis labels
    void pushPending();
    void applyCamera();
    void applyGridVisibility();
    void applyAxisLabels();
    double value(QWidget *spin, double fallback) const;

    TimeSpectrumWidgets w_;
    bool made_ = false;
    // A run's surface asked for before the view was made.
    bool surfaceDue_ = false;
    QVector<double> dueFrequencies_;
    int dueRows_ = 0, duePoints_ = 0;
    SurfaceWindow *graph_ = nullptr;  // owned by its window container
    QPointer<QWidget> container_;
    QPointer<QLabel> message_;
    QtDataVisualization::QSurface3DSeries *series_ = nullptr;
    QtDataVisualization::QCustom3DItem *plane_ = nullptr;
    SurfaceInput *input_ = nullptr;                                                             // owned by the graph
    SurfaceAxisFormatter *freqAxis_ = nullptr, *levelAxis_ = nullptr, *historyAxis_ = nullptr;  // owned by the axes
    ColourMapSwatch *swatch_ = nullptr;  // in the colour group, if there is one
    QVector<double> keys_;               // of the surface's points
    Camera3D camera_;
    double gridX_ = 0;
    int points_ = 0, rows_ = 0, columns_ = 0;
    // World height range of the view: data heights 0..140, i.e. -120..+20 dBm
    // once the display updates add their offset; lower values lie on the floor.
    double yLow_ = -8, yHigh_ = 6;

    QElapsedTimer sincePush_;
    QTimer pendingTimer_;
    HistoryView pending_;
    bool hasPending_ = false;
    int minInterval_ = 50;
    int pushes_ = 0;
    double lastBuildMs_ = 0;
};

}  // namespace orvanta
