#pragma once
#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <atomic>
#include <functional>

#include "link/SerialStream.h"

// The exchanges with the instrument's shell over any SerialStream, as plain
// functions for the thread that holds the port (the measurement worker, a
// tool's transfer, the port test, the sending of queued commands). Every wait
// has a deadline, every reply a length bound, and a stop request ends a wait
// within a tenth of a second. Each exchange starts by dropping what an earlier
// one left unread, so a reply that outlived its deadline is never read as the
// next one, and it puts the port's read time-out back before it returns.
namespace orvanta::shell {

// Longest reply an exchange takes by default, bytes. The longest real text
// reply, a correction table, is a few kB; a full SD-card listing stays well
// below this.
inline constexpr int kMaxReply = 64 * 1024;
// Longest reply send() reads through to its prompt and discards, bytes:
// replies to settings are short, but a stream being aborted may still be
// flowing in front of the prompt.
inline constexpr int kMaxDiscarded = 1024 * 1024;
// Longest piece of instrument text one log line carries, characters.
inline constexpr int kMaxLogText = 200;
// Time an exchange may spend dropping input that keeps arriving before its
// command, ms.
inline constexpr int kDropBudgetMs = 200;
// Longest wait for a prompt of a command that sets something, s: the
// instrument's shell answers those at once; one that is silent this long is
// not answering.
inline constexpr double kCommandSeconds = 1.0;

// Stop requests of the thread that holds the port: 0 none, kCancel (end the
// waits of the exchange; the line may still be tidied), kAbandon (the
// application quits: end everything now).
inline constexpr int kCancel = 1;
inline constexpr int kAbandon = 2;
using StopFlag = std::atomic<int>;

// An abandon request as a stop for drainUntilQuiet; a Cancel lets the drain
// finish tidying the line.
inline std::function<bool()> abandoned(const StopFlag *stop) {
    return [stop] { return stop && stop->load() >= kAbandon; };
}

// Seconds on a clock, to the nanosecond the clock keeps.
inline double secondsSince(const QElapsedTimer &clock) { return clock.nsecsElapsed() / 1e9; }

struct Bounds {
    int maxBytes = kMaxReply;          // the echo, and the reply after it, each at most this long
    double seconds = kCommandSeconds;  // from the command to the prompt
    // After a reply cut for length, how long the exchange may spend discarding
    // what the instrument still sends (0: not at all).
    double tidySeconds = 2.0;
};

struct Reply {
    enum class End {
        Prompt,    // the prompt came
        TooLong,   // the echo or the reply passed Bounds::maxBytes
        TimedOut,  // no prompt within Bounds::seconds
        Stopped,   // a stop request ended the wait
    };
    // What came between the echo and the prompt, less the line end before the
    // prompt. Without a prompt: all that came after the echo (cut at the
    // bound); empty when no echo came.
    QByteArray text;
    End end = End::TimedOut;
    // After a cut reply the instrument went on sending past the tidying time:
    // further exchanges would only be cut too.
    bool lineBusy = false;
    bool complete() const { return end == End::Prompt; }
};

// A reply longer than its bound, for callers that treat it as a failure.
class ReplyTooLong : public SerialError {
public:
    using SerialError::SerialError;
};

// Drops the input an earlier exchange left unread: what is buffered and what
// the device has sent by now, without waiting for more. A device that sends
// without end costs at most budgetMs. Returns the number of bytes dropped.
qint64 dropStale(SerialStream &port, int budgetMs = kDropBudgetMs);

// Discards all waiting input, pausing 10 ms between reads, until none waits;
// at most budgetMs in all.
void clearBuffer(SerialStream &port, int budgetMs);

// Drops input until the line has been quiet for quietSeconds, at most
// maxSeconds in all, or until `stop` returns true (asked at least every tenth
// of a second). For what the firmware still sends on its own time after an
// exchange: the "}" that may follow an abort's prompt, the rest of a file
// whose transfer was refused. True when the line went quiet.
bool drainUntilQuiet(SerialStream &port, double quietSeconds, double maxSeconds,
                     const std::function<bool()> &stop = {});

// Reads up to and including `terminator` (never past it), at most maxBytes
// and `seconds`. *end tells how it ended (Prompt: the terminator came); the
// text read is returned in every case (cut at maxBytes). A stop request (any
// level) ends the wait.
QByteArray readBounded(SerialStream &port, const QByteArray &terminator, int maxBytes, double seconds,
                       const StopFlag *stop, Reply::End *end);

// One command (ended by CR) and its reply: drops leftovers, writes, skips the
// echo (the command's text, then CR LF) and reads up to the prompt "ch> ",
// within the bounds. What comes before the echo is not the reply (the late
// tail of an earlier one). A reply cut for length is followed by a discard of
// what keeps coming (Bounds::tidySeconds). Throws SerialError when the device
// fails.
Reply exchange(SerialStream &port, const QByteArray &command, const Bounds &bounds = {},
               const StopFlag *stop = nullptr);

// One command whose reply is not wanted: drops leftovers, writes, and reads
// through the first prompt (at most kMaxDiscarded bytes), whatever came before
// it, so that a stream still flowing in front of the prompt does not hide it.
// The text of the reply stays empty. Throws SerialError when the device fails.
Reply send(SerialStream &port, const QByteArray &command, double seconds = kCommandSeconds,
           const StopFlag *stop = nullptr);

// The reply without its trailing "\r\nch> " (or "ch> "), when it has one.
QByteArray withoutPrompt(const QByteArray &reply);

// Instrument text as one log line carries it: on one line (CR, LF and other
// control characters written as \r, \n, \xNN) and at most kMaxLogText
// characters, with the full length noted when cut.
QString logText(const QString &text);

}  // namespace orvanta::shell
