#pragma once
// A scripted instrument behind the SerialStream interface: it answers the
// shell as the firmware does (echo, prompt), produces the scanraw stream of
// both firmware behaviours one point at a time as the reader asks for it, and
// injects faults at a chosen point. Reads never wait: what is not there is a
// time-out. Thread-safe: the worker reads while the test thread inspects.
#include <QByteArray>
#include <QList>
#include <QStringList>
#include <functional>
#include <mutex>

#include "link/SerialStream.h"

namespace orvanta::test {

class FakeInstrument : public SerialStream {
public:
    enum class Fault { None, Touch, Stall, PartialPoint, WrongSeparator, Vanish };

    // ---- script (set before the run) ----
    bool streaming = true;  // firmware build 177 or later: "}{" between sweeps, no new command
    // Raw level of point p of the k-th sweep produced (0-based, over the whole run).
    std::function<quint16(int sweep, int point)> raw = [](int sweep, int point) {
        return quint16((100 + sweep) * 32 + point);
    };
    Fault fault = Fault::None;
    int faultAtPoint = -1;  // index over all points produced in the run
    // Called (on the reading thread) when point `index` (over the run) has been
    // produced, before the reader gets it.
    std::function<void(int index, int sweep, int point)> onPoint;

    // The device goes away (unplugged): every later read and write fails.
    void vanish() {
        std::lock_guard<std::mutex> l(m_);
        vanished_ = true;
    }

    // ---- record ----
    QStringList commands() const {
        std::lock_guard<std::mutex> l(m_);
        return commands_;
    }
    int pointsProduced() const {
        std::lock_guard<std::mutex> l(m_);
        return produced_;
    }
    // Points produced when the first "abort" arrived, or -1.
    int pointsAtFirstAbort() const {
        std::lock_guard<std::mutex> l(m_);
        return producedAtAbort_;
    }
    int sweepsStarted() const {
        std::lock_guard<std::mutex> l(m_);
        return sweep_ + (scanning_ ? 1 : 0);
    }

    // ---- SerialStream ----
    bool open(const QString &, int, QString *) override { return true; }
    void close() override {
        std::lock_guard<std::mutex> l(m_);
        open_ = false;
    }
    bool isOpen() const override {
        std::lock_guard<std::mutex> l(m_);
        return open_;
    }
    QString device() const override { return QStringLiteral("/dev/fake"); }

    void write(const QByteArray &bytes) override {
        std::lock_guard<std::mutex> l(m_);
        if (vanished_ || !open_) throw SerialError("device vanished");
        line_ += bytes;
        int cr;
        while ((cr = line_.indexOf('\r')) >= 0) {
            const QByteArray cmd = line_.left(cr);
            line_.remove(0, cr + 1);
            execute(cmd);
        }
    }
    QByteArray read(int n) override {
        std::lock_guard<std::mutex> l(m_);
        while (available() < n && produce()) {
        }
        return take(qMin(n, available()));
    }
    QByteArray readLine() override { return readUntil("\n"); }
    QByteArray readUntil(const QByteArray &terminator) override {
        std::lock_guard<std::mutex> l(m_);
        int at;
        while ((at = out_.indexOf(terminator, pos_)) < 0 && produce()) {
        }
        if (at < 0) return take(available());
        return take(at + terminator.size() - pos_);
    }
    qint64 bytesWaiting() override {
        std::lock_guard<std::mutex> l(m_);
        if (vanished_) throw SerialError("device vanished");
        return available();
    }
    void setTimeout(double s) override {
        std::lock_guard<std::mutex> l(m_);
        timeout_ = s;
    }
    double timeout() const override {
        std::lock_guard<std::mutex> l(m_);
        return timeout_;
    }

private:
    int available() const { return out_.size() - pos_; }
    QByteArray take(int n) {
        if (vanished_) throw SerialError("device vanished");
        QByteArray r = out_.mid(pos_, n);
        pos_ += n;
        if (pos_ > 4096) {
            out_.remove(0, pos_);
            pos_ = 0;
        }
        return r;
    }
    void execute(const QByteArray &cmd) {
        commands_ << QString::fromUtf8(cmd);
        if (cmd.startsWith("scanraw ")) {
            const QList<QByteArray> w = cmd.split(' ');
            points_ = w.value(3).toInt();
            out_ += cmd + "\r\n{";
            scanning_ = true;
            point_ = 0;
            return;
        }
        if (cmd == "abort") {
            if (producedAtAbort_ < 0) producedAtAbort_ = produced_;
            if (scanning_) {
                out_ += '}';
                scanning_ = false;
                ++sweep_;
            }
            out_ += "abort\r\nch> ";
            return;
        }
        out_ += cmd + "\r\nch> ";
    }
    // Produces the next piece of the stream; false when nothing more comes.
    bool produce() {
        if (!scanning_ || stalled_) return false;
        const int index = produced_;
        if (index == faultAtPoint) {
            switch (fault) {
            case Fault::Touch:
                out_ += '}';
                scanning_ = false;
                return true;
            case Fault::Stall:
                stalled_ = true;
                return false;
            case Fault::PartialPoint:
                out_ += 'x';
                stalled_ = true;
                return true;
            case Fault::Vanish:
                vanished_ = true;
                throw SerialError("device vanished");
            default:
                break;
            }
        }
        const quint16 r = raw(sweep_, point_);
        out_ += 'x';
        out_ += char(r & 0xff);
        out_ += char(r >> 8);
        ++produced_;
        if (onPoint) {
            const int s = sweep_, p = point_;
            m_.unlock();  // the hook may touch the analyser; never call back into us under the lock
            onPoint(index, s, p);
            m_.lock();
        }
        if (++point_ == points_) {
            point_ = 0;
            ++sweep_;
            if (!streaming) {
                out_ += "}ch> ";
                scanning_ = false;
            } else if (fault == Fault::WrongSeparator && produced_ > faultAtPoint && faultAtPoint >= 0 &&
                       !wrongSent_) {
                out_ += "}x";
                wrongSent_ = true;
                scanning_ = false;
            } else {
                out_ += "}{";
            }
        }
        return true;
    }

    mutable std::mutex m_;
    bool open_ = true;
    bool vanished_ = false;
    bool stalled_ = false;
    bool scanning_ = false;
    bool wrongSent_ = false;
    int points_ = 0;
    int point_ = 0;
    int sweep_ = 0;
    int produced_ = 0;
    int producedAtAbort_ = -1;
    double timeout_ = 1;
    QByteArray out_;
    int pos_ = 0;
    QByteArray line_;
    QStringList commands_;
};

}  // namespace orvanta::test
