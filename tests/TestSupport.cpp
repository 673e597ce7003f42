/*
 * Test fixtures. TempHome points HOME, XDG_CONFIG_HOME and ORVANTA_SITE_CONFIG_DIR into a
 * temporary directory and puts them back on destruction. LogCapture installs a Qt message handler
 * that records non-debug messages in one mutex-guarded list and echoes them to stderr.
 * PopUpRecorder swaps in a recording, answering pop-up handler and reinstalls unexpectedPopUp when
 * it dies, while a static initializer installs unexpectedPopUp as the binary loads. The directory
 * helpers prefer environment variables to paths fixed at build time, and the toString overloads
 * give QTest readable names.
 */
#include "TestSupport.h"

#include <mutex>
#include <QtGlobal>
#include <cstdio>

namespace orvanta::test {

namespace {
void restoreVariable(const char *name, const QByteArray &old) {
    // An empty old value counts as unset, so a variable that was set to an empty string ends up
    // unset.
    if (old.isEmpty()) qunsetenv(name);
    else qputenv(name, old);
}
}  // namespace

TempHome::TempHome()
    : oldHome_(qgetenv("HOME")), oldXdg_(qgetenv("XDG_CONFIG_HOME")), oldSite_(qgetenv("ORVANTA_SITE_CONFIG_DIR")) {
    qputenv("HOME", dir_.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", configHome().toLocal8Bit());
    qputenv("ORVANTA_SITE_CONFIG_DIR", siteDir().toLocal8Bit());
}

TempHome::~TempHome() {
    // HOME is always set back, so a HOME that was unset becomes an empty variable.
    qputenv("HOME", oldHome_);
    restoreVariable("XDG_CONFIG_HOME", oldXdg_);
    restoreVariable("ORVANTA_SITE_CONFIG_DIR", oldSite_);
}

QString TempHome::configHome() const { return dir_.path() + QStringLiteral("/.config"); }
QString TempHome::siteDir() const { return dir_.path() + QStringLiteral("/etc/Orvanta"); }

PopUpAnswer unexpectedPopUp(const PopUpRequest &request) {
    qWarning("pop-up no test expected, answered Cancel: %s", qPrintable(request.message));
    return PopUpAnswer::Cancel;
}

namespace {
// A real message box would wait for a click that never comes (until the
// test runner's time-out, 300 s): tests answer every pop-up, whether they
// expect one or not.
const bool popUpsAnswered = [] {
    // Runs during static initialization of this file, before main and before any test.
    setPopUpHandler(unexpectedPopUp);
    return true;
}();

std::mutex logMutex;  // not QMutex: ThreadSanitizer sees this one
// One list for every LogCapture: the constructor's clear() wipes lines that an outer capture
// holds.
QStringList logLines;
QtMessageHandler previousHandler = nullptr;

void captureHandler(QtMsgType type, const QMessageLogContext &, const QString &msg) {
    // Debug messages are neither recorded nor printed.
    if (type == QtDebugMsg) return;
    {
        std::lock_guard<std::mutex> lock(logMutex);
        logLines.append(msg);
    }
    const QByteArray t = msg.toLocal8Bit();
    // Echoed so that the test log still shows the message.
    std::fprintf(stderr, "%s\n", t.constData());
}
}  // namespace

LogCapture::LogCapture() {
    clear();
    // previousHandler is a single global, so nested captures restore properly only when destroyed
    // in reverse order.
    previousHandler = qInstallMessageHandler(captureHandler);
}
LogCapture::~LogCapture() { qInstallMessageHandler(previousHandler); }
QStringList LogCapture::lines() const {
    std::lock_guard<std::mutex> lock(logMutex);
    return logLines;
}
void LogCapture::clear() {
    std::lock_guard<std::mutex> lock(logMutex);
    logLines.clear();
}

PopUpRecorder::PopUpRecorder(PopUpAnswer answer) : answer_(answer) {
    // The handler captures this, so the recorder must outlive every pop-up it answers; the
    // destructor removes the handler.
    setPopUpHandler([this](const PopUpRequest &r) {
        requests.append(r);
        // Queued answers go first, one per request; after that answer_ applies.
        if (!queued_.isEmpty()) return queued_.takeFirst();
        return answer_;
    });
}
// Reinstalls unexpectedPopUp, not whatever handler was there before.
PopUpRecorder::~PopUpRecorder() { setPopUpHandler(unexpectedPopUp); }
QStringList PopUpRecorder::messages() const {
    QStringList out;
    for (const auto &r : requests) out << r.message;
    return out;
}

namespace {
// The variable when set (CTest sets both), else the build tree this test was
// built in, so that a test binary also runs on its own from a shell.
QString directory(const char *variable, const char *builtIn) {
    const QByteArray set = qgetenv(variable);
    // An empty variable counts as unset.
    return set.isEmpty() ? QString::fromLocal8Bit(builtIn) : QString::fromLocal8Bit(set);
}
}  // namespace

QString sourceDir() { return directory("ORVANTA_SOURCE_DIR", ORVANTA_BUILT_SOURCE_DIR); }
QString sourcePath(const QString &relative) { return sourceDir() + QLatin1Char('/') + relative; }
QString resourceDir() { return directory("ORVANTA_RESOURCE_DIR", ORVANTA_BUILT_RESOURCE_DIR); }

}  // namespace orvanta::test

namespace orvanta {
// qstrdup allocates with new[]; QTest deletes the text after printing it.
char *toString(PopUpIcon icon) {
    switch (icon) {
    case PopUpIcon::Info:
        return qstrdup("PopUpIcon::Info");
    case PopUpIcon::Warning:
        return qstrdup("PopUpIcon::Warning");
    case PopUpIcon::Critical:
        return qstrdup("PopUpIcon::Critical");
    case PopUpIcon::Question:
        return qstrdup("PopUpIcon::Question");
    }
    // Reached only for a value outside the enumerators.
    return qstrdup("PopUpIcon(?)");
}
char *toString(PopUpButtons buttons) {
    // Any value other than OkCancel prints as Ok.
    return qstrdup(buttons == PopUpButtons::OkCancel ? "PopUpButtons::OkCancel" : "PopUpButtons::Ok");
}
char *toString(PopUpAnswer answer) {
    return qstrdup(answer == PopUpAnswer::Ok ? "PopUpAnswer::Ok" : "PopUpAnswer::Cancel");
}
}  // namespace orvanta
