#include "display/Waterfall.h"

#include <QCheckBox>
#include <QSpinBox>
#include <cmath>
#include <cstring>
#include <limits>

#include "display/Decimate.h"
#include "display/Plasma.h"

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
    if (image_) wf->removePlottable(image_);
    if (scale_) h->plotLayout()->remove(scale_);
    image_ = new QCPColorMap(wf->xAxis, wf->yAxis);
    image_->setInterpolate(false);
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
    scale_->setGradient(plasmaGradient());
    image_->setColorScale(scale_);
    scale_->setDataRange(QCPRange(kDefaultLow, kDefaultHigh));
    connect(scale_, &QCPColorScale::dataRangeChanged, this, &Waterfall::replot);

    columns_ = rows_ = points_ = 0;
    cache_.clear();
    sigs_.clear();
    h->replot(QCustomPlot::rpQueuedReplot);
    replot();
}

void Waterfall::clear() {
    if (image_) image_->data()->clear();
    columns_ = rows_ = points_ = 0;
    cache_.clear();
    sigs_.clear();
    replot();
}

void Waterfall::replot() {
    // A waterfall sized to nothing has no paint buffer to draw into.
    if (w_.waterfall->height() > 0) w_.waterfall->replot(QCustomPlot::rpQueuedReplot);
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

void Waterfall::applyXRange() {
    // Columns 0..N; only the share under the graph is shown. Mirrored, the
    // axis runs right to left, so the columns cut off are the low ones.
    const double n = points_;
    if (mirrored_)
        w_.waterfall->xAxis->setRange(n * (1 - share_), n);
    else
        w_.waterfall->xAxis->setRange(0, n * share_);
}

void Waterfall::setMirrored(bool mirrored) {
    if (mirrored == mirrored_) return;
    mirrored_ = mirrored;
    w_.waterfall->xAxis->setRangeReversed(mirrored);
    if (points_ > 0) applyXRange();
}

int Waterfall::columnsFor(int n) const {
    const int width = w_.waterfall->axisRect()->width();
    const int limit = width > 1 ? width : kMaxColumnsUnlaidOut;
    return std::max(1, std::min(n, limit));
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

void Waterfall::writeRow(int r) {
    QCPColorMapData *data = image_->data();
    const QVector<double> &row = cache_[r];
    for (int c = 0; c < columns_; ++c) data->setCell(c, r, row[c]);
}

void Waterfall::updateWaterfall(const QVector<double> &, const HistoryView &history) {
    computed_ = 0;
    if (!w_.waterfall_size || w_.waterfall_size->value() <= 0) return;
    if (!image_ || history.isEmpty()) return;
    const int n = history.cols(), m = history.rows();
    const int cols = columnsFor(n);

    QVector<int> source(m, -1);  // which old row a row's image comes from; -1: recompute
    QVector<Signature> sigs(m);
    for (int r = 0; r < m; ++r) sigs[r] = signature(history.row(r), n);
    const bool sameShape = cols == columns_ && m == rows_ && n == points_;
    if (sameShape) {
        for (int r = 1; r < m; ++r) {
            if (sigs[r] == sigs_[r])
                source[r] = r;
            else if (sigs[r] == sigs_[r - 1])
                source[r] = r - 1;  // moved down by a sweep end
        }
    } else {
        image_->data()->setSize(cols, m);
        // Cell centres: column c covers [c, c+1]·n/cols, row r covers [r, r+1].
        const double half = 0.5 * n / cols;
        image_->data()->setRange(QCPRange(half, n - half), QCPRange(0.5, m - 0.5));
        columns_ = cols;
        rows_ = m;
        points_ = n;
    }
    applyXRange();
    QVector<QVector<double>> cache(m);
    for (int r = 0; r < m; ++r) {
        if (source[r] >= 0) {
            cache[r] = cache_[source[r]];
        } else {
            cache[r].resize(cols);
            decimateMax(history.row(r), n, cache[r].data(), cols);
            ++computed_;
        }
    }
    cache_ = cache;
    sigs_ = sigs;
    for (int r = 0; r < m; ++r)
        if (source[r] != r) writeRow(r);

    if (w_.waterfall_auto && w_.waterfall_auto->isChecked()) {
        double lo = std::numeric_limits<double>::infinity(), hi = -lo;
        for (const auto &row : cache_)
            for (double v : row)
                if (!std::isnan(v)) {
                    lo = std::min(lo, v);
                    hi = std::max(hi, v);
                }
        if (lo <= hi) setLevels(QCPRange(lo, hi > lo ? hi : lo + 1));
    }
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
