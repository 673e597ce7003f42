// The status bar keeps one line per field whatever the instrument sends.
#include <QtTest>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>

#include "app/StatusPanel.h"

using namespace orvanta;

class TestStatusPanel : public QObject {
    Q_OBJECT
private slots:
    // Each row pairs raw text with the single line the panel should show for it, covering
    // multi-line replies, blank lines before the text, control bytes and the length bound.
    void fieldText_data() {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("plain") << "Connected: tinySA4 v1.4-240 on /dev/ttyACM0"
                               << "Connected: tinySA4 v1.4-240 on /dev/ttyACM0";
        QTest::newRow("first line only") << "tinySA4_v1.4-240\r\nHW Version:V0.4.5.1 "
                                         << "tinySA4_v1.4-240";
        QTest::newRow("leading blank lines") << "\n\nlost"
                                             << "lost";
        // Only the control characters go (the 0x01 and the escape byte), so the printable rest of
        // the escape sequence, "[2J", stays in the line.
        QTest::newRow("control bytes dropped") << QString::fromLatin1("a\x01\x1b[2Jb") << "a[2Jb";
        QTest::newRow("empty") << ""
                               << "";
        const QString longText(100000, QLatin1Char('x'));
        // Text over the bound is cut to kMaxChars - 1 characters plus one ellipsis character, so
        // 100000 x's come out exactly kMaxChars long.
        QTest::newRow("cut with ellipsis")
            << longText << QString(StatusPanel::kMaxChars - 1, QLatin1Char('x')) + QChar(0x2026);
        // A text of exactly kMaxChars characters is left whole: the bound includes its own length.
        QTest::newRow("exactly the bound")
            << QString(StatusPanel::kMaxChars, QLatin1Char('y')) << QString(StatusPanel::kMaxChars, QLatin1Char('y'));
    }
    void fieldText() {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QCOMPARE(StatusPanel::fieldText(in), out);
    }

    void fieldsShowInTheStatusBarAndRecordingHidesWhenEmpty() {
        QMainWindow w;
        StatusPanel panel(&w);
        w.resize(800, 600);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        panel.setConnection(QStringLiteral("Searching for a tinySA"));
        // A report goes through the same bound, so 5000 z's are kept as kMaxChars characters.
        panel.report(QString(5000, QLatin1Char('z')));
        QCOMPARE(panel.connection(), QStringLiteral("Searching for a tinySA"));
        QCOMPARE(panel.lastReport().size(), StatusPanel::kMaxChars);
        // The recording field is found by its object name among the status bar's children and
        // stays hidden while its text is empty.
        auto *rec = w.statusBar()->findChild<QLabel *>(QStringLiteral("statusRecording"));
        QVERIFY(rec);
        QVERIFY(!rec->isVisible());
        panel.setRecording(QStringLiteral("Recording to /tmp"));
        QVERIFY(rec->isVisible());
        panel.setRecording(QString());
        QVERIFY(!rec->isVisible());
        // The bar stays one line high however long the report was.
        QVERIFY(w.statusBar()->height() < 60);
        panel.clearReport();
        QVERIFY(panel.lastReport().isEmpty());
    }
};

QTEST_MAIN(TestStatusPanel)
#include "test_status_panel.moc"
