// The simulated instrument's shell: line discipline, replies, the scanraw
// stream and how it ends, pacing, SD card, correction tables, faults.
#include <QRegularExpression>
#include <QTextCodec>
#include <QtEndian>
#include <algorithm>
#include <random>
#include <QtTest>

#include "SimStream.h"
#include "sim/lib/Engine.h"
#include "sim/lib/ShellNumbers.h"

using sim::Engine;
using sim::Model;
using sim::Speed;
using namespace simtest;

// Registers sim::Model as a metatype so it can be a QTest column and pass through the QVariant
// that QFETCH reads.
Q_DECLARE_METATYPE(sim::Model)

class TestSimEngine : public QObject {
    Q_OBJECT
private slots:
    // Each _data slot adds the rows its namesake then runs once per row, and every run builds its
    // own Engine.
    void shellRules_data();
    void shellRules();
    void shellNumbers_data();
    void shellNumbers();
    void versionReply_data();
    void versionReply();
    void commandReplies_data();
    void commandReplies();
    void rbwFilter_data();
    void rbwFilter();
    void scanrawStream_data();
    void scanrawStream();
    void scanrawShowsCarrier();
    void receiverSettingsMoveTheFloor_data();
    void receiverSettingsMoveTheFloor();
    void continuousOnlyFromBuild177_data();
    void continuousOnlyFromBuild177();
    void olderTagHasNoneOfV14_data();
    void olderTagHasNoneOfV14();
    void streamEnd_data();
    void streamEnd();
    void heldInputWithoutAbortOn_data();
    void heldInputWithoutAbortOn();
    void realisticPacing_data();
    void realisticPacing();
    void narrowRbwIsSlower();
    void sdCard();
    void sdCardOnBasic();
    void sdTransferPacing();
    void faultyCardTransfers();
    void correctionListing_data();
    void correctionListing();
    void correctionUpdate();
    void streamFaults_data();
    void streamFaults();
    void stallWaitsForCommand();
    void muteOnceIdentified();
    void replyFaults_data();
    void replyFaults();
    void transcript();
    void randomInputKeepsTheShellWorking_data();
    void randomInputKeepsTheShellWorking();
};

// ---- line discipline ---------------------------------------------------------

void TestSimEngine::shellRules_data() {
    // Each row gives raw bytes fed in one go and the whole output expected at once: the echo, any
    // reply, and the "ch> " prompt.
    QTest::addColumn<QByteArray>("in");
    QTest::addColumn<QByteArray>("out");
    QTest::newRow("echo and prompt") << QByteArray("pause\r") << QByteArray("pause\r\nch> ");
    QTest::newRow("CR LF works") << QByteArray("pause\r\n") << QByteArray("pause\r\nch> ");
    // LF alone ends nothing: the line stays pending, so no prompt is sent. The LF is neither
    // echoed nor kept.
    QTest::newRow("LF alone does not end a line") << QByteArray("pause\n") << QByteArray("pause");
    // Control bytes other than the editing keys are dropped silently, tab included, so the command
    // still reads as pause.
    QTest::newRow("control bytes ignored") << QByteArray("pa\x01u\tse\r") << QByteArray("pause\r\nch> ");
    // An unknown command is answered with its first word and a question mark; its arguments are
    // not repeated.
    QTest::newRow("unknown command") << QByteArray("foo bar\r") << QByteArray("foo bar\r\nfoo?\r\nch> ");
    QTest::newRow("names are case-sensitive") << QByteArray("VBAT\r") << QByteArray("VBAT\r\nVBAT?\r\nch> ");
    // An empty or all-blank line is still taken as a command with an empty name, so the reply is a
    // lone "?".
    QTest::newRow("empty line") << QByteArray("\r") << QByteArray("\r\n?\r\nch> ");
    QTest::newRow("blank line") << QByteArray("   \r") << QByteArray("   \r\n?\r\nch> ");
    // Backspace and DEL both erase the last character on screen with "\b \b" and from the line
    // buffer, so "paux\bse" runs pause.
    QTest::newRow("backspace") << QByteArray("paux\bse\r") << QByteArray("paux\b \bse\r\nch> ");
    QTest::newRow("delete") << QByteArray("paux\x7fse\r") << QByteArray("paux\b \bse\r\nch> ");
    // With nothing to erase, backspace and DEL echo nothing.
    QTest::newRow("backspace on empty line") << QByteArray("\b\x7fpause\r") << QByteArray("pause\r\nch> ");
    const QByteArray a47(47, 'a');
    // The buffer holds 47 characters: "bcd" is neither echoed nor stored, and the 47-letter name
    // is reported as unknown.
    QTest::newRow("47 characters at most") << QByteArray(a47 + "bcd\r") << QByteArray(a47 + "\r\n" + a47 + "?\r\nch> ");
    // Five arguments exceed the limit of four. The shell reports this, then answers the command
    // name as unknown.
    QTest::newRow("more than 4 arguments")
        << QByteArray("pause 1 2 3 4 5\r")
        << QByteArray("pause 1 2 3 4 5\r\ntoo many arguments, max 4\r\npause?\r\nch> ");
    QTest::newRow("4 arguments are fine") << QByteArray("pause 1 2 3 4\r") << QByteArray("pause 1 2 3 4\r\nch> ");
    // The quotes join "no such" into one argument, so sd_read looks for that file instead of
    // refusing two words.
    QTest::newRow("quotes group a word") << QByteArray("sd_read \"no such\"\r")
                                         << QByteArray("sd_read \"no such\"\r\nerr: (4) no file\r\nch> ");
    // Both lines of one write are handled; the second echo follows the first prompt directly.
    QTest::newRow("two commands in one write")
        << QByteArray("pause\rresume\r") << QByteArray("pause\r\nch> resume\r\nch> ");
    // Bytes above 0x7f are not control bytes: they are echoed and kept, which makes an unknown
    // command name.
    QTest::newRow("bytes above 0x7f are echoed")
        << QByteArray("\xc3\xa9\r") << QByteArray("\xc3\xa9\r\n\xc3\xa9?\r\nch> ");
}

// Default options (Ultra, build 240, no fault, full speed) deliver the whole reply within one
// exchange.
void TestSimEngine::shellRules() {
    QFETCH(QByteArray, in);
    QFETCH(QByteArray, out);
    Engine engine(options());
    QCOMPARE(exchange(engine, in), out);
}

// Each text goes through both shellInt and shellFloat. shellInt stops at a decimal point before
// any suffix, so 1.5M gives 1. Only shellInt reads the 0x, 0o and 0b prefixes; shellFloat gives 0
// for them.
void TestSimEngine::shellNumbers_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qint64>("integer");
    QTest::addColumn<double>("real");
    QTest::newRow("plain") << QByteArray("450") << qint64(450) << 450.0;
    QTest::newRow("k") << QByteArray("100k") << qint64(100000) << 100e3;
    QTest::newRow("M") << QByteArray("100M") << qint64(100000000) << 100e6;
    // 6e9 does not fit in 32 bits, so the integer column is qint64.
    QTest::newRow("G beyond 32 bits") << QByteArray("6G") << qint64(6000000000) << 6e9;
    QTest::newRow("negative") << QByteArray("-12") << qint64(-12) << -12.0;
    QTest::newRow("fraction") << QByteArray("0.2") << qint64(0) << 0.2;
    QTest::newRow("fraction with suffix") << QByteArray("1.5M") << qint64(1) << 1.5e6;
    QTest::newRow("hex") << QByteArray("0x240315") << qint64(0x240315) << 0.0;
    QTest::newRow("octal") << QByteArray("0o17") << qint64(15) << 0.0;
    QTest::newRow("binary") << QByteArray("0b101") << qint64(5) << 0.0;
    // Parsing stops at the first byte that cannot continue a number. Text with no leading number,
    // like auto, gives 0.
    QTest::newRow("stops at junk") << QByteArray("12ab") << qint64(12) << 12.0;
    QTest::newRow("nothing") << QByteArray("auto") << qint64(0) << 0.0;
}

void TestSimEngine::shellNumbers() {
    QFETCH(QByteArray, text);
    QFETCH(qint64, integer);
    QFETCH(double, real);
    QCOMPARE(sim::shellInt(text), integer);
    QCOMPARE(sim::shellFloat(text), real);
}

// ---- replies -----------------------------------------------------------------

void TestSimEngine::versionReply_data() {
    // An empty expected reply skips the exact comparison, but the regular expression still checks
    // the first line.
    QTest::addColumn<Model>("model");
    QTest::addColumn<int>("build");
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("ultra 240") << Model::Ultra << 240
                               << QByteArray("tinySA4_v1.4-240-gf5d5bed\r\nHW Version:V0.4.5.1 \r\n");
    QTest::newRow("ultra 143") << Model::Ultra << 143
                               << QByteArray("tinySA4_v1.4-143-g864bb27\r\nHW Version:V0.4.5.1 \r\n");
    QTest::newRow("ultra 187") << Model::Ultra << 187
                               << QByteArray("tinySA4_v1.4-187-gc385f30\r\nHW Version:V0.4.5.1 \r\n");
    QTest::newRow("basic 240") << Model::Basic << 240 << QByteArray("tinySA_v1.4-240-gf5d5bed\r\n");
    QTest::newRow("basic 176") << Model::Basic << 176 << QByteArray();  // made-up hash, checked by pattern
}

void TestSimEngine::versionReply() {
    QFETCH(Model, model);
    QFETCH(int, build);
    QFETCH(QByteArray, reply);
    Engine engine(options(model, build));
    const QByteArray out = exchange(engine, "version\r");
    // The output must be the echo, then the reply lines, then the prompt with no line end after
    // it.
    QVERIFY(out.startsWith("version\r\n"));
    QVERIFY(out.endsWith("\r\nch> "));
    // Cuts the 9-byte echo "version\r\n" and the 4-byte prompt, keeping the reply's own final CR
    // LF.
    const QByteArray body = out.mid(9, out.size() - 9 - 4);
    if (!reply.isEmpty()) QCOMPARE(body, reply);
    // Always: "<project>_v1.4-<build>-g<7 hex>", what the application splits.
    const QString first = QString::fromLatin1(body.left(body.indexOf("\r\n")));
    const QString project = model == Model::Ultra ? "tinySA4" : "tinySA";
    // arg fills %1 with the project name and %2 with the build in decimal; the hash must be g
    // followed by 7 lower-case hex digits.
    QVERIFY2(QRegularExpression(QStringLiteral("^%1_v1\\.4-%2-g[0-9a-f]{7}$").arg(project).arg(build))
                 .match(first)
                 .hasMatch(),
             qPrintable(first));
    // versionText, given the same model and build, must produce that same first line.
    QCOMPARE(first, sim::versionText(options(model, build)));
}

// Rows give the model and build, setup lines whose output is dropped, a command without its CR,
// and the exact text between its echo and the prompt. An empty reply means the prompt follows the
// echo directly.
void TestSimEngine::commandReplies_data() {
    QTest::addColumn<Model>("model");
    QTest::addColumn<int>("build");
    QTest::addColumn<QByteArray>("setup");    // sent first, reply not checked
    QTest::addColumn<QByteArray>("command");  // without CR
    QTest::addColumn<QByteArray>("reply");    // between the echo and the prompt
    const Model U = Model::Ultra, B = Model::Basic;
    QTest::newRow("vbat") << U << 240 << QByteArray() << QByteArray("vbat") << QByteArray("4143 mV\r\n");
    QTest::newRow("abort") << U << 240 << QByteArray() << QByteArray("abort") << QByteArray();
    QTest::newRow("abort on") << U << 240 << QByteArray() << QByteArray("abort on") << QByteArray();
    QTest::newRow("abort bad") << U << 240 << QByteArray() << QByteArray("abort yes")
                               << QByteArray("usage: abort [off|on]\r\n");
    // Build 165 does not know abort yet, so abort on is an unknown command there.
    QTest::newRow("abort before 166") << U << 165 << QByteArray() << QByteArray("abort on") << QByteArray("abort?\r\n");
    QTest::newRow("status paused") << U << 240 << QByteArray("pause\r") << QByteArray("status")
                                   << QByteArray("Paused\r\n");
    QTest::newRow("status resumed") << U << 240 << QByteArray("pause\rresume 3\r") << QByteArray("status")
                                    << QByteArray("Resumed\r\n");
    QTest::newRow("repeat") << U << 240 << QByteArray() << QByteArray("repeat 5") << QByteArray();
    QTest::newRow("spur auto ultra") << U << 240 << QByteArray() << QByteArray("spur auto") << QByteArray();
    // Basic accepts only off and on; auto gives the usage line.
    QTest::newRow("spur auto basic") << B << 240 << QByteArray() << QByteArray("spur auto")
                                     << QByteArray("usage: spur off|on|auto\r\n");
    QTest::newRow("spur bad") << U << 240 << QByteArray() << QByteArray("spur")
                              << QByteArray("usage: spur off|on|auto\r\n");
    QTest::newRow("lna ultra") << U << 240 << QByteArray() << QByteArray("lna on") << QByteArray();
    QTest::newRow("lna bad") << U << 240 << QByteArray() << QByteArray("lna 1") << QByteArray("usage: lna off|on\r\n");
    // Basic has no lna command at all, whereas Ultra answers a bad argument with its usage line.
    QTest::newRow("lna basic") << B << 240 << QByteArray() << QByteArray("lna on") << QByteArray("lna?\r\n");
    // With no argument, the usage line is followed by the current setting, which is auto on a
    // fresh engine.
    QTest::newRow("attenuate usage auto")
        << U << 240 << QByteArray() << QByteArray("attenuate") << QByteArray("usage: attenuate 0..31|auto\r\nauto\r\n");
    // 45 is clamped to 31 rather than refused. "?" is not a value, so the query shows the usage
    // line and the stored 31.
    QTest::newRow("attenuate clamped") << U << 240 << QByteArray("attenuate 45\r") << QByteArray("attenuate ?")
                                       << QByteArray("usage: attenuate 0..31|auto\r\n31\r\n");
    // With lna on, the attenuation reads 0 even after attenuate 10 was sent.
    QTest::newRow("attenuate forced 0 by lna")
        << U << 240 << QByteArray("lna on\rattenuate 10\r") << QByteArray("attenuate ?")
        << QByteArray("usage: attenuate 0..31|auto\r\n0\r\n");
    // rbw takes kHz but reports Hz. A request beyond the range becomes the widest filter: 850000Hz
    // on Ultra, 600000Hz on Basic.
    QTest::newRow("rbw too wide ultra") << U << 240 << QByteArray() << QByteArray("rbw 900")
                                        << QByteArray("usage: rbw 0.2..850|auto\r\n850000Hz\r\n");
    QTest::newRow("rbw too wide basic") << B << 240 << QByteArray() << QByteArray("rbw 700")
                                        << QByteArray("usage: rbw 2..600|auto\r\n600000Hz\r\n");
    // After rbw 20, the usage text shows the filter chosen: 30 kHz, the next one wider.
    QTest::newRow("rbw usage shows the filter") << U << 240 << QByteArray("rbw 20\r") << QByteArray("rbw")
                                                << QByteArray("usage: rbw 0.2..850|auto\r\n30000Hz\r\n");
    // A fresh Ultra reports a zero level of 174, the offset its sweep encoding uses.
    QTest::newRow("zero") << U << 240 << QByteArray() << QByteArray("zero")
                          << QByteArray("usage: zero {level}\r\n174dBm\r\n");
    QTest::newRow("time basic") << B << 240 << QByteArray() << QByteArray("time") << QByteArray("time?\r\n");
    // A fresh clock always starts at the shown time, so the expected text is fixed.
    QTest::newRow("time usage")
        << U << 240 << QByteArray() << QByteArray("time")
        << QByteArray("usage: time {[y|m|d|h|min|sec] 0-99} or {b 0xYYMMDD 0xHHMMSS}\r\n2026/12/16 08:00:00\r\n");
    // In the b form each pair of hex digits is one field: 0x240315 is year 24, month 03, day 15,
    // and 0x143000 is 14:30:00.
    QTest::newRow("time set bcd")
        << U << 240 << QByteArray("time b 0x240315 0x143000\r") << QByteArray("time ?")
        << QByteArray("usage: time {[y|m|d|h|min|sec] 0-99} or {b 0xYYMMDD 0xHHMMSS}\r\n2024/03/15 14:30:00\r\n");
    // Setting one field leaves the others alone: min 7 changes only the minutes.
    QTest::newRow("time set field")
        << U << 240 << QByteArray("time min 7\r") << QByteArray("time ?")
        << QByteArray("usage: time {[y|m|d|h|min|sec] 0-99} or {b 0xYYMMDD 0xHHMMSS}\r\n2026/12/16 08:07:00\r\n");
    QTest::newRow("scanraw usage") << U << 240 << QByteArray() << QByteArray("scanraw 1M")
                                   << QByteArray("usage: scanraw {start(Hz)} {stop(Hz)} [points] [options]\r\n");
    // A stop below the start is refused.
    QTest::newRow("scanraw range") << U << 240 << QByteArray() << QByteArray("scanraw 2M 1M 10")
                                   << QByteArray("frequency range is invalid\r\n");
    // Build 240 refuses zero points, while build 200 answers with an empty stream: "{}" right
    // before the prompt, with no line end.
    QTest::newRow("scanraw no points 240")
        << U << 240 << QByteArray() << QByteArray("scanraw 1M 2M 0") << QByteArray("scan point count is invalid\r\n");
    QTest::newRow("scanraw no points 200")
        << U << 200 << QByteArray() << QByteArray("scanraw 1M 2M 0") << QByteArray("{}");
    QTest::newRow("sd_list basic") << B << 240 << QByteArray() << QByteArray("sd_list") << QByteArray("sd_list?\r\n");
    QTest::newRow("sd_read usage") << U << 240 << QByteArray() << QByteArray("sd_read")
                                   << QByteArray("usage: usage: sd_read {filename}\r\n");
    // A missing file gets an error line instead of the 4-byte length a read starts with.
    QTest::newRow("sd_read missing") << U << 240 << QByteArray() << QByteArray("sd_read nothing.bmp")
                                     << QByteArray("err: (4) no file\r\n");
    // A pattern deletes each matching file and reports it by name; here the match is empty.txt.
    QTest::newRow("sd_delete") << U << 240 << QByteArray() << QByteArray("sd_delete *.txt")
                               << QByteArray("delete: empty.txt OK\r\n");
    // With no table name, or a table the model lacks, correction answers with the usage line. Its
    // index range is 0-19 on Ultra and 0-9 on Basic.
    QTest::newRow("correction usage ultra") << U << 240 << QByteArray() << QByteArray("correction")
                                            << QByteArray("usage: correction <list> 0-19 frequency(Hz) value(dB)\r\n");
    QTest::newRow("correction usage basic") << B << 240 << QByteArray() << QByteArray("correction lna")
                                            << QByteArray("usage: correction <list> 0-9 frequency(Hz) value(dB)\r\n");
    // off is accepted and confirmed, not taken as a table name.
    QTest::newRow("correction off") << U << 240 << QByteArray() << QByteArray("correction off")
                                    << QByteArray("correction off\r\n");
    QTest::newRow("correction reset") << U << 240 << QByteArray() << QByteArray("correction low reset")
                                      << QByteArray("correction table low reset\r\n");
    // The reply echoes the frequency expanded, 30M as 30000000, and the value with one decimal.
    QTest::newRow("correction update") << U << 240 << QByteArray() << QByteArray("correction low 3 30M 2.5")
                                       << QByteArray("updated 3 to 30000000 2.5\r\n");
    // Values round to one decimal, half away from zero: -1.26 gives -1.3 and 0.25 gives 0.3. Whole
    // values still show .0.
    QTest::newRow("correction update rounds") << U << 240 << QByteArray() << QByteArray("correction lna 0 1000 -1.26")
                                              << QByteArray("updated 0 to 1000 -1.3\r\n");
    QTest::newRow("correction update half away from zero")
        << U << 240 << QByteArray() << QByteArray("correction low 0 10000 0.25")
        << QByteArray("updated 0 to 10000 0.3\r\n");
    QTest::newRow("correction update whole dB")
        << B << 240 << QByteArray() << QByteArray("correction high 9 960000000 5")
        << QByteArray("updated 9 to 960000000 5.0\r\n");
    // Index 20 is past the last Ultra entry, 19; on Basic, 10 is past 9.
    QTest::newRow("correction index too big")
        << U << 240 << QByteArray() << QByteArray("correction low 20 1M 1")
        << QByteArray("usage: correction <list> 0-19 frequency(Hz) value(dB)\r\n");
    QTest::newRow("correction basic index 10")
        << B << 240 << QByteArray() << QByteArray("correction low 10 1M 1")
        << QByteArray("usage: correction <list> 0-9 frequency(Hz) value(dB)\r\n");
    // Before build 121 the harm table does not exist, so naming it gives the usage line.
    QTest::newRow("correction harm before 121")
        << U << 120 << QByteArray() << QByteArray("correction harm")
        << QByteArray("usage: correction <list> 0-19 frequency(Hz) value(dB)\r\n");
    QTest::newRow("correction unknown table")
        << U << 240 << QByteArray() << QByteArray("correction nope 1 1M 1")
        << QByteArray("usage: correction <list> 0-19 frequency(Hz) value(dB)\r\n");
}

// The setup output is discarded. The expected output is the echo with CR LF, the row's reply, then
// the prompt.
void TestSimEngine::commandReplies() {
    QFETCH(Model, model);
    QFETCH(int, build);
    QFETCH(QByteArray, setup);
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, reply);
    Engine engine(options(model, build));
    exchange(engine, setup);
    QCOMPARE(exchange(engine, command + '\r'), command + "\r\n" + reply + "ch> ");
}

// The command argument is in kHz; hz is the filter width the engine then uses, read back with
// rbwHz.
void TestSimEngine::rbwFilter_data() {
    QTest::addColumn<Model>("model");
    QTest::addColumn<QByteArray>("commands");
    QTest::addColumn<double>("hz");
    // A request picks the narrowest filter at least as wide: 10 kHz exists, 2 kHz becomes 3 kHz,
    // and 0.5 kHz becomes 1 kHz.
    QTest::newRow("ultra exact filter") << Model::Ultra << QByteArray("rbw 10\r") << 10e3;
    QTest::newRow("ultra next wider") << Model::Ultra << QByteArray("rbw 2\r") << 3e3;
    QTest::newRow("ultra fraction") << Model::Ultra << QByteArray("rbw 0.5\r") << 1e3;
    QTest::newRow("ultra narrowest") << Model::Ultra << QByteArray("rbw 0.2\r") << 200.0;
    QTest::newRow("ultra 700 -> 850") << Model::Ultra << QByteArray("rbw 700\r") << 850e3;
    // 0.1 kHz is below Ultra's narrowest filter and is ignored, leaving the 850 kHz a fresh engine
    // has.
    QTest::newRow("ultra below range unchanged") << Model::Ultra << QByteArray("rbw 0.1\r") << 850e3;
    QTest::newRow("basic 1 -> 3") << Model::Basic << QByteArray("rbw 1\r") << 3e3;
    QTest::newRow("basic 200 -> 300") << Model::Basic << QByteArray("rbw 200\r") << 300e3;
    // Auto: twice the scan step, then the next filter.
    QTest::newRow("ultra auto 10 kHz step")
        << Model::Ultra << QByteArray("rbw 3\rrbw auto\rscanraw 0 1M 100\r") << 30e3;
    // rbw 0 returns to auto: 450 kHz over 450 points is a 1 kHz step, doubled to 2 kHz, which
    // becomes the 3 kHz filter.
    QTest::newRow("ultra auto 0 means auto") << Model::Ultra << QByteArray("rbw 3\rrbw 0\rscanraw 0 450k 450\r") << 3e3;
    // A 10 Hz step asks for 20 Hz, below every filter, so the narrowest is used: 200 Hz on Ultra
    // and 3 kHz on Basic.
    QTest::newRow("ultra auto tiny step") << Model::Ultra << QByteArray("scanraw 0 4500 450\r") << 200.0;
    QTest::newRow("basic auto tiny step") << Model::Basic << QByteArray("scanraw 0 4500 450\r") << 3e3;
    // A fixed width is kept when scanraw runs.
    QTest::newRow("fixed rbw stays in scanraw") << Model::Ultra << QByteArray("rbw 100\rscanraw 0 1M 100\r") << 100e3;
}

void TestSimEngine::rbwFilter() {
    QFETCH(Model, model);
    QFETCH(QByteArray, commands);
    QFETCH(double, hz);
    Engine engine(options(model));
    exchange(engine, commands);
    QCOMPARE(engine.rbwHz(), hz);
}

// ---- the sweep stream ---------------------------------------------------------

void TestSimEngine::scanrawStream_data() {
    // hz lists each point's frequency in order; zero is the offset added to the level before it is
    // scaled by 32.
    QTest::addColumn<Model>("model");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QVector<qint64>>("hz");  // the point frequencies
    QTest::addColumn<int>("zero");
    // Points are the start plus i times (stop - start) / points: 100M to 101M in 5 points gives
    // 200 kHz steps ending at 100.8 MHz. An uneven span truncates the step, e.g. 1 MHz over 3
    // points gives 333333 Hz.
    QTest::newRow("ultra 5 points") << Model::Ultra << QByteArray("scanraw 100M 101M 5")
                                    << QVector<qint64>{100000000, 100200000, 100400000, 100600000, 100800000} << 174;
    // Basic uses a zero of 128, and with the trailing 1 option it still sends a single sweep
    // closed by "}".
    QTest::newRow("basic 5 points") << Model::Basic << QByteArray("scanraw 100000000 101000000 5 1")
                                    << QVector<qint64>{100000000, 100200000, 100400000, 100600000, 100800000} << 128;
    // Integer step: the last point is stop - step, not stop.
    QTest::newRow("uneven step") << Model::Ultra << QByteArray("scanraw 145M 146M 3")
                                 << QVector<qint64>{145000000, 145333333, 145666666} << 174;
    // A start equal to the stop gives a step of 0, so every point repeats 433.92 MHz.
    QTest::newRow("zero span") << Model::Ultra << QByteArray("scanraw 433920k 433920k 2")
                               << QVector<qint64>{433920000, 433920000} << 174;
}

void TestSimEngine::scanrawStream() {
    QFETCH(Model, model);
    QFETCH(QByteArray, command);
    QFETCH(QVector<qint64>, hz);
    QFETCH(int, zero);
    Engine engine(options(model));
    const QByteArray out = exchange(engine, command + '\r');
    const QByteArray head = command + "\r\n{";
    QVERIFY(out.startsWith(head));
    QVERIFY(out.endsWith("}ch> "));
    // The output is the head, 3 bytes per point, and 5 more for "}ch> ": the closing brace and the
    // prompt, with no line end between them.
    QCOMPARE(out.size(), head.size() + 3 * hz.size() + 5);
    // Conditions are read after the sweep, so measure below sees the receiver settings the stream
    // used.
    const sim::Conditions cond = engine.conditions();
    for (int i = 0; i < hz.size(); ++i) {
        const QByteArray group = out.mid(head.size() + 3 * i, 3);
        QCOMPARE(group[0], 'x');
        // Each group is 'x' followed by the level as a little-endian 16-bit value.
        const quint16 raw = quint16(quint8(group[1]) | (quint8(group[2]) << 8));
        // The exact level of this point, encoded as (dBm + zero) * 32.
        const double measured = engine.scene().measure(double(hz[i]), cond, 0, i);
        // For example, -41 dBm with a zero of 174 encodes as (-41 + 174) * 32 = 4256.
        QCOMPARE(int(raw), qRound((measured + zero) * 32.0));
        // ... which lies within the noise of the scene's level there.
        const double expected = engine.scene().levelAt(double(hz[i]), cond, 0);
        // The noise spread plus one raw step of 1/32 dB, to allow for the rounding.
        QVERIFY2(qAbs(dBm(raw, zero) - expected) <= sim::Scene::kNoiseSpreadDb + 1.0 / 32,
                 qPrintable(QString("point %1: %2 vs %3").arg(i).arg(dBm(raw, zero)).arg(expected)));
    }
}

void TestSimEngine::scanrawShowsCarrier() {
    // The FM station at 100.7 MHz stands well above the noise, at its level.
    Engine engine(options());
    // 95.7 to 105.7 MHz in 100 points is a 100 kHz step, so index 50 falls on 100.7 MHz.
    const QByteArray out = exchange(engine, "scanraw 95700k 105700k 100\r");
    // parseStream expects the bytes after the opening brace, so the echo and "{" are skipped.
    const QVector<Sweep> sweeps = parseStream(out.mid(out.indexOf('{') + 1));
    QCOMPARE(sweeps.size(), 1);
    QCOMPARE(sweeps[0].raw.size(), 100);
    int peak = 0;
    // Strict > keeps the first of several equal maxima.
    for (int i = 1; i < 100; ++i)
        if (sweeps[0].raw[i] > sweeps[0].raw[peak]) peak = i;
    QCOMPARE(95700000 + 100000 * peak, 100700000);
    // The carrier must read -41 dBm within 1 dB, and the lowest point, the floor, must lie under
    // -85 dBm.
    QVERIFY(qAbs(dBm(sweeps[0].raw[peak], 174) - (-41.0)) < 1.0);
    QVERIFY(dBm(*std::min_element(sweeps[0].raw.begin(), sweeps[0].raw.end()), 174) < -85.0);
}

// floor is the mean noise level each setup should give over 20 to 21 MHz; zero is the offset to
// decode it with.
void TestSimEngine::receiverSettingsMoveTheFloor_data() {
    QTest::addColumn<Model>("model");
    QTest::addColumn<QByteArray>("setup");
    QTest::addColumn<int>("zero");
    QTest::addColumn<double>("floor");  // dBm, for the filter the sweep uses
    // 20..21 MHz in 100 points: 10 kHz steps, automatic RBW 30 kHz.
    QTest::newRow("auto rbw") << Model::Ultra << QByteArray() << 174 << -110.0;
    // lna on lowers the floor by 20 dB and attenuate 10 raises it by 10. With lna on, the
    // attenuation stays 0 and so does its effect.
    QTest::newRow("lna on") << Model::Ultra << QByteArray("lna on\r") << 174 << -130.0;
    QTest::newRow("attenuation") << Model::Ultra << QByteArray("attenuate 10\r") << 174 << -100.0;
    QTest::newRow("lna forces 0 dB") << Model::Ultra << QByteArray("lna on\rattenuate 10\r") << 174 << -130.0;
    QTest::newRow("attenuate auto") << Model::Ultra << QByteArray("attenuate 10\rattenuate auto\r") << 174 << -110.0;
    // A fixed 300 kHz filter lets in more noise than the automatic 30 kHz one: -95 dBm instead of
    // -110.
    QTest::newRow("fixed rbw") << Model::Ultra << QByteArray("rbw 300\r") << 174 << -95.0;
    QTest::newRow("basic") << Model::Basic << QByteArray() << 128 << -103.0;
    // zero 150 moves only the encoding offset: decoded with 150, the floor stays at -110.
    QTest::newRow("zero level moved") << Model::Ultra << QByteArray("zero 150\r") << 150 << -110.0;
}

void TestSimEngine::receiverSettingsMoveTheFloor() {
    QFETCH(Model, model);
    QFETCH(QByteArray, setup);
    QFETCH(int, zero);
    QFETCH(double, floor);
    Engine engine(options(model));
    exchange(engine, setup);
    const QByteArray out = exchange(engine, "scanraw 20M 21M 100\r");
    const QVector<Sweep> sweeps = parseStream(out.mid(out.indexOf('{') + 1));
    QCOMPARE(sweeps.size(), 1);
    double sum = 0;
    for (quint16 raw : sweeps[0].raw) {
        // Every point must stay within the noise spread plus 0.05 dB of the floor, and the mean of
        // all 100 within 1 dB.
        QVERIFY(qAbs(dBm(raw, zero) - floor) <= sim::Scene::kNoiseSpreadDb + 0.05);
        sum += dBm(raw, zero);
    }
    QVERIFY2(qAbs(sum / 100 - floor) < 1.0, qPrintable(QString::number(sum / 100)));
}

// options is the text after the point count. A continuous stream is expected only for 3 or 2 from
// build 177 on; 1, no option, or an older build give one sweep.
void TestSimEngine::continuousOnlyFromBuild177_data() {
    QTest::addColumn<int>("build");
    QTest::addColumn<QByteArray>("options");
    QTest::addColumn<bool>("continuous");
    QTest::newRow("177 continuous") << 177 << QByteArray(" 3") << true;
    QTest::newRow("240 continuous buffered") << 240 << QByteArray(" 2") << true;
    QTest::newRow("176 one sweep") << 176 << QByteArray(" 3") << false;
    QTest::newRow("143 one sweep") << 143 << QByteArray(" 3") << false;
    QTest::newRow("240 unbuffered only") << 240 << QByteArray(" 1") << false;
    QTest::newRow("240 no options") << 240 << QByteArray() << false;
}

void TestSimEngine::continuousOnlyFromBuild177() {
    QFETCH(int, build);
    QFETCH(QByteArray, options);
    QFETCH(bool, continuous);
    Engine engine(simtest::options(Model::Ultra, build));
    const QByteArray command = "scanraw 88M 108M 50" + options;
    // Two takes of at most 2000 bytes each allow about 26 sweeps of 152 bytes, so a continuous
    // stream is never drained.
    QByteArray out = exchange(engine, command + '\r', 2000);
    QVERIFY(out.startsWith(command + "\r\n{"));
    out += engine.take(2000);
    QByteArray rest;
    // command.size() + 3 skips the echo, its CR LF and the opening brace.
    const QVector<Sweep> sweeps = parseStream(out.mid(command.size() + 3), &rest);
    if (continuous) {
        QVERIFY(sweeps.size() >= 20);
        // The last sweep may be cut off by the byte cap, so only the ones before it are checked.
        for (int i = 0; i + 1 < sweeps.size(); ++i) {
            QCOMPARE(sweeps[i].raw.size(), 50);
            QCOMPARE(sweeps[i].end, QByteArray("}{"));
        }
        QVERIFY(!out.contains("ch> "));
        QVERIFY(engine.streaming());
    } else {
        QCOMPARE(sweeps.size(), 1);
        QCOMPARE(sweeps[0].raw.size(), 50);
        QCOMPARE(sweeps[0].end, QByteArray("}"));
        // A single sweep is followed by the prompt and nothing else, not even on a later take.
        QCOMPARE(rest, QByteArray("ch> "));
        QVERIFY(!engine.streaming());
        QCOMPARE(engine.take(1000), QByteArray());
    }
}

// tag replaces the version prefix. v1.5 with build 3 has everything v1.4 has, while v1.3 with
// build 317 has none of it.
void TestSimEngine::olderTagHasNoneOfV14_data() {
    QTest::addColumn<QString>("tag");
    QTest::addColumn<int>("build");
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<bool>("v14Features");
    QTest::newRow("basic v1.3-317, a real release") << "v1.3" << 317 << QByteArray("tinySA_v1.3-317-g9d82970") << false;
    QTest::newRow("v1.5-3: all of v1.4") << "v1.5" << 3 << QByteArray() << true;
}

void TestSimEngine::olderTagHasNoneOfV14() {
    // What the firmware can do follows the whole version: a v1.3 build has
    // neither "abort" nor continuous streaming, whatever its count.
    QFETCH(QString, tag);
    QFETCH(int, build);
    QFETCH(QByteArray, version);
    QFETCH(bool, v14Features);
    sim::Options o = simtest::options(Model::Basic, build);
    o.tag = tag;
    Engine engine(o);
    const QByteArray reply = exchange(engine, "version\r");
    // An empty expected version skips the exact comparison.
    if (!version.isEmpty()) QCOMPARE(reply, "version\r\n" + version + "\r\nch> ");
    QCOMPARE(exchange(engine, "abort on\r"),
             QByteArray(v14Features ? "abort on\r\nch> " : "abort on\r\nabort?\r\nch> "));
    // Option 3 asks for a continuous stream; how the first sweep ends shows whether one was given.
    QByteArray out = exchange(engine, "scanraw 88M 108M 50 3\r", 4000);
    out += engine.take(4000);
    const QVector<Sweep> sweeps = parseStream(out.mid(QByteArray("scanraw 88M 108M 50 3\r\n{").size()));
    QVERIFY(!sweeps.isEmpty());
    QCOMPARE(sweeps.first().end, QByteArray(v14Features ? "}{" : "}"));
    QCOMPARE(engine.streaming(), v14Features);
}

// after is what must immediately follow the points taken so far: a close, an answer, or both, in
// the order each row gives.
void TestSimEngine::streamEnd_data() {
    QTest::addColumn<QByteArray>("action");  // a command line, or "touch"
    QTest::addColumn<QByteArray>("after");   // bytes after the last point
    // abort is echoed and prompted before the stream's closing brace goes out.
    QTest::newRow("abort") << QByteArray("abort\r") << QByteArray("abort\r\nch> }");
    // vbat closes the stream first, then answers.
    QTest::newRow("sweep-thread command") << QByteArray("vbat\r") << QByteArray("vbat\r\n}4143 mV\r\nch> ");
    // A new scanraw closes the current sweep and opens the next with "}{", so the stream goes on.
    QTest::newRow("new scanraw") << QByteArray("scanraw 1M 2M 2\r") << QByteArray("scanraw 1M 2M 2\r\n}{");
    QTest::newRow("touch") << QByteArray("touch") << QByteArray("}");
    // Shell-thread commands answer in the middle of the stream and leave it running.
    QTest::newRow("version leaves it running")
        << QByteArray("version\r")
        << QByteArray("version\r\ntinySA4_v1.4-240-gf5d5bed\r\nHW Version:V0.4.5.1 \r\nch> ");
}

void TestSimEngine::streamEnd() {
    QFETCH(QByteArray, action);
    QFETCH(QByteArray, after);
    // Realistic pacing lets the stream be cut partway, and abort on makes the shell read lines
    // while the stream runs.
    Engine engine(options(Model::Ultra, 240, {}, Speed::Realistic));
    exchange(engine, "abort on\r");
    const QByteArray command = "scanraw 100M 200M 450 3\r";
    QCOMPARE(exchange(engine, command), "scanraw 100M 200M 450 3\r\n{");
    // The overhead plus 100.5 point times: 100 points are done, and the extra half keeps the check
    // away from the moment the 101st arrives.
    engine.advance(Engine::kSweepOverheadSeconds + 100.5 * Engine::pointSeconds(engine.conditions().rbwHz, 1));
    const QByteArray points = engine.take(1 << 20);
    // 300 bytes are 100 groups of 3.
    QCOMPARE(points.size(), 300);  // 100 points so far
    if (action == "touch") engine.touch();
    else engine.feed(action);
    QByteArray out = engine.take(1 << 20);
    // On failure the first 80 bytes are shown as hex, since the output holds binary levels.
    QVERIFY2(out.startsWith(after), out.left(80).toHex().constData());
    const bool keepsStreaming = action == "version\r";
    // Only version and a new scanraw leave the engine streaming.
    QCOMPARE(engine.streaming(), keepsStreaming || action.startsWith("scanraw"));
    if (!engine.streaming()) {
        // Nothing follows the early "}" any more.
        engine.advance(1.0);
        QCOMPARE(out.size(), after.size());
        QCOMPARE(engine.take(1 << 20), QByteArray());
    } else if (keepsStreaming) {
        // Because version leaves the stream running, more points arrive within 0.01 s.
        engine.advance(0.01);
        QVERIFY(parseStream(engine.take(1 << 20)).size() >= 1);
    }
}

// readAfter5s says whether a line sent during the stream is read once 5 s have passed without
// abort on.
void TestSimEngine::heldInputWithoutAbortOn_data() {
    QTest::addColumn<int>("build");
    QTest::addColumn<bool>("readAfter5s");
    QTest::newRow("build 200 waits for the sweep") << 200 << false;
    QTest::newRow("build 222 gives up after 5 s") << 222 << true;
}

void TestSimEngine::heldInputWithoutAbortOn() {
    // Without "abort on" the shell does not read while scanraw runs: the
    // line stays unechoed until the stream ends (or, from 222, 5 s pass).
    QFETCH(int, build);
    QFETCH(bool, readAfter5s);
    Engine engine(options(Model::Ultra, build, {}, Speed::Realistic));
    // abort on is not sent, so the abort fed during the stream is held: a second later it has not
    // even been echoed.
    exchange(engine, "scanraw 0 350M 450 3\r");
    engine.advance(0.02);
    engine.take(1 << 20);
    engine.feed("abort\r");
    engine.advance(1.0);
    QByteArray out = engine.take(1 << 20);
    QVERIFY(!out.contains("abort"));
    QVERIFY(engine.streaming());
    // 4.5 more seconds bring the total past 5 s since the line was sent. Build 222 then reads it,
    // answers, and closes the stream with "}".
    engine.advance(4.5);
    out = engine.take(1 << 22);
    QCOMPARE(out.contains("abort\r\nch> }"), readAfter5s);
    QCOMPARE(engine.streaming(), !readAfter5s);
    // Build 200 still holds the line. touch ends the stream, and the held abort is then echoed and
    // answered.
    if (!readAfter5s) {
        engine.touch();
        QCOMPARE(engine.take(100), QByteArray("}abort\r\nch> "));
    }
    // Either way, the held line ends up in the transcript.
    QCOMPARE(engine.transcript().last(), QString("abort"));
}

// ---- pacing ------------------------------------------------------------------

void TestSimEngine::realisticPacing_data() {
    QTest::addColumn<QByteArray>("options");
    QTest::addColumn<double>("pointsOfTime");  // simulated time in point times
    QTest::addColumn<int>("expected");         // points available then
    QTest::newRow("unbuffered, before the first point") << QByteArray("3") << 0.5 << 0;
    QTest::newRow("unbuffered, 10 points") << QByteArray("3") << 10.5 << 10;
    // Option 2 delivers points in groups of 20: after 25.5 point times 20 have arrived, after 19.5
    // none.
    QTest::newRow("buffered, groups of 20") << QByteArray("2") << 25.5 << 20;
    QTest::newRow("buffered, 19 points held") << QByteArray("2") << 19.5 << 0;
    // 455.5 point times cover the 450-point sweep, a second overhead, and 5 points of the next
    // sweep: 455 in all.
    QTest::newRow("whole sweep and the next") << QByteArray("3") << 455.5 << 455;
}

void TestSimEngine::realisticPacing() {
    QFETCH(QByteArray, options);
    QFETCH(double, pointsOfTime);
    QFETCH(int, expected);
    Engine engine(simtest::options(Model::Ultra, 240, {}, Speed::Realistic));
    // A fixed 3 kHz filter makes each point's duration the one pointSeconds gives for it.
    exchange(engine, "rbw 3\r");
    QCOMPARE(exchange(engine, "scanraw 100M 101M 450 " + options + '\r'), "scanraw 100M 101M 450 " + options + "\r\n{");
    const double perPoint = Engine::pointSeconds(3e3, 1);
    // Right after the command nothing is due yet, so the next output lies ahead.
    QVERIFY(engine.nextOutputIn() > 0);
    // The next sweep starts after the fixed overhead again.
    const double overheads = pointsOfTime > 450 ? 2 : 1;
    engine.advance(overheads * Engine::kSweepOverheadSeconds + pointsOfTime * perPoint);
    int points = 0;
    for (const Sweep &s : parseStream(engine.take(1 << 20))) points += s.raw.size();
    QCOMPARE(points, expected);
}

void TestSimEngine::narrowRbwIsSlower() {
    // Counts the points delivered in the given simulated time for a filter width and repeat count.
    auto pointsAfter = [](const QByteArray &rbw, int repeat, double seconds) {
        Engine engine(options(Model::Ultra, 240, {}, Speed::Realistic));
        exchange(engine, "rbw " + rbw + "\rrepeat " + QByteArray::number(repeat) + "\r");
        exchange(engine, "scanraw 100M 200M 450 3\r");
        engine.advance(seconds);
        int points = 0;
        for (const Sweep &s : parseStream(engine.take(1 << 22))) points += s.raw.size();
        return points;
    };
    // The narrow filter and repeat 4 must each deliver fewer points than the wide filter in the
    // same 0.05 s, and the narrow filter must still deliver some.
    const int wide = pointsAfter("850", 1, 0.05);
    const int narrow = pointsAfter("3", 1, 0.05);
    const int repeated = pointsAfter("850", 4, 0.05);
    QVERIFY2(wide > narrow, qPrintable(QString("%1 vs %2").arg(wide).arg(narrow)));
    QVERIFY2(wide > repeated, qPrintable(QString("%1 vs %2").arg(wide).arg(repeated)));
    QVERIFY(narrow > 0);
    // Flat out: a long sweep is all there at once.
    Engine fast(options());
    const QByteArray out = exchange(fast, "scanraw 0 6G 10000\r");
    QVERIFY(out.endsWith("}ch> "));
    QCOMPARE(parseStream(out.mid(out.indexOf('{') + 1)).first().raw.size(), 10000);
}

// ---- SD card -------------------------------------------------------------------

void TestSimEngine::sdCard() {
    Engine engine(options());
    const QByteArray listing = exchange(engine, "sd_list\r");
    QVERIFY(listing.startsWith("sd_list\r\n"));
    QVERIFY(listing.endsWith("\r\nch> "));
    // Cuts the 9-byte echo "sd_list\r\n" and the 4-byte prompt, then splits on LF, so each line
    // keeps its CR.
    QList<QByteArray> lines = listing.mid(9, listing.size() - 9 - 4).split('\n');
    // Splitting after the last line's LF leaves an empty piece, which is removed here.
    QCOMPARE(lines.takeLast(), QByteArray());  // after the last line's CR LF
    QVERIFY(lines.size() >= 3);
    bool sawBmp = false, sawEmpty = false, sawCsv = false;
    QList<QByteArray> names;
    for (QByteArray line : lines) {
        QVERIFY(line.endsWith('\r'));
        line.chop(1);
        // "<name> <size>": the name may hold blanks, the size is the last field.
        const int blank = line.lastIndexOf(' ');
        QVERIFY(blank > 0);
        const QByteArray name = line.left(blank);
        bool isNumber = false;
        const int size = line.mid(blank + 1).toInt(&isNumber);
        QVERIFY(isNumber);
        names << name;
        // Names with a blank are quoted so the shell takes them as one argument.
        const QByteArray argument = name.contains(' ') ? '"' + name + '"' : name;
        const QByteArray out = exchange(engine, "sd_read " + argument + '\r');
        const QByteArray echo = "sd_read " + argument + "\r\n";
        QVERIFY(out.startsWith(echo));
        QVERIFY(out.endsWith("ch> "));
        // A read answers with the echo, a 4-byte little-endian length, exactly size bytes of
        // content, then the prompt.
        QCOMPARE(out.size(), echo.size() + 4 + size + 4);
        const QByteArray len = out.mid(echo.size(), 4);
        QCOMPARE(qFromLittleEndian<qint32>(len.constData()), size);
        const QByteArray content = out.mid(echo.size() + 4, size);
        // BMP header fields by offset: 2 file size, 10 start of pixel data, 14 info header size,
        // 18 width, 22 height, 28 bits per pixel.
        if (name.endsWith(".bmp")) {
            sawBmp = true;
            QVERIFY(content.startsWith("BM"));
            QCOMPARE(qFromLittleEndian<quint32>(content.constData() + 2), quint32(size));
            const quint32 offset = qFromLittleEndian<quint32>(content.constData() + 10);
            QCOMPARE(qFromLittleEndian<quint32>(content.constData() + 14), 40u);  // BITMAPINFOHEADER
            const qint32 width = qFromLittleEndian<qint32>(content.constData() + 18);
            const qint32 height = qFromLittleEndian<qint32>(content.constData() + 22);
            const quint16 bpp = qFromLittleEndian<quint16>(content.constData() + 28);
            QCOMPARE(width, 480);
            QCOMPARE(height, 320);
            QCOMPARE(bpp, quint16(24));
            // Rows of 480 * 3 = 1440 bytes are a multiple of 4 and need no padding, so the pixel
            // data is 480 * 320 * 3 = 460800 bytes after the offset.
            QCOMPARE(quint32(size), offset + quint32(width * height * 3));
            // Not a blank picture: the trace is drawn in yellow (B, G, R).
            QVERIFY(content.mid(int(offset)).contains(QByteArray("\x00\xe0\xff", 3)));
        } else if (size == 0) {
            sawEmpty = true;
            // An empty file still gets a length: four zero bytes.
            QCOMPARE(len, QByteArray(4, '\0'));
        } else if (name.endsWith(".csv")) {
            sawCsv = true;
            // The first CSV line must be an integer, a comma, and a level with two decimals, ended
            // by CR.
            QVERIFY(
                QRegularExpression("^\\d+,-?\\d+\\.\\d\\d\r$").match(QString(content.split('\n').first())).hasMatch());
        }
    }
    // The card must hold at least one picture, one empty file and one CSV.
    QVERIFY(sawBmp && sawEmpty && sawCsv);
    // Names as the card holds them: one with a blank, one in code page 866.
    QVERIFY(names.contains("my file.bmp"));
    // This name holds bytes above 0x7f and is compared byte for byte as the listing gives it.
    QVERIFY(names.contains(QByteArray("\x87\xa0\xac\xa5\xe0_1.csv")));
    // Unquoted, a name with a blank is two words: the read is refused.
    QCOMPARE(exchange(engine, "sd_read my file.bmp\r"),
             QByteArray("sd_read my file.bmp\r\nusage: usage: sd_read {filename}\r\nch> "));
    // A pattern lists only the matching files.
    const QByteArray bmps = exchange(engine, "sd_list *.bmp\r");
    QCOMPARE(bmps.count("\r\n"), 3);  // the echo and the two pictures
}

void TestSimEngine::sdCardOnBasic() {
    // Basic has no sd_read, so the command is answered as unknown.
    Engine engine(options(Model::Basic));
    QCOMPARE(exchange(engine, "sd_read SA_261215_142233.bmp\r"),
             QByteArray("sd_read SA_261215_142233.bmp\r\nsd_read?\r\nch> "));
}

void TestSimEngine::sdTransferPacing() {
    // Realistic: the file comes in 512-byte chunks at the USB rate, and a
    // command sent meanwhile waits for the end of the transfer.
    Engine engine(options(Model::Ultra, 240, {}, Speed::Realistic));
    // The first exchange gives only the echo and the 4-byte length; the content is paced.
    const QByteArray name = "SA_261215_142233.bmp";
    const QByteArray echo = "sd_read " + name + "\r\n";
    QByteArray out = exchange(engine, "sd_read " + name + '\r');
    QCOMPARE(out.size(), echo.size() + 4);
    const int size = qFromLittleEndian<qint32>(out.constData() + echo.size());
    // 54 header bytes (14 file header, 40 info header) plus 460800 pixel bytes.
    QCOMPARE(size, 54 + 480 * 320 * 3);
    // vbat is fed during the transfer and must wait until it ends.
    engine.feed("vbat\r");
    engine.advance(0.1);
    const QByteArray part = engine.take(1 << 22);
    // Only whole chunks are sent: the bytes for 0.1 s, rounded down to a multiple of kSdChunk.
    QCOMPARE(part.size(), int(0.1 * Engine::kSdBytesPerSecond) / Engine::kSdChunk * Engine::kSdChunk);
    QVERIFY(part.startsWith("BM"));
    engine.advance(size / Engine::kSdBytesPerSecond);
    const QByteArray rest = engine.take(1 << 22);
    // The 23 extra bytes are 4 + 6 + 9 + 4: the prompt after the file, the vbat echo, its reply,
    // and the final prompt.
    QCOMPARE(rest.size(), size - part.size() + 23);  // + "ch> vbat\r\n4143 mV\r\nch> "
    QVERIFY(rest.endsWith("ch> vbat\r\n4143 mV\r\nch> "));
}

// The "sdcard" fault: a file whose transfer ends short of its length, and one
// that announces (and streams) far more than the listing says.
void TestSimEngine::faultyCardTransfers() {
    // The sdcard fault puts broken.csv and huge.bin on the card, listed with sizes 5000 and 1200.
    Engine engine(options(Model::Ultra, 240, QStringLiteral("sdcard")));
    const QByteArray listing = exchange(engine, "sd_list\r");
    QVERIFY(listing.contains("\r\nbroken.csv 5000\r\nhuge.bin 1200\r\nch> "));

    const QByteArray broken = exchange(engine, "sd_read broken.csv\r");
    const QByteArray echo = "sd_read broken.csv\r\n";
    QCOMPARE(qFromLittleEndian<qint32>(broken.constData() + echo.size()), 5000);
    // broken.csv announces 5000 bytes but sends only 1000 before the prompt.
    QCOMPARE(broken.size(), echo.size() + 4 + 1000 + 4);  // 1000 bytes, then the prompt
    QVERIFY(broken.endsWith("ch> "));

    engine.feed("sd_read huge.bin\r");
    // Only the echo and the 4-byte length are taken, leaving the content queued.
    const QByteArray head = engine.take(int(QByteArray("sd_read huge.bin\r\n").size()) + 4);
    // The announced length is far above the 1200 the listing gives.
    QCOMPARE(qFromLittleEndian<quint32>(head.constData() + head.size() - 4), 2147483000u);
    // The stream goes on far past the listed size, and nothing else is read meanwhile.
    engine.feed("vbat\r");
    qint64 streamed = 0;
    // 64 takes of 65536 bytes each must all come back full.
    for (int i = 0; i < 64; ++i) streamed += engine.take(1 << 16).size();
    QCOMPARE(streamed, qint64(64) << 16);
}

// ---- correction tables ------------------------------------------------------------

void TestSimEngine::correctionListing_data() {
    // entries is how many rows each table lists: Ultra has 12 tables of 20, Basic 3 tables of 10.
    QTest::addColumn<Model>("model");
    QTest::addColumn<QStringList>("tables");
    QTest::addColumn<int>("entries");
    QTest::newRow("ultra") << Model::Ultra
                           << QStringList{"low",  "lna",      "ultra", "ultra_lna",  "direct",  "direct_lna",
                                          "harm", "harm_lna", "out",   "out_direct", "out_adf", "out_ultra"}
                           << 20;
    QTest::newRow("basic") << Model::Basic << QStringList{"low", "high", "out"} << 10;
}

void TestSimEngine::correctionListing() {
    QFETCH(Model, model);
    QFETCH(QStringList, tables);
    QFETCH(int, entries);
    Engine engine(options(model));
    for (const QString &table : tables) {
        const QByteArray command = "correction " + table.toLatin1();
        const QByteArray out = exchange(engine, command + '\r');
        QVERIFY(out.startsWith(command + "\r\nindex frequency value\r\n"));
        QVERIFY(out.endsWith("\r\nch> "));
        // Skips the echo and its CR LF. After splitting on LF the first piece is the header line,
        // so the entries rows follow it.
        const QList<QByteArray> lines = out.mid(command.size() + 2).split('\n').mid(1, entries);
        qint64 previous = -1;
        bool reference = false;
        // Each row reads "correction <table> <index> <Hz> <dB with one decimal>", ended by CR.
        const QRegularExpression pattern(QStringLiteral("^correction %1 (\\d+) (\\d+) (-?\\d+\\.\\d)\r$").arg(table));
        for (int i = 0; i < entries; ++i) {
            const QRegularExpressionMatch m = pattern.match(QString::fromLatin1(lines[i]));
            QVERIFY2(m.hasMatch(), lines[i].constData());
            QCOMPARE(m.captured(1).toInt(), i);
            const qint64 hz = m.captured(2).toLongLong();
            QVERIFY(hz > previous);  // frequencies in increasing order
            previous = hz;
            if (hz == 30000000 && m.captured(3) == "0.0") reference = true;
        }
        QVERIFY2(reference, "one entry at 30 MHz with 0 dB");
        // The echo, the header and each entry end in CR LF and the prompt does not, so no other
        // lines are allowed.
        QCOMPARE(out.count("\r\n"), 1 + 1 + entries);
    }
}

void TestSimEngine::correctionUpdate() {
    Engine engine(options());
    // -0.04 rounds to 0.0 without a sign, and 5500M, which does not fit in 32 bits, is kept in
    // full.
    QCOMPARE(exchange(engine, "correction out 19 5500M -0.04\r"),
             QByteArray("correction out 19 5500M -0.04\r\nupdated 19 to 5500000000 0.0\r\nch> "));
    QVERIFY(exchange(engine, "correction out 7 123456 12.24\r").contains("updated 7 to 123456 12.2"));
    const QByteArray listing = exchange(engine, "correction out\r");
    QVERIFY(listing.contains("\r\ncorrection out 7 123456 12.2\r\n"));
    QVERIFY(listing.contains("\r\ncorrection out 19 5500000000 0.0\r\n"));
    // reset sets the values to 0.0 but keeps each entry's frequency: entry 7 still reads 123456.
    exchange(engine, "correction out reset\r");
    QVERIFY(exchange(engine, "correction out\r").contains("\r\ncorrection out 7 123456 0.0\r\n"));
}

// ---- faults ------------------------------------------------------------------

void TestSimEngine::streamFaults_data() {
    // after becomes faultAfterSweeps, the number of clean sweeps before the fault shows; 0 puts
    // the fault in the first sweep.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("after");
    QTest::newRow("touch") << "touch" << 3;
    QTest::newRow("touch at once") << "touch" << 0;
    QTest::newRow("stall") << "stall" << 3;
    QTest::newRow("garbage") << "garbage" << 3;
    QTest::newRow("separator") << "separator" << 3;
    QTest::newRow("disconnect") << "disconnect" << 2;
    QTest::newRow("mute") << "mute" << 2;
}

void TestSimEngine::streamFaults() {
    // The faulty instrument sends exactly what a sound one sends until the
    // fault, then goes wrong in its own way.
    QFETCH(QString, fault);
    QFETCH(int, after);
    sim::Options faulty = options(Model::Ultra, 240, fault);
    faulty.faultAfterSweeps = after;
    // A sound engine fed the same bytes gives the reference output.
    Engine sound(options()), engine(faulty);
    const QByteArray command = "abort on\rscanraw 88M 108M 40 3\r";
    // Both run at full speed with each take capped at 100000 bytes, so the continuous stream is
    // cut there.
    const QByteArray good = exchange(sound, command, 100000);
    const QByteArray bad = exchange(engine, command, 100000);
    // head points just past the stream's "{", after the abort on reply and the scanraw echo.
    const int head = good.indexOf('{') + 1;
    // Byte where the fault shows: the middle point of sweep `after`, or the
    // separator after it.
    const int sweepBytes = 40 * 3 + 2;
    // For after = 3: three whole sweeps, then 60 bytes (20 of the 40 points) into the fourth, or
    // 120 bytes, which lands on its separator.
    const int faultAt = head + after * sweepBytes + (fault == "separator" ? 120 : 20 * 3);
    QCOMPARE(bad.left(faultAt), good.left(faultAt));
    const QByteArray tail = bad.mid(faultAt);
    if (fault == "touch") {
        // touch closes the stream at once, and the shell then answers normally.
        QCOMPARE(tail, QByteArray("}"));
        QVERIFY(!engine.streaming());
        QCOMPARE(exchange(engine, "vbat\r"), QByteArray("vbat\r\n4143 mV\r\nch> "));
    } else if (fault == "stall") {
        QCOMPARE(tail, QByteArray());
        engine.advance(60);
        QCOMPARE(engine.take(1000), QByteArray());
        // A negative nextOutputIn means nothing is scheduled: the stream is frozen.
        QVERIFY(engine.nextOutputIn() < 0);
    } else if (fault == "garbage") {
        // Garbage keeps the byte count but changes the content.
        QCOMPARE(tail.size(), good.size() - faultAt);
        QVERIFY(tail != good.mid(faultAt));
        // Replies are garbage too.
        const QByteArray reply = exchange(engine, "abort\r");
        // "abort\r\nch> }" garbled, after at most 2 bytes left of the last point.
        QVERIFY(reply.size() >= 12 && reply.size() <= 14);
        QVERIFY(!reply.contains("ch> "));
    } else if (fault == "separator") {
        QVERIFY(!tail.startsWith("}{"));
        // The separator is replaced by two other bytes; the length stays the same and everything
        // after it matches.
        QCOMPARE(tail.size(), good.size() - faultAt);
        // Only that one separator is wrong.
        QCOMPARE(tail.mid(2), good.mid(faultAt + 2));
    } else if (fault == "disconnect") {
        QCOMPARE(tail, QByteArray());
        // Once disconnected, the engine takes input but sends nothing back.
        QVERIFY(engine.disconnected());
        QCOMPARE(exchange(engine, "version\r"), QByteArray());
    } else if (fault == "mute") {
        // Hung, its port open: nothing more comes, whatever is sent or however long.
        QCOMPARE(tail, QByteArray());
        // Mute differs from disconnect: the port stays open.
        QVERIFY(engine.muted() && !engine.disconnected());
        QCOMPARE(exchange(engine, "abort\r"), QByteArray());
        engine.advance(60);
        QCOMPARE(engine.take(1000), QByteArray());
        QVERIFY(engine.nextOutputIn() < 0);
        QVERIFY(!engine.transcript().contains(QStringLiteral("abort")));  // never read
    }
}

void TestSimEngine::muteOnceIdentified() {
    // With no sweeps to wait for, the instrument answers the identification
    // (its version and battery), then hangs.
    sim::Options o = options(Model::Ultra, 240, "mute");
    // With faultAfterSweeps 0 and no sweep run, the mute starts once version and vbat have been
    // answered.
    o.faultAfterSweeps = 0;
    Engine engine(o);
    QVERIFY(exchange(engine, "version\r").startsWith("version\r\ntinySA4_v1.4-240"));
    QCOMPARE(exchange(engine, "vbat\r"), QByteArray("vbat\r\n4143 mV\r\nch> "));
    QCOMPARE(exchange(engine, "abort on\r"), QByteArray());
    // Unmuted, the next abort on gets exactly its own reply; nothing comes for the one sent while
    // muted.
    engine.setMute(false);  // back to life: it answers again
    QCOMPARE(exchange(engine, "abort on\r"), QByteArray("abort on\r\nch> "));
}

void TestSimEngine::stallWaitsForCommand() {
    // The stall is set for the first sweep, under realistic pacing.
    sim::Options o = options(Model::Ultra, 240, "stall", Speed::Realistic);
    o.faultAfterSweeps = 0;
    Engine engine(o);
    exchange(engine, "abort on\rscanraw 88M 108M 100 3\r");
    engine.advance(1.0);
    const QVector<Sweep> sweeps = parseStream(engine.take(1 << 20));
    QCOMPARE(sweeps.size(), 1);
    // The stream stops after 50 of its 100 points, with no closing byte.
    QCOMPARE(sweeps[0].raw.size(), 50);
    QCOMPARE(sweeps[0].end, QByteArray());  // unfinished
    engine.advance(10.0);
    QCOMPARE(engine.take(1 << 20), QByteArray());
    // Because abort on was sent, the shell still reads while stalled: abort is answered and then
    // closes the sweep.
    QCOMPARE(exchange(engine, "abort\r"), QByteArray("abort\r\nch> }"));
    // Fired once: the next stream runs clean.
    exchange(engine, "scanraw 88M 108M 100 3\r");
    engine.advance(1.0);
    // The stall fires only once: a new stream delivers at least two sweeps within a second.
    QVERIFY(parseStream(engine.take(1 << 22)).size() >= 2);
}

// validUtf8 says whether the faulty reply decodes as UTF-8 with no invalid characters.
void TestSimEngine::replyFaults_data() {
    QTest::addColumn<Model>("model");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("sound");  // reply text without the fault; empty: must differ only
    QTest::addColumn<bool>("validUtf8");
    QTest::newRow("utf8 vbat") << Model::Ultra << "utf8" << QByteArray("vbat") << QByteArray() << false;
    QTest::newRow("utf8 version ultra") << Model::Ultra << "utf8" << QByteArray("version") << QByteArray() << false;
    QTest::newRow("utf8 version basic") << Model::Basic << "utf8" << QByteArray("version") << QByteArray() << false;
    // The version fault answers with a different identification line, which is still valid UTF-8.
    QTest::newRow("version") << Model::Ultra << "version" << QByteArray("version") << QByteArray("NanoVNA-H 1.2\r\n")
                             << true;
    // The correction fault refuses a valid update with the usage line.
    QTest::newRow("correction refused") << Model::Ultra << "correction" << QByteArray("correction low 3 30000000 0.0")
                                        << QByteArray("usage: correction <list> 0-19 frequency(Hz) value(dB)\r\n")
                                        << true;
}

void TestSimEngine::replyFaults() {
    QFETCH(Model, model);
    QFETCH(QString, fault);
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, sound);
    QFETCH(bool, validUtf8);
    // Reply faults are there from the first reply, before any sweep.
    Engine engine(options(model, 240, fault)), healthy(options(model));
    const QByteArray out = exchange(engine, command + '\r');
    const QByteArray normal = exchange(healthy, command + '\r');
    QVERIFY(out.startsWith(command + "\r\n"));
    QVERIFY(out.endsWith("ch> "));
    QVERIFY(out != normal);
    // The reply lies between the echo's CR LF and the 4-byte prompt.
    const QByteArray reply = out.mid(command.size() + 2, out.size() - command.size() - 2 - 4);
    if (!sound.isEmpty()) QCOMPARE(reply, sound);
    QTextCodec::ConverterState state;
    // QTextCodec counts undecodable sequences in state.invalidChars.
    QTextCodec::codecForName("UTF-8")->toUnicode(reply.constData(), reply.size(), &state);
    QCOMPARE(state.invalidChars == 0, validUtf8);
    // On Ultra, the version line and its CR LF must come through intact before any corruption; on
    // Basic, only the version text is checked.
    if (fault == "utf8" && command == "version")  // still recognisable as a tinySA
        QVERIFY(reply.startsWith(sim::versionText(options(model)).toLatin1() + (model == Model::Ultra ? "\r\n" : "")));
}

void TestSimEngine::transcript() {
    Engine engine(options(Model::Ultra, 240, {}, Speed::Realistic));
    // The LF after a CR is dropped. "vbt\ba\x7fat" edits to vbat (vbt, vb, vba, vb, vbat), and the
    // lone CR records an empty line.
    exchange(engine,
             "version\r\nvbt\ba\x7f"
             "at\r\rabort on\r");
    // Realistic pacing keeps the stream running between exchanges.
    exchange(engine, "scanraw 1M 2M 10 3\r");
    exchange(engine, "ab");
    // touch ends the stream while "ab" is half typed; the line survives and completes as abort.
    engine.touch();
    exchange(engine, "ort\r");
    // The transcript holds each completed line after editing, the empty one included.
    QCOMPARE(engine.transcript(), (QStringList{"version", "vbat", "", "abort on", "scanraw 1M 2M 10 3", "abort"}));
}

void TestSimEngine::randomInputKeepsTheShellWorking_data() {
    QTest::addColumn<Model>("model");
    QTest::addColumn<int>("build");
    // Each seed fixes the mt19937 sequence, so a failing row replays the same input.
    QTest::addColumn<quint32>("seed");
    QTest::newRow("ultra 240") << Model::Ultra << 240 << 1u;
    QTest::newRow("ultra 170") << Model::Ultra << 170 << 2u;
    QTest::newRow("basic 150") << Model::Basic << 150 << 3u;
}

void TestSimEngine::randomInputKeepsTheShellWorking() {
    // Whatever a host sends (commands with odd arguments, huge numbers,
    // control bytes, binary junk), the shell keeps its footing: afterwards
    // a plain command gets its plain answer.
    QFETCH(Model, model);
    QFETCH(int, build);
    QFETCH(quint32, seed);
    const QList<QByteArray> words{"version",
                                  "vbat",
                                  "abort",
                                  "pause",
                                  "resume",
                                  "status",
                                  "repeat",
                                  "spur",
                                  "lna",
                                  "attenuate",
                                  "rbw",
                                  "zero",
                                  "time",
                                  "scanraw",
                                  "sd_list",
                                  "sd_read",
                                  "sd_delete",
                                  "correction",
                                  "low",
                                  "out",
                                  "reset",
                                  "on",
                                  "off",
                                  "auto",
                                  "b",
                                  "min",
                                  "?",
                                  "0",
                                  "-1",
                                  "3",
                                  "450",
                                  "100M",
                                  "6G",
                                  "0x240315",
                                  "0b11",
                                  "0.2",
                                  "-12.5",
                                  "99999999999999999999G",
                                  "18446744073709551615",
                                  "\"a b\"",
                                  "\"",
                                  "SA_261215_142233.bmp",
                                  "*.*",
                                  "2"};
    std::mt19937 random(seed);
    Engine engine(options(model, build));
    // 3000 lines of 0 to 6 items each. One item in 10 is 0 to 5 random bytes, which may include
    // CR, LF, backspace, or bytes above 0x7f.
    for (int line = 0; line < 3000; ++line) {
        QByteArray text;
        const int n = int(random() % 7);
        for (int w = 0; w < n; ++w) {
            if (random() % 10 == 0) {
                for (int b = int(random() % 6); b > 0; --b) text += char(random() % 256);
            } else {
                text += words[int(random() % words.size())];
            }
            // Seven items in eight are followed by a blank; the others run into the next item.
            text += random() % 8 ? " " : "";
        }
        // One line in 5 is preceded by touch, which ends any stream.
        if (random() % 5 == 0) engine.touch();
        // One line in 10 ends in LF, which ends no line, so its text runs into the next one.
        engine.feed(text + (random() % 10 ? "\r" : "\n"));
        // A random take can leave part of a large output unread, so later replies queue behind it.
        engine.take(int(random() % 100000));
    }
    // Each round ends the stream and completes any pending line. That line may start a new
    // scanraw, hence up to five rounds.
    for (int i = 0; i < 5 && engine.streaming(); ++i) {
        engine.touch();
        engine.feed("\r");
        engine.take(1 << 20);
    }
    // One more CR completes any line still pending, and no stream may be running afterwards.
    engine.feed("\r");
    engine.take(1 << 20);
    QVERIFY(!engine.streaming());
    // Its reply is dropped; vbat must then get exactly its plain reply.
    exchange(engine, "zero 174\r");
    QCOMPARE(exchange(engine, "vbat\r"), QByteArray("vbat\r\n4143 mV\r\nch> "));
}

QTEST_GUILESS_MAIN(TestSimEngine)
#include "test_sim_engine.moc"
