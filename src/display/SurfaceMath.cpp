/*
 * Stateless helpers for the 3D surface: where a data point is placed in world space and the
 * inverse along the height, the colour a height gets, camera moves, and how many columns and row
 * groups the surface is drawn with.
 */
#include "display/SurfaceMath.h"

#include <algorithm>
#include <cmath>

namespace orvanta {

QVector3D surfacePlacement(double x, double y, double z, int n) {
    return QVector3D(float(16 + x * n / 1250.0), float(y * 0.05 - n / 40.0), float(z * 0.1 - 8));
}

// Inverts z * 0.1 - 8; for example, world height 0 is data height 80.
double heightAtWorld(double zWorld) { return (zWorld + 8) / 0.1; }

double channelIntensity(double multiplier, double constant, double exponent, double height) {
    const double v = std::pow(multiplier * (height + constant), exponent);
    if (std::isnan(v)) return 0;
    return std::clamp(v, 0.0, 1.0);
}

QColor surfaceColour(const SurfaceColourMap &m, double height) {
    return QColor::fromRgbF(channelIntensity(m.rMulti, m.rConst, m.rExponent, height),
                            channelIntensity(m.gMulti, m.gConst, m.gExponent, height),
                            channelIntensity(m.bMulti, m.bConst, m.bExponent, height));
}

void orbit(Camera3D &camera, double degrees, bool azimuth) {
    if (azimuth) {
        // fmod keeps the sign of its operand, so -30 stays -30 and the next line makes it 330.
        camera.azimuth = std::fmod(camera.azimuth + degrees, 360.0);
        if (camera.azimuth < 0) camera.azimuth += 360.0;
    } else {
        camera.elevation = std::clamp(camera.elevation + degrees, -90.0, 90.0);
    }
}

void pan(Camera3D &camera, double amount, const QString &axis) {
    if (axis == QLatin1String("X")) camera.centre.setX(camera.centre.x() + float(amount));
    else if (axis == QLatin1String("Y")) camera.centre.setY(camera.centre.y() + float(amount));
    else if (axis == QLatin1String("Z")) camera.centre.setZ(camera.centre.z() + float(amount));
}

int surfaceColumns(int n) { return std::clamp(n, 0, kMaxSurfaceColumns); }

QVector<SurfaceRowGroup> surfaceRowGroups(int m) {
    QVector<SurfaceRowGroup> groups;
    if (m <= 0) return groups;
    const int count = std::min(m, kMaxSurfaceRows);
    groups.resize(count);
    for (int g = 0; g < count; ++g) {
        SurfaceRowGroup &r = groups[g];
        // Integer bounds split m rows into count consecutive runs with none left over; m = 250
        // gives runs of 2, 3, 2, 3 ... (0..1, 2..4, ...).
        r.first = int(qint64(g) * m / count);
        r.end = int(qint64(g + 1) * m / count);
        // Groups are spread evenly from row 0 to row m - 1; a lone group sits at 0.
        r.row = count > 1 ? double(g) * (m - 1) / (count - 1) : 0.0;
    }
    return groups;
}

}  // namespace orvanta
