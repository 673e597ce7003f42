#pragma once
// One of the four frequency markers M1..M4 as data: where it sits (snapped to
// a reading of its linked trace), its type ("Normal", "Max" and "Min" follow
// the peak search, "Off"), its delta line (offset and readout kind) and the
// readout texts, computed from the trace model's data. No widgets: the
// spectrum graph draws it (display/MarkerView) and its controls set it.
// GUI thread only; the marker lives as long as the application.
#include <QObject>
#include <QString>

#include "markers/MarkerContext.h"
#include "markers/PeakSearch.h"

namespace orvanta {

class Marker : public QObject {
    Q_OBJECT
public:
    // Where a marker starts before anything places it, in Hz.
    static constexpr double kInitialPosition = 88;

    // name: "1".."4". context must outlive the marker.
    Marker(const QString &name, MarkerContext *context, QObject *parent = nullptr);

    // Start-up, after the type, trace and rank are set: the stored position
    // (when there is one), the delta line unused.
    void setup();
    // The type list's entry: "Normal", "Max", "Min"; "Off" or no entry at
    // all hides the marker and ends its delta line.
    void setType(const QString &text);
    // Links the marker to trace 1..4 (clamped).
    void linkTrace(int setting);
    // Rank 1..9 of a Max/Min marker's pick.
    void setRank(int setting);

    // ---- placement (each then refreshes; none when "Off") ----
    void start();   // to the start frequency
    void spread();  // into the sweep when outside it: M{n} to start + 0.2 n span
    // The marker line was moved to `position` (a drag ending, or code): the
    // delta line keeps its offset.
    void moveTo(double position);
    // The keyboard: `points` readings of the linked trace to the right on
    // the graph (negative: to the left), stopping at the ends; the delta
    // line keeps its offset and the readout follows. A Max or Min marker
    // goes back to its pick at the refresh.
    void step(int points);
    // The delta line was moved: its offset becomes position - marker.
    void moveDeltaTo(double position);
    // A click on the marker line: shows the delta line 2.5 % of the span
    // above the marker, or hides it (at 0) when shown. Not in zero span.
    void toggleDelta();
    // A click on the delta line: relative <-> absolute readout.
    void toggleDeltaReadout();

    // Places the marker on its trace's data as the model holds it now (the
    // peak search for Max and Min, else the nearest reading), reads its level
    // and writes the readouts. Then `changed`.
    void refresh();
    // The level the marker reads on `data` (a trace as it stood after one
    // sweep): where refresh() would place it, without moving it. NaN when
    // "Off" or without data.
    double levelOn(const TraceData &data) const;

    // ---- state ----
    QString name;
    int number() const { return name.toInt(); }
    QString markerType = QStringLiteral("Normal");
    bool isOff() const;
    int linked = 0;  // trace number 1..4, 0 until set up
    int level = 0;   // zero-based rank of a Max/Min pick
    // The marker line: hertz, or a point number in zero span.
    double position() const { return position_; }
    // The marker frequency, hertz: the line position, or in zero span (where
    // the line sits on a point number) the frequency it had before.
    double frequency() const { return inZeroSpan_ ? heldFrequency_ : position_; }
    bool inZeroSpan() const { return inZeroSpan_; }
    double dBm = -140;    // level at the marker point
    double maskFreq = 0;  // Hz, recomputed before each search
    // The delta line: shown, its position (0 = not in use), its offset from
    // the marker (Hz) and the kind of its readout.
    bool deltaShown() const { return deltaShown_; }
    double deltaPosition() const { return deltaPosition_; }
    double deltaF() const { return deltaF_; }
    bool deltaRelative = true;
    // The readout box ("M1 98.111MHz -45.3dBm") and whether it shows; the
    // delta line's label.
    const QString &readout() const { return readout_; }
    bool readoutShown() const { return readoutShown_; }
    const QString &deltaLabel() const { return deltaLabel_; }
    // The linked trace's colour name (empty when unknown).
    QString traceColour() const;
    QString savedColumn() const { return QStringLiteral("m%1f").arg(name); }
    MarkerContext *context() const { return ctx_; }

signals:
    // Something the graph shows of the marker changed.
    void changed();

private:
    // The marker line moves; the delta line keeps its offset (not in zero span).
    void place(double position);
    void placeDelta(double position);
    // Zero span begins or ends: the line moves between frequencies and point
    // numbers, the frequency and the delta line are kept for later.
    void enterZeroSpan(int points);
    void leaveZeroSpan();
    TraceData linkedData() const;
    // Where the marker sits on these data: the pick of a Max/Min marker,
    // else its position; then the nearest reading. -1 without a reading.
    int pointOn(const TraceData &data, bool zeroSpan, double *maskFreq) const;

    MarkerContext *ctx_;
    double position_ = kInitialPosition;
    double deltaPosition_ = 0;
    double deltaF_ = 0;
    bool deltaShown_ = false;
    QString readout_, deltaLabel_;
    bool readoutShown_ = false;
    bool inZeroSpan_ = false;
    double heldFrequency_ = 0;  // Hz, while in zero span
    bool deltaWasShown_ = false;
};

}  // namespace orvanta
