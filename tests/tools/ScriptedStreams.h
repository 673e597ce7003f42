#pragma once
// Scripted instruments beyond FakeStream: one that, once a command arrives,
// sends a head and then a pattern without end (or a given number of bytes of
// it) — an endless reply, a huge transfer — produced as it is read, so that
// the fixture itself holds nothing.
#include <QByteArray>
#include <algorithm>

#include "link/FakeStream.h"

namespace orvanta::test {

class EndlessStream : public FakeStream {
public:
    QByteArray head;  // sent first, after the first command
    QByteArray pattern = QByteArray("abcdefghijklmnopqrstuvwxyz").repeated(2521);
    qint64 total = -1;  // pattern bytes to send; -1: without end
    QByteArray tail;    // sent after `total` bytes
    qint64 sent = 0;    // pattern bytes sent so far
    bool started = false;
    int largestRead = 0;

    void write(const QByteArray &bytes) override {
        FakeStream::write(bytes);
        if (!started) {
            started = true;
            input += head;
        }
    }
    QByteArray read(int n) override {
        if (vanished) throw SerialError("device disconnected");
        largestRead = std::max(largestRead, n);
        QByteArray out = input.left(n);
        input.remove(0, out.size());
        if (!started) return out;
        while (out.size() < n && (total < 0 || sent < total)) {
            qint64 piece = std::min<qint64>(n - out.size(), pattern.size() - sent % pattern.size());
            if (total >= 0) piece = std::min(piece, total - sent);
            out += pattern.mid(int(sent % pattern.size()), int(piece));
            sent += piece;
            if (total >= 0 && sent == total) input += tail;
        }
        const QByteArray more = input.left(n - out.size());
        input.remove(0, more.size());
        return out + more;
    }
    QByteArray readUntil(const QByteArray &t) override { return readUntilAtMost(t, 4096); }
    QByteArray readUntilAtMost(const QByteArray &t, int maxBytes) override {
        const int at = input.indexOf(t);
        if (at >= 0 && at + t.size() <= maxBytes) {
            const QByteArray out = input.left(at + t.size());
            input.remove(0, out.size());
            return out;
        }
        return read(std::min(maxBytes, 4096));
    }
    qint64 bytesWaiting() override {
        if (!started) return input.size();
        return input.size() + (total < 0 ? (1 << 20) : std::min<qint64>(total - sent, 1 << 20));
    }
};

}  // namespace orvanta::test
