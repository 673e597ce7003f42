#include "display/Waterfall.h"

#include <QCheckBox>
#include <QSpinBox>
#include <cmath>

#include "display/Plasma.h"
#include "display/Plot.h"
#include "display/PlotAlignment.h"
#include "display/WaterfallImage.h"

namespace orvanta {

namespace {
constexpr int kMaxColumnsUnlaidOut = 2000;  // before the plot has a width
constexpr double kLimitZone = 0.2;          // fraction of the bar that grabs one limit
const QColor kAxisColour(200, 200, 200);
}  // namespace

const QString &Waterfall::sweepAxisTitle() {
    static const QString title = QStringLiteral("sweeps ago");
    return title;
}

Waterfall::Waterfall(const WaterfallWidgets &w, QObject *parent) : QObject(parent), w_(w) {
    QCustomPlot *wf = w_.waterfall;
    wf->xAxis->setVisible(false);
    wf->xAxis->setRange(0, 1);
    QCPAxis *y = wf->yAxis;
    y->setRangeReversed(true);  // row 0 on top
    y->setRange(0, 1);
    y->setLabel(sweepAxisTitle());
    QSharedPointer<QCPAxisTickerFixed> whole(new QCPAxisTickerFixed);
    whole->setTickStep(1);
    whole->setScaleStrategy(QCPAxisTickerFixed::ssMultiples);  // whole sweeps only
    y->setTicker(whole);
    y->setBasePen(Qt::NoPen);  // the line would cover the first column of the picture
    y->setTickPen(QPen(kAxisColour));
    y->setSubTickPen(QPen(kAxisColour));
    y->setTickLabelColor(kAxisColour);
    y->setLabelColor(kAxisColour);
    wf->xAxis->grid()->setVisible(false);
    y->grid()->setVisible(false);
    wf->setNotAntialiasedElements(QCP::aeAll);
    wf->layer(QStringLiteral("overlay"))->setMode(QCPLayer::lmLogical);
    wf->setBackground(Qt::black);
    wf->axisRect()->setBackground(Qt::black);

    gradient_ = plasmaGradient();
    gradient_.setNanHandling(QCPColorGradient::nhNanColor);  // no data: black
    gradient_.setNanColor(Qt::black);

    QCustomPlot *h = w_.histogram;
    h->plotLayout()->clear();  // holds nothing but the colour-scale control
    h->layer(QStringLiteral("overlay"))->setMode(QCPLayer::lmLogical);
    h->setBackground(Qt::black);
    h->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    connect(h, &QCustomPlot::mousePress, this, &Waterfall::onHistogramPress);
    connect(h, &QCustomPlot::mouseMove, this, &Waterfall::onHistogramMove);
    connect(h, &QCustomPlot::mouseRelease, this, &Waterfall::onHistogramRelease);
}

// The plot (and its picture item) may outlive this object and still repaint
// (a queued replot after the views are gone): the item must not call back.
Waterfall::~Waterfall() {
    if (image_) image_->paint = nullptr;
}

void Waterfall::linkTo(QCustomPlot *graph) {
    QCustomPlot *wf = w_.waterfall;
    wf->xAxis->setRange(graph->xAxis->range());
    auto rangeChanged = QOverload<const QCPRange &>::of(&QCPAxis::rangeChanged);
    connect(graph->xAxis, rangeChanged, this, [this](const QCPRange &r) {
        w_.waterfall->xAxis->setRange(r);
        replot();
    });
    // Zooming or panning the waterfall moves the graph (frequency only).
    wf->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    wf->axisRect()->setRangeDrag(Qt::Horizontal);
    wf->axisRect()->setRangeZoom(Qt::Horizontal);
    connect(wf->xAxis, rangeChanged, graph, [graph](const QCPRange &r) {
        graph->xAxis->setRange(r);
        graph->replot(QCustomPlot::rpQueuedReplot);
    });
    alignment_ = new PlotAlignment(graph, wf, w_.histogram, this);
    alignment_->setColourScale(scale_);
}

QCPRange Waterfall::levels() const { return scale_ ? scale_->dataRange() : QCPRange(kDefaultLow, kDefaultHigh); }

void Waterfall::setLevels(const QCPRange &levels) {
    if (scale_) scale_->setDataRange(levels);
}

void Waterfall::setDepth(int rows) { w_.waterfall->yAxis->setRange(0, std::max(rows, 1)); }

void Waterfall::createWaterfall(const QVector<double> &, const HistoryView &history) {
    QCustomPlot *wf = w_.waterfall;
    QCustomPlot *h = w_.histogram;
    if (image_) wf->removeItem(image_);
    if (scale_) h->plotLayout()->remove(scale_);
    image_ = new WaterfallImage(wf);
    image_->setClipAxisRect(wf->axisRect());
    image_->paint = [this](QCPPainter *painter, const QRect &area) { paint(painter, area); };
    setDepth(history.rows());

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
    scale_->setDataRange(QCPRange(kDefaultLow, kDefaultHigh));
    connect(scale_, &QCPColorScale::dataRangeChanged, this, [this] {
        replot();  // recoloured when drawn
        // Automatic levels change the scale without QCP repainting it.
        w_.histogram->replot(QCustomPlot::rpQueuedReplot);
    });
    if (alignment_) alignment_->setColourScale(scale_);

    rows_.clear();
    history_ = HistoryView();
    keys_.clear();
    h->replot(QCustomPlot::rpQueuedReplot);
    replot();
}

void Waterfall::clear() {
    rows_.clear();
    history_ = HistoryView();
    keys_.clear();
    computed_ = 0;
    replot();
}

void Waterfall::replot(bool update) {
    // A hidden waterfall has no paint buffer to draw into.
    // The picture is on the data layer: the axes are drawn again only when
    // their ranges changed (then it is a full replot).
    if (!w_.waterfall->isVisible() || w_.waterfall->height() <= 0) return;
    if (update) Plot::replotUpdate(w_.waterfall);
    else Plot::replotDataOf(w_.waterfall);
}

void Waterfall::setSize() {
    const int height = w_.waterfall_size ? w_.waterfall_size->value() : 16777215;
    // Hidden rather than squeezed to nothing: a plot of height 0 has no
    // paint buffer and complains at every repaint.
    if (height <= 0) {
        w_.waterfall->hide();
        w_.histogram->hide();
    }
    w_.waterfall->setMaximumSize(16777215, std::max(height, 0));
    // The colour scale no taller than the waterfall: the row they share is
    // then as high as the waterfall, with no empty band above or below it.
    w_.histogram->setMaximumHeight(std::max(height, 0));
    if (height > 0) {
        w_.waterfall->show();
        w_.histogram->show();
    }
}

void Waterfall::updateWaterfall(const QVector<double> &keys, const HistoryView &history) {
    computed_ = 0;
    if (!w_.waterfall_size || w_.waterfall_size->value() <= 0) return;
    if (!image_ || history.isEmpty()) return;
    keys_ = keys;
    history_ = history.retained();
    const int width = w_.waterfall->axisRect()->width();
    const int columns = width > 1 ? width : std::min(std::max(1, history.cols()), kMaxColumnsUnlaidOut);
    const bool all = rows_.setColumns(keys_, w_.waterfall->xAxis->range(), columns);
    rows_.take(history_, all);
    computed_ = rows_.reducedLastTime();
    applyAutoLevels();
    replot(true);
}

void Waterfall::applyAutoLevels() {
    if (!w_.waterfall_auto || !w_.waterfall_auto->isChecked()) return;
    double low = 0, high = 0;
    if (!rows_.levelSpan(&low, &high)) return;
    setLevels(QCPRange(low, high > low ? high : low + 1));
}

void Waterfall::prepare(int columns) {
    if (history_.isEmpty() || columns <= 0) return;
    if (rows_.setColumns(keys_, w_.waterfall->xAxis->range(), columns)) {
        // Zoomed, panned or resized since the rows were reduced.
        rows_.take(history_, true);
        applyAutoLevels();
    }
    const QCPRange lv = levels();
    const bool all = !(lv == colouredWith_);
    colouredWith_ = lv;
    rows_.colour(gradient_, lv, all);
}

void Waterfall::paint(QCPPainter *painter, const QRect &area) {
    prepare(area.width());
    if (rows_.isEmpty()) return;
    const QImage &img = rows_.image();
    const int m = rows_.rows(), head = rows_.head();
    const QCPAxis *y = w_.waterfall->yAxis;
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    // The ring: image lines head .. m-1 hold rows 0 .. m-head-1, lines
    // 0 .. head-1 the rows after them.
    auto part = [&](int firstLine, int count, int firstRow) {
        if (count <= 0) return;
        int top = int(std::lround(y->coordToPixel(firstRow)));
        int bottom = int(std::lround(y->coordToPixel(firstRow + count)));
        if (bottom < top) std::swap(top, bottom);
        if (bottom == top) return;
        painter->drawImage(QRect(area.left(), top, area.width(), bottom - top), img,
                           QRect(0, firstLine, img.width(), count));
    };
    part(head, m - head, 0);
    part(0, head, m - head);
}

void Waterfall::onHistogramPress(QMouseEvent *e) {
    limitDrag_ = LimitDrag::None;
    if (!scale_ || e->button() != Qt::LeftButton) return;
    const QRect bar = scale_->axis()->axisRect()->rect();
    if (!bar.adjusted(-30, 0, 60, 0).contains(e->pos()) || bar.height() <= 0) return;
    const double fromTop = double(e->pos().y() - bar.top()) / bar.height();
    if (fromTop < kLimitZone) limitDrag_ = LimitDrag::Upper;
    else if (fromTop > 1 - kLimitZone) limitDrag_ = LimitDrag::Lower;
    else return;  // QCP moves the whole range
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
    if (limitDrag_ == LimitDrag::Upper) r.upper = std::max(pressRange_.upper + delta, r.lower + 1);
    else r.lower = std::min(pressRange_.lower + delta, r.upper - 1);
    scale_->setDataRange(r);
    w_.histogram->replot(QCustomPlot::rpQueuedReplot);
}

void Waterfall::onHistogramRelease(QMouseEvent *) {
    if (limitDrag_ != LimitDrag::None && scale_) scale_->setRangeDrag(true);
    limitDrag_ = LimitDrag::None;
}

}  // namespace orvanta
