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

// QUiLoader for our forms. They use Qt's standard widgets only, plus the plot
// widgets this loader makes itself (a plain loader silently turns a
// custom-widget entry into a QWidget), so no Qt Designer plugin is ever
// loaded: the machine's plugins (web views, Python, Qt Quick) would cost tens
// of megabytes and start-up time for nothing.
class FormLoader : public QUiLoader {
public:
    explicit FormLoader(QObject *parent = nullptr);

    QWidget *createWidget(const QString &className, QWidget *parent = nullptr,
                          const QString &name = QString()) override;

    // Loads the form at path into a new widget (parent may be null). Throws
    // FormError when the file is missing or not a form.
    QWidget *loadFile(const QString &path, QWidget *parent = nullptr);
    // Builds the form on `host` itself: host becomes the form's top-level
    // widget and takes its object name, title, size, layout and children, as
    // if the form had created it. The form's top-level class must be host's
    // class or one it inherits (a QDialog form for a QDialog subclass), so the
    // window is one widget: Escape and closing act on it, not on an inner copy.
    // Throws FormError as loadFile does.
    void loadInto(const QString &path, QWidget *host);

private:
    struct NoLibraryPaths;
    FormLoader(QObject *parent, const NoLibraryPaths &);

    QWidget *host_ = nullptr;  // taken by the next top-level widget the form asks for
    QString refused_;          // why the host could not stand for the form's top level
};

// Resource lookup: full path of `filename` in the program's resource
// directory, or an empty string when there is no such file.
QString app_dir(const QString &filename);
// The program's resource directory (the directory of the executable).
QString resourceDirectory();

}  // namespace orvanta
