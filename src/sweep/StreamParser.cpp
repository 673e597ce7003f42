/*
 * A byte-driven state machine reads the instrument's raw sweep stream: Idle, Echo (find the
 * command's echo), Brace (expect "{"), Reply (collect a refusal up to the prompt), Points (3-byte
 * groups into the caller's row) and Separator ("}{" or "}ch> "). parse() advances through these
 * states and stops at the first event, returning how many bytes it used, so the caller can act
 * before feeding the rest. Matching progress (echo prefix, split point, separator prefix) is kept
 * in members, so any slicing of the input gives the same result.
 */
#include "sweep/StreamParser.h"

#include <algorithm>

namespace orvanta {

namespace {
constexpr char kTag = 'x';
const QByteArray kContinue = QByteArrayLiteral("}{");
const QByteArray kLast = QByteArrayLiteral("}ch> ");
const QByteArray kPrompt = QByteArrayLiteral("ch> ");

inline double levelOf(unsigned char lo, unsigned char hi, double scale) {
    // 16-bit little-endian raw value over 32, minus the scale: lo 0x40, hi 0x0C gives 3136 / 32 =
    // 98, and with scale 128 the level is -30 dBm.
    return double(unsigned(lo) | (unsigned(hi) << 8)) * (1.0 / 32.0) - scale;
}
}  // namespace

void StreamParser::reset() {
    state_ = State::Idle;
    point_ = 0;
    groupFill_ = 0;
    sepMatched_ = 0;
}

void StreamParser::expectEcho(const QByteArray &command, int points, bool continuous) {
    reset();
    // A point count of 0 or less is read as 1.
    points_ = std::max(points, 1);
    continuous_ = continuous;
    // The shell echoes every printable byte and the CR as CR LF.
    echo_ = command;
    // A command given with or without its trailing CR yields the same expected echo.
    if (echo_.endsWith('\r')) echo_.chop(1);
    echo_ += "\r\n";
    // fail_[i] is the length of the longest proper prefix of echo_ that ends at position i; for
    // "aab" it is {0, 1, 0}.
    fail_.assign(size_t(echo_.size()), 0);
    for (int i = 1, k = 0; i < echo_.size(); ++i) {
        while (k > 0 && echo_[i] != echo_[k]) k = fail_[size_t(k - 1)];
        if (echo_[i] == echo_[k]) ++k;
        fail_[size_t(i)] = k;
    }
    echoMatched_ = 0;
    reply_.clear();
    state_ = State::Echo;
}

void StreamParser::expectPoints(int points, bool continuous) {
    reset();
    points_ = std::max(points, 1);
    continuous_ = continuous;
    state_ = State::Points;
}

bool StreamParser::inSweep() const { return state_ == State::Points || state_ == State::Separator; }

StreamParser::Step StreamParser::finish(Event e, int used, State next) {
    state_ = next;
    return Step{e, used};
}

StreamParser::Step StreamParser::parse(const char *data, int size, double *row, double scale) {
    const auto *d = reinterpret_cast<const unsigned char *>(data);
    int i = 0;
    while (i < size) {
        switch (state_) {
        case State::Idle:
            return Step{Event::NeedMore, i};

        case State::Echo: {
            const char c = char(d[i++]);
            int k = echoMatched_;
            while (k > 0 && c != echo_[k]) k = fail_[size_t(k - 1)];
            if (c == echo_[k]) ++k;
            echoMatched_ = k;
            if (k == echo_.size()) state_ = State::Brace;
            break;
        }

        case State::Brace:
            if (d[i] == '{') {
                point_ = 0;
                return finish(Event::Started, i + 1, State::Points);
            }
            // The byte that is not "{" is not used here: the Reply state reads it again as the
            // reply's first byte.
            state_ = State::Reply;
            break;

        case State::Reply:
            reply_ += char(d[i++]);
            // The reply kept includes its prompt; a reply without a prompt is cut off after
            // kMaxReply bytes.
            if (reply_.endsWith(kPrompt) || reply_.size() >= kMaxReply) return finish(Event::Refused, i, State::Idle);
            break;

        case State::Points: {
            // Only set where a point's 'x' was already checked, so the group's tag is not checked
            // again.
            if (groupFill_ > 0) {  // complete a point split between two calls
                while (groupFill_ < 3 && i < size) group_[groupFill_++] = d[i++];
                if (groupFill_ < 3) return Step{Event::NeedMore, i};
                row[point_++] = levelOf(group_[1], group_[2], scale);
                groupFill_ = 0;
            }
            // Whole points straight from the input.
            const int want = points_ - point_;
            // Only whole 3-byte groups: 10 bytes with 5 points due give 3 points and leave 1 byte.
            const int whole = std::min(want, (size - i) / 3);
            int p = 0;
            for (; p < whole && d[i] == kTag; ++p, i += 3) row[point_ + p] = levelOf(d[i + 1], d[i + 2], scale);
            point_ += p;
            // No return: the loop goes on with the separator in the same call.
            if (point_ == points_) {
                state_ = State::Separator;
                sepMatched_ = 0;
                break;
            }
            if (i >= size) return Step{Event::NeedMore, i};
            // Fewer than 3 bytes remain here, since whole groups were all taken, so group_ holds
            // them.
            if (d[i] == kTag) {  // a point split at the end of the input
                while (i < size) group_[groupFill_++] = d[i++];
                return Step{Event::NeedMore, i};
            }
            // The "}" counts as used.
            if (d[i] == '}') return finish(Event::EarlyEnd, i + 1, State::Idle);
            return finish(Event::BadTag, i + 1, State::Idle);
        }

        case State::Separator: {
            const QByteArray &sep = continuous_ ? kContinue : kLast;
            // A partly matched separator carries over to the next call in sepMatched_.
            if (char(d[i]) != sep[sepMatched_]) return finish(Event::BadSeparator, i + 1, State::Idle);
            ++i;
            if (++sepMatched_ < sep.size()) break;
            sepMatched_ = 0;
            point_ = 0;
            // In continuous mode the next sweep's points follow at once, starting again at point
            // 0.
            return finish(Event::SweepDone, i, continuous_ ? State::Points : State::Idle);
        }
        }
    }
    // Input ran out mid-echo, mid-reply or mid-separator; the progress stays for the next call.
    return Step{Event::NeedMore, i};
}

}  // namespace orvanta
