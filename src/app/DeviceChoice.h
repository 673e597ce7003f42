#pragma once
#include <QDialog>
#include <QStringList>

class QListWidget;

namespace orvanta {

// The list of instruments found (model and port, one a line) from which the
// user picks the one to use: what Run offers when several are attached and
// none is chosen. Modal; GUI thread.
class DeviceChoice : public QDialog {
    Q_OBJECT
public:
    DeviceChoice(const QStringList &entries, QWidget *parent = nullptr);

    // Position of the chosen entry, or -1 when none is.
    int chosen() const;

    // Shows the list and returns the position chosen, or -1 (cancelled).
    static int ask(QWidget *parent, const QStringList &entries);

private:
    QListWidget *list_ = nullptr;
};

}  // namespace orvanta
