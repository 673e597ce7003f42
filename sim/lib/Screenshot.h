#pragma once
// A screenshot file as the instrument saves it on its SD card: a 480 x 320
// 24-bit BMP of the spectrum screen (grid, trace of the scene, marker, menu
// buttons), drawn without any GUI library.
#include <QByteArray>

#include "sim/lib/Scene.h"

namespace sim {

struct ScreenshotRange {
    double startHz;
    double stopHz;
};

// Complete BMP file bytes (BITMAPFILEHEADER + BITMAPINFOHEADER + pixels).
QByteArray screenshotBmp(const Scene &scene, ScreenshotRange range);

// Trace file as the instrument saves it: "frequency,level" per point, CR LF.
QByteArray traceCsv(const Scene &scene, ScreenshotRange range, int points);

}  // namespace sim
