#pragma once
#include <QtDataVisualization/QValue3DAxisFormatter>

namespace orvanta {

// Labels for an axis of the 3D view, whose range is in world units (the
// surface is placed by a fixed transform, not by its data): the number shown
// for world coordinate w is scale * w + offset, with ticks at round values of
// that number, about five along the axis.
class SurfaceAxisFormatter : public QtDataVisualization::QValue3DAxisFormatter {
    Q_OBJECT
public:
    explicit SurfaceAxisFormatter(QObject *parent = nullptr);
    void setMapping(double scale, double offset);
    double scale() const { return scale_; }
    double offset() const { return offset_; }

    // A round step (1, 2 or 5 times a power of ten) near span / 5.
    static double tickStep(double span);

protected:
    QtDataVisualization::QValue3DAxisFormatter *createNewInstance() const override;
    void recalculate() override;
    QString stringForValue(qreal value, const QString &format) const override;
    void populateCopy(QtDataVisualization::QValue3DAxisFormatter &copy) const override;

private:
    double scale_ = 1, offset_ = 0;
    int decimals_ = 0;
};

}  // namespace orvanta
