#pragma once
// The simulated instrument's shell: a pure, single-threaded protocol engine.
//
// Bytes from the host go in with feed(); what the instrument sends comes out
// of take(). Time is simulated: advance() moves the engine's clock, and in
// Speed::Realistic a sweep's points become available only as the clock passes
// their measuring time. Nothing here sleeps, reads a real clock or does I/O,
// so for a given Options (seed included) and a given sequence of feed /
// advance / take / touch calls the output is always the same bytes.
//
// Shell behaviour (as the instrument's firmware does it):
//  - every printable byte is echoed as it arrives; CR ends a line and is
//    echoed as CR LF; LF and other control bytes are ignored; BS/DEL erase
//    one character ("\b \b"); a line holds at most 47 characters, more are
//    dropped without echo; words split at blanks, "..." groups a word;
//  - after every command exactly one prompt "ch> " (no line end); unknown
//    command "<word>?\r\n"; empty line "?\r\n"; more than 4 arguments
//    "too many arguments, max 4\r\n<word>?\r\n";
//  - commands: version, vbat, abort [on|off], pause, resume [N], status,
//    repeat N, spur, lna (Ultra), attenuate, rbw, zero, time (Ultra),
//    scanraw, sd_list / sd_read / sd_delete (Ultra), correction.
//  - scanraw start stop [points] [options] streams "{", per point 'x' and the
//    16-bit little-endian raw level (dBm + zero) * 32, then "}" and "ch> ".
//    Options bit 1 (continuous) streams "}{" sweep after sweep from build 177;
//    older builds give one sweep per command. Without bit 0 (unbuffered) the
//    points come in groups of 20 in realistic pacing.
//  - While scanraw runs, the shell reads new input only after "abort on" (or,
//    from build 222, after the 5 s wait for the sweep gives up); before that,
//    host bytes wait unechoed. A command that runs in the sweep thread ends
//    the stream with an early "}" and no prompt, then runs and prompts;
//    "abort" prints its echo and "ch> ", then the stream's early "}"; a touch
//    ends it with "}" alone. Shell-thread commands (version, correction,
//    repeat, time, status) and unknown words answer in the middle of the
//    stream and leave it running.
//  - No "tinySA Shell" banner: a host that opens the port late sees none.
//  - sd_read sends the echo line, the 4-byte little-endian length, the file
//    and "ch> "; in realistic pacing the file comes in 512-byte chunks at
//    400 kB/s and the shell reads no input until the transfer is done. The
//    "sdcard" fault adds files whose transfer ends short or announces far
//    more than the listing says (SdCard).
#include <QByteArray>
#include <QDateTime>
#include <QStringList>

#include "sim/lib/CorrectionTables.h"
#include "sim/lib/Options.h"
#include "sim/lib/Scene.h"
#include "sim/lib/SdCard.h"

namespace sim {

class Engine {
public:
    // Shortest time per point (s): the instrument's fastest RSSI read.
    static constexpr double kMinPointSeconds = 30e-6;
    // Settling and reading time of a point (s * Hz), divided by the RBW:
    // 450 points take about 45 ms at 100 kHz, 1.5 s at 3 kHz, 22 s at 200 Hz,
    // as on the instrument. Repeats multiply it.
    static constexpr double kSettleHzSeconds = 10.0;
    // Fixed cost of starting each sweep (s).
    static constexpr double kSweepOverheadSeconds = 2e-3;
    // Points per write when the stream is buffered (options bit 0 clear).
    static constexpr int kBufferedPoints = 20;
    // SD-card file transfer: 512-byte chunks at this rate (bytes/s).
    static constexpr double kSdBytesPerSecond = 400e3;
    static constexpr int kSdChunk = 512;

    explicit Engine(Options options);

    // Bytes the host wrote to the instrument.
    void feed(const QByteArray &bytesFromHost);
    // Up to maxBytes of what the instrument sends by now (simulated time).
    QByteArray take(int maxBytes);
    // Moves the simulated clock on (seconds, >= 0).
    void advance(double seconds);
    double now() const { return now_; }
    // Seconds until take() has more to give without further input: 0 when it
    // has bytes now, negative when nothing is scheduled (idle, stalled).
    double nextOutputIn() const;

    // The "disconnect" fault has fired: the instrument is gone; take() gives
    // only what was sent before, feed() is ignored; the host side should
    // close the line.
    bool disconnected() const { return disconnected_; }
    // A touch of the screen: ends a running scanraw with "}" and no prompt.
    void touch();
    // A hung instrument whose port stays open: while muted it reads nothing
    // (what the host writes is lost) and sends nothing more than it had sent
    // already; a running sweep stands still. The "mute" fault sets it.
    void setMute(bool on) { muted_ = on; }
    bool muted() const { return muted_; }
    // Every command line executed, without CR, in order.
    QStringList transcript() const { return transcript_; }

    // State, for tests and the demo.
    const Options &options() const { return options_; }
    const Scene &scene() const { return scene_; }
    Conditions conditions() const;
    bool streaming() const { return stream_.active; }
    bool abortEnabled() const { return abortEnabled_; }
    bool paused() const { return paused_; }
    int completedSweeps() const { return completedSweeps_; }
    int zeroLevel() const { return zero_; }
    double rbwHz() const { return rbwHz_; }
    QDateTime clock() const;
    const CorrectionTables &corrections() const { return corrections_; }

    // Pure helpers (also used by the tests).
    // Time (s) to measure one point.
    static double pointSeconds(double rbwHz, int repeat);
    // Filter (Hz) used for a requested RBW in kHz: the nearest filter at
    // least as wide, or the widest.
    static double selectRbw(Model model, double kHz);
    // Automatic RBW for a sweep step (Hz): twice the step, clamped to the
    // model's range, then selectRbw.
    static double autoRbw(Model model, double stepHz);
    // 16-bit raw level the stream carries for a level in dBm.
    static quint16 rawLevel(double dBm, int zero);

private:
    enum class After { Prompt, NoPrompt };
    using Args = QList<QByteArray>;

    // An SD-card file on its way out (realistic pacing only).
    struct Transfer {
        bool active = false;
        QByteArray data;   // the bytes sent, repeated when `total` is longer
        qint64 total = 0;  // bytes to send before the prompt
        qint64 sent = 0;
        double startedAt = 0;
    };

    struct Stream {
        bool active = false;
        quint64 start = 0;  // Hz
        quint64 step = 0;   // Hz
        int points = 0;
        int next = 0;  // next point to send
        bool continuous = false;
        bool unbuffered = false;
        int sweep = 0;         // global sweep number of the sweep running
        double startedAt = 0;  // when the command started (s)
        double sweepT0 = 0;    // first point is due at sweepT0 + pointSeconds
        double perPoint = 0;   // s
        bool stalled = false;
    };

    void processInput();
    bool shellReading() const;
    void handleByte(char c);
    void execute(const QByteArray &line);
    After run(const QByteArray &name, const Args &args);
    static bool runsInSweepThread(const QByteArray &name);
    bool available(const QByteArray &name) const;

    void send(const QByteArray &bytes);
    int pending() const { return out_.size() - outPos_; }
    void prompt() { send("ch> "); }

    // Streaming.
    void pump(int wantBytes);
    void pumpTransfer(int wantBytes);
    void catchUp();
    int releasablePoints() const;
    void startSweep(double t0);
    void endStream(bool early);
    void fireStreamFault();
    bool faultDue() const;

    // Commands.
    After cmdVersion();
    After cmdVbat();
    After cmdAbort(const Args &args);
    After cmdResume(const Args &args);
    After cmdRepeat(const Args &args);
    After cmdSpur(const Args &args);
    After cmdLna(const Args &args);
    After cmdAttenuate(const Args &args);
    After cmdRbw(const Args &args);
    After cmdZero(const Args &args);
    After cmdTime(const Args &args);
    After cmdScanraw(const Args &args);
    After cmdSdList(const Args &args);
    After cmdSdRead(const Args &args);
    After cmdSdDelete(const Args &args);
    After cmdCorrection(const Args &args);

    bool isUltra() const { return options_.model == Model::Ultra; }
    bool fault(const char *name) const { return options_.fault == QLatin1String(name); }

    Options options_;
    Scene scene_;
    SdCard sd_;
    CorrectionTables corrections_;

    double now_ = 0;
    QByteArray out_;  // sent by the instrument; bytes before outPos_ are taken
    int outPos_ = 0;
    QByteArray inbox_;  // from the host, not yet read by the shell
    QByteArray line_;   // line being typed
    QStringList transcript_;
    bool processing_ = false;

    // Receiver and shell settings.
    bool rbwAuto_ = true;
    double rbwHz_;
    bool lna_ = false;
    bool attenAuto_ = true;
    double attenDb_ = 0;
    int repeat_ = 1;
    int spur_;  // 0 off, 1 on, 2 auto
    int zero_;
    bool abortEnabled_ = false;
    bool paused_ = false;
    QDateTime clockBase_;  // clock reading at clockSetAt_
    double clockSetAt_ = 0;

    Stream stream_;
    Transfer transfer_;
    int completedSweeps_ = 0;
    bool faultFired_ = false;
    bool garbage_ = false;
    bool disconnected_ = false;
    bool muted_ = false;
    quint32 garbageCount_ = 0;
};

}  // namespace sim
