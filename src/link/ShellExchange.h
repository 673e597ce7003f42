#pragma once
#include <QByteArray>
#include <QString>
#include <functional>

#include "link/SerialStream.h"

// The exchanges with the instrument's shell over any SerialStream, as plain
// functions: the GUI thread, the measurement worker and the port test use the
// same ones. Each exchange starts by dropping what an earlier one left unread,
// so a reply that outlived its time-out is never read as the next one, and
// every reply is bounded.
namespace orvanta::shell {

// Longest reply an exchange takes from the instrument, bytes. The longest real
// text reply, a correction table, is a few kB; a full SD-card listing stays
// well below this.
inline constexpr int kMaxReply = 64 * 1024;
// Longest reply a write() reads through to its prompt and discards, bytes:
// replies to commands are short, but a stream being aborted may still be
// flowing in front of the prompt.
inline constexpr int kMaxDiscarded = 1024 * 1024;
// Longest piece of instrument text one log line carries, characters.
inline constexpr int kMaxLogText = 200;
// Time dropStale may spend dropping input that keeps arriving, ms.
inline constexpr int kDropBudgetMs = 100;

// A reply longer than kMaxReply: the exchange failed. What is still on its way
// is dropped by the next exchange.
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
// whose transfer was refused. Reads with short waits, no polling. Blocks the
// caller: worker threads only. True when the line went quiet.
bool drainUntilQuiet(SerialStream &port, double quietSeconds, double maxSeconds,
                     const std::function<bool()> &stop = {});

// Writes a command (ended by CR) and reads through the prompt; the reply is
// discarded. Throws SerialError (ReplyTooLong past kMaxDiscarded bytes).
void write(SerialStream &port, const QByteArray &command);

// Writes a command (ended by CR), skips its echo and returns the reply: what
// came before the prompt, less the line end before it. When the prompt does
// not come within the read time-out, all that arrived is returned (only a
// trailing prompt is ever cut). Echo and reply share one read time-out.
// Throws SerialError; ReplyTooLong when the reply passes maxBytes.
QByteArray query(SerialStream &port, const QByteArray &command, int maxBytes = kMaxReply);

// The reply without its trailing "\r\nch> " (or "ch> "), when it has one.
QByteArray withoutPrompt(const QByteArray &reply);

// Instrument text as one log line carries it: on one line (CR, LF and other
// control characters written as \r, \n, \xNN) and at most kMaxLogText
// characters, with the full length noted when cut.
QString logText(const QString &text);

}  // namespace orvanta::shell
