#pragma once
#include <QByteArray>
#include <vector>

namespace orvanta {

// Reads the reply to "scanraw {start} {stop} {N} {options}" as the firmware
// lays it out: the echo of the command (its text, CR LF), "{", then per point
// 'x' and the raw level as 16 bits, least significant byte first; after the
// last point "}" and then either "{" and the next sweep (continuous streaming)
// or the prompt "ch> " (one sweep per command). An early "}" where a point is
// due means that the instrument ended the stream (screen touched, jog switch,
// "abort"). Level in dBm = raw/32 - scale.
//
// Bytes in, levels and events out: no port, no clock, no threads. Feed it any
// slicing of the stream; each parse() call stops at the first event, so the
// caller can act on it (complete the sweep, hand out a new row) before the
// next bytes are read. Levels are written straight into the row the caller
// gives, at their point index.
class StreamParser {
public:
    enum class Event {
        NeedMore,      // every byte given was used; nothing else happened
        Started,       // the echo and "{" went by: points follow
        Refused,       // the echo was followed by a reply instead of "{" (reply() holds it)
        SweepDone,     // the last point of a sweep and the separator after it
        EarlyEnd,      // "}" where a point was due
        BadTag,        // a point that does not start with 'x'
        BadSeparator,  // after the last point neither "}{" (continuous) nor "}ch> " (single)
    };
    struct Step {
        Event event = Event::NeedMore;
        int used = 0;  // bytes taken from the input, up to and including the event's
    };

    // The longest reply kept after a refused command.
    static constexpr int kMaxReply = 256;

    // Waits for the echo of `command` (as sent, ended by CR) and "{". Bytes
    // before the echo are passed over: what an earlier exchange left unread.
    void expectEcho(const QByteArray &command, int points, bool continuous);
    // Points follow at once (a test, or a stream whose "{" was read elsewhere).
    void expectPoints(int points, bool continuous);
    // Nothing expected: parse() uses no bytes.
    void reset();

    Step parse(const char *data, int size, double *row, double scale);

    // Points of the current sweep received so far.
    int point() const { return point_; }
    int points() const { return points_; }
    // Waiting for the echo, for points, or nothing at all.
    bool inEcho() const { return state_ == State::Echo || state_ == State::Brace; }
    bool inSweep() const;
    bool idle() const { return state_ == State::Idle; }
    // All points of the sweep and its "}" arrived, and nothing after it yet:
    // how a continuous stream looks when the screen was touched at its end.
    bool afterClosingBrace() const { return state_ == State::Separator && sepMatched_ == 1; }
    // The reply of a refused command, up to its prompt, at most kMaxReply bytes.
    const QByteArray &reply() const { return reply_; }

private:
    enum class State { Idle, Echo, Brace, Reply, Points, Separator };

    Step finish(Event e, int used, State next);

    State state_ = State::Idle;
    int points_ = 0;
    int point_ = 0;
    bool continuous_ = false;
    // Echo search (Knuth-Morris-Pratt over the expected echo).
    QByteArray echo_;
    std::vector<int> fail_;
    int echoMatched_ = 0;
    // A point split between two calls.
    unsigned char group_[3] = {0, 0, 0};
    int groupFill_ = 0;
    // The separator after the last point: "}{" or "}ch> ".
    int sepMatched_ = 0;
    QByteArray reply_;
};

}  // namespace orvanta
