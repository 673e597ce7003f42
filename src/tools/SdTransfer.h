#pragma once
// One SD-card file transfer ("sd_read"), streamed into a sink as it arrives:
// the echo line, a 4-byte length, that many bytes, then the prompt. Nothing is
// held whole in memory; a length above the caller's limit is refused before a
// byte of content is read; a line that goes quiet, a Cancel or a sink that
// cannot be written end the transfer, and whatever the instrument still sends
// is discarded so that the next exchange starts clean.
//
// Plain function for the thread that holds the port (a PortJob's work).
#include <QByteArray>
#include <QString>
#include <functional>

#include "link/ShellExchange.h"

class QIODevice;

namespace orvanta {

class SerialStream;

struct SdTransferLimits {
    double startSeconds = 5.0;        // from the command to the length
    double stallSeconds = 5.0;        // longest silence inside the content
    double drainSeconds = 30.0;       // longest discard of what follows a failure
    double promptSeconds = 1.0;       // the prompt after the content, the rest of a refusal
    double quietSeconds = 0.3;        // a discarded line has ended once it is this long silent
    double unknownRestSeconds = 2.0;  // discard after a failure whose rest is not known
    int chunk = 64 * 1024;            // bytes read and written at a time
};

struct SdTransferResult {
    enum class Outcome {
        Complete,     // every announced byte is in the sink
        Refused,      // the instrument answered text instead of a length
        NoAnswer,     // no length within startSeconds
        TooLarge,     // the announced length is above the limit
        Short,        // the content stopped before the announced length
        Cancelled,    // stopped by the user
        WriteFailed,  // the sink took fewer bytes than given
    };
    Outcome outcome = Outcome::NoAnswer;
    qint64 announced = -1;  // the length header, -1 before it arrived
    qint64 received = 0;    // content bytes written to the sink
    QString detail;         // the instrument's refusal text, or the sink's error
    // The instrument was still sending when the discard after a failure gave
    // up (a huge announced length): until it stops, every exchange on the line
    // reads the rest of that file instead of its own reply.
    bool lineBusy = false;
    bool complete() const { return outcome == Outcome::Complete; }
};

// command: "sd_read ..." with its CR (sdReadCommand). limit: the largest
// length accepted (the listed size, or a preview's bound). progress(received,
// announced) is called after every chunk, on this thread.
SdTransferResult transferSdFile(SerialStream &port, const QByteArray &command, qint64 limit, QIODevice &sink,
                                const shell::StopFlag &stop, const std::function<void(qint64, qint64)> &progress = {},
                                const SdTransferLimits &limits = {});

// What went wrong, for the user: "the transfer ended after 1000 of 5000
// bytes", "the instrument announced 2147483000 bytes for a file listed at 1200"...
// limitWhat names the limit ("listed at", "the preview takes at most").
QString sdTransferProblem(const SdTransferResult &result, qint64 limit, const QString &limitWhat);

}  // namespace orvanta
