#pragma once
// How a marker shows on the spectrum graph and which controls set it: the
// draggable marker line with its label and glyph, the dashed delta line with
// its readout label, the readout box in the top-left corner of the plot area,
// the preset marker lines kept on M1 and M2, and the marker's type list,
// trace and rank boxes. What the marker is and reads is the Marker's
// (markers/); this draws it and hands the user's drags, clicks and choices to
// it. GUI thread only; the view lives as long as the application.
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QString>
#include <memory>

class QComboBox;
class QCustomPlot;
class QSpinBox;
class QWidget;

namespace orvanta {

class InfiniteLine;
class Marker;
class TextBox;

// The marker's own controls on the main window.
struct MarkerControls {
    QComboBox *type = nullptr;  // m{n}_type
    QSpinBox *trace = nullptr;  // m{n}trace, 1..4
    QSpinBox *track = nullptr;  // m{n}track, rank 1..9

    static MarkerControls find(QWidget *mainWindow, int n);
};

class MarkerView : public QObject {
    Q_OBJECT
public:
    // box: readout offset in box heights (0.1, 0.9, 1.7, 2.5). The marker
    // must outlive the view.
    MarkerView(Marker &marker, QCustomPlot *graph, double box, const MarkerControls &controls,
               QObject *parent = nullptr);
    ~MarkerView() override;

    // Second start-up phase: the type, trace and rank from the controls, the
    // stored position, the colour of the lines (called with "yellow").
    void setup(const QString &colour);
    // The controls (passive wiring) and the line drags (active wiring, after
    // setup). The line clicks are connected at creation.
    void connectControls();
    void connectPositionChanges();
    // Shows what the marker holds now (on every change of it).
    void draw();

    // Preset marker lines (kept on M1 and M2): a dashed, fixed line at freq
    // (Hz) in colour; labelled with name when `labelled`, near the top for a
    // band edge (band) and near the bottom for a fixed marker.
    void addFreqMarker(double freq, const QString &colour, const QString &name, bool band, bool labelled);
    void delFreqMarkers();

    // The readout box in the top-left corner of the plot (the default) or
    // in the top-right one (when the strongest signal lies under the left).
    void setReadoutOnRight(bool right);
    bool readoutOnRight() const { return readoutOnRight_; }

    // The marker the keyboard moves (display/MarkerKeys) is drawn with a
    // wider line.
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }

    Marker &marker() const { return marker_; }
    QCustomPlot *graph() const;  // the spectrum graph the lines are on
    QComboBox *typeBox() const { return controls_.type; }
    QSpinBox *traceBox() const { return controls_.trace; }
    QSpinBox *rankBox() const { return controls_.track; }

    InfiniteLine *line = nullptr;       // owned (child QObject)
    InfiniteLine *deltaline = nullptr;  // owned; position 0 = not in use
    std::unique_ptr<TextBox> markerBox;
    QQueue<InfiniteLine *> fifo;         // preset marker lines, owned
    InfiniteLine *lastPreset = nullptr;  // the preset marker line drawn last

private:
    void replot();

    Marker &marker_;
    QPointer<QCustomPlot> graph_;
    MarkerControls controls_;
    bool applying_ = false;
    bool selected_ = false;
    bool readoutOnRight_ = false;
    double boxOffset_ = 0;        // readout offset in box heights
    QColor colour_ = Qt::yellow;  // the lines are being moved to the marker's state, not by the user
};

}  // namespace orvanta
