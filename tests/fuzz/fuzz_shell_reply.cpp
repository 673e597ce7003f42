// The shell exchange and the readers of its replies.
//
// Input: 3 bytes that choose the case, then the bytes on the line.
//   byte 0: the command (version, vbat, sd_list, correction low, info)
//   byte 1: the reply bound: 0 the exchange's own, else 8 + 2 * value bytes
//   byte 2: how many of the bytes were waiting before the command was written
//           (what an earlier exchange left unread), at most the whole input
// Properties:
//   - exchange() drops the stale bytes, then gives what the model finds: the
//     text after the first echo of the command up to the first prompt, less
//     the CR LF before the prompt; all that arrived when no prompt comes; or it
//     ends TooLong exactly when the echo or the prompt is not within the
//     bound. It restores the port's time-out and never gives more than the bound.
//   - a version text read as fields (the link's label and build number) and as
//     a firmware version agree; a version read as known formats back to a text
//     that reads as the same version; a later build never loses a capability.
//   - a log line of instrument text holds no control character, keeps plain
//     short text as it is and stays bounded; decoding valid UTF-8 loses nothing.
#include <QString>
#include <QStringList>
#include <algorithm>
#include <optional>

#include "FuzzCheck.h"
#include "link/Commands.h"
#include "link/Firmware.h"
#include "link/ShellExchange.h"

using namespace orvanta;
using orvanta::fuzz::text;

namespace {

// The line as a port sees it: `stale` waits before the command is written,
// `reply` arrives after it. Reads never wait: past the end they return what
// there is, as a time-out would. readUntilAtMost leaves the rest unread.
class Line : public SerialStream {
public:
    QByteArray stale, reply, waiting;
    bool written = false;
    double timeout_ = 0.5;

    bool open(const QString &, int, QString *) override { return true; }
    void close() override {}
    bool isOpen() const override { return true; }
    QString device() const override { return QStringLiteral("/dev/fuzz"); }
    void write(const QByteArray &) override {
        FUZZ_CHECK(!written, "one command per exchange");
        FUZZ_CHECK(waiting.isEmpty(), "stale input was not dropped before the command");
        written = true;
        waiting += reply;
    }
    QByteArray read(int n) override { return take(std::max(n, 0)); }
    QByteArray readLine() override { return readUntil("\n"); }
    QByteArray readUntil(const QByteArray &t) override { return readUntilAtMost(t, 1 << 30); }
    QByteArray readUntilAtMost(const QByteArray &t, int maxBytes) override {
        const int at = waiting.left(maxBytes).indexOf(t);
        return take(at < 0 ? maxBytes : at + t.size());
    }
    qint64 bytesWaiting() override { return waiting.size(); }
    void setTimeout(double s) override { timeout_ = s; }
    double timeout() const override { return timeout_; }

private:
    QByteArray take(int n) {
        QByteArray out = waiting.left(n);
        waiting.remove(0, out.size());
        return out;
    }
};

// What the exchange should give for `reply` (the bytes after the command):
// nullopt when it must fail for want of an echo or a prompt within `bound`.
std::optional<QByteArray> expected(const QByteArray &command, const QByteArray &reply, int bound) {
    const QByteArray echo = command + '\n';
    const int e = reply.indexOf(echo);
    QByteArray rest;
    if (e >= 0 && e + echo.size() <= bound) rest = reply.mid(e + echo.size());
    else if (reply.size() >= bound) return std::nullopt;
    // else: no echo; all of it was read while waiting for one.
    const int p = rest.indexOf("ch> ");
    if (p >= 0 && p + 4 <= bound) {
        QByteArray body = rest.left(p);
        if (body.endsWith("\r\n")) body.chop(2);
        return body;
    }
    if (rest.size() >= bound) return std::nullopt;
    return rest;
}

void checkExchange(const QByteArray &command, const QByteArray &input, int split, int bound) {
    Line line;
    line.stale = input.left(split);
    line.waiting = line.stale;
    line.reply = input.mid(split);
    const auto want = expected(command, line.reply, bound);
    // No time to wait: the line never makes anyone wait, and what has not
    // come by the first look does not come.
    const shell::Reply reply = shell::exchange(line, command, shell::Bounds{bound, 0.0, 0.0});
    const QByteArray got = reply.text;
    const bool tooLong = reply.end == shell::Reply::End::TooLong;
    FUZZ_CHECK(line.timeout_ == 0.5, "time-out not restored");
    FUZZ_CHECK(tooLong == !want.has_value(), "failed %d, model fails %d", tooLong, !want.has_value());
    if (!want) return;
    FUZZ_CHECK(got == *want, "reply [%s], model [%s]", text(got.toPercentEncoding()), text(want->toPercentEncoding()));
    FUZZ_CHECK(got.size() <= bound);
}

void checkVersion(const QString &reply) {
    const firmware::Version v = firmware::parse(reply);
    const QStringList fields = commands::firmwareFields(reply);
    // As the firmware sends it: no blanks around the first line, and always
    // the commit ("-g<hash>"; without it a second line joins the build field).
    QString first = reply.section(QLatin1Char('\n'), 0, 0);
    if (first.endsWith(QLatin1Char('\r'))) first.chop(1);
    const bool asSent = first == first.trimmed() && first.contains(QLatin1String("-g"));
    if (v.known() && asSent) {
        // The two readings of the same text agree.
        const firmware::Version w = firmware::fromFields(fields);
        FUZZ_CHECK(w.known() && w.project == v.project && w.major == v.major && w.minor == v.minor &&
                   w.patch == v.patch && w.build == v.build);
        FUZZ_CHECK(commands::firmwareBuild(fields) == v.build, "build %d, fields say %d", v.build,
                   commands::firmwareBuild(fields));
        FUZZ_CHECK(commands::isUsableFirmware(fields));
        FUZZ_CHECK(commands::instrumentName(fields).endsWith(fields.at(1) + QLatin1Char('-') + fields.at(2)));
    }
    if (v.known()) {
        // Formatted back, the version reads the same.
        QString again = QStringLiteral("%1_v%2.%3").arg(v.project).arg(v.major).arg(v.minor);
        if (v.patch) again += QStringLiteral(".%1").arg(v.patch);
        again += QStringLiteral("-%1-g0123abc").arg(v.build);
        const firmware::Version r = firmware::parse(again);
        FUZZ_CHECK(r.known() && r.project == v.project && r.major == v.major && r.minor == v.minor &&
                   r.patch == v.patch && r.build == v.build);
        // Capabilities only grow with the build.
        FUZZ_CHECK(!firmware::streamsContinuously(v) || firmware::hasAbort(v));
        for (int b : {v.build - 1, v.build, v.build + 1}) {
            firmware::Version later = v;
            later.build = b + 1;
            FUZZ_CHECK(!firmware::atLeast(v, 1, 4, b) || firmware::atLeast(later, 1, 4, b));
        }
    } else {
        FUZZ_CHECK(!firmware::hasAbort(v) && !firmware::streamsContinuously(v));
    }
    // The hint follows what the measurement decides.
    FUZZ_CHECK(firmware::upgradeHint(firmware::fromFields(fields)).isEmpty() ==
               firmware::streamsContinuously(firmware::fromFields(fields)));
}

// A strict UTF-8 check, written apart from the decoder under test.
bool validUtf8(const QByteArray &b) {
    const auto *s = reinterpret_cast<const unsigned char *>(b.constData());
    const int n = b.size();
    for (int i = 0; i < n;) {
        const unsigned c = s[i];
        int len;
        unsigned cp;
        if (c < 0x80) {
            ++i;
            continue;
        }
        if (c >= 0xc2 && c <= 0xdf) {
            len = 2;
            cp = c & 0x1f;
        } else if (c >= 0xe0 && c <= 0xef) {
            len = 3;
            cp = c & 0x0f;
        } else if (c >= 0xf0 && c <= 0xf4) {
            len = 4;
            cp = c & 0x07;
        } else return false;
        if (i + len > n) return false;
        for (int k = 1; k < len; ++k) {
            if ((s[i + k] & 0xc0) != 0x80) return false;
            cp = (cp << 6) | (s[i + k] & 0x3f);
        }
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10ffff))) return false;
        if (cp >= 0xd800 && cp <= 0xdfff) return false;
        i += len;
    }
    return true;
}

void checkText(const QByteArray &bytes) {
    const QString t = commands::decode(bytes);
    if (validUtf8(bytes) && !bytes.startsWith("\xef\xbb\xbf"))
        FUZZ_CHECK(t.toUtf8() == bytes, "valid UTF-8 changed by decoding");
    const QString log = shell::logText(t);
    bool plain = t.size() <= shell::kMaxLogText;
    for (const QChar c : t) plain &= c.unicode() >= 0x20 && c.unicode() != 0x7f;
    if (plain) FUZZ_CHECK(log == t);
    for (const QChar c : log) FUZZ_CHECK(c.unicode() >= 0x20 && c.unicode() != 0x7f, "control character in a log line");
    FUZZ_CHECK(log.size() <= 4 * shell::kMaxLogText + 40, "log line of %d characters", int(log.size()));
    if (!log.isEmpty()) {
        const int cut = log.indexOf(QChar(0x2026));
        const QChar last = log.at(cut > 0 ? cut - 1 : log.size() - 1);
        FUZZ_CHECK(!last.isHighSurrogate() || (cut < 0 && t.endsWith(last)), "a character cut in half");
    }
    FUZZ_CHECK(shell::withoutPrompt(bytes).size() <= bytes.size() && bytes.startsWith(shell::withoutPrompt(bytes)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const QByteArray commandsSent[] = {"version\r", "vbat\r", "sd_list\r", "correction low\r", "info\r"};
    orvanta::fuzz::Head head(data, size);
    const QByteArray command = commandsSent[head.byte() % 5];
    const uint8_t b = head.byte();
    const int bound = b == 0 ? shell::kMaxReply : 8 + 2 * b;
    const uint8_t staleBytes = head.byte();
    const QByteArray input = head.rest();
    const int split = std::min<int>(staleBytes, input.size());
    checkExchange(command, input, split, bound);

    // What the link makes of a reply.
    const QByteArray reply = shell::withoutPrompt(input);
    checkVersion(commands::decode(reply));
    checkText(input);
    return 0;
}
