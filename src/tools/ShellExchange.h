#pragma once
// Bounded exchanges with the instrument's shell for the data tools: every wait
// has a deadline, every reply a length bound, and a stop request ends a wait
// within a tenth of a second. Plain functions over a SerialStream, for the
// thread that holds the port (a PortJob's work); they restore the port's read
// time-out before they return or throw.
#include <QByteArray>
#include <QElapsedTimer>
#include <atomic>

namespace orvanta {

class SerialStream;

// Stop requests of a job: 0 none, kCancel (the user's Cancel: end the
// exchange, then tidy the line), kAbandon (the application quits: end now).
constexpr int kCancel = 1;
constexpr int kAbandon = 2;
using StopFlag = std::atomic<int>;

// Seconds on a clock, to the nanosecond the clock keeps.
inline double secondsSince(const QElapsedTimer &clock) { return clock.nsecsElapsed() / 1e9; }

struct ReplyBounds {
    int maxBytes = 16 * 1024;  // reply text, echo included
    double seconds = 2.0;      // from the command to the prompt
};

struct ShellReply {
    enum class End { Prompt, TooLong, TimedOut, Stopped };
    QByteArray text;  // between the echo line and the prompt ("\r\n" before the prompt kept)
    End end = End::TimedOut;
    // After a cut reply the instrument went on sending past the discard's
    // bound: further exchanges would only be cut too.
    bool lineBusy = false;
    bool complete() const { return end == End::Prompt; }
};

// Longest the tools spend dropping what an earlier exchange left unread, ms.
constexpr int kLeftoverBudgetMs = 500;

// An abandon request (the application quits) as a stop for
// shell::drainUntilQuiet; a Cancel lets the drain finish tidying the line.
inline auto abandoned(const StopFlag *stop) {
    return [stop] { return stop && stop->load() >= kAbandon; };
}

// Reads up to and including `terminator` (never past it), at most maxBytes
// and `seconds`. *end tells how it ended; the text read is returned in every
// case (cut at maxBytes). A stop request (any level) ends the wait.
QByteArray readBounded(SerialStream &port, const QByteArray &terminator, int maxBytes, double seconds,
                       const StopFlag *stop, ShellReply::End *end);

// One command (ending in CR) and its reply up to the prompt "ch> ": drops
// leftovers, writes, reads within the bounds. The first line (the echo) is
// removed from the text. A reply cut for length is followed by a discard of
// what keeps coming, so that the next exchange starts clean. May throw
// SerialError.
ShellReply shellExchange(SerialStream &port, const QByteArray &command, const ReplyBounds &bounds = {},
                         const StopFlag *stop = nullptr);

}  // namespace orvanta
