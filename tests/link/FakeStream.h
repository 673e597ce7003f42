#pragma once
// A scripted instrument behind the SerialStream interface: every write is
// recorded and handed to a responder that may queue reply bytes. Reads never
// wait; a read past the queued bytes returns what there is, as a time-out would.
// Bytes put in `late` arrive after the exchange that caused them has given
// up: whoever looks at the port next (bytesWaiting, write) finds them.
#include <QByteArray>
#include <QStringList>
#include <functional>

#include "link/SerialStream.h"

namespace orvanta::test {

class FakeStream : public SerialStream {
public:
    std::function<void(const QByteArray &written, QByteArray &reply)> responder;
    QList<QByteArray> writes;
    QByteArray input;
    QByteArray late;
    bool failOpen = false;
    bool missing = false;   // with failOpen: no such device
    bool vanished = false;  // every operation throws, as a pulled plug does
    QString openedDevice;
    bool opened = false;
    // Called on close (the fixture learns of a port it no longer holds).
    std::function<void(const FakeStream &)> onClose;
    double timeout_ = 1.0;

    bool open(const QString &device, int, QString *error) override {
        if (failOpen) {
            if (error)
                *error = missing ? QStringLiteral("No such file or directory") : QStringLiteral("Permission denied");
            return false;
        }
        openedDevice = device;
        opened = true;
        return true;
    }
    void close() override {
        if (opened && onClose) onClose(*this);
        opened = false;
    }
    ~FakeStream() override { close(); }
    bool isOpen() const override { return opened; }
    bool missingDevice() const override { return failOpen && missing; }
    QString device() const override { return openedDevice; }
    void write(const QByteArray &bytes) override {
        if (vanished) throw SerialError("device disconnected");
        arrive();
        writes.append(bytes);
        if (responder) responder(bytes, input);
    }
    QByteArray read(int n) override {
        if (vanished) throw SerialError("device disconnected");
        QByteArray out = input.left(n);
        input.remove(0, out.size());
        return out;
    }
    QByteArray readLine() override { return readUntil("\n"); }
    QByteArray readUntil(const QByteArray &t) override {
        if (vanished) throw SerialError("device disconnected");
        const int at = input.indexOf(t);
        const int n = at < 0 ? input.size() : at + t.size();
        QByteArray out = input.left(n);
        input.remove(0, n);
        return out;
    }
    qint64 bytesWaiting() override {
        if (vanished) throw SerialError("device disconnected");
        arrive();
        return input.size();
    }
    bool lineUp() override { return opened && !vanished; }
    void arrive() {
        input += late;
        late.clear();
    }
    void setTimeout(double s) override { timeout_ = s; }
    double timeout() const override { return timeout_; }

    QStringList writtenTexts() const {
        QStringList out;
        for (const auto &w : writes) out << QString::fromUtf8(w);
        return out;
    }
};

// A responder that speaks like the instrument's shell: echo, reply, prompt.
inline std::function<void(const QByteArray &, QByteArray &)> shell(
    std::function<QByteArray(const QByteArray &command)> answer) {
    return [answer](const QByteArray &w, QByteArray &reply) {
        QByteArray cmd = w;
        if (cmd.endsWith('\r')) cmd.chop(1);
        reply += cmd + "\r\n";
        const QByteArray a = answer(cmd);
        if (!a.isEmpty()) reply += a + "\r\n";
        reply += "ch> ";
    };
}

}  // namespace orvanta::test
