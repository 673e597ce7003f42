// The 3D time spectrum on Xvfb's software OpenGL: surface creation and
// placement, the +120 offset of the updates, throttling, the camera
// operations and the grid plane, page switches, a rendered image, and the
// message shown where no OpenGL context can be had.
#include <QLabel>
#include <QStyle>
#include <QProcess>
#include <QtDataVisualization/Q3DCamera>
#include <QtDataVisualization/Q3DScene>
#include <QtDataVisualization/Q3DSurface>
#include <QtDataVisualization/QCustom3DItem>
#include <QtDataVisualization/QSurface3DSeries>
#include <QtDataVisualization/QSurfaceDataProxy>
#include <QtDataVisualization/QAbstract3DInputHandler>
#include <QtDataVisualization/QValue3DAxis>
#include <QtTest>

#include "DisplayFixture.h"
#include "TestSupport.h"
#include "display/ColourMapSwatch.h"
#include "display/SurfaceAxisFormatter.h"
#include "display/SurfaceMath.h"

using namespace orvanta;
using namespace QtDataVisualization;
using orvanta::test::DisplayFixture;
using orvanta::test::SweepData;

class TestDisplay3D : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TempHome> home_;
    std::unique_ptr<DisplayFixture> f_;

    TimeSpectrum &ts() { return *f_->timeSpectrum; }
    // Q3D row of history row k (rows run oldest first), column c.
    QVector3D item(int k, int c) {
        const QSurfaceDataProxy *p = ts().series()->dataProxy();
        return p->itemAt(p->rowCount() - 1 - k, c)->position();
    }

private slots:
    void initTestCase() { home_ = std::make_unique<test::TempHome>(); }
    void init() {
        if (QGuiApplication::platformName() == QLatin1String("offscreen")) return;
        f_ = std::make_unique<DisplayFixture>(true);
        QVERIFY(f_->show());
        // The view is made when its page is first shown.
        ts().showView3D();
        ts().showViewNormal();
        if (!ts().available()) QSKIP("no OpenGL on this display");
    }
    void cleanup() { f_.reset(); }

    // Nothing of the 3D view (nor the OpenGL renderer) is made until its page
    // is first shown; a run started before then gets its surface at that
    // moment, the camera as the buttons left it, and the next update fills it.
    void viewMadeWhenItsPageIsFirstShown() {
        DisplayFixture g(true);
        QVERIFY(g.show());
        TimeSpectrum &t = *g.timeSpectrum;
        QVERIFY(!t.made());
        QVERIFY(!t.graph());
        QVERIFY(!g.openGLWidget->findChild<QWidget *>("openGLView"));
        const int n = 100, m = 10;
        SweepData d(88'000'000, 108'000'000, n, m, -50);
        g.runStart(d);
        g.update(d);
        t.orbit3D(1, true);
        QVERIFY(!t.made());
        QCOMPARE(t.pushes(), 0);

        t.showView3D();
        QVERIFY(t.made());
        QVERIFY(t.graph());
        QVERIFY(g.openGLWidget->findChild<QWidget *>("openGLView"));
        QVERIFY(t.series());
        QVERIFY(t.gridPlane());
        const QSurfaceDataProxy *p = t.series()->dataProxy();
        QCOMPARE(p->rowCount(), m);
        QCOMPARE(p->columnCount(), n);
        QCOMPARE(double(t.graph()->scene()->activeCamera()->xRotation()),
                 TimeSpectrum::q3dRotation(t.camera().azimuth));
        // The history held is drawn as the page shows, not at the next update.
        QCOMPARE(p->itemAt(0, n / 2)->y(), float(surfacePlacement(0, 0, -50 + 120, n).z()));
        g.update(d);
        QCOMPARE(p->itemAt(0, n / 2)->y(), float(surfacePlacement(0, 0, -50 + 120, n).z()));
    }

    void noSurfaceBeforeTheFirstRun() {
        QVERIFY(!ts().series());
        QVERIFY(!ts().gridPlane());
        ts().grid(1);  // nothing to move: no crash, nothing happens
        QCOMPARE(ts().gridPosition(), 0.0);
        SweepData d(1'000'000, 2'000'000, 10, 4, -50);
        ts().showView3D();
        f_->update(d);
        QCOMPARE(ts().pushes(), 0);
    }

    void surfaceMadeWithPlainLevelsAndPlaced() {
        const int n = 450, m = 50;
        SweepData d(88'000'000, 108'000'000, n, m, -100);
        d.fillRow(0, 10);  // +10 dBm: inside the view both plain and offset
        f_->runStart(d);
        ts().createTimeSpectrum(toDoubles(d.frequencies), d.view());  // a surface made over a history with data
        const QSurfaceDataProxy *p = ts().series()->dataProxy();
        QCOMPARE(p->rowCount(), m);
        QCOMPARE(p->columnCount(), n);
        // Frequency along Q3D x, height along y, history along z.
        const QVector3D first = item(0, 0), other = item(7, 100);
        const QVector3D want0 = surfacePlacement(0, 0, 10, n), want7 = surfacePlacement(-7, 100, -100, n);
        QCOMPARE(first.x(), want0.y());
        QCOMPARE(first.y(), want0.z());  // plain dBm: no offset at creation
        QCOMPARE(first.z(), want0.x());
        QCOMPARE(other.x(), want7.y());
        QCOMPARE(other.z(), want7.x());
        QCOMPARE(other.y(), -8.0f);  // -100 dBm plain lies below the view: on its floor
    }

    void updatesAddTheOffsetOnlyOnThe3DPage() {
        SweepData d(88'000'000, 108'000'000, 100, 5, -100);
        d.fillRow(0, 10);
        f_->runStart(d);
        ts().createTimeSpectrum(toDoubles(d.frequencies), d.view());
        const int pushes = ts().pushes();
        f_->update(d);  // spectrum page: the surface is not fed
        QCOMPARE(ts().pushes(), pushes);
        QCOMPARE(item(0, 0).y(), surfacePlacement(0, 0, 10, 100).z());
        ts().showView3D();  // coming into view, it draws the history held
        QVERIFY(ts().view3DShown());
        QCOMPARE(ts().pushes(), pushes + 1);
        QCOMPARE(item(0, 0).y(), surfacePlacement(0, 0, 10 + 120, 100).z());
        d.fillRow(0, -50);
        f_->update(d);
        QCOMPARE(ts().pushes(), pushes + 2);
        QCOMPARE(item(0, 0).y(), surfacePlacement(0, 0, -50 + 120, 100).z());
        QCOMPARE(item(3, 0).y(), surfacePlacement(0, 0, -100 + 120, 100).z());
        ts().showViewNormal();
        QVERIFY(!ts().view3DShown());
    }

    void manyColumnsAreReducedByMaximum() {
        SweepData d(100'000'000, 400'000'000, 30000, 3, -90);
        d.row(0)[12345] = -20;
        f_->runStart(d);
        ts().showView3D();
        f_->update(d);
        const QSurfaceDataProxy *p = ts().series()->dataProxy();
        QCOMPARE(p->columnCount(), kMaxSurfaceColumns);
        float top = -100;
        for (int c = 0; c < p->columnCount(); ++c) top = std::max(top, item(0, c).y());
        QCOMPARE(top, float(surfacePlacement(0, 0, -20 + 120, 30000).z()));
    }

    // A deep history is drawn with kMaxSurfaceRows rows, each the maximum of
    // its run of sweeps (a level in a single sweep still shows, no-data rows
    // ignored beside data), placed where its sweeps are on the history axis.
    void deepHistoryIsReducedByMaximum() {
        const int n = 50, m = 3 * kMaxSurfaceRows + 7;
        SweepData d(88'000'000, 108'000'000, n, m, -100);
        d.row(0)[3] = -40;                                    // newest run
        d.row(151)[20] = -25;                                 // one sweep in the middle
        d.row(m - 1)[40] = -30;                               // the oldest sweep
        std::fill(d.row(152), d.row(152) + n, std::nan(""));  // beside it, a sweep without data
        f_->runStart(d);
        ts().showView3D();
        f_->update(d);
        const QSurfaceDataProxy *p = ts().series()->dataProxy();
        QCOMPARE(p->rowCount(), kMaxSurfaceRows);
        QCOMPARE(p->columnCount(), n);
        const QVector<SurfaceRowGroup> groups = surfaceRowGroups(m);
        auto height = [n](double dBm) { return float(surfacePlacement(0, 0, dBm + 120, n).z()); };
        for (int g = 0; g < groups.size(); ++g) {
            const bool has151 = groups[g].first <= 151 && 151 < groups[g].end;
            QCOMPARE(item(g, 20).y(), height(has151 ? -25 : -100));
            QCOMPARE(item(g, 3).y(), height(g == 0 ? -40 : -100));
            QCOMPARE(item(g, 40).y(), height(g == groups.size() - 1 ? -30 : -100));
            QCOMPARE(item(g, 0).z(), float(surfacePlacement(-groups[g].row, 0, 0, n).x()));
        }
        // The newest and the oldest sweep stay at the ends of the history axis.
        QCOMPARE(item(0, 0).z(), float(surfacePlacement(0, 0, 0, n).x()));
        QCOMPARE(item(kMaxSurfaceRows - 1, 0).z(), float(surfacePlacement(-(m - 1), 0, 0, n).x()));
    }

    void updatesAreThrottledButTheLatestArrives() {
        SweepData d(88'000'000, 108'000'000, 100, 5, -100);
        f_->runStart(d);
        ts().showView3D();
        ts().setMinimumInterval(300);
        d.fillRow(0, -60);
        f_->update(d);
        const int pushes = ts().pushes();
        d.fillRow(0, -40);
        f_->update(d);
        d.fillRow(0, -30);
        f_->update(d);
        QCOMPARE(ts().pushes(), pushes);  // too soon: held back
        QTRY_COMPARE_WITH_TIMEOUT(ts().pushes(), pushes + 1, 3000);
        QCOMPARE(item(0, 0).y(), surfacePlacement(0, 0, -30 + 120, 100).z());
    }

    void gridPlaneFollowsTheCheckBoxAndMovesByRotateBy() {
        SweepData d(88'000'000, 108'000'000, 400, 5, -100);
        f_->runStart(d);
        QCustom3DItem *plane = ts().gridPlane();
        QVERIFY(plane);
        QVERIFY(plane->isVisible());
        QCOMPARE(plane->scaling(), QVector3D(20, 12, 1));  // 12 by N/20
        f_->rotateBy->setValue(7);
        f_->panBy->setValue(3);
        ts().grid(1);
        ts().grid(1);
        ts().grid(-1);
        QCOMPARE(ts().gridPosition(), 7.0);  // steps of rotateBy, not panBy
        QCOMPARE(plane->position().z(), 7.0f);
        f_->grid->setChecked(false);
        ts().grid(1);  // unticked: nothing
        QCOMPARE(ts().gridPosition(), 7.0);
        f_->update(d);  // either page: visibility follows the box
        QVERIFY(!plane->isVisible());
        f_->grid->setChecked(true);
        f_->update(d);
        QVERIFY(plane->isVisible());
    }

    void reset3DTurnsBy135Steps_data() {
        QTest::addColumn<int>("rotateBy");
        QTest::addColumn<double>("azimuth");
        QTest::newRow("rotateBy 1") << 1 << 135.0;
        QTest::newRow("rotateBy 5: 675 is 315") << 5 << 315.0;
    }
    void reset3DTurnsBy135Steps() {
        QFETCH(int, rotateBy);
        QFETCH(double, azimuth);
        f_->rotateBy->setValue(rotateBy);
        f_->zoom->setValue(45);
        ts().orbit3D(1, true);  // somewhere else first
        ts().axes3D(1, "Y");
        ts().reset3D();
        QCOMPARE(ts().camera().azimuth, azimuth);
        QCOMPARE(ts().camera().elevation, Camera3D().elevation);
        QCOMPARE(ts().camera().centre, QVector3D(0, 0, -10));
        QCOMPARE(ts().camera().distance, 45.0);
        // The Q3D camera shows it (its rotation runs -180..180, the other way round).
        const float q = ts().graph()->scene()->activeCamera()->xRotation();
        QCOMPARE(std::fmod(-q + 720.0, 360.0), azimuth);
    }

    // Reset (and every run start) looks at the middle of the surface, for a
    // shallow and a deep History alike: the Q3D camera's target is the
    // centre of the box along the history and frequency axes.
    void resetLooksAtTheMiddleOfTheData_data() {
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("rows");
        QTest::newRow("History 50") << 450 << 50;
        QTest::newRow("History 1000") << 450 << 1000;
        QTest::newRow("History 1000, 30000 points") << 30000 << 1000;
    }
    void resetLooksAtTheMiddleOfTheData() {
        QFETCH(int, points);
        QFETCH(int, rows);
        SweepData d(88'000'000, 108'000'000, points, rows, -80);
        f_->runStart(d);  // resets the camera
        ts().showView3D();
        const QVector3D target = ts().graph()->scene()->activeCamera()->target();
        QVERIFY2(std::abs(target.x()) < 0.05 && std::abs(target.z()) < 0.05,
                 qPrintable(QString("target %1, %2").arg(target.x()).arg(target.z())));
        ts().orbit3D(1, true);
        ts().axes3D(5, "X");
        ts().reset3D();
        const QVector3D again = ts().graph()->scene()->activeCamera()->target();
        QVERIFY(std::abs(again.x()) < 0.05 && std::abs(again.z()) < 0.05);
        // History changed during the run (a restart with another depth, no
        // reset): still on the middle.
        f_->restart(SweepData(88'000'000, 108'000'000, points, rows == 1000 ? 50 : 1000));
        const QVector3D after = ts().graph()->scene()->activeCamera()->target();
        QVERIFY2(std::abs(after.x()) < 0.05 && std::abs(after.z()) < 0.05,
                 qPrintable(QString("target %1, %2").arg(after.x()).arg(after.z())));
    }

    void cameraOperations_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("sign");
        QTest::addColumn<double>("azimuth");
        QTest::addColumn<double>("elevation");
        QTest::addColumn<QVector3D>("centre");
        // rotateBy 5, panBy 2, from azimuth 0, elevation 30.
        QTest::newRow("orbitL") << "azimuth" << 1 << 5.0 << 30.0 << QVector3D();
        QTest::newRow("orbitR") << "azimuth" << -1 << 355.0 << 30.0 << QVector3D();
        QTest::newRow("orbitU") << "elevation" << -1 << 0.0 << 25.0 << QVector3D();
        QTest::newRow("orbitD") << "elevation" << 1 << 0.0 << 35.0 << QVector3D();
        QTest::newRow("timeF") << "X" << -1 << 0.0 << 30.0 << QVector3D(-2, 0, 0);
        QTest::newRow("freqL") << "Y" << 1 << 0.0 << 30.0 << QVector3D(0, 2, 0);
        QTest::newRow("signalDown") << "Z" << 1 << 0.0 << 30.0 << QVector3D(0, 0, 2);
    }
    void cameraOperations() {
        QFETCH(QString, op);
        QFETCH(int, sign);
        QFETCH(double, azimuth);
        QFETCH(double, elevation);
        QFETCH(QVector3D, centre);
        f_->rotateBy->setValue(5);
        f_->panBy->setValue(2);
        if (op == "azimuth" || op == "elevation") ts().orbit3D(sign, op == "azimuth");
        else ts().axes3D(sign, op);
        QCOMPARE(ts().camera().azimuth, azimuth);
        QCOMPARE(ts().camera().elevation, elevation);
        QCOMPARE(ts().camera().centre, centre);
        QCOMPARE(double(ts().graph()->scene()->activeCamera()->yRotation()), elevation);
    }

    void zoomFollowsTheSlider() {
        f_->zoom->setValue(18);
        ts().zoom3D();
        QCOMPARE(ts().camera().distance, 18.0);
        const float near = ts().graph()->scene()->activeCamera()->zoomLevel();
        f_->zoom->setValue(90);
        ts().zoom3D();
        QVERIFY(ts().graph()->scene()->activeCamera()->zoomLevel() < near);  // farther away
    }

    void restartMakesANewSurfaceAndPlane() {
        SweepData d(88'000'000, 108'000'000, 100, 5, -100);
        f_->runStart(d);
        QCustom3DItem *plane = ts().gridPlane();
        SweepData other(88'000'000, 108'000'000, 300, 8, -100);
        f_->restart(other);
        QVERIFY(ts().gridPlane() != plane || ts().series()->dataProxy()->columnCount() == 300);
        QCOMPARE(ts().series()->dataProxy()->columnCount(), 300);
        QCOMPARE(ts().series()->dataProxy()->rowCount(), 8);
        QCOMPARE(ts().graph()->customItems().size(), 1);
    }

    // The frame as the default camera shows it: frequency rises from left
    // to right (mirrored mixer axis included), the newest sweep is nearest
    // (lower in the picture than the oldest).
    void defaultViewReadsLikeTheGraph_data() {
        QTest::addColumn<double>("mixerLO");
        QTest::newRow("plain") << 0.0;
        QTest::newRow("mirrored by a mixer") << 500e6;
    }
    void defaultViewReadsLikeTheGraph() {
        QFETCH(double, mixerLO);
        f_->mixerLO = mixerLO;
        const int n = 200, m = 20;
        // One ridge: readings [from, from + 20) of history row `row`.
        auto centroid = [&](int from, int row) {
            SweepData d = SweepData::instrument(88'000'000, 108'000'000, n, m, -100);
            for (int i = from; i < from + 20; ++i) d.row(row)[i] = -10;
            f_->runStart(d);
            ts().showView3D();
            f_->update(d);
            QTest::qWait(50);
            const QImage img = ts().graph()->renderToImage(0, QSize(400, 300));
            double sx = 0, sy = 0;
            int count = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x) {
                    const QColor c(img.pixel(x, y));
                    if (c.red() > 150 && c.green() > 150 && c.blue() < 60) {
                        sx += x;
                        sy += y;
                        ++count;
                    }
                }
            return count > 20 ? QPointF(sx / count, sy / count) : QPointF(-1, -1);
        };
        const bool mirrored = mixerLO > 0;
        // The first readings are the low frequencies, or the high ones when mirrored.
        const QPointF firstReadings = centroid(5, 0), lastReadings = centroid(175, 0);
        const QPointF low = mirrored ? lastReadings : firstReadings, high = mirrored ? firstReadings : lastReadings;
        QVERIFY(low.x() >= 0 && high.x() >= 0);
        QVERIFY2(low.x() < high.x(), qPrintable(QString("low at %1, high at %2").arg(low.x()).arg(high.x())));
        const QPointF newest = centroid(90, 0), oldest = centroid(90, m - 1);
        QVERIFY2(newest.y() > oldest.y(),
                 qPrintable(QString("newest at y %1, oldest at %2").arg(newest.y()).arg(oldest.y())));
    }

    // The axes read in the data's units: what each label shows at the place
    // of a known data point.
    void axesTitledInDataUnits() {
        const int n = 450, m = 50;
        SweepData d = SweepData::instrument(88'000'000, 108'000'000, n, m, -100);
        f_->runStart(d);
        ts().showView3D();
        f_->update(d);
        QCOMPARE(ts().graph()->axisX()->title(), QStringLiteral("Frequency (MHz)"));
        QCOMPARE(ts().graph()->axisY()->title(), QStringLiteral("Level (dBm)"));
        QCOMPARE(ts().graph()->axisZ()->title(), QStringLiteral("Sweeps ago"));
        for (QValue3DAxis *a : {ts().graph()->axisX(), ts().graph()->axisY(), ts().graph()->axisZ()})
            QVERIFY(a->isTitleVisible());
        auto shown = [](QValue3DAxis *axis, double world) {
            auto *f = qobject_cast<SurfaceAxisFormatter *>(axis->formatter());
            return f ? f->scale() * world + f->offset() : qQNaN();
        };
        // Reading 0 and reading n - 1 along the frequency axis (MHz).
        QCOMPARE(shown(ts().graph()->axisX(), surfacePlacement(0, 0, 0, n).y()), d.frequencies.first() / 1e6);
        QVERIFY(std::abs(shown(ts().graph()->axisX(), surfacePlacement(0, n - 1, 0, n).y()) -
                         d.frequencies.last() / 1e6) < 1e-6);
        // History row 7 is 7 sweeps ago; an update's height of -60 dBm reads -60.
        QVERIFY(std::abs(shown(ts().graph()->axisZ(), surfacePlacement(-7, 0, 0, n).x()) - 7) <
                1e-4);  // world units are floats
        QVERIFY(std::abs(shown(ts().graph()->axisY(), surfacePlacement(0, 0, -60 + 120, n).z()) + 60) < 1e-4);
    }

    // Dragging with the mouse orbits the camera; the wheel brings it nearer
    // (and moves the Zoom slider, whose right end is the nearest).
    void mouseOrbitsAndZooms() {
        SweepData d(88'000'000, 108'000'000, 100, 5, -100);
        f_->runStart(d);
        ts().showView3D();
        auto *input = ts().graph()->activeInputHandler();
        QVERIFY(input);
        const double azimuth = ts().camera().azimuth, elevation = ts().camera().elevation;
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(100, 100), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        input->mousePressEvent(&press, QPoint(100, 100));
        QMouseEvent move(QEvent::MouseMove, QPointF(150, 80), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        input->mouseMoveEvent(&move, QPoint(150, 80));
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(150, 80), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        input->mouseReleaseEvent(&release, QPoint(150, 80));
        QVERIFY(ts().camera().azimuth != azimuth);
        QVERIFY(ts().camera().elevation != elevation);
        QCOMPARE(double(ts().graph()->scene()->activeCamera()->xRotation()),
                 TimeSpectrum::q3dRotation(ts().camera().azimuth));

        const float zoomBefore = ts().graph()->scene()->activeCamera()->zoomLevel();
        const int sliderBefore = f_->zoom->value();
        QWheelEvent wheel(QPointF(100, 100), QPointF(100, 100), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        input->wheelEvent(&wheel);
        QVERIFY(ts().graph()->scene()->activeCamera()->zoomLevel() > zoomBefore);  // nearer
        QVERIFY(f_->zoom->value() < sliderBefore);
        QVERIFY(std::abs(ts().camera().distance - f_->zoom->value()) <= 0.5);
    }

    // The slider's right end is the nearest camera: moving it right zooms in.
    void zoomSliderRightZoomsIn() {
        QVERIFY(f_->zoom->invertedAppearance());
        const int span = 200;
        const int atRight = QStyle::sliderValueFromPosition(f_->zoom->minimum(), f_->zoom->maximum(), span, span,
                                                            f_->zoom->invertedAppearance());
        const int atLeft = QStyle::sliderValueFromPosition(f_->zoom->minimum(), f_->zoom->maximum(), 0, span,
                                                           f_->zoom->invertedAppearance());
        f_->zoom->setValue(atLeft);
        ts().zoom3D();
        const float left = ts().graph()->scene()->activeCamera()->zoomLevel();
        f_->zoom->setValue(atRight);
        ts().zoom3D();
        QVERIFY(ts().graph()->scene()->activeCamera()->zoomLevel() > left);
    }

    // The colour group shows the colours its coefficients make, from -120 to
    // +20 dBm, and follows a change of a coefficient.
    void swatchShowsTheColourMap() {
        ColourMapSwatch *swatch = ts().swatch();
        QVERIFY(swatch);
        QVERIFY(swatch->isVisible());
        auto check = [&] {
            const QImage img = swatch->grab().toImage();
            const SurfaceColourMap map = ts().colourMap();
            for (double fraction : {0.0, 0.5, 1.0}) {
                const QColor want = surfaceColour(map, 120 + (-120 + fraction * 140));
                const QColor got(img.pixel(int(fraction * (img.width() - 1)), 3));
                QVERIFY2(std::abs(got.red() - want.red()) <= 2 && std::abs(got.green() - want.green()) <= 2 &&
                             std::abs(got.blue() - want.blue()) <= 2,
                         qPrintable(QString("at %1: %2, want %3").arg(fraction).arg(got.name(), want.name())));
            }
        };
        check();
        f_->coeff[0]->setValue(0.01);  // red multiplier
        QTest::qWait(20);
        check();
    }

    // After a stop the 3D surface keeps the last data (the end of the run
    // comes as a restart with empty buffers, which is not applied).
    void stopKeepsTheSurface() {
        SweepData d(88'000'000, 108'000'000, 100, 5, -100);
        d.fillRow(0, -40);
        f_->runStart(d);
        ts().showView3D();
        f_->update(d);
        const float before = item(0, 10).y();
        const QSurfaceDataProxy *p = ts().series()->dataProxy();
        const int rows = p->rowCount();
        f_->stopRun(d);
        QCOMPARE(ts().series()->dataProxy()->rowCount(), rows);
        QCOMPARE(item(0, 10).y(), before);
    }

    void pageButtonsSwitchPages() {
        ts().showView3D();
        QCOMPARE(f_->stackedWidget->currentWidget(), f_->view3D);
        ts().showViewNormal();
        QCOMPARE(f_->stackedWidget->currentWidget(), f_->viewNormal);
    }

    void renderedSurfaceShowsTheColourMap() {
        // A flat floor at -100 dBm (height 20: blue) with a ridge at -10 dBm
        // (height 110: red and green full, i.e. yellow) across all rows.
        const int n = 200, m = 20;
        SweepData d(88'000'000, 108'000'000, n, m, -100);
        for (int r = 0; r < m; ++r)
            for (int i = 90; i < 110; ++i) d.row(r)[i] = -10;
        f_->runStart(d);
        ts().reset3D();
        ts().showView3D();
        f_->update(d);
        QTest::qWait(100);
        const QImage img = ts().graph()->renderToImage(0, QSize(400, 300));
        QVERIFY(!img.isNull());
        int blue = 0, yellow = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c(img.pixel(x, y));
                if (c.blue() > 150 && c.red() < 60 && c.green() < 60) ++blue;
                if (c.red() > 150 && c.green() > 150 && c.blue() < 60) ++yellow;
            }
        QVERIFY2(blue > 2000, qPrintable(QString::number(blue)));
        QVERIFY2(yellow > 100, qPrintable(QString::number(yellow)));
    }

    // Under the offscreen platform (no OpenGL for the 3D graph) the page
    // shows a message and every operation is harmless. Runs in a child
    // process of this test started with that platform.
    void noOpenGLShowsAMessage() {
        if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
            DisplayFixture f(true);
            f.main.show();
            QVERIFY(!f.timeSpectrum->available());
            f.timeSpectrum->showView3D();  // the view, or here the message, comes with the page
            QVERIFY(!f.timeSpectrum->available());
            auto *label = f.openGLWidget->findChild<QLabel *>("openGLMessage");
            QVERIFY(label);
            QCOMPARE(label->text(), TimeSpectrum::unavailableMessage());
            SweepData d(1'000'000, 2'000'000, 10, 3, -50);
            f.runStart(d);
            f.timeSpectrum->showView3D();
            f.update(d);
            f.timeSpectrum->orbit3D(1, true);
            f.timeSpectrum->axes3D(1, "X");
            f.timeSpectrum->grid(1);
            f.timeSpectrum->zoom3D();
            f.timeSpectrum->reset3D();
            f.restart(d);
            QCOMPARE(f.model.trace(0).levels.size(), 10);
            return;
        }
        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {"-platform", "offscreen", "noOpenGLShowsAMessage"});
        QVERIFY(child.waitForFinished(60000));
        const QByteArray out = child.readAll();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, out.constData());
        QVERIFY2(out.contains("PASS   : TestDisplay3D::noOpenGLShowsAMessage()"), out.constData());
        QVERIFY2(out.contains(" 0 failed"), out.constData());
    }
};

QTEST_MAIN(TestDisplay3D)
#include "test_display_3d.moc"
