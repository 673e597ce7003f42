#include "display/WaterfallRows.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace orvanta {

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
}  // namespace

ColumnMap ColumnMap::make(const QVector<double> &keys, const QCPRange &range, int columns) {
    ColumnMap map;
    if (columns <= 0) return map;
    map.first.fill(0, columns);
    map.end.fill(0, columns);
    const int n = keys.size();
    if (n == 0 || !(range.upper > range.lower)) return map;
    const double x0 = keys.first();
    double step = n > 1 ? (keys.last() - x0) / (n - 1) : 1.0;
    if (!std::isfinite(step) || step == 0) step = 1.0;
    const double width = (range.upper - range.lower) / columns;
    for (int c = 0; c < columns; ++c) {
        const double k0 = range.lower + c * width;
        double u0 = (k0 - x0) / step, u1 = (k0 + width - x0) / step;
        if (u0 > u1) std::swap(u0, u1);
        // Point i owns [i - 0.5, i + 0.5) in point units: it is shown when
        // that cell overlaps [u0, u1).
        const int i0 = std::clamp(int(std::floor(u0 - 0.5)) + 1, 0, n);
        const int i1 = std::clamp(int(std::ceil(u1 + 0.5)), 0, n);
        map.first[c] = i0;
        map.end[c] = std::max(i0, i1);
    }
    return map;
}

bool WaterfallRows::setColumns(const QVector<double> &keys, const QCPRange &range, int columns) {
    // The keys are an even grid: its ends and count describe it.
    const bool sameKeys =
        keys.size() == keyCount_ && (keys.isEmpty() || (keys.first() == keyFirst_ && keys.last() == keyLast_));
    if (columns == map_.columns() && range == range_ && sameKeys) return false;
    map_ = ColumnMap::make(keys, range, columns);
    range_ = range;
    keyCount_ = keys.size();
    keyFirst_ = keys.isEmpty() ? 0 : keys.first();
    keyLast_ = keys.isEmpty() ? 0 : keys.last();
    if (m_ > 0) {
        values_.fill(kNaN, m_ * map_.columns());
        image_ = QImage(std::max(1, map_.columns()), m_, QImage::Format_RGB32);
        image_.fill(Qt::black);
        toColour_.fill(true, m_);
        twin_.fill(-1, m_);
    }
    sigs_.clear();  // nothing reduced with this layout yet: the next take() does every row
    return true;
}

void WaterfallRows::clear() {
    n_ = m_ = head_ = reduced_ = 0;
    values_.clear();
    lineLow_.clear();
    lineHigh_.clear();
    toColour_.clear();
    twin_.clear();
    sigs_.clear();
    image_ = QImage();
}

WaterfallRows::Signature WaterfallRows::signature(const double *row, int n) {
    Signature s{};
    if (n <= 0) return s;
    const int k = int(s.size());
    for (int i = 0; i < k; ++i) {
        // Spread over the row, first and last point included; bit patterns,
        // so that NaN compares equal to NaN.
        const int idx = int(qint64(i) * (n - 1) / (k - 1));
        std::memcpy(&s[size_t(i)], row + idx, sizeof(double));
    }
    return s;
}

void WaterfallRows::reduce(const double *row, int line) {
    const int w = map_.columns();
    double *out = values_.data() + qsizetype(line) * w;
    double low = kInf, high = -kInf;
    for (int c = 0; c < w; ++c) {
        double top = -kInf;
        for (int i = map_.first[c], e = map_.end[c]; i < e; ++i) {
            const double v = row[i];
            if (v > top) top = v;  // NaN never compares greater
            if (v > kNoData) {
                low = std::min(low, v);
                high = std::max(high, v);
            }
        }
        out[c] = top > -kInf ? top : kNaN;
    }
    lineLow_[line] = low;
    lineHigh_[line] = high;
    toColour_[line] = true;
}

void WaterfallRows::take(const HistoryView &history, bool all) {
    reduced_ = 0;
    const int m = history.rows(), n = history.cols();
    if (m <= 0 || n <= 0) {
        clear();
        return;
    }
    const int w = map_.columns();
    if (m != m_ || n != n_ || values_.size() != m * w) {
        m_ = m;
        n_ = n;
        head_ = 0;
        values_.fill(kNaN, m * w);
        lineLow_.fill(kInf, m);
        lineHigh_.fill(-kInf, m);
        toColour_.fill(true, m);
        twin_.fill(-1, m);
        sigs_.clear();
        image_ = QImage(std::max(1, w), m, QImage::Format_RGB32);
        image_.fill(Qt::black);
        all = true;
    }
    if (w == 0) return;

    QVector<Signature> sigs(m);
    for (int r = 0; r < m; ++r) sigs[r] = signature(history.row(r), n);
    QVector<bool> redo(m, true);
    if (!all && sigs_.size() == m) {
        // Sweep ends since the last update move every row down: find by how
        // many rows the newest finished row of then has moved.
        int shift = 0;
        for (int k = 0; k + 1 < m; ++k)
            if (sigs[k + 1] == sigs_[1]) {
                shift = k;
                break;
            }
        head_ = (head_ - shift + m) % m;
        for (int r = shift + 1; r < m; ++r) redo[r] = !(sigs[r] == sigs_[r - shift]);
    }
    // Rows in order, so that the row above is final when a row is copied
    // from it.
    twin_.fill(-1, m);
    for (int r = 0; r < m; ++r) {
        if (!redo[r]) continue;
        const int l = line(r);
        if (r > 0 && history.row(r) == history.row(r - 1)) {
            // The same shared row as the one above (the rows without data):
            // the same values, without reducing them again.
            const int from = line(r - 1);
            std::memcpy(values_.data() + qsizetype(l) * w, values_.constData() + qsizetype(from) * w,
                        sizeof(double) * size_t(w));
            lineLow_[l] = lineLow_[from];
            lineHigh_[l] = lineHigh_[from];
            toColour_[l] = true;
            twin_[l] = from;
            continue;
        }
        reduce(history.row(r), l);
        ++reduced_;
    }
    sigs_ = sigs;
}

void WaterfallRows::colour(QCPColorGradient &gradient, const QCPRange &levels, bool all) {
    const int w = map_.columns();
    if (m_ == 0 || w == 0) return;
    // Rows in order: a twin's row above is coloured (or still right) before it.
    for (int r = 0; r < m_; ++r) {
        const int l = line(r);
        if (!all && !toColour_[l]) continue;
        auto *out = reinterpret_cast<QRgb *>(image_.scanLine(l));
        if (twin_[l] >= 0) std::memcpy(out, image_.constScanLine(twin_[l]), sizeof(QRgb) * size_t(w));
        else gradient.colorize(values_.constData() + qsizetype(l) * w, levels, out, w);
        toColour_[l] = false;
    }
}

double WaterfallRows::value(int column, int row) const {
    return values_[qsizetype(line(row)) * map_.columns() + column];
}

bool WaterfallRows::levelSpan(double *low, double *high) const {
    double lo = kInf, hi = -kInf;
    for (int l = 0; l < m_; ++l) {
        lo = std::min(lo, lineLow_[l]);
        hi = std::max(hi, lineHigh_[l]);
    }
    if (lo > hi) return false;
    *low = lo;
    *high = hi;
    return true;
}

}  // namespace orvanta
