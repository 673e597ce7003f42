#include "display/ColumnRuns.h"

#include <QImage>
#include <algorithm>
#include <cmath>

namespace orvanta {

namespace {

// The pixels QPainter's aliased 1-pixel pen covers along a steep line: the
// column holding the coordinate, the row nearest to it.
inline int pixelOf(double x) { return int(std::floor(x)); }
inline int rowOf(double y) { return int(std::floor(y + 0.5)); }

struct Column {
    int x;
    double low, high;      // extreme rows of the points in it (low <= high)
    double first, last;    // rows of its first and last point, in key order
};

}  // namespace

bool columnRuns(const double *keys, const double *values, int n, const CurveMapping &m, const QRect &clip,
                QVector<ColumnRun> *runs) {
    runs->clear();
    if (n <= 0 || clip.isEmpty()) return true;
    QVector<Column> columns;
    columns.reserve(clip.width() + 2);
    int direction = 0;  // +1 rising columns, -1 falling, 0 not known yet
    for (int i = 0; i < n; ++i) {
        const double v = values[i];
        if (!std::isfinite(v)) return false;
        const double row = m.ky * v + m.by;
        const int x = pixelOf(m.kx * keys[i] + m.bx);
        if (!columns.isEmpty() && columns.last().x == x) {
            Column &c = columns.last();
            c.low = std::min(c.low, row);
            c.high = std::max(c.high, row);
            c.last = row;
            continue;
        }
        if (!columns.isEmpty()) {
            const int step = x - columns.last().x;
            const int dir = step > 0 ? 1 : -1;
            if (direction == 0) direction = dir;
            if (dir != direction) return false;  // keys turned back
            // Columns outside the clip are only there for the line into it.
            const bool beforeClip = direction > 0 ? x < clip.left() : x > clip.right();
            const bool pastClip = direction > 0 ? columns.last().x > clip.right() : columns.last().x < clip.left();
            if (pastClip) break;
            if (std::abs(step) > 1 && !beforeClip) return false;  // sparse inside the clip
            if (beforeClip) columns.clear();  // only the last one before the clip counts
        }
        columns.append(Column{x, row, row, row, row});
    }
    runs->reserve(columns.size());
    for (int j = 0; j < columns.size(); ++j) {
        const Column &c = columns[j];
        double top = c.low, bottom = c.high;
        // Half of the line to each neighbouring column lies in this one.
        if (j > 0 && std::abs(columns[j - 1].x - c.x) == 1) {
            const double mid = 0.5 * (columns[j - 1].last + c.first);
            top = std::min(top, mid);
            bottom = std::max(bottom, mid);
        }
        if (j + 1 < columns.size() && std::abs(columns[j + 1].x - c.x) == 1) {
            const double mid = 0.5 * (c.last + columns[j + 1].first);
            top = std::min(top, mid);
            bottom = std::max(bottom, mid);
        }
        if (c.x < clip.left() || c.x > clip.right()) continue;
        ColumnRun r;
        r.x = c.x;
        r.top = std::max(clip.top(), rowOf(top));
        r.bottom = std::min(clip.bottom(), rowOf(bottom));
        if (r.top <= r.bottom) runs->append(r);
    }
    return true;
}

void paintRuns(const QVector<ColumnRun> &runs, QRgb colour, QImage *image) {
    const int w = image->width(), h = image->height();
    const qsizetype stride = image->bytesPerLine() / qsizetype(sizeof(QRgb));
    auto *bits = reinterpret_cast<QRgb *>(image->bits());
    const QRgb pixel = colour | 0xff000000u;
    for (const ColumnRun &r : runs) {
        if (r.x < 0 || r.x >= w) continue;
        const int top = std::max(0, r.top), bottom = std::min(h - 1, r.bottom);
        QRgb *p = bits + qsizetype(top) * stride + r.x;
        for (int y = top; y <= bottom; ++y, p += stride) *p = pixel;
    }
}

}  // namespace orvanta
