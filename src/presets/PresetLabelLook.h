#pragma once
#include <QObject>

class QCheckBox;

namespace orvanta {

// How the main screen's tri-state "Labels" box shows its state. Its middle
// state means "labels shown", the usual one, but styles draw a middle state
// as a dimmed square that reads as "off" or "not available". The box is drawn
// checked in both on states, and its text tells them apart: "Labels" (off, or
// shown) and "Labels upright" (shown, the fixed markers' labels turned
// upright). The check state itself, which the rest of the program reads and
// stores, is left alone. Lives as long as the box (its child); GUI thread only.
class PresetLabelLook : public QObject {
    Q_OBJECT
public:
    explicit PresetLabelLook(QCheckBox *box);

    // The box's text for a check state.
    static QString textFor(int checkState);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCheckBox *box_;
};

}  // namespace orvanta
