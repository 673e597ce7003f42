// Bounded exchanges and SD-card transfers against scripted instruments:
// replies cut at their bound, silent and endless instruments, transfers that
// end short, announce more than the listing, are refused, cancelled or cannot
// be written, and a long transfer streamed through a small buffer.
#include <QBuffer>
#include <QtTest>

#include "ScriptedStreams.h"
#include "tools/SdListing.h"
#include "tools/SdTransfer.h"
#include "link/ShellExchange.h"

using namespace orvanta;
using namespace orvanta::test;

namespace {

// Builds the four-byte little-endian length the instrument sends before file content; for example,
// 5 becomes the bytes 05 00 00 00.
QByteArray le32(quint32 v) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i) b[i] = char((v >> (8 * i)) & 0xff);
    return b;
}

// A sink that takes at most `room` bytes.
class FullDisk : public QIODevice {
public:
    // Total bytes the sink accepts; a write that would pass this fails as a whole.
    qint64 room = 10;
    qint64 written = 0;
    // The largest single write requested, so a test can check that data arrives in pieces of at
    // most one chunk.
    qint64 largestWrite = 0;

protected:
    // The sink is write-only, so every read fails.
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64 len) override {
        largestWrite = std::max(largestWrite, len);
        // The write is refused whole, not partly done. Its error string is what sdTransferProblem
        // later quotes.
        if (written + len > room) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        written += len;
        return len;
    }
};

// Short start, stall and drain limits, so rows that wait on a silent or endless instrument end
// within fractions of a second.
SdTransferLimits quick() {
    SdTransferLimits l;
    l.startSeconds = 0.3;
    l.stallSeconds = 0.3;
    l.drainSeconds = 0.5;
    return l;
}

}  // namespace

// Tests of shell::exchange and transferSdFile against scripted ports from ScriptedStreams.h. They
// check the result and also what is left on the port afterwards.
class TestToolsTransfer : public QObject {
    Q_OBJECT
private slots:
    void exchangeRemovesEchoAndPrompt();
    void exchangeDropsLeftovers();
    void endlessReplyIsCut();
    void silentInstrument();
    void transfers_data();
    void transfers();
    void cancelledTransfer();
    void sinkThatCannotBeWritten();
    void longTransferGoesThroughSmallPieces();
    void announcementAboveTheLimitReadsNoContent();
};

void TestToolsTransfer::exchangeRemovesEchoAndPrompt() {
    FakeStream port;
    port.opened = true;
    port.responder = test::shell([](const QByteArray &) { return QByteArray("a.bmp 1\r\nb.csv 2"); });
    port.setTimeout(0.7);
    // The reply text excludes the echoed command and the closing prompt, and complete() reports
    // that the prompt arrived.
    const shell::Reply r = shell::exchange(port, "sd_list\r");
    QVERIFY(r.complete());
    QCOMPARE(r.text, QByteArray("a.bmp 1\r\nb.csv 2"));
    QCOMPARE(port.timeout(), 0.7);  // the port's time-out is left as it was
}

void TestToolsTransfer::exchangeDropsLeftovers() {
    FakeStream port;
    port.opened = true;
    // Bytes already waiting before the command is written are dropped, so the stale prompt and
    // text do not start this reply.
    port.input = "}ch> stale\r\n";  // what an earlier exchange left
    port.responder = test::shell([](const QByteArray &) { return QByteArray("4143 mV"); });
    const shell::Reply r = shell::exchange(port, "vbat\r");
    QCOMPARE(r.text, QByteArray("4143 mV"));
}

void TestToolsTransfer::endlessReplyIsCut() {
    EndlessStream port;
    port.opened = true;
    port.head = "correction low\r\n";
    // The bounds are the largest reply in bytes, 16 KiB, and the seconds allowed, 30.
    const shell::Reply r = shell::exchange(port, "correction low\r", shell::Bounds{16 * 1024, 30.0});
    QCOMPARE(r.end, shell::Reply::End::TooLong);
    // Cut at the bound, whatever the time allowed.
    QVERIFY(r.text.size() <= 16 * 1024);
    // More than 15 KiB shows the reply was read up to near the byte bound, not cut early by time.
    QVERIFY(r.text.size() > 15 * 1024);
}

void TestToolsTransfer::silentInstrument() {
    FakeStream port;
    port.opened = true;
    // With a 1024-byte bound and 0.2 seconds, a port that never answers ends as TimedOut with no
    // text.
    const shell::Reply r = shell::exchange(port, "correction low\r", shell::Bounds{1024, 0.2});
    QCOMPARE(r.end, shell::Reply::End::TimedOut);
    QVERIFY(r.text.isEmpty());
    // The command is written once and not repeated.
    QCOMPARE(port.writtenTexts(), QStringList{"correction low\r"});
}

void TestToolsTransfer::transfers_data() {
    using O = SdTransferResult::Outcome;
    // Each row gives the bytes after the echo, the listed size passed as limit, the expected
    // outcome, the announced length, the sink contents and the problem text.
    QTest::addColumn<QByteArray>("afterEcho");  // what the instrument sends after the echo line
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<qint64>("announced");
    QTest::addColumn<QByteArray>("sunk");
    QTest::addColumn<QString>("problem");
    QTest::newRow("complete") << QByteArray(le32(5) + "hello" + "ch> ") << qint64(5) << int(O::Complete) << qint64(5)
                              << QByteArray("hello") << "";
    QTest::newRow("empty file") << QByteArray(le32(0) + "ch> ") << qint64(0) << int(O::Complete) << qint64(0)
                                << QByteArray() << "";
    QTest::newRow("shorter than listed is taken") << QByteArray(le32(3) + "abc" + "ch> ") << qint64(10)
                                                  << int(O::Complete) << qint64(3) << QByteArray("abc") << "";
    // 1000 bytes and then the prompt follow a 5000-byte header. The outcome is Short, and the
    // problem text counts 1000 of 5000 bytes.
    QTest::newRow("ends short: the prompt is not content")
        << QByteArray(le32(5000) + QByteArray(1000, 'x') + "ch> ") << qint64(5000) << int(O::Short) << qint64(5000)
        << QByteArray(1000, 'x') + "ch> "
        << "the transfer ended after 1000 of 5000 bytes";
    // A text line in place of the length header is a refusal and is quoted in the problem text;
    // announced stays -1.
    QTest::newRow("no file") << QByteArray("err: (4) no file\r\nch> ") << qint64(5) << int(O::Refused) << qint64(-1)
                             << QByteArray() << "the instrument refused it (err: (4) no file)";
    QTest::newRow("no card") << QByteArray("err: (3) no card\r\nch> ") << qint64(5) << int(O::Refused) << qint64(-1)
                             << QByteArray() << "the instrument refused it (err: (3) no card)";
    // An announcement above the listed size, 2147483000 against 1200, ends the transfer before any
    // content reaches the sink.
    QTest::newRow("2 GB announced for 1200 listed")
        << QByteArray(le32(2147483000u) + QByteArray(4096, 'z')) << qint64(1200) << int(O::TooLarge)
        << qint64(2147483000) << QByteArray() << "the instrument announced 2147483000 bytes, listed at 1200 bytes";
    // Two bytes are not a full header, so the transfer ends as NoAnswer once the start time runs
    // out.
    QTest::newRow("length never comes") << QByteArray("\x10\x00", 2) << qint64(5) << int(O::NoAnswer) << qint64(-1)
                                        << QByteArray() << "the instrument did not answer";
}

void TestToolsTransfer::transfers() {
    QFETCH(QByteArray, afterEcho);
    QFETCH(qint64, limit);
    QFETCH(int, outcome);
    QFETCH(qint64, announced);
    QFETCH(QByteArray, sunk);
    QFETCH(QString, problem);
    FakeStream port;
    port.opened = true;
    // The instrument echoes the command with its CR replaced by CRLF, then sends the row's bytes.
    port.responder = [afterEcho](const QByteArray &w, QByteArray &reply) {
        reply += w.chopped(1) + "\r\n" + afterEcho;
    };
    port.setTimeout(1.0);
    QByteArray content;
    QBuffer sink(&content);
    sink.open(QIODevice::WriteOnly);
    // Zero lets the transfer run; cancelledTransfer shows that setting it to shell::kCancel stops
    // the transfer.
    shell::StopFlag stop{0};
    QList<qint64> progress;

    // The progress callback gets the bytes received so far; its second argument is unused here.
    const SdTransferResult r = transferSdFile(
        port, "sd_read f.bin\r", limit, sink, stop, [&](qint64 got, qint64) { progress << got; }, quick());

    QCOMPARE(int(r.outcome), outcome);
    QCOMPARE(r.announced, announced);
    QCOMPARE(content, sunk);
    // sdTransferProblem turns the result, the listed size and the wording for that size into the
    // reason text, which is empty for a complete transfer.
    QCOMPARE(sdTransferProblem(r, limit, QStringLiteral("listed at")), problem);
    QCOMPARE(port.writtenTexts(), QStringList{"sd_read f.bin\r"});
    // Nothing of this transfer is left for the next exchange, and the port's
    // own time-out is back.
    QCOMPARE(port.input, QByteArray());
    QCOMPARE(port.timeout(), 1.0);
    // The last progress report equals the number of bytes written to the sink.
    if (!progress.isEmpty()) QCOMPARE(progress.last(), qint64(content.size()));
}

void TestToolsTransfer::cancelledTransfer() {
    EndlessStream port;
    port.opened = true;
    // The head is the echo followed by a length of 1000000, and the port then sends total bytes of
    // content.
    port.head = "sd_read big.bin\r\n" + le32(1000000);
    port.total = 1000000;
    QByteArray content;
    QBuffer sink(&content);
    sink.open(QIODevice::WriteOnly);
    shell::StopFlag stop{0};
    SdTransferLimits l = quick();
    l.chunk = 4096;
    const SdTransferResult r = transferSdFile(
        port, "sd_read big.bin\r", 1000000, sink, stop,
        [&](qint64 got, qint64) {
            // Setting stop from inside the progress callback cancels the transfer once three
            // 4096-byte chunks have arrived.
            if (got >= 3 * 4096) stop = shell::kCancel;
        },
        l);
    QCOMPARE(r.outcome, SdTransferResult::Outcome::Cancelled);
    // received counts only what reached the sink: exactly 12288 bytes.
    QCOMPARE(r.received, qint64(3 * 4096));
    // The rest of the file is read and dropped, so the line is clean again.
    QCOMPARE(port.sent, qint64(1000000));
}

void TestToolsTransfer::sinkThatCannotBeWritten() {
    FakeStream port;
    port.opened = true;
    port.responder = [](const QByteArray &w, QByteArray &reply) {
        // 100 bytes are announced and sent, but the disk takes only 10, so writing fails.
        reply += w.chopped(1) + "\r\n" + le32(100) + QByteArray(100, 'q') + "ch> ";
    };
    FullDisk disk;
    disk.open(QIODevice::WriteOnly);
    shell::StopFlag stop{0};
    const SdTransferResult r = transferSdFile(port, "sd_read f\r", 100, disk, stop, {}, quick());
    QCOMPARE(r.outcome, SdTransferResult::Outcome::WriteFailed);
    QCOMPARE(sdTransferProblem(r, 100, QStringLiteral("listed at")),
             QStringLiteral("it could not be written (No space left on device)"));
    // Even after a failed write, the rest of the reply is taken off the port.
    QCOMPARE(port.input, QByteArray());
}

// 64 MB pass through pieces of at most one chunk: nothing holds the file.
void TestToolsTransfer::longTransferGoesThroughSmallPieces() {
    EndlessStream port;
    port.opened = true;
    // 64 << 20 = 67108864 bytes, sent after a matching header and followed by a closing prompt.
    const qint64 size = 64LL << 20;
    port.head = "sd_read big.bin\r\n" + le32(quint32(size));
    port.total = size;
    port.tail = "ch> ";
    FullDisk disk;
    // Room is exactly the file size, so a single extra byte would fail the write.
    disk.room = size;
    disk.open(QIODevice::WriteOnly);
    shell::StopFlag stop{0};
    SdTransferLimits l = quick();
    const SdTransferResult r = transferSdFile(port, "sd_read big.bin\r", size, disk, stop, {}, l);
    QCOMPARE(r.outcome, SdTransferResult::Outcome::Complete);
    QCOMPARE(disk.written, size);
    // Neither the sink nor the port sees a piece larger than l.chunk.
    QVERIFY(disk.largestWrite <= l.chunk);
    QVERIFY(port.largestRead <= l.chunk);
}

void TestToolsTransfer::announcementAboveTheLimitReadsNoContent() {
    EndlessStream port;
    port.opened = true;
    // The announcement is far above the listed limit of 1200 bytes.
    port.head = "sd_read huge.bin\r\n" + le32(2147483000u);
    QByteArray content;
    QBuffer sink(&content);
    sink.open(QIODevice::WriteOnly);
    shell::StopFlag stop{0};
    SdTransferLimits l = quick();
    l.drainSeconds = 0.2;  // an instrument that never stops: the discard gives up
    const SdTransferResult r = transferSdFile(port, "sd_read huge.bin\r", 1200, sink, stop, {}, l);
    QCOMPARE(r.outcome, SdTransferResult::Outcome::TooLarge);
    // Nothing is received or written once the announcement is refused.
    QCOMPARE(r.received, qint64(0));
    QVERIFY(content.isEmpty());
    QVERIFY(r.lineBusy);  // the caller must know the line still carries that file
}

// QTEST_GUILESS_MAIN creates a core application without a GUI, which gives the tests an event
// loop.
QTEST_GUILESS_MAIN(TestToolsTransfer)
#include "test_tools_transfer.moc"
