#include "sim/lib/Screenshot.h"

#include <QVector>
#include <algorithm>
#include <cmath>

namespace sim {

namespace {
constexpr int kWidth = 480;
constexpr int kHeight = 320;

struct Rgb {
    quint8 r, g, b;
};

class Canvas {
public:
    Canvas() : pixels_(kWidth * kHeight, Rgb{0, 0, 0}) {}
    void set(int x, int y, Rgb c) {
        if (x >= 0 && x < kWidth && y >= 0 && y < kHeight) pixels_[y * kWidth + x] = c;
    }
    void fill(int x0, int y0, int x1, int y1, Rgb c) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) set(x, y, c);
    }
    void line(int x0, int y0, int x1, int y1, Rgb c) {
        const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
        for (int i = 0; i <= steps; ++i) {
            const double t = steps ? double(i) / steps : 0.0;
            set(int(std::lround(x0 + t * (x1 - x0))), int(std::lround(y0 + t * (y1 - y0))), c);
        }
    }
    // Bottom-up rows of B, G, R; 480 * 3 bytes per row needs no padding.
    QByteArray bmp() const {
        const quint32 rowBytes = kWidth * 3;
        const quint32 imageBytes = rowBytes * kHeight;
        const quint32 offset = 14 + 40;
        QByteArray out;
        out.reserve(int(offset + imageBytes));
        auto u16 = [&out](quint32 v) {
            out.append(char(v & 0xff));
            out.append(char((v >> 8) & 0xff));
        };
        auto u32 = [&u16](quint32 v) {
            u16(v & 0xffff);
            u16(v >> 16);
        };
        out.append("BM", 2);
        u32(offset + imageBytes);
        u32(0);  // reserved
        u32(offset);
        u32(40);  // BITMAPINFOHEADER
        u32(kWidth);
        u32(kHeight);  // positive: bottom-up
        u16(1);        // planes
        u16(24);       // bits per pixel
        u32(0);        // BI_RGB
        u32(imageBytes);
        u32(2835);  // 72 dpi
        u32(2835);
        u32(0);
        u32(0);
        for (int y = kHeight - 1; y >= 0; --y) {
            for (int x = 0; x < kWidth; ++x) {
                const Rgb &p = pixels_[y * kWidth + x];
                out.append(char(p.b));
                out.append(char(p.g));
                out.append(char(p.r));
            }
        }
        return out;
    }

private:
    QVector<Rgb> pixels_;
};

// Graph area and scale of the instrument's screen.
constexpr int kLeft = 30, kTop = 10, kRight = 410, kBottom = 300;
constexpr double kTopDbm = -20.0, kDbPerDiv = 10.0;
constexpr int kDivs = 10;
}  // namespace

QByteArray screenshotBmp(const Scene &scene, ScreenshotRange range) {
    Canvas c;
    const Rgb grid{0x40, 0x40, 0x40}, trace{0xff, 0xe0, 0x00}, marker{0x00, 0xe0, 0xff}, frame{0x90, 0x90, 0x90};
    // Grid and frame.
    for (int i = 0; i <= kDivs; ++i) {
        const int x = kLeft + (kRight - kLeft) * i / kDivs;
        const int y = kTop + (kBottom - kTop) * i / kDivs;
        c.line(x, kTop, x, kBottom, i == 0 || i == kDivs ? frame : grid);
        c.line(kLeft, y, kRight, y, i == 0 || i == kDivs ? frame : grid);
    }
    // Trace: one point per pixel column.
    Conditions cond;
    cond.rbwHz = 100e3;
    const int columns = kRight - kLeft;
    int prevY = -1, peakX = kLeft, peakY = kBottom;
    for (int i = 0; i <= columns; ++i) {
        const double hz = range.startHz + (range.stopHz - range.startHz) * i / columns;
        const double dBm = scene.measure(hz, cond, 0, i);
        const double rel = (kTopDbm - dBm) / (kDbPerDiv * kDivs);
        const int y = std::clamp(int(kTop + rel * (kBottom - kTop)), kTop, kBottom);
        const int x = kLeft + i;
        if (prevY >= 0) c.line(x - 1, prevY, x, y, trace);
        prevY = y;
        if (y < peakY) {
            peakY = y;
            peakX = x;
        }
    }
    // Marker triangle above the highest peak.
    for (int row = 0; row < 8; ++row) c.line(peakX - (7 - row), peakY - 12 + row, peakX + (7 - row), peakY - 12 + row, marker);
    // Menu buttons on the right.
    const Rgb buttons[] = {{0x30, 0x60, 0xc0}, {0x30, 0x90, 0x50}, {0xc0, 0x60, 0x30}, {0x80, 0x40, 0xa0},
                           {0x30, 0x60, 0xc0}, {0x30, 0x90, 0x50}, {0xc0, 0x60, 0x30}};
    for (int b = 0; b < 7; ++b) c.fill(420, 10 + b * 44, 474, 48 + b * 44, buttons[b]);
    return c.bmp();
}

QByteArray traceCsv(const Scene &scene, ScreenshotRange range, int points) {
    Conditions cond;
    cond.rbwHz = 100e3;
    QByteArray out;
    const double step = (range.stopHz - range.startHz) / std::max(1, points - 1);
    for (int i = 0; i < points; ++i) {
        const double hz = range.startHz + step * i;
        out += QByteArray::number(qint64(hz)) + ',' + QByteArray::number(scene.measure(hz, cond, 0, i), 'f', 2) + "\r\n";
    }
    return out;
}

}  // namespace sim
