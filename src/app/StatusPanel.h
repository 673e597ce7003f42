#pragma once
#include <QObject>
#include <QString>

class QLabel;
class QMainWindow;

namespace orvanta {

// What the user must know without a box per event, in the main window's status
// bar: a permanent field for the instrument connection, one for the sweep
// recording (hidden while empty), and a report area for the latest event (a
// run that ended on its own, a file not written, a database that cannot be
// written). A report stays until the next one or clearReport(). Texts from the
// instrument can be arbitrarily long: every field keeps its first line, cut to
// kMaxChars characters, so the bar never grows. GUI thread only; the panel is a
// child of the window.
class StatusPanel : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxChars = 160;

    explicit StatusPanel(QMainWindow *main);

    void setConnection(const QString &text);
    void setRecording(const QString &text);
    void report(const QString &text);
    void clearReport();

    // What each field shows now (after cutting).
    QString connection() const;
    QString recording() const;
    QString lastReport() const;

    // The text as a field shows it: first line only, control characters
    // dropped, at most kMaxChars characters with an ellipsis when cut.
    static QString fieldText(const QString &text);

signals:
    void reported(const QString &text);

private:
    QLabel *connection_ = nullptr;
    QLabel *recording_ = nullptr;
    QLabel *report_ = nullptr;
};

}  // namespace orvanta
