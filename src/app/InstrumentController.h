#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;
class QWidget;

namespace orvanta {

class InstrumentLink;
struct RunState;

// The controls that show the instrument and set its receiver, looked up once
// at start-up. Any may be null in tests that do not need them.
struct InstrumentWidgets {
    QWidget *mainWindow = nullptr;   // pop-ups are shown here
    QComboBox *deviceBox = nullptr;  // settings: the instruments found
    QSpinBox *maxFreqBox = nullptr;  // settings, MHz: the Ultra's highest frequency
    QCheckBox *syncTime = nullptr;   // settings: set the Ultra's clock at its set-up
    QLabel *battery = nullptr;
    QLabel *version = nullptr;
    QComboBox *spur_box = nullptr;
    QAbstractButton *lna_box = nullptr;
    QSpinBox *atten_box = nullptr;
    QCheckBox *atten_auto = nullptr;
    QSpinBox *sampleRepeat = nullptr;
};

// The instrument's side of the window: the device list, the battery and
// version labels, the controls of the model, the pop-ups of the link (several
// instruments, a port that cannot be opened, why Run cannot start), and the
// receiver commands built from the form (spur, LNA, attenuator, sample
// repeat, the clock), which it queues on the link. GUI thread only.
class InstrumentController : public QObject {
    Q_OBJECT
public:
    InstrumentController(const InstrumentWidgets &widgets, InstrumentLink &link, RunState &state,
                         QObject *parent = nullptr);

    // Shows the instruments found (one entry each) and returns the position
    // chosen, or -1. Defaults to DeviceChoice::ask.
    std::function<int(QWidget *parent, const QStringList &entries)> chooser;

    const InstrumentWidgets &widgets() const { return w_; }

    // ---- Run ----
    // True when Run cannot start now, after telling the user why: the choice
    // of instrument when several are found, that the port is not a tinySA or
    // did not answer, that identification is still going on (the run then
    // starts when it is done), or notFound.
    bool refuseRun(const QString &notFound);
    // Queues what a run starts with: the attenuator, the LNA and the spur.
    void queueRunSettings();

    // ---- command builders (queue on the link; touch only the controls) ----
    // lna_box is checked and the instrument may have an LNA (not a basic model).
    bool lnaInUse() const;
    void spur();
    void lna();
    void attenuator();
    void sampleRep();
    // The Ultra's clock from the PC's, when syncTime is checked.
    void setTime();

    // The user chose entry `index` of deviceBox: refused while a job holds the port.
    void testComPort(int index);

    // ---- wiring ----
    void connectPassive();  // deviceBox
    void connectActive();   // atten_box, atten_auto, spur_box, lna_box, sampleRepeat

private:
    void modelIdentified(bool ultra);
    void refreshDeviceBox();
    void chooseDevice();
    void showLost();

    InstrumentWidgets w_;
    InstrumentLink &link_;
    RunState &state_;
    bool severalShown_ = false;  // the several-devices pop-up was shown once
};

}  // namespace orvanta
