#pragma once
// One of the four frequency markers M1..M4 of the spectrum graph: a draggable
// vertical line that snaps to a point of its linked trace, a readout box in
// the top-left corner of the plot area, and a dashed delta line with a
// relative or absolute readout. "Max" and "Min" markers follow the peak
// search. GUI thread only; the marker lives as long as the application.
#include <QElapsedTimer>
#include <QObject>
#include <QQueue>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>

#include "markers/MarkerContext.h"
#include "markers/PeakSearch.h"

class QComboBox;
class QCPAxisRect;
class QCPCurve;
class QDoubleSpinBox;
class QSpinBox;

namespace orvanta {

class InfiniteLine;
class TextBox;

class Marker : public QObject {
    Q_OBJECT
public:
    // name: "1".."4"; box: readout offset in box heights (0.1, 0.9, 1.7, 2.5).
    Marker(const QString &name, double box, MarkerContext *context, const MarkerControls &controls,
           QObject *parent = nullptr);
    ~Marker() override;

    // Second start-up phase: saved position, colours, type, trace, rank,
    // delta line reset. Called with "yellow".
    void setup(const QString &colour);
    void mType();                 // type from the type list
    void traceLink(int setting);  // link to trace 1..4
    void setLevel(int setting);   // rank 1..9
    void start();                 // to the start frequency (not when "Off")
    void spread();                // into the sweep when outside it (not when "Off")
    void lineClicked();           // show / hide the delta line
    void deltaClicked();          // relative <-> absolute delta readout
    void setDelta();              // marker line moved: delta line follows, refresh
    void deltaMoved();            // delta line moved: new deltaF, refresh
    // Positions the marker (peak search, snap), reads its level and writes
    // the readouts. Re-entry through the lines' position notifications is
    // folded into at most a few passes of the outer call.
    void updateMarker();

    // opt 0: type list, 1: trace spin box, 3: rank spin box (QWidget *);
    // opt 2: the saved-frequency column "m{n}f" (QString). Else invalid.
    QVariant guiRef(int opt) const;
    QComboBox *typeBox() const { return controls_.type; }
    QSpinBox *traceBox() const { return controls_.trace; }
    QSpinBox *rankBox() const { return controls_.track; }
    QString savedColumn() const { return QStringLiteral("m%1f").arg(name); }

    // Connections of the controls (passive wiring) and of the line positions
    // (active wiring, after setup). The line clicks are connected at creation.
    void connectControls();
    void connectPositionChanges();

    int number() const { return name.toInt(); }
    // The marker frequency, hertz: the line position, or in zero span (where
    // the line sits on a point number) the frequency it had before.
    double frequency() const;
    bool inZeroSpan() const { return inZeroSpan_; }
    // "Off", or no type at all: hidden, skipped by placement and the analysis windows.
    bool isOff() const;
    const MarkerTrace *linkedTrace() const;
    MarkerContext *context() const { return ctx_; }

    // Preset marker lines (kept on M1 and M2): a dashed, fixed line at freq
    // (Hz) in colour; labelled with name when `labelled`, near the top for a
    // band edge (band) and near the bottom for a fixed marker.
    void addFreqMarker(double freq, const QString &colour, const QString &name, bool band, bool labelled);
    void delFreqMarkers();

    // Fields, as the other subsystems use them.
    QString name;
    int linked = 0;  // trace number 1..4, 0 until set up
    int level = 1;   // zero-based rank of a Max/Min marker
    QString markerType = QStringLiteral("Normal");
    InfiniteLine *line = nullptr;       // owned (child QObject)
    InfiniteLine *deltaline = nullptr;  // owned; position 0 = not in use
    double deltaF = 0;                  // delta position - marker position, Hz
    bool deltaRelative = true;
    std::unique_ptr<TextBox> markerBox;
    QQueue<InfiniteLine *> fifo;     // preset marker lines, owned
    InfiniteLine *marker = nullptr;  // the preset marker line drawn last
    double dBm = -140;               // level at the marker point

    // Per-marker state of the peak search and the analysis windows.
    double maskFreq = 0;           // Hz, recomputed before each search
    QCPAxisRect *tplot = nullptr;  // level-monitor plot, owned by its plot widget
    QCPCurve *polar = nullptr;     // antenna-pattern curve, owned by its plot
    QElapsedTimer runTimer;        // running while a pattern measurement is on
    QVector<double> sweeptime;     // s or degrees per pattern point
    QVector<double> amplitude;     // dBm per pattern point
    QVector<double> samples;       // dBm of the current manual heading

private:
    void refreshOnce();
    // Zero span begins or ends: the lines move between frequencies and
    // point numbers, the frequency and the delta line are kept for later.
    void enterZeroSpan(int points);
    void leaveZeroSpan();
    RbwSetting rbwSetting() const;
    double mhz(QDoubleSpinBox *box) const;
    void replot();

    MarkerContext *ctx_;
    MarkerControls controls_;
    QString colour_ = QStringLiteral("yellow");
    bool refreshing_ = false;
    bool refreshAgain_ = false;
    bool inZeroSpan_ = false;
    double heldFrequency_ = 0;  // Hz, while in zero span
    bool deltaWasShown_ = false;
};

}  // namespace orvanta
