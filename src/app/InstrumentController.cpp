/*
 * Keeps the window's instrument controls in step with the InstrumentLink and turns the form into
 * receiver commands put on the link's commandQueue. The constructor wires the link's news (model
 * identified, device list changed, lost, several found, port not opened) to label updates, control
 * visibility and pop-ups. connectPassive and connectActive are called separately to wire the
 * form's own controls to testComPort and the builders. refuseRun gates a run and queueRunSettings
 * prepares it. The LNA and attenuator builders share one rule: an LNA in use forces the attenuator
 * to manual 0 with both attenuator controls disabled.
 */
#include "app/InstrumentController.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>

#include "app/DeviceChoice.h"
#include "base/PopUp.h"
#include "base/UserTexts.h"
#include "link/Commands.h"
#include "link/InstrumentLink.h"
#include "link/ShellExchange.h"
#include "sweep/RunState.h"

namespace orvanta {

namespace cmd = orvanta::commands;

namespace {
// Shown at most once per controller, guarded by severalShown_.
const QString kSeveralDevices = QStringLiteral("Several devices detected.  Choose device in Settings > Preferences");
const QString kNoVersionLabel = QStringLiteral("not connected");
const QString kNoBatteryLabel = QStringLiteral("\u2013");
// The labels show the instrument's answers, but never more than this.
constexpr int kBatteryLabelMax = 32;
constexpr int kVersionLabelMax = 48;

// Instrument text as a label shows it: control bytes written out (\x00),
// one short line.
QString cut(const QString &reply, int max) {
    // shell::logText writes control bytes out, so the length checked below is that of the escaped
    // text, which can be longer than the reply itself.
    QString text = shell::logText(reply);
    // Keeps max - 1 characters and adds an ellipsis, so the result never exceeds max: with max 32,
    // a 40-character text becomes 31 characters plus the ellipsis, while a text of exactly 32
    // stays whole.
    if (text.size() > max) text = text.left(max - 1) + QChar(0x2026);
    return text;
}
}  // namespace

// chooser starts as DeviceChoice::ask; it is a public field so another chooser can replace it.
InstrumentController::InstrumentController(const InstrumentWidgets &widgets, InstrumentLink &link, RunState &state,
                                           QObject *parent)
    : QObject(parent), chooser(&DeviceChoice::ask), w_(widgets), link_(link), state_(state) {
    // What the instrument says is text, never markup a label would render.
    for (QLabel *label : {w_.battery, w_.version})
        if (label) label->setTextFormat(Qt::PlainText);
    // The link's ultraMaxMHz is seeded from the box here and then follows every value change, so
    // the two never disagree.
    if (w_.maxFreqBox) {
        link_.ultraMaxMHz = w_.maxFreqBox->value();
        connect(w_.maxFreqBox, QOverload<int>::of(&QSpinBox::valueChanged), this,
                [this](int mhz) { link_.ultraMaxMHz = mhz; });
    }
    connect(&link_, &InstrumentLink::modelIdentified, this, &InstrumentController::modelIdentified);
    connect(&link_, &InstrumentLink::devicesChanged, this, &InstrumentController::refreshDeviceBox);
    connect(&link_, &InstrumentLink::lost, this, &InstrumentController::showLost);
    connect(&link_, &InstrumentLink::severalFound, this, [this] {
        // Once per run; afterwards the status bar (and Run) offer the choice.
        if (severalShown_) return;
        // severalShown_ is only ever set in this file, so later "several found" news from the link
        // shows no pop-up.
        severalShown_ = true;
        popUp(w_.mainWindow, kSeveralDevices, PopUpButtons::Ok, PopUpIcon::Info);
    });
    connect(&link_, &InstrumentLink::cannotOpen, this,
            [this] { popUp(w_.mainWindow, text::serialPortException(), PopUpButtons::Ok, PopUpIcon::Critical); });
}

// ---------------------------------------------------------------- the link's news

void InstrumentController::modelIdentified(bool ultra) {
    // Only the Ultra shows and enables the LNA box.
    if (w_.lna_box) {
        w_.lna_box->setVisible(ultra);
        w_.lna_box->setEnabled(ultra);
    }
    if (!ultra) {
        // A stored "LNA on" is the Ultra's: the basic model has no LNA, so
        // it neither locks the attenuator nor is sent (the box keeps it for
        // the next Ultra).
        if (w_.atten_auto) w_.atten_auto->setEnabled(true);
        // With no LNA, the attenuator box is editable exactly when automatic attenuation is off or
        // its check box is missing.
        if (w_.atten_box) w_.atten_box->setEnabled(!(w_.atten_auto && w_.atten_auto->isChecked()));
    }
    // Preferences that only the Ultra has: its clock and its frequency range.
    for (QWidget *w : {static_cast<QWidget *>(w_.maxFreqBox), static_cast<QWidget *>(w_.syncTime)}) {
        if (!w) continue;
        w->setVisible(ultra);
        // A label whose buddy is the control is hidden or shown with it, so no caption is left
        // without its field; only the control's parent's labels are searched.
        if (!w->parentWidget()) continue;
        for (QLabel *label : w->parentWidget()->findChildren<QLabel *>())
            if (label->buddy() == w) label->setVisible(ultra);
    }
    // Runs on every identification, and setTime itself checks for an Ultra with syncTime checked
    // before queueing the clock.
    setTime();
    // The answer as it came, but one short line: a runaway reply must not
    // widen the window.
    if (w_.battery)
        w_.battery->setText(cut(link_.batteryText.section(QLatin1Char('\n'), 0, 0).trimmed(), kBatteryLabelMax));
    if (w_.version) w_.version->setText(cut(cmd::instrumentName(link_.firmware), kVersionLabelMax));
}

// Back to the texts shown before any instrument is identified.
void InstrumentController::showLost() {
    if (w_.version) w_.version->setText(kNoVersionLabel);
    if (w_.battery) w_.battery->setText(kNoBatteryLabel);
}

void InstrumentController::refreshDeviceBox() {
    QComboBox *box = w_.deviceBox;
    if (!box) return;
    // The refill emits none of the box's signals, so clearing and setting the index are not taken
    // for a change of device.
    const QSignalBlocker block(box);
    box->clear();
    box->addItems(link_.deviceEntries());
    box->setCurrentIndex(link_.currentEntry());
}

void InstrumentController::testComPort(int index) {
    // A running scan holds the port, so switching device is refused with a pop-up and the link is
    // not asked.
    if (state_.threadRunning) {
        popUp(w_.mainWindow, QStringLiteral("Cannot change device whilst a scan is running"), PopUpButtons::Ok,
              PopUpIcon::Info);
        return;
    }
    link_.testComPort(index);
}

// ---------------------------------------------------------------- Run

bool InstrumentController::refuseRun(const QString &notFound) {
    switch (link_.refuseRun()) {
    case RunRefusal::None:
        return false;
    // Identifying and Returning refuse without a pop-up.
    case RunRefusal::Identifying:
    case RunRefusal::Returning:
        return true;  // said in the status bar
    case RunRefusal::Choosing:
        chooseDevice();
        return true;
    case RunRefusal::NotTinySA: {
        const LinkStatus &s = link_.linkStatus();
        // Only the answer's first line, trimmed and at most 60 characters, is quoted; an empty one
        // gives the "did not answer" wording.
        const QString answer = s.answer.section(QLatin1Char('\n'), 0, 0).trimmed().left(60);
        popUp(w_.mainWindow,
              answer.isEmpty()
                  ? QStringLiteral("The instrument on %1 did not answer as a tinySA").arg(s.device)
                  : QStringLiteral("The instrument on %1 is not a tinySA: it answered \"%2\"").arg(s.device, answer),
              PopUpButtons::Ok, PopUpIcon::Critical);
        return true;
    }
    case RunRefusal::NotFound:
        // NotFound leaves the switch for the pop-up below, which shows the caller's notFound text.
        break;
    }
    popUp(w_.mainWindow, notFound, PopUpButtons::Ok, PopUpIcon::Critical);
    return true;
}

void InstrumentController::chooseDevice() {
    // With no chooser, -1 is passed on to the link.
    const int chosen = chooser ? chooser(w_.mainWindow, link_.choiceEntries()) : -1;
    link_.choose(chosen);
}

void InstrumentController::queueRunSettings() {
    // lna() runs after attenuator(): when the LNA is in use, its "manual, 0" attenuator command is
    // queued after the form's value and so is the one the instrument keeps.
    attenuator();
    lna();
    spur();
}

// ---------------------------------------------------------------- builders

bool InstrumentController::lnaInUse() const {
    // Any model other than Model::Basic counts as able to have an LNA.
    return w_.lna_box && w_.lna_box->isChecked() && link_.model != Model::Basic;
}

void InstrumentController::spur() {
    // Without a spur box the command is built from "auto"; whether the model is the Ultra is
    // passed along with the text.
    const QString text = w_.spur_box ? w_.spur_box->currentText() : QStringLiteral("auto");
    link_.commandQueue.put(cmd::spurCommand(text, link_.model == Model::Ultra));
}

void InstrumentController::lna() {
    // LNA in use: automatic attenuation off and locked, attenuator at 0 and locked, then
    // attenuate(manual, 0) and LNA on are queued.
    if (lnaInUse()) {
        if (w_.atten_auto) {
            w_.atten_auto->setEnabled(false);
            w_.atten_auto->setChecked(false);
        }
        if (w_.atten_box) {
            w_.atten_box->setEnabled(false);
            // attenuator() then sees automatic off and lnaInUse, so it keeps the box disabled.
            w_.atten_box->setValue(0);  // fires attenuator() when the value changes
        }
        link_.commandQueue.put(cmd::attenuateCommand(false, 0));
        link_.commandQueue.put(cmd::lnaCommand(true));
    } else {
        // LNA not in use: automatic attenuation is turned back on, and an automatic attenuate
        // command is queued.
        if (w_.atten_auto) {
            w_.atten_auto->setEnabled(true);
            w_.atten_auto->setChecked(true);
        }
        link_.commandQueue.put(cmd::attenuateCommand(true, 0));
        // The basic model has no LNA: it would only answer "lna?".
        if (link_.model != Model::Basic) link_.commandQueue.put(cmd::lnaCommand(false));
    }
}

void InstrumentController::attenuator() {
    // Automatic only when the check box exists and is checked; without a box the value sent is 0.
    const bool automatic = w_.atten_auto && w_.atten_auto->isChecked();
    const int value = w_.atten_box ? w_.atten_box->value() : 0;
    // The box is editable only when neither automatic attenuation nor the LNA holds it.
    if (w_.atten_box) w_.atten_box->setEnabled(!automatic && !lnaInUse());
    link_.commandQueue.put(cmd::attenuateCommand(automatic, value));
}

void InstrumentController::sampleRep() {
    // Without the control, a repeat count of 1 is sent.
    link_.commandQueue.put(cmd::repeatCommand(w_.sampleRepeat ? w_.sampleRepeat->value() : 1));
}

void InstrumentController::setTime() {
    // Only for an Ultra with syncTime present and checked; the clock is the PC's local time at the
    // moment of queueing.
    if (link_.model != Model::Ultra || !w_.syncTime || !w_.syncTime->isChecked()) return;
    link_.commandQueue.put(cmd::clockCommand(QDateTime::currentDateTime()));
}

// ---------------------------------------------------------------- wiring

void InstrumentController::connectPassive() {
    if (w_.deviceBox)
        connect(w_.deviceBox, QOverload<int>::of(&QComboBox::activated), this, &InstrumentController::testComPort);
}

void InstrumentController::connectActive() {
    // valueChanged also fires on programmatic changes, such as lna()'s setValue(0), whereas
    // clicked fires only on user clicks, not on setChecked.
    if (w_.atten_box)
        connect(w_.atten_box, QOverload<int>::of(&QSpinBox::valueChanged), this, &InstrumentController::attenuator);
    if (w_.atten_auto) connect(w_.atten_auto, &QCheckBox::clicked, this, &InstrumentController::attenuator);
    if (w_.spur_box)
        connect(w_.spur_box, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &InstrumentController::spur);
    if (w_.lna_box) connect(w_.lna_box, &QAbstractButton::clicked, this, &InstrumentController::lna);
    if (w_.sampleRepeat)
        connect(w_.sampleRepeat, QOverload<int>::of(&QSpinBox::valueChanged), this, &InstrumentController::sampleRep);
}

}  // namespace orvanta
