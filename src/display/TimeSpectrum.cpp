#include "display/TimeSpectrum.h"

#include <QAbstractSlider>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QPainter>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtDataVisualization/Q3DCamera>
#include <QtDataVisualization/Q3DScene>
#include <QtDataVisualization/Q3DTheme>
#include <QtDataVisualization/QCustom3DItem>
#include <QtDataVisualization/QSurface3DSeries>
#include <QtDataVisualization/QSurfaceDataProxy>
#include <QtDataVisualization/QValue3DAxis>
#include <QtDataVisualization/qutils.h>
#include <cmath>

#include "base/UserTexts.h"
#include "display/ColourMapSwatch.h"
#include "display/Decimate.h"
#include "display/SurfaceAxisFormatter.h"
#include "display/SurfaceInput.h"
#include "display/SurfaceWindow.h"

using namespace QtDataVisualization;

namespace orvanta {

namespace {

constexpr double kUpdateOffset = 120;  // dB added on display updates: -120 dBm is height 0
// Camera distance shown at 100 % zoom: the form's initial 30 fills the view
// with the surface and leaves its axis labels inside.
constexpr double kReferenceDistance = 22;
constexpr int kGridAlpha = 70;

// Whether an OpenGL context can be made at all. The offscreen and minimal
// platforms have none for DataVisualization (it crashes there), so they are
// refused before a 3D graph is even constructed.
bool openGLUsable(QString *why) {
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) {
        *why = QStringLiteral("platform %1 has no OpenGL").arg(platform);
        return false;
    }
    QOpenGLContext context;
    if (!context.create()) {
        *why = QStringLiteral("no OpenGL context");
        return false;
    }
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface)) {
        *why = QStringLiteral("OpenGL context cannot be made current");
        return false;
    }
    context.doneCurrent();
    return true;
}

// The frequency unit for an axis reaching `top` hertz: text and divisor.
std::pair<QString, double> frequencyUnit(double top) {
    if (top >= 1e9) return {QStringLiteral("GHz"), 1e9};
    if (top >= 1e6) return {QStringLiteral("MHz"), 1e6};
    if (top >= 1e3) return {QStringLiteral("kHz"), 1e3};
    return {QStringLiteral("Hz"), 1};
}

void whenChanged(QWidget *spin, QObject *receiver, const std::function<void()> &fn) {
    if (auto *d = qobject_cast<QDoubleSpinBox *>(spin))
        QObject::connect(d, QOverload<double>::of(&QDoubleSpinBox::valueChanged), receiver, fn);
    else if (auto *i = qobject_cast<QSpinBox *>(spin))
        QObject::connect(i, QOverload<int>::of(&QSpinBox::valueChanged), receiver, fn);
}

QImage gridTexture(double cellsAcross, double cellsUp) {
    // Lines every cell; about 8 pixels per cell, within what GL textures allow.
    const int w = std::clamp(int(std::ceil(cellsAcross * 8)), 16, 4096);
    const int h = std::clamp(int(std::ceil(cellsUp * 8)), 16, 4096);
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setPen(QPen(QColor(255, 255, 255, kGridAlpha), 1));
    p.setCompositionMode(QPainter::CompositionMode_Source);  // crossings keep alpha 70
    for (int i = 0; i <= int(cellsAcross); ++i) {
        const int x = std::min(w - 1, int(std::lround(i * (w - 1) / cellsAcross)));
        p.drawLine(x, 0, x, h - 1);
    }
    for (int j = 0; j <= int(cellsUp); ++j) {
        const int y = std::min(h - 1, int(std::lround(j * (h - 1) / cellsUp)));
        p.drawLine(0, y, w - 1, y);
    }
    return img;
}

}  // namespace

const QString &TimeSpectrum::unavailableMessage() {
    static const QString text = QStringLiteral(
        "The 3D time spectrum needs OpenGL, which this display does not provide.\n"
        "The spectrum and the waterfall work as usual.");
    return text;
}

TimeSpectrum::TimeSpectrum(const TimeSpectrumWidgets &w, QObject *parent) : QObject(parent), w_(w) {
    pendingTimer_.setSingleShot(true);
    connect(&pendingTimer_, &QTimer::timeout, this, &TimeSpectrum::pushPending);
    // The slider sets the camera distance: its right end nearest, so that
    // moving it right zooms in.
    if (w_.zoom) w_.zoom->setInvertedAppearance(true);
    if (w_.rMulti && w_.rMulti->parentWidget()) {
        if (auto *grid = qobject_cast<QGridLayout *>(w_.rMulti->parentWidget()->layout())) {
            swatch_ = new ColourMapSwatch([this] { return colourMap(); }, heightAtWorld(yLow_) - kUpdateOffset,
                                          heightAtWorld(yHigh_) - kUpdateOffset);
            grid->addWidget(swatch_, grid->rowCount(), 0, 1, std::max(1, grid->columnCount()));
            for (QWidget *spin :
                 {w_.rMulti, w_.rConst, w_.rExponent, w_.gMulti, w_.gConst, w_.gExponent, w_.bMulti, w_.bConst})
                whenChanged(spin, swatch_, [this] { swatch_->update(); });
        }
    }
    // The 3D view (and the OpenGL check, which loads the renderer) is made
    // when its page is first shown: most sessions never show it.
    if (w_.stackedWidget)
        connect(w_.stackedWidget, &QStackedWidget::currentChanged, this, [this] {
            if (!view3DShown()) return;
            makeView();
            // Hidden, the surface was not fed: it shows what is held now,
            // whether a run goes on or not.
            if (wantsHistory) wantsHistory();
        });
    if (view3DShown()) makeView();
}

void TimeSpectrum::makeView() {
    if (made_ || !w_.openGLWidget) return;
    made_ = true;
    QLayout *layout = w_.openGLWidget->layout();
    if (!layout) {
        layout = new QVBoxLayout(w_.openGLWidget);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    QString why;
    if (openGLUsable(&why)) {
        QSurfaceFormat format = qDefaultSurfaceFormat(false);
        format.setSamples(0);  // multisampling is far too slow on a software renderer
        graph_ = new SurfaceWindow(&format);
        if (!graph_->hasContext()) {
            why = QStringLiteral("the 3D graph got no OpenGL context");
            delete graph_;
            graph_ = nullptr;
        }
    }
    if (!graph_) {
        qDebug() << "3D view unavailable:" << why;
        message_ = new QLabel(unavailableMessage(), w_.openGLWidget);
        message_->setObjectName(QStringLiteral("openGLMessage"));
        message_->setAlignment(Qt::AlignCenter);
        message_->setWordWrap(true);
        layout->addWidget(message_);
        return;
    }
    // Theme first: it resets the series colours that follow.
    graph_->activeTheme()->setType(Q3DTheme::ThemeEbony);
    graph_->activeTheme()->setBackgroundEnabled(false);
    graph_->activeTheme()->setGridEnabled(false);
    graph_->activeTheme()->setLabelBackgroundEnabled(false);
    // The theme's grey labels are hard to read on black at a software
    // renderer's resolution: near-white, and a larger face.
    graph_->activeTheme()->setLabelTextColor(QColor(225, 225, 225));
    QFont labels = graph_->activeTheme()->font();
    labels.setPointSizeF(labels.pointSizeF() * 1.4);
    graph_->activeTheme()->setFont(labels);
    graph_->setShadowQuality(QAbstract3DGraph::ShadowQualityNone);
    graph_->setSelectionMode(QAbstract3DGraph::SelectionNone);
    graph_->setHorizontalAspectRatio(1);
    input_ = new SurfaceInput;
    input_->orbit = [this](double azimuth, double elevation) { mouseOrbit(azimuth, elevation); };
    input_->zoom = [this](double factor) { mouseZoom(factor); };
    graph_->setActiveInputHandler(input_);  // the graph owns it
    freqAxis_ = new SurfaceAxisFormatter;
    levelAxis_ = new SurfaceAxisFormatter;
    historyAxis_ = new SurfaceAxisFormatter;
    graph_->axisX()->setFormatter(freqAxis_);  // the axes own them
    graph_->axisY()->setFormatter(levelAxis_);
    graph_->axisZ()->setFormatter(historyAxis_);
    // Seen from the newest rows, Q3D's z axis would run the frequency axis
    // from right to left; reversed, frequency rises to the right.
    graph_->axisZ()->setReversed(true);
    for (QValue3DAxis *axis : {graph_->axisX(), graph_->axisY(), graph_->axisZ()}) {
        axis->setAutoAdjustRange(false);
        axis->setTitleVisible(true);
        axis->setTitleFixed(false);  // titles turn with the view, along their axes
    }
    container_ = QWidget::createWindowContainer(graph_, w_.openGLWidget);
    container_->setObjectName(QStringLiteral("openGLView"));
    container_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    container_->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(container_);
    applyCamera();
    if (surfaceDue_) {
        // A run started before the page was first shown: its surface, empty
        // until the next display update fills it (as on a hidden page).
        surfaceDue_ = false;
        const QVector<QVector<double>> empty(dueRows_, QVector<double>(duePoints_, std::nan("")));  // one shared row
        createTimeSpectrum(dueFrequencies_, HistoryView(empty));
        dueFrequencies_.clear();
    }
}

TimeSpectrum::~TimeSpectrum() = default;

Q3DSurface *TimeSpectrum::graph() const { return graph_; }
double TimeSpectrum::lastRenderMs() const { return graph_ ? graph_->lastRenderMs() : 0; }

double TimeSpectrum::value(QWidget *spin, double fallback) const {
    if (!spin) return fallback;
    bool ok = false;
    const double v = spin->property("value").toDouble(&ok);
    return ok ? v : fallback;
}

SurfaceColourMap TimeSpectrum::colourMap() const {
    SurfaceColourMap m;
    m.rMulti = value(w_.rMulti, m.rMulti);
    m.rConst = value(w_.rConst, m.rConst);
    m.rExponent = value(w_.rExponent, m.rExponent);
    m.gMulti = value(w_.gMulti, m.gMulti);
    m.gConst = value(w_.gConst, m.gConst);
    m.gExponent = value(w_.gExponent, m.gExponent);
    m.bMulti = value(w_.bMulti, m.bMulti);
    m.bConst = value(w_.bConst, m.bConst);
    m.bExponent = m.gExponent;  // no control of its own
    return m;
}

void TimeSpectrum::createTimeSpectrum(const QVector<double> &frequencies, const HistoryView &history) {
    if (!made_) {
        surfaceDue_ = !history.isEmpty();
        dueFrequencies_ = frequencies;
        dueRows_ = history.rows();
        duePoints_ = history.cols();
        return;
    }
    if (!graph_) return;
    pendingTimer_.stop();
    hasPending_ = false;
    pending_ = HistoryView();
    if (series_) {
        graph_->removeSeries(series_);
        delete series_;
        series_ = nullptr;
    }
    graph_->removeCustomItems();  // deletes the old grid plane
    plane_ = nullptr;

    // A new depth or width (History changed during a run) moves the middle
    // of the history axis: the camera keeps looking where it did relative to
    // it, so that the surface does not slide into a corner.
    const double centreBefore = historyCentre();
    points_ = history.cols();
    rows_ = history.rows();
    columns_ = surfaceColumns(points_);
    camera_.centre.setX(float(camera_.centre.x() + historyCentre() - centreBefore));
    keys_ = frequencies;
    const int n = points_;
    // World box: frequency (Q3D x), height (Q3D y), history (Q3D z).
    graph_->axisX()->setRange(float(-n / 40.0), float(std::max(n / 40.0, -n / 40.0 + 0.05)));
    graph_->axisY()->setRange(float(yLow_), float(yHigh_));
    const double zLow = surfacePlacement(-(std::max(rows_, 2) - 1), 0, 0, n).x();
    graph_->axisZ()->setRange(float(zLow), 16.0f);
    applyAxisLabels();

    series_ = new QSurface3DSeries;
    series_->setDrawMode(QSurface3DSeries::DrawSurface);
    series_->setFlatShadingEnabled(!(w_.glSmooth && w_.glSmooth->isChecked()));
    const bool normals = !w_.glNormals || w_.glNormals->isChecked();
    graph_->activeTheme()->setLightStrength(normals ? 5.0f : 0.0f);
    graph_->activeTheme()->setAmbientLightStrength(normals ? 0.5f : 1.0f);
    // Colour by height: the gradient spans the height axis, each stop the
    // colour map at the data height shown there.
    const SurfaceColourMap map = colourMap();
    QLinearGradient gradient(0, 0, 1, 100);
    const int stops = 64;
    for (int i = 0; i <= stops; ++i) {
        const double t = double(i) / stops;
        gradient.setColorAt(t, surfaceColour(map, heightAtWorld(yLow_ + t * (yHigh_ - yLow_))));
    }
    series_->setBaseGradient(gradient);
    series_->setColorStyle(Q3DTheme::ColorStyleRangeGradient);
    push(history, 0);         // plain dBm at creation; the offset comes with the updates
    sincePush_.invalidate();  // the first display update is not held back
    graph_->addSeries(series_);

    // Grid plane: 12 by N/20 world units, lines every unit, standing across
    // the history axis (the flat grid turned by 90 degrees about y), movable
    // along the history by grid().
    plane_ = new QCustom3DItem;
    plane_->setMeshFile(QStringLiteral(":/defaultMeshes/plane"));
    plane_->setTextureImage(gridTexture(n / 20.0, 12));
    plane_->setPositionAbsolute(false);
    plane_->setScalingAbsolute(false);
    gridX_ = 0;
    plane_->setPosition(QVector3D(0, 0, float(gridX_)));
    plane_->setScaling(QVector3D(float(n / 20.0), 12.0f, 1.0f));
    plane_->setShadowCasting(false);
    graph_->addCustomItem(plane_);
    applyGridVisibility();
    applyCamera();  // the target is placed by the new axis ranges
}

void TimeSpectrum::push(const HistoryView &history, double offset) {
    if (!graph_ || !series_ || history.isEmpty()) return;
    QElapsedTimer t;
    t.start();
    const int n = history.cols(), m = history.rows();
    const int cols = surfaceColumns(n);
    const QVector<SurfaceRowGroup> groups = surfaceRowGroups(m);
    QVector<double> buf(cols), group(cols);
    const double *reduced = nullptr;  // the history row `buf` holds
    auto *array = new QSurfaceDataArray;
    array->reserve(groups.size());
    // Keys falling (a mirrored mixer axis): the points go in reverse, so
    // that frequency rises with the column as on the graph.
    const bool reversed = keys_.size() == n && n > 1 && keys_.last() < keys_.first();
    for (int g = groups.size() - 1; g >= 0; --g) {  // rising z: oldest first
        const SurfaceRowGroup &rows = groups[g];
        for (int k = rows.first; k < rows.end; ++k) {
            // Rows without data are one shared row: reduced once.
            if (history.row(k) != reduced) {
                decimateMax(history.row(k), n, buf.data(), cols);
                reduced = history.row(k);
            }
            if (k == rows.first) {
                std::copy(buf.cbegin(), buf.cend(), group.begin());
                continue;
            }
            for (int c = 0; c < cols; ++c)
                if (buf[c] > group[c] || std::isnan(group[c])) group[c] = buf[c];  // NaN only where none has a level
        }
        if (reversed) std::reverse(group.begin(), group.end());
        auto *row = new QSurfaceDataRow(cols);
        const float z = surfacePlacement(-rows.row, 0, 0, n).x();
        for (int c = 0; c < cols; ++c) {
            const double point = cols == n ? c : (c + 0.5) * n / cols - 0.5;
            const double level = group[c];
            double y = std::isnan(level) ? yLow_ : surfacePlacement(0, 0, level + offset, n).z();
            y = std::clamp(y, yLow_, yHigh_);
            (*row)[c].setPosition(QVector3D(surfacePlacement(0, point, 0, n).y(), float(y), z));
        }
        array->append(row);
    }
    series_->dataProxy()->resetArray(array);
    lastBuildMs_ = t.nsecsElapsed() / 1e6;
    sincePush_.start();
    ++pushes_;
}

void TimeSpectrum::pushPending() {
    if (!hasPending_) return;
    hasPending_ = false;
    if (view3DShown()) push(pending_, kUpdateOffset);
    pending_ = HistoryView();
}

void TimeSpectrum::takeKeys(const QVector<double> &keys) {
    const bool newKeys = keys.size() != keys_.size() ||
                         (!keys.isEmpty() && (keys.first() != keys_.first() || keys.last() != keys_.last()));
    if (keys.size() == points_ && newKeys) {
        keys_ = keys;
        applyAxisLabels();
    }
}

void TimeSpectrum::drawHistory(const QVector<double> &frequencies, const QVector<double> &keys,
                               const HistoryView &history) {
    applyGridVisibility();
    if (!graph_ || history.isEmpty() || frequencies.size() != history.cols()) return;
    if (!series_ || history.cols() != points_ || history.rows() != rows_) createTimeSpectrum(frequencies, history);
    takeKeys(keys);
    pendingTimer_.stop();
    hasPending_ = false;
    pending_ = HistoryView();
    push(history, kUpdateOffset);
    sincePush_.invalidate();  // nor is the next display update held back
}

void TimeSpectrum::updateTimeSpectrum(const QVector<double> &keys, const HistoryView &history) {
    applyGridVisibility();
    if (!graph_ || !series_ || !view3DShown()) return;
    if (history.cols() != points_ || history.rows() != rows_) return;  // a restart's new surface is on its way
    takeKeys(keys);
    // The renderer's pace: a frame takes lastRenderMs on the GUI thread, so
    // give it at most a quarter of the time and leave the rest to the window.
    const double interval = std::max<double>(minInterval_, 4 * graph_->lastRenderMs() + lastBuildMs_);
    if (!sincePush_.isValid() || sincePush_.elapsed() >= interval) {
        pendingTimer_.stop();
        hasPending_ = false;
        pending_ = HistoryView();
        push(history, kUpdateOffset);
        return;
    }
    pending_ = history.retained();
    hasPending_ = true;
    if (!pendingTimer_.isActive()) pendingTimer_.start(int(std::ceil(interval - sincePush_.elapsed())));
}

void TimeSpectrum::applyGridVisibility() {
    if (plane_) plane_->setVisible(w_.grid && w_.grid->isChecked());
}

void TimeSpectrum::showView3D() {
    if (w_.stackedWidget && w_.view3D) w_.stackedWidget->setCurrentWidget(w_.view3D);
}
void TimeSpectrum::showViewNormal() {
    if (w_.stackedWidget && w_.viewNormal) w_.stackedWidget->setCurrentWidget(w_.viewNormal);
}
bool TimeSpectrum::view3DShown() const {
    return w_.stackedWidget && w_.view3D && w_.stackedWidget->currentWidget() == w_.view3D;
}

void TimeSpectrum::orbit3D(int sign, bool azimuth) {
    orbit(camera_, sign * value(w_.rotateBy, 5), azimuth);
    applyCamera();
}

void TimeSpectrum::axes3D(int sign, const QString &axis) {
    pan(camera_, sign * value(w_.panBy, 1), axis);
    applyCamera();
}

void TimeSpectrum::grid(int sign) {
    if (!plane_ || !w_.grid || !w_.grid->isChecked()) return;
    gridX_ += sign * value(w_.rotateBy, 5);
    plane_->setPosition(QVector3D(0, 0, float(gridX_)));
}

void TimeSpectrum::zoom3D() {
    camera_.distance = w_.zoom ? w_.zoom->value() : kReferenceDistance;
    applyCamera();
}

double TimeSpectrum::historyCentre() const {
    const int n = graph_ ? points_ : duePoints_, rows = graph_ ? rows_ : dueRows_;
    if (n <= 0) return 0;
    const double oldest = surfacePlacement(-(std::max(rows, 2) - 1), 0, 0, n).x();
    return (oldest + 16) / 2;  // the newest row lies at 16
}

void TimeSpectrum::reset3D() {
    camera_ = Camera3D();
    // On the middle of the history, however deep: at its newest edge a
    // History of 1000 sweeps would sit small in a corner of the view.
    camera_.centre.setX(float(historyCentre()));
    orbit(camera_, 135 * value(w_.rotateBy, 5), true);
    pan(camera_, -10, QStringLiteral("Z"));
    zoom3D();
}

double TimeSpectrum::q3dRotation(double azimuth) {
    double r = std::fmod(-azimuth, 360.0);
    if (r > 180) r -= 360;
    if (r <= -180) r += 360;
    return r;
}

void TimeSpectrum::mouseOrbit(double azimuthDegrees, double elevationDegrees) {
    orbit(camera_, azimuthDegrees, true);
    orbit(camera_, elevationDegrees, false);
    applyCamera();
}

void TimeSpectrum::mouseZoom(double distanceFactor) {
    double distance = camera_.distance * distanceFactor;
    if (w_.zoom) {
        distance = std::clamp(distance, double(w_.zoom->minimum()), double(w_.zoom->maximum()));
        const QSignalBlocker quiet(w_.zoom);
        w_.zoom->setValue(int(std::lround(distance)));
    }
    camera_.distance = distance;
    applyCamera();
}

void TimeSpectrum::applyAxisLabels() {
    if (!graph_) return;
    const int n = std::max(points_, 1);
    // Frequency: column c is shown at x = 0.05 c - n/40 and holds key
    // k0 + c * step (keys in rising order).
    double k0 = 0, step = 1;
    if (keys_.size() == points_ && points_ > 1) {
        k0 = std::min(keys_.first(), keys_.last());
        step = std::abs(keys_.last() - keys_.first()) / (points_ - 1);
    }
    // Zero span: the graph's keys are the point numbers 1..N.
    const bool hertz = !(keys_.size() > 1 && keys_.first() == 1 && keys_.last() == keys_.size());
    const auto [unit, divisor] =
        hertz ? frequencyUnit(std::max(std::abs(k0), std::abs(k0 + step * (n - 1)))) : std::make_pair(QString(), 1.0);
    freqAxis_->setMapping(20 * step / divisor, (k0 + step * n / 2.0) / divisor);
    graph_->axisX()->setTitle(hertz ? QStringLiteral("Frequency (%1)").arg(unit) : QStringLiteral("Point"));
    // Height: world y = 0.1 (level + 120) - 8.
    levelAxis_->setMapping(1 / 0.1, 8 / 0.1 - kUpdateOffset);
    graph_->axisY()->setTitle(text::levelAxisTitle());
    // History: world z = 16 - row * n / 1250.
    historyAxis_->setMapping(-1250.0 / n, 16 * 1250.0 / n);
    graph_->axisZ()->setTitle(QStringLiteral("Sweeps ago"));
}

void TimeSpectrum::applyCamera() {
    if (!graph_) return;
    Q3DCamera *cam = graph_->scene()->activeCamera();
    const double az = q3dRotation(camera_.azimuth);
    const double zoom = std::clamp(100.0 * kReferenceDistance / std::max(1.0, camera_.distance), 10.0, 500.0);
    cam->setCameraPosition(float(az), float(camera_.elevation), float(zoom));
    // The centre in the graph's normalised coordinates (-1..1 on each axis):
    // world x is the history (Q3D z), y the frequency (Q3D x), z the height.
    auto norm = [](QValue3DAxis *a, double v) {
        const double mid = 0.5 * (a->min() + a->max()), half = 0.5 * (a->max() - a->min());
        const double t = half > 0 ? std::clamp((v - mid) / half, -1.0, 1.0) : 0.0;
        return float(a->reversed() ? -t : t);
    };
    const QVector3D c = camera_.centre;
    cam->setTarget(QVector3D(norm(graph_->axisX(), c.y()), norm(graph_->axisY(), c.z()), norm(graph_->axisZ(), c.x())));
}

}  // namespace orvanta
