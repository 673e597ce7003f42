#include "display/Plot.h"

namespace orvanta {

namespace {

// The lowest paint buffer of a Plot: an image that QCustomPlot clears before
// it draws the lowest layers into it. With an opaque background it is
// cleared to that background (format RGB32, no alpha to blend), otherwise to
// the colour QCustomPlot asks for, as its own pixmap buffer does. Drawn as
// the lowest buffer of an opaque plot it is copied, not blended.
class BaseBuffer : public QCPAbstractPaintBuffer {
public:
    BaseBuffer(const Plot *plot, const QSize &size, double devicePixelRatio)
        : QCPAbstractPaintBuffer(size, devicePixelRatio), plot_(plot) {
        BaseBuffer::reallocateBuffer();
    }

    QCPPainter *startPainting() override {
        auto *painter = new QCPPainter(&image_);
        return painter;
    }

    void draw(QCPPainter *painter) const override {
        if (!painter || !painter->isActive()) return;
        if (opaque_) {
            const QPainter::CompositionMode mode = painter->compositionMode();
            painter->setCompositionMode(QPainter::CompositionMode_Source);
            painter->drawImage(0, 0, image_);
            painter->setCompositionMode(mode);
        } else {
            painter->drawImage(0, 0, image_);
        }
    }

    void clear(const QColor &colour) override {
        opaque_ = plot_->opaqueBuffer();
        image_.fill(opaque_ ? plot_->backgroundBrush().color() : colour);
    }

    // Cleared to the opaque background at the last replot.
    bool opaque() const { return opaque_; }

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
    }

private:
    const Plot *plot_;
    QImage image_;
    bool opaque_ = false;
};

}  // namespace

Plot::Plot(QWidget *parent) : QCustomPlot(parent) {
    // QCustomPlot keeps the buffers it has and adds its own only above
    // them, so the lowest one stays this one.
    auto base = QSharedPointer<QCPAbstractPaintBuffer>(new BaseBuffer(this, viewport().size(), mBufferDevicePixelRatio));
    if (mPaintBuffers.isEmpty())
        mPaintBuffers.append(base);
    else
        mPaintBuffers[0] = base;
}

bool Plot::opaqueBuffer() const {
    return mBackgroundPixmap.isNull() && mBackgroundBrush.style() == Qt::SolidPattern &&
           mBackgroundBrush.color().rgba() == qRgba(0, 0, 0, 255);
}

void Plot::paintEvent(QPaintEvent *event) {
    const auto *base = mPaintBuffers.isEmpty() ? nullptr : dynamic_cast<const BaseBuffer *>(mPaintBuffers.first().data());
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
