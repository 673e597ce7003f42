/*
 * Sends the queue's commands one at a time through shell::send, ending at a stop request, at the
 * first command whose prompt does not come, or when the queue is empty.
 */
#include "link/QueueSender.h"

namespace orvanta {

SendOutcome sendQueue(SerialStream &port, CommandQueue &queue, const std::function<bool(const QString &)> &known,
                      double seconds, const shell::StopFlag *stop) {
    SendOutcome out;
    QString command;
    while (!(stop && stop->load() > 0) && queue.take(&command)) {
        // The rejected command is already taken from the queue, so it is dropped for good rather
        // than kept for later.
        if (known && !known(command)) continue;
        const shell::Reply r = shell::send(port, command.toUtf8(), seconds, stop);
        if (r.end == shell::Reply::End::Stopped) {
            out.end = SendOutcome::End::Stopped;
            return out;
        }
        if (r.end != shell::Reply::End::Prompt) {
            out.end = SendOutcome::End::NotAnswered;
            out.command = command;
            return out;
        }
    }
    // Reports Stopped whenever a stop is pending at the end, even when the queue has just run
    // empty.
    if (stop && stop->load() > 0) out.end = SendOutcome::End::Stopped;
    return out;
}

}  // namespace orvanta
