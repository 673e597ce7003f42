#include "display/ColumnRuns.h"

#include <QImage>
#include <algorithm>
#include <cmath>
#include <vector>

namespace orvanta {

namespace {

// The pixels QPainter's aliased 1-pixel pen covers along a steep line: the
// column holding the coordinate, the row nearest to it.
inline int pixelOf(double x) {
    // Far outside any screen when zoomed in far: kept within int.
    x = std::clamp(x, -1e9, 1e9);
    const int i = int(x);  // towards zero: one less for negative fractions
    return i - (x < i);
}
inline int rowOf(double y) { return pixelOf(y + 0.5); }

struct Column {
    int x;
    double low, high;    // extreme rows of the points in it (low <= high)
    double first, last;  // rows of its first and last point, in key order
};

}  // namespace

bool columnRuns(const double *keys, const double *values, int n, const CurveMapping &m, const QRect &clip,
                QVector<ColumnRun> *runs) {
    runs->clear();
    if (n <= 0 || clip.isEmpty()) return true;
    std::vector<Column> columns;
    columns.reserve(size_t(clip.width()) + 2);
    int direction = 0;  // +1 rising columns, -1 falling, 0 not known yet
    // The column being filled; columns are appended when it is left.
    Column cur{pixelOf(m.kx * keys[0] + m.bx), 0, 0, 0, 0};
    bool open = false;
    for (int i = 0; i < n; ++i) {
        const double v = values[i];
        if (!std::isfinite(v)) return false;
        const double row = m.ky * v + m.by;
        const int x = pixelOf(m.kx * keys[i] + m.bx);
        if (open && x == cur.x) {
            cur.low = std::min(cur.low, row);
            cur.high = std::max(cur.high, row);
            cur.last = row;
            continue;
        }
        if (open) {
            const int step = x - cur.x;
            const int dir = step > 0 ? 1 : -1;
            if (direction == 0) direction = dir;
            if (dir != direction) return false;  // keys turned back
            // Columns outside the clip are only there for the line into it.
            const bool beforeClip = direction > 0 ? x < clip.left() : x > clip.right();
            const bool pastClip = direction > 0 ? cur.x > clip.right() : cur.x < clip.left();
            if (std::abs(step) > 1 && !beforeClip && !pastClip) return false;  // sparse inside the clip
            if (beforeClip) columns.clear();  // only the last one before the clip counts
            columns.push_back(cur);
            if (pastClip) {
                open = false;
                break;
            }
        }
        cur = Column{x, row, row, row, row};
        open = true;
    }
    if (open) columns.push_back(cur);
    runs->reserve(columns.size());
    const int count = int(columns.size());
    for (int j = 0; j < count; ++j) {
        const Column &c = columns[j];
        double top = c.low, bottom = c.high;
        // Half of the line to each neighbouring column lies in this one.
        if (j > 0 && std::abs(columns[j - 1].x - c.x) == 1) {
            const double mid = 0.5 * (columns[j - 1].last + c.first);
            top = std::min(top, mid);
            bottom = std::max(bottom, mid);
        }
        if (j + 1 < count && std::abs(columns[j + 1].x - c.x) == 1) {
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
