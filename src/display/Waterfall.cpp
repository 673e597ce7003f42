#include "display/Waterfall.h"

#include <QCheckBox>
#include <QSpinBox>
#include <cmath>
#include <cstring>
#include <limits>

#include "display/Plasma.h"
#include "display/WaterfallImage.h"

namespace orvanta {

namespace {
constexpr int kMaxColumnsUnlaidOut = 2000;  // before the plot has a width
constexpr double kLimitZone = 0.2;          // fraction of the bar that grabs one limit
}  // namespace

Waterfall::Waterfall(const WaterfallWidgets &w, QObject *parent) : QObject(parent), w_(w) {
    QCustomPlot *wf = w_.waterfall;
    wf->xAxis->setVisible(false);
    wf->xAxis->setRange(0, 1);
    wf->yAxis->setRangeReversed(true);  // row 0 on top
    wf->yAxis->setTickLabels(false);
    wf->yAxis->setTicks(false);
    wf->yAxis->setLabel(QStringLiteral("."));
    QFont f = wf->yAxis->labelFont();
    f.setPointSizeF(2);
    wf->yAxis->setLabelFont(f);
    wf->yAxis->setLabelColor(QColor(QStringLiteral("#FFF")));
    wf->xAxis->grid()->setVisible(false);
    wf->yAxis->grid()->setVisible(false);
    wf->setNotAntialiasedElements(QCP::aeAll);
    wf->layer(QStringLiteral("overlay"))->setMode(QCPLayer::lmLogical);
    wf->setBackground(Qt::black);
    wf->axisRect()->setBackground(Qt::black);

    QCustomPlot *h = w_.histogram;
    h->plotLayout()->clear();  // holds nothing but the colour-scale control
    h->layer(QStringLiteral("overlay"))->setMode(QCPLayer::lmLogical);
    h->setBackground(Qt::black);
    h->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    connect(h, &QCustomPlot::mousePress, this, &Waterfall::onHistogramPress);
    connect(h, &QCustomPlot::mouseMove, this, &Waterfall::onHistogramMove);
    connect(h, &QCustomPlot::mouseRelease, this, &Waterfall::onHistogramRelease);
}

QCPRange Waterfall::levels() const { return scale_ ? scale_->dataRange() : QCPRange(kDefaultLow, kDefaultHigh); }

void Waterfall::setLevels(const QCPRange &levels) {
    if (scale_) scale_->setDataRange(levels);
}

void Waterfall::createWaterfall(const QVector<double> &, const HistoryView &) {
    QCustomPlot *wf = w_.waterfall;
    QCustomPlot *h = w_.histogram;
    if (image_) wf->removeItem(image_);
    if (scale_) h->plotLayout()->remove(scale_);
    image_ = new WaterfallImage(wf);
    image_->setClipAxisRect(wf->axisRect());
    wf->yAxis->setRange(0, w_.memBox ? w_.memBox->value() : 1);

    scale_ = new QCPColorScale(h);
    h->plotLayout()->addElement(0, 0, scale_);
    scale_->setType(QCPAxis::atRight);
    scale_->setRangeDrag(true);
    scale_->setRangeZoom(true);
    scale_->axis()->setBasePen(QPen(Qt::lightGray));
    scale_->axis()->setTickPen(QPen(Qt::lightGray));
    scale_->axis()->setSubTickPen(QPen(Qt::lightGray));
    scale_->axis()->setTickLabelColor(Qt::lightGray);
    gradient_ = plasmaGradient();
    scale_->setGradient(gradient_);
    scale_->setDataRange(QCPRange(kDefaultLow, kDefaultHigh));
    connect(scale_, &QCPColorScale::dataRangeChanged, this, [this] {
        recolourAll();
        compose();
        replot();
        // Automatic levels change the scale without QCP repainting it.
        w_.histogram->replot(QCustomPlot::rpQueuedReplot);
    });

    points_ = columns_ = 0;
    values_.clear();
    lines_.clear();
    sigs_.clear();
    h->replot(QCustomPlot::rpQueuedReplot);
    replot();
}

void Waterfall::clear() {
    points_ = columns_ = 0;
    values_.clear();
    lines_.clear();
    sigs_.clear();
    if (image_) image_->image = QImage();
    replot();
}

void Waterfall::replot() {
    // A hidden waterfall has no paint buffer to draw into.
    if (w_.waterfall->isVisible() && w_.waterfall->height() > 0) w_.waterfall->replot(QCustomPlot::rpQueuedReplot);
}

void Waterfall::setSize() {
    const int height = w_.waterfall_size ? w_.waterfall_size->value() : 16777215;
    // Hidden rather than squeezed to nothing: a plot of height 0 has no
    // paint buffer and complains at every repaint.
    if (height <= 0) w_.waterfall->hide();
    w_.waterfall->setMaximumSize(16777215, height);
    if (height > 0) w_.waterfall->show();
}

void Waterfall::setVisibleShare(double share) {
    share = std::clamp(share, 0.01, 1.0);
    if (share == share_) return;
    share_ = share;
    if (points_ > 0) {
        applyXRange();
        replot();
    }
}

void Waterfall::setMirrored(bool mirrored) {
    if (mirrored == mirrored_) return;
    mirrored_ = mirrored;
    w_.waterfall->xAxis->setRangeReversed(mirrored);
    if (points_ > 0) applyXRange();
}

void Waterfall::applyXRange() {
    // Columns 0..N; only the share under the graph is shown. Mirrored, the
    // axis runs right to left, so the columns cut off are the low ones.
    const double n = points_;
    if (mirrored_)
        w_.waterfall->xAxis->setRange(n * (1 - share_), n);
    else
        w_.waterfall->xAxis->setRange(0, n * share_);
}

Waterfall::Signature Waterfall::signature(const double *row, int n) {
    Signature s{};
    if (n <= 0) return s;
    const int k = int(s.size());
    for (int i = 0; i < k; ++i) {
        // Spread over the row, first and last point included; bit patterns,
        // so that NaN compares equal to NaN.
        const int idx = int(qint64(i) * (n - 1) / (k - 1));
        std::memcpy(&s[i], row + idx, sizeof(double));
    }
    return s;
}

void Waterfall::reduceRow(const double *row, QVector<double> &out) const {
    // Pixel column c shows the axis values [lo + c*s, lo + (c+1)*s) (counted
    // from the right when the axis is reversed); point i covers [i, i+1).
    // Each pixel gets the maximum of the points it touches, NaN ignored, so
    // a one-point carrier is never lost, and a point wider than a pixel
    // fills all of its pixels.
    out.resize(columns_);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double s = (hi_ - lo_) / columns_;
    for (int c = 0; c < columns_; ++c) {
        const int k = reversed_ ? columns_ - 1 - c : c;
        const double a0 = lo_ + k * s;
        const int i0 = std::clamp(int(std::floor(a0)), 0, points_);
        const int i1 = std::clamp(std::max(i0 + 1, int(std::ceil(a0 + s))), 0, points_);
        double m = nan;
        for (int i = i0; i < i1; ++i) {
            const double v = row[i];
            if (!(v <= m)) m = std::isnan(v) ? m : v;  // first number, then larger ones
        }
        out[c] = m;
    }
}

void Waterfall::colourRow(int r) {
    lines_[r].resize(columns_);
    gradient_.colorize(values_[r].constData(), colouredWith_, lines_[r].data(), columns_);
}

void Waterfall::recolourAll() {
    colouredWith_ = levels();
    for (int r = 0; r < values_.size(); ++r) colourRow(r);
}

void Waterfall::compose(const QVector<bool> *changed) {
    if (!image_) return;
    if (values_.isEmpty()) {
        image_->image = QImage();
        return;
    }
    const QCPAxisRect *rect = w_.waterfall->axisRect();
    const QCPAxis *y = w_.waterfall->yAxis;
    const int height = std::max(1, rect->height());
    if (image_->image.width() != columns_ || image_->image.height() != height) {
        image_->image = QImage(columns_, height, QImage::Format_RGB32);
        changed = nullptr;  // a new image: every row
    }
    QImage &img = image_->image;
    const int m = values_.size();
    for (int py = 0; py < height; ++py) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(py));
        const double v = y->pixelToCoord(rect->top() + py + 0.5);
        const int r = v >= 0 ? int(v) : -1;
        if (changed && !(r >= 0 && r < m && (*changed)[r])) continue;
        if (r >= 0 && r < m) {
            // Transparent NaN cells of the gradient become black here.
            const QRgb *src = lines_[r].constData();
            for (int c = 0; c < columns_; ++c) line[c] = src[c] | 0xff000000u;
        } else {
            std::fill(line, line + columns_, qRgb(0, 0, 0));
        }
    }
}

void Waterfall::updateWaterfall(const QVector<double> &, const HistoryView &history) {
    computed_ = 0;
    if (!w_.waterfall_size || w_.waterfall_size->value() <= 0) return;
    if (!image_ || history.isEmpty()) return;
    const int n = history.cols(), m = history.rows();
    if (n != points_) {
        points_ = n;
        applyXRange();
    }
    // The points under the plot area, one value per pixel column.
    const QCPRange range = w_.waterfall->xAxis->range();
    const int width = w_.waterfall->axisRect()->width();
    const int cols = width > 1 ? width : std::min(std::max(1, n), kMaxColumnsUnlaidOut);
    const bool reversed = w_.waterfall->xAxis->rangeReversed();

    QVector<int> source(m, -1);  // which old row a row comes from; -1: recompute
    QVector<Signature> sigs(m);
    for (int r = 0; r < m; ++r) sigs[r] = signature(history.row(r), n);
    const bool sameShape = cols == columns_ && m == values_.size() && range.lower == lo_ && range.upper == hi_ &&
                           reversed == reversed_ && sigs_.size() == m;
    if (sameShape) {
        for (int r = 1; r < m; ++r) {
            if (sigs[r] == sigs_[r])
                source[r] = r;
            else if (sigs[r] == sigs_[r - 1])
                source[r] = r - 1;  // moved down by a sweep end
        }
    }
    columns_ = cols;
    lo_ = range.lower;
    hi_ = range.upper;
    reversed_ = reversed;
    const QCPRange lv = levels();
    const bool recolour = !(lv == colouredWith_);
    colouredWith_ = lv;
    QVector<QVector<double>> values(m);
    QVector<QVector<QRgb>> lines(m);
    for (int r = 0; r < m; ++r) {
        if (source[r] >= 0) {
            values[r] = values_[source[r]];
            lines[r] = lines_[source[r]];
        } else {
            reduceRow(history.row(r), values[r]);
            ++computed_;
        }
    }
    values_ = values;
    lines_ = lines;
    sigs_ = sigs;
    QVector<bool> changed(m);
    for (int r = 0; r < m; ++r) {
        if (source[r] < 0 || recolour) colourRow(r);
        changed[r] = source[r] != r || recolour;
    }

    if (w_.waterfall_auto && w_.waterfall_auto->isChecked()) {
        double lo = std::numeric_limits<double>::infinity(), hi = -lo;
        for (const auto &row : values_)
            for (double v : row)
                if (!std::isnan(v)) {
                    lo = std::min(lo, v);
                    hi = std::max(hi, v);
                }
        // Setting the levels recolours and composes through the scale's signal.
        if (lo <= hi) setLevels(QCPRange(lo, hi > lo ? hi : lo + 1));
    }
    compose(sameShape ? &changed : nullptr);  // only the pixel rows of changed rows
    replot();
}

void Waterfall::onHistogramPress(QMouseEvent *e) {
    limitDrag_ = LimitDrag::None;
    if (!scale_ || e->button() != Qt::LeftButton) return;
    const QRect bar = scale_->axis()->axisRect()->rect();
    if (!bar.adjusted(-30, 0, 60, 0).contains(e->pos()) || bar.height() <= 0) return;
    const double fromTop = double(e->pos().y() - bar.top()) / bar.height();
    if (fromTop < kLimitZone)
        limitDrag_ = LimitDrag::Upper;
    else if (fromTop > 1 - kLimitZone)
        limitDrag_ = LimitDrag::Lower;
    else
        return;  // QCP moves the whole range
    pressRange_ = scale_->dataRange();
    pressY_ = e->pos().y();
    scale_->setRangeDrag(false);
}

void Waterfall::onHistogramMove(QMouseEvent *e) {
    if (limitDrag_ == LimitDrag::None || !scale_) return;
    const int height = std::max(1, scale_->axis()->axisRect()->height());
    // Levels per pixel as at the press, so the axis rescaling under the
    // cursor does not feed back into the drag.
    const double delta = (pressY_ - e->pos().y()) * pressRange_.size() / height;
    QCPRange r = pressRange_;
    if (limitDrag_ == LimitDrag::Upper)
        r.upper = std::max(pressRange_.upper + delta, r.lower + 1);
    else
        r.lower = std::min(pressRange_.lower + delta, r.upper - 1);
    scale_->setDataRange(r);
    w_.histogram->replot(QCustomPlot::rpQueuedReplot);
}

void Waterfall::onHistogramRelease(QMouseEvent *) {
    if (limitDrag_ != LimitDrag::None && scale_) scale_->setRangeDrag(true);
    limitDrag_ = LimitDrag::None;
}

}  // namespace orvanta
