#pragma once
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class QCustomPlot;

namespace orvanta {

class TextBox;

// The frequency and level under the mouse pointer, in a box at the top-right
// corner of the spectrum graph's plot area; hidden while the pointer is
// outside the plot area. GUI thread only. Not a child of the plot: its box
// must go before the plot's items do, or after the plot altogether.
class PointerReadout : public QObject {
    Q_OBJECT
public:
    // zeroSpan: whether the x axis holds point numbers rather than hertz.
    PointerReadout(QCustomPlot *graph, std::function<bool()> zeroSpan, QObject *parent = nullptr);
    ~PointerReadout() override;

    // The readout for a pointer at `pos` (widget pixels); hidden outside the
    // plot area.
    void pointerAt(const QPointF &pos);
    void hide();
    bool isShown() const;
    QString text() const;
    TextBox *box() const { return box_.get(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QCustomPlot> graph_;
    std::function<bool()> zeroSpan_;
    std::unique_ptr<TextBox> box_;
};

}  // namespace orvanta
