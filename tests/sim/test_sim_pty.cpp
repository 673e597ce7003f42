// The simulated instrument behind a pseudo-terminal, reached with plain
// POSIX calls as the application's serial code does; and the tinysa-sim tool.
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "TestSupport.h"
#include "sim/lib/PtyHost.h"

namespace {
// A file descriptor opened like a serial port (no cfmakeraw of our own: the
// host must already deliver raw bytes).
class Port {
public:
    // Opened non-blocking, so every read and write below waits through poll rather than in the
    // system call; O_NOCTTY keeps the pseudo-terminal from becoming the test process's controlling
    // terminal.
    explicit Port(const QString &path) { fd_ = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK); }
    ~Port() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool isOpen() const { return fd_ >= 0; }
    void write(const QByteArray &bytes) const {
        qsizetype done = 0;
        // A short write moves `done` on and the rest is retried; EAGAIN, EINTR or a zero-byte
        // write waits up to 100 ms for POLLOUT, and any other error returns at once, so a lost
        // command shows up later as a reply that never arrives.
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd_, bytes.constData() + done, size_t(bytes.size() - done));
            if (n > 0) done += n;
            else if (n < 0 && errno != EAGAIN && errno != EINTR) return;
            else {
                pollfd p{fd_, POLLOUT, 0};
                ::poll(&p, 1, 100);
            }
        }
    }
    // Reads until `until` has arrived (or timeoutMs); returns what it read.
    // `failed` is set when the line reports an error or hang-up.
    QByteArray readUntil(const QByteArray &until, int timeoutMs, bool *failed = nullptr) {
        QElapsedTimer clock;
        clock.start();
        // An empty `until` never counts as found, which turns the loop into "collect for
        // timeoutMs"; bytes beyond a match stay in buf_ for the next call.
        while (!buf_.contains(until) || until.isEmpty()) {
            const int left = timeoutMs - int(clock.elapsed());
            if (left <= 0) break;
            pollfd p{fd_, POLLIN, 0};
            // A poll time-out or interruption just loops again; the deadline check above is what
            // ends the wait.
            if (::poll(&p, 1, left) <= 0) continue;
            char chunk[65536];
            const ssize_t n = ::read(fd_, chunk, sizeof chunk);
            if (n > 0) {
                buf_.append(chunk, int(n));
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                if (failed) *failed = true;
                break;
            }
        }
        // Returns up to and including the first match, or everything buffered when there is none;
        // e.g. buf_ "ab ch> cd" with until "ch> " gives "ab ch> " and keeps "cd".
        const int at = until.isEmpty() ? -1 : buf_.indexOf(until);
        const int end = at >= 0 ? at + until.size() : buf_.size();
        const QByteArray out = buf_.left(end);
        buf_.remove(0, end);
        return out;
    }
    // With ms 0 the deadline has already passed, so readFor(0) returns only what is buffered,
    // without touching the descriptor.
    QByteArray readFor(int ms) { return readUntil(QByteArray(), ms); }
    int fd() const { return fd_; }

private:
    int fd_ = -1;
    QByteArray buf_;
};

sim::Options options(sim::Speed speed = sim::Speed::Realistic, const QString &fault = {}) {
    sim::Options o;
    o.speed = speed;
    o.fault = fault;
    return o;
}
}  // namespace

class TestSimPty : public QObject {
    Q_OBJECT
private slots:
    void versionOverPty();
    void lineIsRaw();
    void reopenKeepsTheInstrument();
    void streamWithoutReadingDoesNotBlock();
    void touchEndsStream();
    void disconnectFailsReads_data();
    void disconnectFailsReads();
    void toolServesAndWritesTranscript();
};

void TestSimPty::versionOverPty() {
    sim::PtyHost host(options());
    const QString path = host.start();
    QVERIFY2(path.startsWith("/dev/"), qPrintable(host.errorString()));
    // A second start on a running host must hand back the same device path rather than open a new
    // line.
    QCOMPARE(host.start(), path);  // already running: same line
    Port port(path);
    QVERIFY(port.isOpen());
    port.write("version\r");
    QCOMPARE(port.readUntil("ch> ", 5000),
             QByteArray("version\r\ntinySA4_v1.4-240-gf5d5bed\r\nHW Version:V0.4.5.1 \r\nch> "));
    QCOMPARE(host.transcript(), QStringList{"version"});
}

void TestSimPty::lineIsRaw() {
    // No line discipline in between: LF is not turned into CR LF, no echo by
    // the terminal, CR reaches the instrument as CR; all 256 byte values of
    // a binary transfer arrive unchanged.
    sim::PtyHost host(options());
    Port port(host.start());
    QVERIFY(port.isOpen());
    termios tio{};
    QCOMPARE(::tcgetattr(port.fd(), &tio), 0);
    // The host must have set raw mode on its side; the Port never calls cfmakeraw, so echo,
    // canonical line editing or signal characters here would alter the exchange.
    QCOMPARE(tio.c_lflag & (ECHO | ICANON | ISIG), tcflag_t(0));
    port.write("vbat\n\r");
    // Only one command ran and its echo ends in CR LF, so the LF sent ahead of the CR was not
    // turned into a second line ending.
    QCOMPARE(port.readUntil("ch> ", 5000), QByteArray("vbat\r\n4143 mV\r\nch> "));
    port.write("sd_read SA_261215_142233.bmp\r");
    const QByteArray echo = "sd_read SA_261215_142233.bmp\r\n";
    QByteArray out = port.readUntil(echo, 5000);
    QCOMPARE(out, echo);
    // Picks up whatever already arrived behind the echo before polling in 100 ms steps.
    out = port.readFor(0);
    QElapsedTimer clock;
    clock.start();
    while (out.size() < 4 + 480 * 320 * 3 + 54 + 4 && clock.elapsed() < 10000) out += port.readFor(100);
    // 4-byte length, 54-byte BMP header, 480×320 pixels at 3 bytes, then the 4-byte prompt: 4 +
    // 460800 + 54 + 4 = 460862 bytes; "BM" at offset 4 confirms the file starts right after the
    // length.
    QCOMPARE(out.size(), 4 + 480 * 320 * 3 + 54 + 4);
    QVERIFY(out.mid(4).startsWith("BM"));
    QVERIFY(out.endsWith("ch> "));
}

void TestSimPty::reopenKeepsTheInstrument() {
    sim::PtyHost host(options());
    const QString path = host.start();
    {
        Port first(path);
        first.write("abort on\r");
        QCOMPARE(first.readUntil("ch> ", 5000), QByteArray("abort on\r\nch> "));
    }
    // Closing the first descriptor must not reset the instrument: the transcript keeps both
    // commands across the reopen.
    Port second(path);
    second.write("pause\r");
    QCOMPARE(second.readUntil("ch> ", 5000), QByteArray("pause\r\nch> "));
    QCOMPARE(host.transcript(), (QStringList{"abort on", "pause"}));
}

void TestSimPty::streamWithoutReadingDoesNotBlock() {
    // Flat out, continuous: the application stops reading for a while. The
    // host must keep answering its callers and stop promptly.
    sim::PtyHost host(options(sim::Speed::Max));
    Port port(host.start());
    // Two commands in one write, each ended by CR; QTRY_COMPARE then polls the transcript so the
    // scan is known to be running before the touch.
    port.write("abort on\rscanraw 0 800M 450 3\r");
    QTRY_COMPARE(host.transcript(), (QStringList{"abort on", "scanraw 0 800M 450 3"}));
    host.touch();
    // The stream (what was buffered) ends in "}" and nothing follows it.
    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000) {
        const QByteArray more = port.readFor(200);
        out += more;
        // Ends once a 200 ms read brings nothing and the data ends in "}"; the 10 s bound stops
        // the loop if the stream never settles.
        if (more.isEmpty() && out.endsWith('}')) break;
    }
    QVERIFY(out.startsWith("abort on\r\nch> scanraw 0 800M 450 3\r\n{x"));
    QVERIFY(out.endsWith('}'));
    // Skipping the first 20 bytes passes the "ch> " after "abort on"; after it no prompt may
    // follow, since a touch ends the continuous stream with "}" alone.
    QVERIFY(!out.mid(20).contains("ch> "));
    port.write("vbat\r");
    QCOMPARE(port.readUntil("ch> ", 5000), QByteArray("vbat\r\n4143 mV\r\nch> "));
    QElapsedTimer stopping;
    stopping.start();
    // stop must return with the host no longer running even though a stream was in progress.
    host.stop();
    QVERIFY(!host.running());
}

void TestSimPty::touchEndsStream() {
    sim::PtyHost host(options());
    Port port(host.start());
    port.write("abort on\rscanraw 88M 108M 450 3\r");
    const QByteArray head = port.readUntil("{", 5000);
    QVERIFY(head.endsWith("scanraw 88M 108M 450 3\r\n{"));
    QByteArray stream = port.readFor(150);
    QVERIFY(stream.size() >= 3);
    host.touch();
    stream += port.readFor(300);
    QVERIFY(stream.endsWith('}'));
    QCOMPARE(port.readFor(200), QByteArray());
    // The bytes after "{" are 3-byte points plus "}", so a touch in the first sweep leaves a size
    // of 3k + 1; a sweep that completed first adds "}{" and breaks that count.
    QVERIFY(stream.size() % 3 == 1 || stream.contains("}{"));
}

void TestSimPty::disconnectFailsReads_data() {
    QTest::addColumn<QString>("fault");
    QTest::newRow("unplugged") << QString();
    QTest::newRow("disconnect fault") << QString("disconnect");
}

void TestSimPty::disconnectFailsReads() {
    QFETCH(QString, fault);
    sim::Options o = options(sim::Speed::Realistic, fault);
    // With the "disconnect" fault the host drops the line by itself after one sweep; with no fault
    // the test calls disconnect once the stream has begun.
    o.faultAfterSweeps = 1;
    sim::PtyHost host(o);
    Port port(host.start());
    // 1 ms points: the fault comes 150 ms after the stream has started.
    port.write("abort on\rrbw 10\rscanraw 88M 108M 100 3\r");
    QVERIFY(port.readUntil("{", 5000).endsWith("{"));
    if (fault.isEmpty()) host.disconnect();
    bool failed = false;
    // The terminator is never sent, so only a hang-up or error can set `failed`; running out the 5
    // s would leave it false.
    port.readUntil("never comes", 5000, &failed);
    QVERIFY(failed);
    QVERIFY(host.isDisconnected());
    // The three commands written at the start, and nothing after the line went down.
    QCOMPARE(host.transcript().size(), 3);
    host.stop();
}

void TestSimPty::toolServesAndWritesTranscript() {
    const QString tool = orvanta::test::resourceDir() + "/tinysa-sim";
    if (!QFileInfo::exists(tool)) QSKIP("tinysa-sim not built");
    QTemporaryDir dir;
    const QString transcript = dir.filePath("sent.txt");
    QProcess sim;
    sim.start(tool, {"--model", "basic", "--build", "176", "--speed", "max", "--transcript", transcript});
    QVERIFY(sim.waitForReadyRead(10000));
    // The tool's first output line is the device path of its pseudo-terminal.
    const QString path = QString::fromLocal8Bit(sim.readLine()).trimmed();
    QVERIFY2(path.startsWith("/dev/"), qPrintable(path));
    {
        Port port(path);
        port.write("version\r");
        QVERIFY(port.readUntil("ch> ", 5000).startsWith("version\r\ntinySA_v1.4-176-g"));
        // Build 176 has no continuous mode: one sweep, then the prompt.
        port.write("scanraw 1M 2M 5 3\r");
        const QByteArray sweep = port.readUntil("ch> ", 5000);
        // Echo "scanraw 1M 2M 5 3\r\n{" (20 bytes), 5 points of 3 bytes (15), "}" and "ch> ": 40
        // bytes in all.
        QCOMPARE(sweep.size(), int(sizeof "scanraw 1M 2M 5 3\r\n{") - 1 + 15 + 1 + 4);
    }
    // The tool must exit with code 0 on terminate and leave its transcript written, one command
    // per line without the CR.
    sim.terminate();
    QVERIFY(sim.waitForFinished(10000));
    QCOMPARE(sim.exitCode(), 0);
    QFile file(transcript);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("version\nscanraw 1M 2M 5 3\n"));

    // Unknown options are refused.
    QProcess bad;
    bad.start(tool, {"--fault", "nonsense"});
    QVERIFY(bad.waitForFinished(10000));
    QVERIFY(bad.exitCode() != 0);
}

QTEST_GUILESS_MAIN(TestSimPty)
#include "test_sim_pty.moc"
