#pragma once
#include <QString>
#include <functional>

#include "link/CommandQueue.h"
#include "link/SerialStream.h"
#include "link/ShellExchange.h"

namespace orvanta {

// How a sending of the queued commands ended.
struct SendOutcome {
    enum class End {
        Sent,         // the queue is empty; every command sent was answered
        NotAnswered,  // a command's prompt did not come in time: the instrument is not answering
        Stopped,      // a stop request ended it; what is left stays queued
    };
    End end = End::Sent;
    QString command;  // NotAnswered: the command that got no answer
};

// Sends the queued commands, oldest first, each through shell::send with at
// most `seconds` for its prompt, on the thread that holds the port. A command
// `known` rejects is taken from the queue and not sent (the instrument would
// only answer "<word>?"). The first command without an answer ends the
// sending: it is gone from the queue, the rest stay. Throws SerialError when
// the port fails.
SendOutcome sendQueue(SerialStream &port, CommandQueue &queue, const std::function<bool(const QString &)> &known,
                      double seconds = shell::kCommandSeconds, const shell::StopFlag *stop = nullptr);

}  // namespace orvanta
