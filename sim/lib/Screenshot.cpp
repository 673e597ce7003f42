/*
 * Renders the simulated instrument's screen as an uncompressed 24-bit BMP, and produces the same
 * scene as CSV trace data. Both are sampled from Scene::measure at sweep 0 with a 100 kHz RBW. A
 * Canvas holds a 480 × 320 pixel buffer with clipped pixel, rectangle and line drawing, and
 * serializes itself to BMP; a built-in bitmap font draws text onto it. screenshotBmp draws, in
 * order, the grid, the trace, a marker over the highest point, the labels and the menu buttons,
 * with later drawing covering earlier. The output depends only on the scene and the range.
 */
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
    // The buffer starts all black, which serves as the screen background.
    Canvas() : pixels_(kWidth * kHeight, Rgb{0, 0, 0}) {}
    void set(int x, int y, Rgb c) {
        // Coordinates outside the canvas are dropped, so callers may draw partly off-screen, as
        // the marker triangle does when the peak sits near the top edge.
        if (x >= 0 && x < kWidth && y >= 0 && y < kHeight) pixels_[y * kWidth + x] = c;
    }
    void fill(int x0, int y0, int x1, int y1, Rgb c) {
        // Both corners are inclusive.
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) set(x, y, c);
    }
    void line(int x0, int y0, int x1, int y1, Rgb c) {
        // Takes one step per pixel along the longer axis, so the line has no gaps. For example,
        // (0,0) to (4,2) takes 4 steps, setting x 0 to 4 with y rounded from 0, 0.5, 1, 1.5, 2 to
        // 0, 1, 1, 2, 2.
        const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
        for (int i = 0; i <= steps; ++i) {
            // When both ends are the same point, steps is 0 and a single pixel is set without
            // dividing by zero.
            const double t = steps ? double(i) / steps : 0.0;
            set(int(std::lround(x0 + t * (x1 - x0))), int(std::lround(y0 + t * (y1 - y0))), c);
        }
    }
    // Bottom-up rows of B, G, R; 480 * 3 bytes per row needs no padding.
    QByteArray bmp() const {
        // 1440 bytes per row, already a multiple of four.
        const quint32 rowBytes = kWidth * 3;
        const quint32 imageBytes = rowBytes * kHeight;
        // A 14-byte file header plus a 40-byte info header, with the pixel data right after them.
        const quint32 offset = 14 + 40;
        QByteArray out;
        out.reserve(int(offset + imageBytes));
        // Writes little-endian values, as the BMP headers require.
        auto u16 = [&out](quint32 v) {
            out.append(char(v & 0xff));
            out.append(char((v >> 8) & 0xff));
        };
        auto u32 = [&u16](quint32 v) {
            u16(v & 0xffff);
            u16(v >> 16);
        };
        out.append("BM", 2);
        // The total file size: 54 + 460800 = 460854 bytes.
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
        // The resolution is stored in pixels per metre.
        u32(2835);  // 72 dpi
        u32(2835);
        // Colours used and colours important are both 0, meaning no palette.
        u32(0);
        u32(0);
        // Rows go from the bottom of the image up, to match the positive height in the header.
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
    // Stored row by row, with the pixel at (x, y) at index y * kWidth + x.
    QVector<Rgb> pixels_;
};

// 5 x 7 pixel glyphs, one byte per row, bit 4 leftmost. Lower case is drawn
// as upper case; other characters as blanks.
struct Glyph {
    char c;
    quint8 rows[7];
};
const Glyph kFont[] = {
    {'0', {0x0e, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0e}}, {'1', {0x04, 0x0c, 0x04, 0x04, 0x04, 0x04, 0x0e}},
    {'2', {0x0e, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1f}}, {'3', {0x1f, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0e}},
    {'4', {0x02, 0x06, 0x0a, 0x12, 0x1f, 0x02, 0x02}}, {'5', {0x1f, 0x10, 0x1e, 0x01, 0x01, 0x11, 0x0e}},
    {'6', {0x06, 0x08, 0x10, 0x1e, 0x11, 0x11, 0x0e}}, {'7', {0x1f, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0e, 0x11, 0x11, 0x0e, 0x11, 0x11, 0x0e}}, {'9', {0x0e, 0x11, 0x11, 0x0f, 0x01, 0x02, 0x0c}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0c, 0x0c}}, {'-', {0x00, 0x00, 0x00, 0x1f, 0x00, 0x00, 0x00}},
    {':', {0x00, 0x0c, 0x0c, 0x00, 0x0c, 0x0c, 0x00}}, {'/', {0x01, 0x02, 0x02, 0x04, 0x08, 0x08, 0x10}},
    {'A', {0x0e, 0x11, 0x11, 0x1f, 0x11, 0x11, 0x11}}, {'B', {0x1e, 0x11, 0x11, 0x1e, 0x11, 0x11, 0x1e}},
    {'C', {0x0e, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0e}}, {'D', {0x1c, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1c}},
    {'E', {0x1f, 0x10, 0x10, 0x1e, 0x10, 0x10, 0x1f}}, {'F', {0x1f, 0x10, 0x10, 0x1e, 0x10, 0x10, 0x10}},
    {'G', {0x0e, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0f}}, {'H', {0x11, 0x11, 0x11, 0x1f, 0x11, 0x11, 0x11}},
    {'I', {0x0e, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0e}}, {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}},
    {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1f}}, {'M', {0x11, 0x1b, 0x15, 0x15, 0x11, 0x11, 0x11}},
    {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}}, {'O', {0x0e, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0e}},
    {'P', {0x1e, 0x11, 0x11, 0x1e, 0x10, 0x10, 0x10}}, {'Q', {0x0e, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0d}},
    {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0c}}, {'R', {0x1e, 0x11, 0x11, 0x1e, 0x14, 0x12, 0x11}},
    {'S', {0x0f, 0x10, 0x10, 0x0e, 0x01, 0x01, 0x1e}}, {'T', {0x1f, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0e}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0a, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0a}}, {'X', {0x11, 0x11, 0x0a, 0x04, 0x0a, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x0a, 0x04, 0x04, 0x04, 0x04}}, {'Z', {0x1f, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1f}},
};

// A linear search of the font table. Returns null for any character without a glyph, which text()
// then leaves blank.
const Glyph *glyph(char c) {
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    for (const Glyph &g : kFont)
        if (g.c == c) return &g;
    return nullptr;
}

// Text with its top-left corner at (x, y); 6 pixels per character.
void text(Canvas &canvas, int x, int y, const QByteArray &s, Rgb colour) {
    for (char c : s) {
        if (const Glyph *g = glyph(c)) {
            for (int row = 0; row < 7; ++row)
                for (int col = 0; col < 5; ++col)
                    if (g->rows[row] & (0x10 >> col)) canvas.set(x + col, y + row, colour);
        }
        // Advances for unknown characters too, so they take up the width of a blank.
        x += 6;
    }
}

// The trailing blank column of the last character is not counted: "ABC" is 3 × 6 - 1 = 17 pixels
// wide, and an empty string gives -1.
int textWidth(const QByteArray &s) { return int(s.size()) * 6 - 1; }

// Graph area and scale of the instrument's screen.
constexpr int kLeft = 30, kTop = 10, kRight = 410, kBottom = 300;
// With 10 divisions of 10 dB, the scale runs from -20 dBm at the top to -120 dBm at the bottom.
constexpr double kTopDbm = -20.0, kDbPerDiv = 10.0;
constexpr int kDivs = 10;
}  // namespace

QByteArray screenshotBmp(const Scene &scene, ScreenshotRange range) {
    Canvas c;
    const Rgb grid{0x40, 0x40, 0x40}, trace{0xff, 0xe0, 0x00}, marker{0x00, 0xe0, 0xff}, frame{0x90, 0x90, 0x90};
    // Grid and frame.
    for (int i = 0; i <= kDivs; ++i) {
        // Integer division: with the 380-pixel width, i = 3 gives x = 30 + 114 = 144, and the
        // 290-pixel height gives y = 10 + 87 = 97.
        const int x = kLeft + (kRight - kLeft) * i / kDivs;
        const int y = kTop + (kBottom - kTop) * i / kDivs;
        // The outermost lines use the frame colour, so they form the border.
        c.line(x, kTop, x, kBottom, i == 0 || i == kDivs ? frame : grid);
        c.line(kLeft, y, kRight, y, i == 0 || i == kDivs ? frame : grid);
    }
    // Trace: one point per pixel column.
    Conditions cond;
    cond.rbwHz = 100e3;
    // 380 columns give 381 samples, i = 0 to 380, so both edges of the graph get a point.
    const int columns = kRight - kLeft;
    int prevY = -1, peakX = kLeft, peakY = kBottom;
    for (int i = 0; i <= columns; ++i) {
        // The first sample falls exactly on startHz and the last exactly on stopHz.
        const double hz = range.startHz + (range.stopHz - range.startHz) * i / columns;
        const double dBm = scene.measure(hz, cond, 0, i);
        // The fraction of the scale below the top: -70 dBm gives (-20 + 70) / 100 = 0.5, so y = 10
        // + 0.5 × 290 = 155.
        const double rel = (kTopDbm - dBm) / (kDbPerDiv * kDivs);
        // Readings off the scale are pinned to the top or bottom frame line.
        const int y = std::clamp(int(kTop + rel * (kBottom - kTop)), kTop, kBottom);
        const int x = kLeft + i;
        // Each column is joined to the one before it, so steep slopes are drawn as solid vertical
        // runs.
        if (prevY >= 0) c.line(x - 1, prevY, x, y, trace);
        prevY = y;
        // The strict comparison keeps the leftmost of equally high points. A trace lying entirely
        // on the bottom line leaves the marker at kLeft.
        if (y < peakY) {
            peakY = y;
            peakX = x;
        }
    }
    // Marker triangle above the highest peak, and its readout.
    for (int row = 0; row < 8; ++row)
        c.line(peakX - (7 - row), peakY - 12 + row, peakX + (7 - row), peakY - 12 + row, marker);
    // Recovers the sample index of the peak column, so the readout recomputes the very measure
    // call, with the same frequency and point, that drew the peak.
    const int peakIndex = peakX - kLeft;
    const double peakHz = range.startHz + (range.stopHz - range.startHz) * peakIndex / columns;
    const QByteArray readout = "1: " + QByteArray::number(peakHz / 1e6, 'f', 3) + "MHz " +
                               QByteArray::number(scene.measure(peakHz, cond, 0, peakIndex), 'f', 1) + "dBm";
    text(c, kLeft + 6, kTop + 4, readout, marker);
    // Scale and range below the graph.
    const Rgb white{0xff, 0xff, 0xff};
    text(c, 2, kTop + 2, QByteArray::number(kTopDbm, 'f', 0), white);
    const QByteArray start = "START " + QByteArray::number(range.startHz / 1e6, 'f', 3) + "MHz";
    const QByteArray stop = "STOP " + QByteArray::number(range.stopHz / 1e6, 'f', 3) + "MHz";
    text(c, kLeft, kBottom + 6, start, white);
    // Right-aligned, so the text ends at the right edge of the graph.
    text(c, kRight - textWidth(stop), kBottom + 6, stop, white);
    // Centred between the graph's left and right edges.
    text(c, (kLeft + kRight - textWidth("RBW 100kHz")) / 2, kBottom + 6, "RBW 100kHz", white);
    // Menu buttons on the right.
    const Rgb buttons[] = {{0x30, 0x60, 0xc0}, {0x30, 0x90, 0x50}, {0xc0, 0x60, 0x30}, {0x80, 0x40, 0xa0},
                           {0x30, 0x60, 0xc0}, {0x30, 0x90, 0x50}, {0xc0, 0x60, 0x30}};
    const char *labels[] = {"PRESET", "FREQ", "LEVEL", "TRACE", "MARKER", "MEAS", "DISPLAY"};
    for (int b = 0; b < 7; ++b) {
        // Seven buttons 39 pixels tall on a 44-pixel pitch; the last spans y 274 to 312, inside
        // the 320-pixel height.
        c.fill(420, 10 + b * 44, 474, 48 + b * 44, buttons[b]);
        // Centred on x 447, the middle of the button's 420 to 474 span.
        text(c, 447 - textWidth(labels[b]) / 2, 26 + b * 44, labels[b], white);
    }
    return c.bmp();
}

QByteArray traceCsv(const Scene &scene, ScreenshotRange range, int points) {
    Conditions cond;
    cond.rbwHz = 100e3;
    QByteArray out;
    // Divides by points - 1 so the last sample lands on stopHz. With a single point, max() avoids
    // a division by zero and only startHz is written; zero or negative points give empty output.
    const double step = (range.stopHz - range.startHz) / std::max(1, points - 1);
    for (int i = 0; i < points; ++i) {
        const double hz = range.startHz + step * i;
        out +=
            QByteArray::number(qint64(hz)) + ',' + QByteArray::number(scene.measure(hz, cond, 0, i), 'f', 2) + "\r\n";
    }
    return out;
}

}  // namespace sim
