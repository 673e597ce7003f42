#pragma once
#include <QString>
#include <QUiLoader>
#include <stdexcept>

namespace orvanta {

// A form file could not be found or loaded. Start-up reports it on the error
// stream and exits with a failure status before any window shows.
class FormError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// QUiLoader that also knows the plot widgets of our forms: a plain loader
// silently turns a custom-widget entry into a QWidget.
class FormLoader : public QUiLoader {
public:
    using QUiLoader::QUiLoader;
    QWidget *createWidget(const QString &className, QWidget *parent = nullptr,
                          const QString &name = QString()) override;

    // Loads the form at path into a new widget (parent may be null). Throws
    // FormError when the file is missing or not a form.
    QWidget *loadFile(const QString &path, QWidget *parent = nullptr);
    // Loads the form's contents into `host` itself: host takes the form's
    // layout, size, title and children (used for the dialogs).
    void loadInto(const QString &path, QWidget *host);
};

// Resource lookup: full path of `filename` in the program's resource
// directory, or an empty string when there is no such file.
QString app_dir(const QString &filename);
// The program's resource directory (the directory of the executable).
QString resourceDirectory();

}  // namespace orvanta
