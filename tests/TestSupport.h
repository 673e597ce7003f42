#pragma once
// Shared fixtures for the Qt Test executables.
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "base/PopUp.h"

namespace orvanta::test {

// Points HOME and XDG_CONFIG_HOME at a fresh temporary directory, so that a
// test never touches the real per-user configuration, and the site-wide
// configuration directory (ORVANTA_SITE_CONFIG_DIR) at siteDir() inside it, so
// that a package installed on the machine (/etc/Orvanta) changes nothing.
// Keep it alive for the whole test (construct it before any application
// object).
class TempHome {
public:
    TempHome();
    ~TempHome();
    QString path() const { return dir_.path(); }
    QString configHome() const;  // XDG_CONFIG_HOME
    QString siteDir() const;     // ORVANTA_SITE_CONFIG_DIR, not created

private:
    QTemporaryDir dir_;
    QByteArray oldHome_, oldXdg_, oldSite_;
};

// Captures log lines (qInfo and above, bare text) while alive.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    QStringList lines() const;
    bool contains(const QString &line) const { return lines().contains(line); }
    void clear();
};

// Every test binary answers a pop-up that no PopUpRecorder expects with
// Cancel, after a warning, instead of showing a box that waits for a click.
PopUpAnswer unexpectedPopUp(const PopUpRequest &request);

// Answers every popUp() with `answer` and records the requests while alive.
class PopUpRecorder {
public:
    explicit PopUpRecorder(PopUpAnswer answer = PopUpAnswer::Ok);
    ~PopUpRecorder();
    void setAnswer(PopUpAnswer a) { answer_ = a; }
    // Answers in order; when used up, `answer` applies.
    void queueAnswers(QList<PopUpAnswer> answers) { queued_ = answers; }
    QList<PopUpRequest> requests;
    QStringList messages() const;

private:
    PopUpAnswer answer_;
    QList<PopUpAnswer> queued_;
};

// The source tree and the build's resource directory (forms, seed database,
// tools): $ORVANTA_SOURCE_DIR and $ORVANTA_RESOURCE_DIR when set, else the
// directories of the build the test belongs to.
QString sourceDir();
QString sourcePath(const QString &relative);
QString resourceDir();

}  // namespace orvanta::test

namespace orvanta {
// Readable names in a failed QCOMPARE of pop-up arguments (found by argument
// lookup); the caller owns the returned text, as QTest expects.
char *toString(PopUpIcon icon);
char *toString(PopUpButtons buttons);
char *toString(PopUpAnswer answer);
}  // namespace orvanta

// Answers and pop-up arguments as columns of data-driven tests.
Q_DECLARE_METATYPE(orvanta::PopUpAnswer)
Q_DECLARE_METATYPE(orvanta::PopUpIcon)
Q_DECLARE_METATYPE(orvanta::PopUpButtons)
