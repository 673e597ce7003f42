// The SD-card listing, the command that reads a listed file, the local name
// it is saved under, and the length header of a transfer.
//
// Input: 1 byte that chooses the case, then the bytes under test.
//   byte 0: 0 the bytes are a listing reply; 1 they are files to list (a file
//           name up to byte 0x00, then 4 bytes of its size, and again);
//           2 they are the start of a transfer (a 4-byte header, then content);
//           3 a whole transfer: the instrument's bytes after the echo line,
//           read in slices, with the next bytes choosing the file's listed
//           size, a sink that fills up, a Cancel after some reads, and
//           whether the bytes are taken as they are or as the content of a
//           well-formed reply (its length header, the content, the prompt)
// Properties:
//   - from any listing: every entry is one line's text, its name the text
//     before the last blank when a size follows it, no entry is an error line;
//     the first error line found is one of the reply's lines;
//   - a listing printed as the instrument prints it ("<name> <size>" CR LF per
//     file, names in code page 866, blanks allowed) gives back the names and
//     sizes, in order, and a name decoded and encoded again is the same bytes;
//   - the read command of a name, when there is one, fits the shell's line
//     and the shell splits it into "sd_read" and exactly that name; the local
//     name stays inside the folder (no separator or control character, not
//     "." or "..", at most 255 bytes);
//   - a header holds the length as the instrument writes it (32 bits, least
//     significant byte first) and reads back as that length; the instrument's
//     refusals are never read as a length, and no length below 16 MB reads as
//     a refusal;
//   - a transfer ends, whatever arrives; it is complete only with every
//     announced byte in the sink and the length within the limit, and then
//     the sink holds the content exactly; whatever the outcome, the sink
//     starts with the content received and never holds more than announced
//     (but a prompt that came where content was due); a length above the
//     limit is refused before any content; a refusal is the instrument's;
//     Cancelled only after a Cancel; a failed transfer leaves the line
//     empty unless it says the line is still busy; progress only grows.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QIODevice>
#include <cstring>

#include "FuzzCheck.h"
#include "link/SerialStream.h"
#include "tools/SdListing.h"
#include "tools/SdTransfer.h"

using namespace orvanta;
using orvanta::fuzz::text;

namespace {

// The shell's word splitting: blanks and TABs separate words, "..." groups one.
QList<QByteArray> shellWords(const QByteArray &line) {
    QList<QByteArray> words;
    int i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size()) break;
        QByteArray w;
        if (line[i] == '"') {
            ++i;
            while (i < line.size() && line[i] != '"') w += line[i++];
            ++i;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') w += line[i++];
        }
        words << w;
    }
    return words;
}

void checkName(const QByteArray &raw) {
    QString why;
    const QByteArray command = sdReadCommand(raw, &why);
    if (command.isEmpty()) {
        FUZZ_CHECK(!why.isEmpty());
    } else {
        FUZZ_CHECK(command.endsWith('\r') && command.size() - 1 <= kShellLineMax && command.count('\r') == 1);
        const QList<QByteArray> words = shellWords(command.chopped(1));
        FUZZ_CHECK(words.size() == 2 && words[0] == "sd_read" && words[1] == raw, "command %s",
                   text(command.toPercentEncoding()));
    }
    const QString local = localSdFileName(decodeSdName(raw), &why);
    if (local.isEmpty()) return;
    FUZZ_CHECK(local != QLatin1String(".") && local != QLatin1String("..") && local.toUtf8().size() <= 255 &&
               !local.endsWith(QLatin1Char('.')) && !local.endsWith(QLatin1Char(' ')));
    for (const QChar c : local)
        FUZZ_CHECK(c != QLatin1Char('/') && c != QLatin1Char('\\') && c.unicode() >= 0x20 && c.unicode() != 0x7f,
                   "local name %s", text(local.toUtf8().toPercentEncoding()));
}

void checkListing(const QByteArray &reply) {
    const SdListing l = parseSdListing(reply);
    QList<QByteArray> lines = reply.split('\n');
    for (QByteArray &line : lines)
        if (line.endsWith('\r')) line.chop(1);
    for (const SdEntry &e : l.entries) {
        FUZZ_CHECK(!e.raw.isEmpty() && !e.raw.contains('\n') && !e.raw.startsWith("err:"));
        FUZZ_CHECK(e.name == decodeSdName(e.raw));
        const QByteArray line = e.size >= 0 ? e.raw + ' ' + QByteArray::number(e.size) : e.raw;
        FUZZ_CHECK(e.size >= -1 && (lines.contains(line) || e.size >= 0), "entry %s", text(e.raw.toPercentEncoding()));
        checkName(e.raw);
    }
    // (A line's text up to a NUL byte, if it holds one.)
    bool errorLine = l.error.isEmpty();
    for (const QByteArray &line : lines) errorLine |= line.startsWith("err:") && line.startsWith(l.error.toLatin1());
    FUZZ_CHECK(l.error.startsWith(QLatin1String("err:")) || l.error.isEmpty());
    FUZZ_CHECK(errorLine, "error %s", text(l.error.toUtf8().toPercentEncoding()));
}

void checkPrinted(const QByteArray &bytes) {
    QList<QByteArray> names;
    QList<qint64> sizes;
    QByteArray listing;
    for (int i = 0; i < bytes.size();) {
        int end = bytes.indexOf('\0', i);
        if (end < 0) end = bytes.size();
        // FatFs names: 1 to 32 characters, no line break; the instrument's
        // error lines are the only ones that start with "err:".
        QByteArray name = bytes.mid(i, end - i).left(32);
        name.replace('\r', '_').replace('\n', '_');
        if (name.isEmpty() || name.startsWith("err:")) name.prepend("SA");
        quint32 size = 0;
        std::memcpy(&size, bytes.mid(end + 1, 4).leftJustified(4, '\0').constData(), 4);
        listing += name + ' ' + QByteArray::number(size) + "\r\n";
        names << name;
        sizes << size;
        i = end + 5;
        FUZZ_CHECK(encodeSdName(decodeSdName(name)) == name, "code page round trip of %s",
                   text(name.toPercentEncoding()));
    }
    const SdListing l = parseSdListing(listing);
    FUZZ_CHECK(l.error.isEmpty() && l.entries.size() == names.size());
    for (int k = 0; k < names.size(); ++k)
        FUZZ_CHECK(l.entries[k].raw == names[k] && l.entries[k].size == sizes[k], "entry %d: %s", k,
                   text(l.entries[k].raw.toPercentEncoding()));
    checkListing(listing);
}

QByteArray header(qint64 n) {
    QByteArray h(4, '\0');
    for (int k = 0; k < 4; ++k) h[k] = char((quint64(n) >> (8 * k)) & 0xff);
    return h;
}

void checkTransfer(const QByteArray &bytes) {
    const QByteArray four = bytes.left(4);
    const qint64 n = sdLength(four);
    if (four.size() < 4) {
        FUZZ_CHECK(n == -1, "a short header read as %lld", n);
    } else {
        FUZZ_CHECK(n >= 0 && n <= 0xffffffffLL && header(n) == four, "header read as %lld", n);
        if (n < (1 << 24)) FUZZ_CHECK(!isSdRefusal(four), "length %lld read as a refusal", n);
    }
    for (const char *refusal : {"err: (4) no file\r\n", "err: (3) no card\r\n", "usage: usage: sd_read {filename}\r\n"})
        FUZZ_CHECK(isSdRefusal(QByteArray(refusal).left(4)));
}

// The instrument's side of one transfer: what it sends after the command
// arrives, handed out in slices (never waiting: past the end a read returns
// nothing, as a time-out would); a Cancel is asked after `cancelAfter` reads.
class Instrument : public SerialStream {
public:
    Instrument(QByteArray reply, uint32_t seed, int cancelAfter, shell::StopFlag &stop)
        : reply_(std::move(reply)), slicer_(seed), cancelAfter_(cancelAfter), stop_(stop) {}
    QByteArray waiting;
    bool open(const QString &, int, QString *) override { return true; }
    void close() override {}
    bool isOpen() const override { return true; }
    QString device() const override { return QStringLiteral("/dev/fuzz"); }
    void write(const QByteArray &command) override {
        FUZZ_CHECK(command.startsWith("sd_read ") && command.endsWith('\r'));
        waiting += command.chopped(1) + "\r\n" + reply_;
    }
    QByteArray read(int n) override { return take(std::min(std::max(n, 0), slicer_.next(4096))); }
    QByteArray readLine() override { return readUntil("\n"); }
    QByteArray readUntil(const QByteArray &t) override { return readUntilAtMost(t, 1 << 30); }
    QByteArray readUntilAtMost(const QByteArray &t, int maxBytes) override {
        const int at = waiting.left(maxBytes).indexOf(t);
        return take(std::min(at < 0 ? maxBytes : at + int(t.size()), slicer_.next(4096)));
    }
    qint64 bytesWaiting() override { return waiting.size(); }
    void setTimeout(double s) override { timeout_ = s; }
    double timeout() const override { return timeout_; }

private:
    QByteArray take(int n) {
        if (cancelAfter_ > 0 && ++reads_ >= cancelAfter_) stop_ = shell::kCancel;
        QByteArray out = waiting.left(n);
        waiting.remove(0, out.size());
        return out;
    }
    QByteArray reply_;
    orvanta::fuzz::Slicer slicer_;
    int cancelAfter_;
    shell::StopFlag &stop_;
    int reads_ = 0;
    double timeout_ = 1;
};

// A file that takes at most `capacity` bytes, then refuses more.
class Sink : public QIODevice {
public:
    explicit Sink(qint64 capacity) : capacity_(capacity) { open(QIODevice::WriteOnly); }
    QByteArray bytes;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 len) override {
        const qint64 n = std::min(len, capacity_ - qint64(bytes.size()));
        if (n <= 0) return -1;
        bytes.append(data, int(n));
        return n;
    }

private:
    qint64 capacity_;
};

void checkWholeTransfer(orvanta::fuzz::Head &head) {
    using Outcome = SdTransferResult::Outcome;
    const uint8_t shape = head.byte();
    const uint16_t limitPick = head.u16();
    const uint16_t capacityPick = head.u16();
    const uint8_t cancelAfter = head.byte() % 32;  // 0: no Cancel
    const uint32_t seed = head.u16();
    const QByteArray bytes = head.rest();

    // Well formed: the length header, the content (all the bytes given, or
    // fewer than announced when the instrument stops early) and the prompt.
    const bool wellFormed = shape & 1;
    const bool stopsEarly = shape & 2;
    QByteArray content, reply;
    if (wellFormed) {
        content = bytes;
        const qint64 announced = content.size() + (stopsEarly ? 1 + shape / 4 : 0);
        reply = header(announced) + content + (stopsEarly ? QByteArray() : QByteArray("ch> "));
    } else {
        reply = bytes;
        content = bytes.mid(4);
    }
    // The listed size: near the content's, or anything.
    const qint64 limit = limitPick & 1 ? qint64(content.size()) + (limitPick >> 1) % 8 - 4 : qint64(limitPick) << 12;
    const qint64 capacity = capacityPick == 0 ? (qint64(1) << 40) : capacityPick;

    shell::StopFlag stop{0};
    Instrument line(reply, seed, cancelAfter, stop);
    Sink sink(capacity);
    SdTransferLimits limits;
    // Every wait short (the instrument here never pauses: it has sent all or
    // it has stopped), a discard bounded well above its quiet time.
    limits.startSeconds = limits.stallSeconds = limits.promptSeconds = 0.002;
    limits.quietSeconds = 0.001;
    limits.drainSeconds = limits.unknownRestSeconds = 0.02;
    limits.chunk = 1 + int(seed % 5000);
    qint64 lastProgress = 0;
    const SdTransferResult r = transferSdFile(
        line, "sd_read f.csv\r", limit, sink, stop,
        [&](qint64 received, qint64 announced) {
            FUZZ_CHECK(received > lastProgress && received <= announced, "progress %lld of %lld after %lld", received,
                       announced, lastProgress);
            lastProgress = received;
        },
        limits);

    const QByteArray head4 = reply.left(4);
    FUZZ_CHECK(r.received >= 0 && sink.bytes.size() >= r.received);
    FUZZ_CHECK(sink.bytes.left(int(r.received)) == content.left(int(r.received)), "the sink holds other bytes");
    if (r.announced >= 0) {
        FUZZ_CHECK(head4.size() == 4 && r.announced == sdLength(head4));
        FUZZ_CHECK(r.received <= r.announced, "%lld received of %lld", r.received, r.announced);
        FUZZ_CHECK(sink.bytes.size() <= r.announced || (r.outcome == Outcome::Short && sink.bytes.endsWith("ch> ")));
    }
    switch (r.outcome) {
    case Outcome::Complete:
        FUZZ_CHECK(r.announced == r.received && r.announced <= limit && sink.bytes == content.left(int(r.announced)));
        if (wellFormed) FUZZ_CHECK(sink.bytes == content);
        break;
    case Outcome::TooLarge:
        FUZZ_CHECK(r.announced > limit && r.received == 0 && sink.bytes.isEmpty());
        break;
    case Outcome::Refused:
        FUZZ_CHECK(isSdRefusal(head4) && r.received == 0);
        break;
    case Outcome::Cancelled:
        FUZZ_CHECK(stop.load() == shell::kCancel);
        break;
    case Outcome::WriteFailed:
        FUZZ_CHECK(r.announced > capacity);
        break;
    case Outcome::Short:
        FUZZ_CHECK(r.received < r.announced && r.announced <= limit);
        break;
    case Outcome::NoAnswer:
        FUZZ_CHECK(r.announced == -1 && r.received == 0);
        break;
    }
    const bool tidied = r.outcome == Outcome::NoAnswer || r.outcome == Outcome::TooLarge ||
                        r.outcome == Outcome::Cancelled || r.outcome == Outcome::WriteFailed;
    if (tidied && !r.lineBusy)
        FUZZ_CHECK(line.waiting.isEmpty(), "%d bytes left on a line said to be free", int(line.waiting.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    orvanta::fuzz::Head head(data, size);
    const uint8_t mode = head.byte() % 4;
    if (mode == 3) {
        checkWholeTransfer(head);
        return 0;
    }
    const QByteArray bytes = head.rest();
    if (mode == 0) checkListing(bytes);
    else if (mode == 1) checkPrinted(bytes);
    else checkTransfer(bytes);
    return 0;
}
