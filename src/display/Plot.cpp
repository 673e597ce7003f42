#include "display/Plot.h"

#include <cstring>

namespace orvanta {

namespace {

// An image paint buffer. The lowest one of a plot (`base`) is cleared to the
// opaque background when the plot has one, else to the colour QCustomPlot
// asks for, as its own pixmap buffer does; drawn as the lowest buffer of an
// opaque plot it is copied, not blended. In a plot with data layers it holds
// the background and grid only, which the data buffer copies, and draws
// nothing itself. Any other (the layers above the data) is transparent.
class ImageBuffer : public QCPAbstractPaintBuffer {
public:
    ImageBuffer(const Plot *plot, bool base, const QSize &size, double devicePixelRatio)
        : QCPAbstractPaintBuffer(size, devicePixelRatio), plot_(plot), base_(base) {
        ImageBuffer::reallocateBuffer();
    }

    QCPPainter *startPainting() override { return new QCPPainter(&image_); }

    void draw(QCPPainter *painter) const override {
        if (!painter || !painter->isActive() || underData_) return;
        if (opaque_) {
            const QPainter::CompositionMode mode = painter->compositionMode();
            painter->setCompositionMode(QPainter::CompositionMode_Source);
            painter->drawImage(0, 0, image_);
            painter->setCompositionMode(mode);
        } else if (base_ || !qFuzzyCompare(image_.devicePixelRatio(), 1.0)) {
            painter->drawImage(0, 0, image_);
        } else {
            // Above the data: blended where something was drawn only (the
            // axes: a strip along two edges), not over the whole plot.
            if (!spansValid_) findSpans();
            for (const QRect &r : spans_) painter->drawImage(r.topLeft(), image_, r);
        }
    }

    void clear(const QColor &colour) override {
        opaque_ = base_ && plot_->opaqueBuffer();
        image_.fill(opaque_ ? plot_->backgroundBrush().color() : colour);
        spansValid_ = false;
    }

    void donePainting() override { spansValid_ = false; }

    // Cleared to the opaque background at the last replot.
    bool opaque() const { return opaque_; }
    const QImage &image() const { return image_; }
    void setUnderData(bool under) { underData_ = under; }

protected:
    void reallocateBuffer() override {
        setInvalidated();
        const bool scaled = !qFuzzyCompare(1.0, mDevicePixelRatio);
        // With alpha even when opaque: text is blended into it as into
        // QCustomPlot's own pixmap buffer (an image without alpha would
        // blend it with gamma correction, a shade apart).
        image_ = QImage(scaled ? mSize * mDevicePixelRatio : mSize, QImage::Format_ARGB32_Premultiplied);
        image_.setDevicePixelRatio(scaled ? mDevicePixelRatio : 1.0);
        image_.fill(Qt::transparent);
        spansValid_ = false;
    }

private:
    // The rectangles that hold every pixel not fully transparent: per row
    // from the first to the last such pixel, rows alike merged.
    void findSpans() const {
        spans_.clear();
        const int w = image_.width();
        for (int y = 0; y < image_.height(); ++y) {
            const auto *row = reinterpret_cast<const QRgb *>(image_.constScanLine(y));
            int first = 0, last = w - 1;
            while (first < w && qAlpha(row[first]) == 0) ++first;
            if (first == w) continue;
            while (qAlpha(row[last]) == 0) --last;
            QRect *prev = spans_.isEmpty() ? nullptr : &spans_.last();
            if (prev && prev->bottom() == y - 1 && prev->left() == first && prev->right() == last) prev->setBottom(y);
            else spans_.append(QRect(first, y, last - first + 1, 1));
        }
        spansValid_ = true;
    }

    const Plot *plot_;
    const bool base_;
    QImage image_;
    bool opaque_ = false;
    bool underData_ = false;
    mutable QVector<QRect> spans_;
    mutable bool spansValid_ = false;
};

// The data layers' one image: a copy of the base buffer (background and
// grid) with the data layers drawn over it, lowest first.
struct DataCanvas {
    QSharedPointer<ImageBuffer> base;
    QImage image;
    bool stale = true;  // the base is to be copied in before the next drawing

    void refresh() {
        if (!stale) return;
        const QImage &from = base->image();
        if (image.size() != from.size() || image.format() != from.format() || !image.isDetached()) {
            image = QImage(from.size(), from.format());
            image.setDevicePixelRatio(from.devicePixelRatio());
        }
        std::memcpy(image.bits(), from.constBits(), size_t(from.sizeInBytes()));
        stale = false;
    }
};

// The buffer of one data layer (a buffered layer: QCustomPlot replots it on
// its own). The lowest one starts the canvas afresh when cleared and draws
// it, as a copy: it is opaque. The others draw onto it.
class DataBuffer : public QCPAbstractPaintBuffer {
public:
    DataBuffer(QSharedPointer<DataCanvas> canvas, bool lowest, const QSize &size, double devicePixelRatio)
        : QCPAbstractPaintBuffer(size, devicePixelRatio), canvas_(std::move(canvas)), lowest_(lowest) {}

    QCPPainter *startPainting() override {
        canvas_->refresh();
        return new QCPPainter(&canvas_->image);
    }

    void draw(QCPPainter *painter) const override {
        if (!lowest_ || !painter || !painter->isActive() || canvas_->stale) return;
        const QPainter::CompositionMode mode = painter->compositionMode();
        painter->setCompositionMode(QPainter::CompositionMode_Source);
        painter->drawImage(0, 0, canvas_->image);
        painter->setCompositionMode(mode);
    }

    void clear(const QColor &) override {
        if (lowest_) canvas_->stale = true;
    }

protected:
    void reallocateBuffer() override {
        setInvalidated();
        canvas_->stale = true;
    }

private:
    QSharedPointer<DataCanvas> canvas_;
    const bool lowest_;
};

ImageBuffer *baseOf(const QList<QSharedPointer<QCPAbstractPaintBuffer>> &buffers) {
    return buffers.isEmpty() ? nullptr : dynamic_cast<ImageBuffer *>(buffers.first().data());
}

}  // namespace

Plot::Plot(QWidget *parent) : QCustomPlot(parent) {
    // QCustomPlot keeps the buffers it has and adds its own only above
    // them, so the lowest one stays this one.
    auto base =
        QSharedPointer<QCPAbstractPaintBuffer>(new ImageBuffer(this, true, viewport().size(), mBufferDevicePixelRatio));
    if (mPaintBuffers.isEmpty()) mPaintBuffers.append(base);
    else mPaintBuffers[0] = base;
}

bool Plot::opaqueBuffer() const {
    return mBackgroundPixmap.isNull() && mBackgroundBrush.style() == Qt::SolidPattern &&
           mBackgroundBrush.color().rgba() == qRgba(0, 0, 0, 255);
}

void Plot::replotUpdate(QCustomPlot *plot) {
    if (auto *p = qobject_cast<Plot *>(plot)) {
        // From the first update on the layers are kept apart (this first
        // one is a full replot that arranges them): a plot that never shows
        // a run holds one buffer, not three.
        p->dataLayers_ = true;
        p->replotData();
    } else if (plot) {
        plot->replot(QCustomPlot::rpQueuedReplot);
    }
}

void Plot::replotDataOf(QCustomPlot *plot) {
    if (auto *p = qobject_cast<Plot *>(plot)) p->replotData();
    else if (plot) plot->replot(QCustomPlot::rpQueuedReplot);
}

void Plot::replotData() {
    if (dataReplotQueued_) return;
    dataReplotQueued_ = true;
    QMetaObject::invokeMethod(
        this, [this] { runDataReplot(); }, Qt::QueuedConnection);
}

void Plot::runDataReplot() {
    dataReplotQueued_ = false;
    if (mReplotQueued) return;  // a full replot is on its way
    if (!layered_ || data_.isEmpty() || hasInvalidatedPaintBuffers() || !(staticState() == drawnFor_)) {
        replot();
        return;
    }
    ++dataReplots_;
    // Each redraws its layer into the canvas (the lowest first starts it
    // afresh from the background) and asks for the repaint.
    for (QCPLayer *layer : qAsConst(data_)) layer->replot();
}

Plot::StaticState Plot::staticState() const {
    StaticState s;
    s.viewport = mViewport;
    for (QCPAxisRect *rect : axisRects()) {
        s.areas << rect->outerRect() << rect->rect();
        for (QCPAxis *axis : rect->axes()) {
            s.ranges << axis->range().lower << axis->range().upper;
            s.labels << axis->label();
            s.other << quintptr(axis->visible()) << quintptr(axis->scaleType()) << quintptr(axis->rangeReversed())
                    << quintptr(axis->ticker().data()) << quintptr(axis->tickLabels());
        }
    }
    return s;
}

void Plot::updateLayout() {
    QCustomPlot::updateLayout();
    arrangeLayers();
    // Every replot comes here first: what the static layers are drawn from.
    ++fullReplots_;
    drawnFor_ = staticState();
}

void Plot::arrangeLayers() {
    QCPLayer *main = layer(QStringLiteral("main")), *axes = layer(QStringLiteral("axes"));
    const bool layered = dataLayers_ && opaqueBuffer() && main && axes && axes->index() > main->index() &&
                         !mPaintBuffers.isEmpty() && baseOf(mPaintBuffers);
    QVector<QCPLayer *> data;
    if (layered)
        for (int i = main->index(); i < axes->index(); ++i) data << mLayers.at(i);
    const bool arranged =
        !layered || (mPaintBuffers.size() > data.size() && dynamic_cast<DataBuffer *>(mPaintBuffers.at(1).data()));
    if (layered == layered_ && data == data_ && arranged) return;
    // Layers from "main" up to the axes are buffered (each replotted on its
    // own), those below logical: QCustomPlot then puts everything below
    // into the base buffer and what is above into the buffers after them.
    for (QCPLayer *l : qAsConst(data_)) l->setMode(QCPLayer::lmLogical);
    layered_ = layered;
    data_ = data;
    auto base = mPaintBuffers.first().staticCast<ImageBuffer>();
    base->setUnderData(layered);
    mPaintBuffers.clear();
    mPaintBuffers.append(base);
    if (!layered) return;
    for (QCPLayer *l : qAsConst(data_)) l->setMode(QCPLayer::lmBuffered);
    for (int i = 0; i < main->index(); ++i) mLayers.at(i)->setMode(QCPLayer::lmLogical);
    auto canvas = QSharedPointer<DataCanvas>::create();
    canvas->base = base;
    for (int i = 0; i < data_.size(); ++i)
        mPaintBuffers.append(QSharedPointer<QCPAbstractPaintBuffer>(
            new DataBuffer(canvas, i == 0, viewport().size(), mBufferDevicePixelRatio)));
    mPaintBuffers.append(QSharedPointer<QCPAbstractPaintBuffer>(
        new ImageBuffer(this, false, viewport().size(), mBufferDevicePixelRatio)));
}

void Plot::paintEvent(QPaintEvent *event) {
    const ImageBuffer *base = baseOf(mPaintBuffers);
    // Until the buffer has been drawn for the current background and size,
    // as QCustomPlot paints: background first.
    if (!base || !base->opaque() || !opaqueBuffer() || base->size() != viewport().size()) {
        QCustomPlot::paintEvent(event);
        return;
    }
    QCPPainter painter(this);
    if (!painter.isActive()) return;
    for (const QSharedPointer<QCPAbstractPaintBuffer> &buffer : qAsConst(mPaintBuffers)) buffer->draw(&painter);
}

}  // namespace orvanta
