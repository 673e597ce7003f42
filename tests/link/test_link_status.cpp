// What the status bar says about the connection, and how instrument text is
// cut for a log line or stripped of its prompt.
#include <QtTest>

#include "link/LinkStatus.h"
#include "link/ShellExchange.h"

using namespace orvanta;

// Registering LinkStatus as a metatype is what lets it serve as a QTest column type through
// addColumn and QFETCH below.
Q_DECLARE_METATYPE(orvanta::LinkStatus)

namespace {
// Sets only the state and the device and leaves every other field at its default, so each row
// changes just the fields its expected text depends on.
LinkStatus status(LinkState state, const QString &device = {}) {
    LinkStatus s;
    s.state = state;
    s.device = device;
    return s;
}
}  // namespace

class TestLinkStatus : public QObject {
    Q_OBJECT
private slots:
    void connectionTexts_data() {
        QTest::addColumn<LinkStatus>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("searching") << status(LinkState::Searching) << "Searching for a tinySA\u2026";
        LinkStatus lost = status(LinkState::Searching, "/dev/ttyACM0");
        lost.lost = true;
        QTest::newRow("lost") << lost << "tinySA lost (was on /dev/ttyACM0): searching\u2026";
        // A row takes the value at the moment it is streamed, so setting runWaiting afterwards
        // builds the second row on top of the first without changing it.
        lost.runWaiting = true;
        QTest::newRow("lost during a run")
            << lost << "tinySA lost (was on /dev/ttyACM0): searching\u2026 the run goes on once it is back";
        LinkStatus several = status(LinkState::Choosing);
        several.found = 3;
        QTest::newRow("several") << several << "3 instruments found: choose one (Run, or Settings > Preferences)";
        QTest::newRow("identifying") << status(LinkState::Identifying, "/dev/ttyACM1")
                                     << "Identifying the instrument on /dev/ttyACM1\u2026";
        LinkStatus ultra = status(LinkState::Ready, "/dev/ttyACM0");
        ultra.model = "tinySA4";
        ultra.firmware = "v1.4-240";
        QTest::newRow("ultra") << ultra << "Connected: tinySA Ultra v1.4-240 on /dev/ttyACM0";
        // The copy keeps the Ready state and the device, so only the model decides the name.
        // "tinySA4" reads as "tinySA Ultra", and "tinySA" stays as it is.
        LinkStatus basic = ultra;
        basic.model = "tinySA";
        basic.firmware = "v1.3-317";
        QTest::newRow("basic") << basic << "Connected: tinySA v1.3-317 on /dev/ttyACM0";
        LinkStatus other = status(LinkState::NotTinySA, "/dev/ttyACM0");
        // The answer opens with CR LF, yet the quote shows "NanoVNA-H 1.2". The empty first line
        // is passed over, and only the first line with text is shown.
        other.answer = "\r\nNanoVNA-H 1.2\r\nBuild time: Jan  1 2024";
        QTest::newRow("another product: its first line")
            << other << "/dev/ttyACM0 is not a tinySA (it answered \u201cNanoVNA-H 1.2\u201d): searching\u2026";
        LinkStatus silent = status(LinkState::NotTinySA, "/dev/ttyACM0");
        QTest::newRow("no answer") << silent << "/dev/ttyACM0 did not answer as a tinySA: searching\u2026";
        LinkStatus longAnswer = status(LinkState::NotTinySA, "/dev/ttyACM0");
        // 5000 characters are cut to 39 in the quote, followed by an ellipsis inside the quotation
        // marks.
        longAnswer.answer = QString(5000, QChar('Z'));
        QTest::newRow("endless answer cut")
            << longAnswer
            << "/dev/ttyACM0 is not a tinySA (it answered \u201c" + QString(39, 'Z') + "\u2026\u201d): searching\u2026";
        LinkStatus odd = status(LinkState::NotTinySA, "/dev/ttyACM0");
        odd.answer = "tinySA4_1.4-200-gabc";
        // With tinySAText set, a NotTinySA state gives the "firmware not understood" wording
        // instead of "is not a tinySA".
        odd.tinySAText = true;
        QTest::newRow("tinySA, unusable firmware")
            << odd
            << "/dev/ttyACM0: tinySA firmware not understood (\u201ctinySA4_1.4-200-gabc\u201d): searching\u2026";
        LinkStatus denied = status(LinkState::CannotOpen, "/dev/ttyACM0");
        denied.error = "Permission denied";
        QTest::newRow("cannot open")
            << denied << "Cannot open /dev/ttyACM0 (Permission denied): is your user in the \"dialout\" group?";
        LinkStatus gone = status(LinkState::CannotOpen, "/dev/ttyACM9");
        gone.error = "No such file or directory";
        // deviceMissing replaces the dialout-group hint with "the device is not there" for the
        // same CannotOpen state.
        gone.deviceMissing = true;
        QTest::newRow("no such device")
            << gone << "Cannot open /dev/ttyACM9 (No such file or directory): the device is not there";
    }
    void connectionTexts() {
        QFETCH(LinkStatus, status);
        QFETCH(QString, text);
        QCOMPARE(connectionText(status), text);
    }

    void logText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("logged");
        QTest::newRow("plain") << "NanoVNA-H 1.2"
                               << "NanoVNA-H 1.2";
        // CR and LF come out as the two-character escapes, so the log entry stays on one line.
        QTest::newRow("two lines on one") << "tinySA4_v1.4-240-gf5d5bed\r\nHW Version:V0.4.5.1 "
                                          << "tinySA4_v1.4-240-gf5d5bed\\r\\nHW Version:V0.4.5.1 ";
        // The literal is split because a hex escape is greedy: "\x7fb" would be read as one
        // escape, not 0x7f followed by 'b'.
        QTest::newRow("control bytes") << QString(
                                              "a\x01\x7f"
                                              "b")
                                       << "a\\x01\\x7fb";
        // Anything over 200 characters keeps its first 200, then an ellipsis and the full length
        // in characters.
        QTest::newRow("cut with its length") << QString(250, 'x') << QString(200, 'x') + "\u2026 (250 characters)";
        // The emoji takes two UTF-16 units, so the length is 199 + 2 + 4 = 205. A cut at 200 would
        // fall between the two units, so the cut moves back to 199.
        QString pair = QString(199, 'x') + QString::fromUtf8("\xF0\x9F\x98\x80") + "tail";
        QTest::newRow("never half a character") << pair << QString(199, 'x') + "\u2026 (205 characters)";
    }
    void logText() {
        QFETCH(QString, text);
        QFETCH(QString, logged);
        QCOMPARE(shell::logText(text), logged);
    }

    void withoutPrompt_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QByteArray>("text");
        // The prompt is stripped only at the very end, together with the CR LF before it. "ch> "
        // at the start is kept as text, and a lone trailing CR LF with no prompt stays.
        QTest::newRow("reply and prompt") << QByteArray("4143 mV\r\nch> ") << QByteArray("4143 mV");
        QTest::newRow("lines") << QByteArray("a\r\nb\r\nch> ") << QByteArray("a\r\nb");
        QTest::newRow("prompt only") << QByteArray("ch> ") << QByteArray();
        QTest::newRow("no prompt: kept whole") << QByteArray("4143 mV\r\n") << QByteArray("4143 mV\r\n");
        QTest::newRow("prompt inside is text") << QByteArray("ch> 414") << QByteArray("ch> 414");
    }
    void withoutPrompt() {
        QFETCH(QByteArray, reply);
        QFETCH(QByteArray, text);
        QCOMPARE(shell::withoutPrompt(reply), text);
    }
};

QTEST_GUILESS_MAIN(TestLinkStatus)
#include "test_link_status.moc"
