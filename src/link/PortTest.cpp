#include "link/PortTest.h"

#include <QElapsedTimer>
#include <QThread>

#include "base/Log.h"
#include "link/Commands.h"
#include "link/Firmware.h"
#include "link/ShellExchange.h"

namespace orvanta {

namespace {
// An aborted stream has ended once the line is this long silent, seconds. The
// firmware's "}" comes from the sweep thread and may follow the prompt of
// "abort" by a USB frame or more.
constexpr double kStreamEndQuietS = 0.15;
// Longest wait for an aborted stream to end, seconds (on the worker pool).
constexpr double kStreamEndBudgetS = 1.0;

bool isCancelled(const shell::StopFlag *cancel) { return cancel && cancel->load() > 0; }

// Waits ms, or less when the test is cancelled.
void pause(int ms, const shell::StopFlag *cancel) {
    QElapsedTimer clock;
    clock.start();
    while (!isCancelled(cancel) && clock.elapsed() < ms) QThread::msleep(qMin<qint64>(20, ms - clock.elapsed()));
}

// The reply to a question, within the port's read time-out; an endless
// reply is no answer.
QString ask(SerialStream &port, const char *command, const shell::StopFlag *cancel) {
    const shell::Reply r =
        shell::exchange(port, QByteArray(command), shell::Bounds{shell::kMaxReply, port.timeout()}, cancel);
    return r.end == shell::Reply::End::TooLong ? QString() : commands::decode(r.text);
}
}  // namespace

PortTestResult runPortTest(const PortInfo &port, const PortFactory &newPort, int retryMs,
                           const shell::StopFlag *cancel) {
    PortTestResult r;
    r.port = port;
    if (isCancelled(cancel)) {
        r.cancelled = true;
        return r;
    }
    std::unique_ptr<SerialStream> stream = newPort();
    r.opened = stream->open(port.device, commands::kBaud, &r.openError);
    logLine(QStringLiteral("Serial port %1 open: %2").arg(port.device, r.opened ? "True" : "False"));
    if (!r.opened) {
        logLine(
            QStringLiteral("Serial port exception. A possible cause is that your username is not in the "
                           "\"dialout\" group."));
        r.deviceMissing = stream->missingDevice();
        return r;
    }
    try {
        // A stream left running by an earlier session must not be read as
        // the first answer.
        const qint64 stale = shell::dropStale(*stream);
        for (int attempt = 0; attempt < 4; ++attempt) {
            if (isCancelled(cancel)) break;
            r.versionText = ask(*stream, "version\r", cancel);
            if (r.versionText.startsWith(QLatin1String("tinySA"))) {
                r.attempt = attempt;
                logLine(QStringLiteral("%1 test %2 : %3")
                            .arg(port.device)
                            .arg(attempt)
                            .arg(shell::logText(r.versionText.left(16))));
                break;
            }
            pause(retryMs, cancel);
        }
        const QStringList fields = commands::firmwareFields(r.versionText);
        if (!isCancelled(cancel) && r.attempt >= 0 && commands::isUsableFirmware(fields)) {
            // Still streaming sweeps for an earlier session ("version" is
            // answered in the middle of a stream): end the stream first, or
            // its closing "}" lands in the next reply.
            // (Firmware without "abort" has no "abort on" either: its shell
            // answers only once a scan is over.)
            if ((stale > 0 || stream->bytesWaiting() > 0) && firmware::hasAbort(firmware::parse(r.versionText))) {
                shell::send(*stream, "abort\r", shell::kCommandSeconds, cancel);
                shell::drainUntilQuiet(*stream, kStreamEndQuietS, kStreamEndBudgetS,
                                       [&] { return isCancelled(cancel); });
            }
            // "vbat" runs in the sweep thread: a stream that was silent when
            // looked for (a slow sweep, or one whose port was closed by the
            // earlier session) ends when vbat stops it, and its last points and
            // "}" come between the echo and the battery's own line.
            r.batteryText = ask(*stream, "vbat\r", cancel);
            const int streamEnd = r.batteryText.lastIndexOf(QLatin1Char('}'));
            if (streamEnd >= 0) r.batteryText = r.batteryText.mid(streamEnd + 1).trimmed();
        }
    } catch (const SerialError &) {
        r.lineLost = true;
        stream->close();
        return r;
    }
    if (isCancelled(cancel)) {
        r.cancelled = true;
        stream->close();
        return r;
    }
    r.stream = std::move(stream);
    return r;
}

}  // namespace orvanta
