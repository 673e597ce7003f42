#pragma once
// A scripted instrument behind the SerialStream interface: it answers the
// shell as the firmware does (echo, prompt), produces the scanraw stream of
// both firmware behaviours one point at a time as the reader asks for it, and
// injects faults at a chosen point. Points are placed as the firmware places
// them: for "scanraw {start} {stop} {N}" point i is at start + i*((stop -
// start)/N) Hz, integer division. Reads that find nothing wait a little (at
// most their time-out) instead of spinning. Thread-safe: the worker reads
// while the test thread inspects.
#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QThread>
#include <algorithm>
#include <functional>
#include <mutex>

#include "link/SerialStream.h"

namespace orvanta::test {

class FakeInstrument : public SerialStream {
public:
    enum class Fault { None, Touch, Stall, PartialPoint, WrongSeparator, Vanish, Garbage };

    // ---- script (set before the run) ----
    // Firmware v1.4-177 or later: "}{" between sweeps, no new command.
    bool streaming = true;
    // The shell reads while a scan runs ("abort on" on firmware that has
    // "abort"). When false, bytes written during a scan wait until its "}"
    // and prompt, as on older firmware, and are counted in writesDuringScan().
    bool readsDuringScan = true;
    // "abort" exists (v1.4-166 on); otherwise it is an unknown command.
    bool hasAbort = true;
    // Raw level of point p of the k-th sweep produced (0-based, over the whole
    // run) at frequency hz (where the firmware measures that point).
    std::function<quint16(int sweep, int point, qint64 hz)> raw = [](int sweep, int point, qint64) {
        return quint16((100 + sweep) * 32 + point);
    };
    // Firmware that refuses the scan command: its reply (before the prompt)
    // instead of a stream, e.g. the usage text of a scanraw without options.
    QByteArray scanReply;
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
    // The device hangs, its port open: what it sent already can still be
    // read; it reads nothing more (writes are lost) and sends nothing more.
    void mute() {
        std::lock_guard<std::mutex> l(m_);
        muted_ = true;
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
    // Writes that arrived while a scan ran and the shell was not reading.
    int writesDuringScan() const {
        std::lock_guard<std::mutex> l(m_);
        return heldWrites_;
    }
    // Frequencies (Hz) of the points of the last scan, as the firmware measures them.
    QVector<qint64> scanFrequencies() const {
        std::lock_guard<std::mutex> l(m_);
        QVector<qint64> f;
        for (int i = 0; i < points_; ++i) f << start_ + step_ * i;
        return f;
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
        if (muted_) return;
        if (scanning_ && !readsDuringScan) ++heldWrites_;
        line_ += bytes;
        runLines();
    }
    QByteArray read(int n) override {
        std::unique_lock<std::mutex> l(m_);
        while (available() < n && produce()) {}
        if (available() == 0) wait(l);
        return take(qMin(n, available()));
    }
    QByteArray readLine() override { return readUntil("\n"); }
    QByteArray readUntil(const QByteArray &terminator) override {
        std::unique_lock<std::mutex> l(m_);
        int at;
        while ((at = out_.indexOf(terminator, pos_)) < 0 && produce()) {}
        if (at < 0) {
            wait(l);
            return take(available());
        }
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
    // Nothing to give: a reader waits (a little) as on a real line.
    void wait(std::unique_lock<std::mutex> &l) {
        if (vanished_) throw SerialError("device vanished");
        l.unlock();
        QThread::msleep(ulong(std::clamp(timeout_ * 1000.0, 0.0, 5.0)));
        l.lock();
    }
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
    // Runs the complete lines written, unless a scan holds the shell.
    void runLines() {
        int cr;
        while (!(scanning_ && !readsDuringScan) && (cr = line_.indexOf('\r')) >= 0) {
            const QByteArray cmd = line_.left(cr);
            line_.remove(0, cr + 1);
            execute(cmd);
        }
    }
    void execute(const QByteArray &cmd) {
        commands_ << QString::fromUtf8(cmd);
        if (cmd.startsWith("scanraw ") && !scanReply.isEmpty()) {
            out_ += cmd + "\r\n" + scanReply + "ch> ";
            return;
        }
        if (cmd.startsWith("scanraw ")) {
            const QList<QByteArray> w = cmd.split(' ');
            start_ = w.value(1).toLongLong();
            points_ = w.value(3).toInt();
            step_ = points_ > 0 ? (w.value(2).toLongLong() - start_) / points_ : 0;
            out_ += cmd + "\r\n{";
            scanning_ = true;
            point_ = 0;
            return;
        }
        if (cmd == "abort" && hasAbort) {
            if (producedAtAbort_ < 0) producedAtAbort_ = produced_;
            out_ += "abort\r\nch> ";
            if (scanning_) {  // the sweep in flight ends early; the next one has a new number
                ++sweep_;
                point_ = 0;
                endScan("}");
            }
            return;
        }
        if (cmd.startsWith("abort") && !hasAbort) {
            out_ += cmd + "\r\nabort?\r\nch> ";
            return;
        }
        out_ += cmd + "\r\nch> ";
    }
    void endScan(const QByteArray &tail) {
        out_ += tail;
        scanning_ = false;
        runLines();  // what waited for the scan
    }
    // Produces the next piece of the stream; false when nothing more comes.
    bool produce() {
        if (!scanning_ || stalled_ || muted_) return false;
        const int index = produced_;
        if (index == faultAtPoint) {
            switch (fault) {
            case Fault::Touch:
                endScan("}");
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
            case Fault::Garbage:
                garbage_ = true;
                break;
            default:
                break;
            }
        }
        if (garbage_) {  // random bytes from here on, never a sweep
            for (int i = 0; i < 3; ++i) out_ += char(0x80 | ((produced_ * 37 + i * 11) & 0x7f));
            ++produced_;
            return true;
        }
        const quint16 r = raw(sweep_, point_, start_ + step_ * point_);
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
                endScan("}ch> ");
            } else if (fault == Fault::WrongSeparator && produced_ > faultAtPoint && faultAtPoint >= 0 && !wrongSent_) {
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
    bool muted_ = false;
    bool stalled_ = false;
    bool scanning_ = false;
    bool wrongSent_ = false;
    bool garbage_ = false;
    qint64 start_ = 0;
    qint64 step_ = 0;
    int points_ = 0;
    int point_ = 0;
    int sweep_ = 0;
    int produced_ = 0;
    int producedAtAbort_ = -1;
    int heldWrites_ = 0;
    double timeout_ = 1;
    QByteArray out_;
    int pos_ = 0;
    QByteArray line_;
    QStringList commands_;
};

}  // namespace orvanta::test
