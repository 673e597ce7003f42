#pragma once
#include <QString>
#include <QStringList>
#include <QVector>
#include <qcustomplot.h>

namespace orvanta {

// Tick labels with an SI prefix and unit chosen for the whole axis from its
// largest tick ("100 MHz", "2.45 GHz"), with just enough decimals to tell
// neighbouring ticks apart. An empty unit gives plain numbers (the "Time"
// axis of zero span, which counts points).
QStringList siTickLabels(const QVector<double> &ticks, const QString &unit);

// Axis ticker using siTickLabels. unit: "Hz" on the spectrum graph.
class SiTicker : public QCPAxisTicker {
public:
    explicit SiTicker(const QString &unit = QStringLiteral("Hz")) : unit_(unit) {}
    void setUnit(const QString &unit) { unit_ = unit; }
    QString unit() const { return unit_; }

protected:
    QVector<QString> createLabelVector(const QVector<double> &ticks, const QLocale &locale, QChar formatChar,
                                       int precision) override;

private:
    QString unit_;
};

}  // namespace orvanta
