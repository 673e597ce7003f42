#pragma once
#include <QMainWindow>
#include <QString>
#include <QWidget>
#include <stdexcept>

namespace orvanta {

class CustomDialogue;

// The eight windows loaded from their forms at start-up; they live for the
// whole run and are owned by the application shell.
struct Windows {
    QMainWindow *main = nullptr;     // "spectrum.ui"; window name Kelvo in mapping references
    QWidget *presetFreqs = nullptr;  // "bands.ui"
    QWidget *settings = nullptr;     // "settings.ui"
    QWidget *filebrowse = nullptr;   // "filebrowse.ui"
    QWidget *phasenoise = nullptr;   // "phasenoise.ui"
    QWidget *fading = nullptr;       // "fading.ui"
    QWidget *pattern = nullptr;      // "pattern.ui"
    QWidget *offset = nullptr;       // "offset.ui"

    // Window by its name in stored control references ("Kelvo" is the main
    // window); nullptr for an unknown name.
    QWidget *byName(const QString &name) const {
        if (name == QLatin1String("Kelvo")) return main;
        if (name == QLatin1String("presetFreqs")) return presetFreqs;
        if (name == QLatin1String("settings")) return settings;
        if (name == QLatin1String("filebrowse")) return filebrowse;
        if (name == QLatin1String("phasenoise")) return phasenoise;
        if (name == QLatin1String("fading")) return fading;
        if (name == QLatin1String("pattern")) return pattern;
        if (name == QLatin1String("offset")) return offset;
        return nullptr;
    }
};

// A control the code relies on is missing from its form: a packaging fault,
// reported at start-up before any window shows.
class MissingControl : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Looks a control up by object name, once, at start-up. Throws MissingControl
// when the form lacks it or it is of another kind.
template <class T>
T *control(QObject *window, const char *name) {
    T *w = window ? window->findChild<T *>(QString::fromLatin1(name)) : nullptr;
    if (!w) {
        throw MissingControl(std::string("control ") + name + " missing from " +
                             (window ? window->objectName().toStdString() : std::string("(no window)")));
    }
    return w;
}

}  // namespace orvanta
