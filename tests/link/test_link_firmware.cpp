// What the firmware can do, read from real version texts of both models, and
// the upgrade hint the window gives for a firmware that cannot stream.
#include <QtTest>

#include "link/Firmware.h"

using namespace orvanta;

// Every row is checked twice: through parse on the raw text, and through fromFields on the field
// list the link builds. The link splits text the same way, so both paths must agree.
class TestLinkFirmware : public QObject {
    Q_OBJECT
private slots:
    // "abort" starts at v1.4 build 166 and "continuous" at build 177. Later tags have both
    // whatever their count, and v1.3 or v1.2 have neither even with large counts. In every row the
    // hint is exactly the opposite of "continuous".
    void capabilities_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("known");
        QTest::addColumn<bool>("abort");
        QTest::addColumn<bool>("continuous");
        QTest::addColumn<bool>("hint");
        // Version texts seen on instruments.
        QTest::newRow("Ultra v1.4-99") << "tinySA4_v1.4-99-g2a4c9e1" << true << false << false << true;
        // The count is compared as a number: 1000 is at least 177, so both features are present.
        QTest::newRow("Ultra v1.4-1000: a four-digit count")
            << "tinySA4_v1.4-1000-g5b2e7d3" << true << true << true << false;
        QTest::newRow("Ultra v1.4-143") << "tinySA4_v1.4-143-g864bb27" << true << false << false << true;
        QTest::newRow("Ultra v1.4-170") << "tinySA4_v1.4-170-g8e96644" << true << true << false << true;
        QTest::newRow("Ultra v1.4-187") << "tinySA4_v1.4-187-gc385f30" << true << true << true << false;
        QTest::newRow("Ultra v1.4-196") << "tinySA4_v1.4-196-g1e9c187" << true << true << true << false;
        QTest::newRow("Ultra v1.4-240") << "tinySA4_v1.4-240-gf5d5bed" << true << true << true << false;
        QTest::newRow("basic v1.4-240") << "tinySA_v1.4-240-gf5d5bed" << true << true << true << false;
        QTest::newRow("basic v1.3-317: a large count on an older tag")
            << "tinySA_v1.3-317-g9d82970" << true << false << false << true;
        QTest::newRow("basic v1.2-417") << "tinySA_v1.2-417-g9d82970" << true << false << false << true;
        // The builds where the features arrived.
        QTest::newRow("v1.4-165") << "tinySA4_v1.4-165-g0000000" << true << false << false << true;
        QTest::newRow("v1.4-166: abort") << "tinySA4_v1.4-166-g0000000" << true << true << false << true;
        QTest::newRow("v1.4-176") << "tinySA4_v1.4-176-g0000000" << true << true << false << true;
        QTest::newRow("v1.4-177: continuous") << "tinySA4_v1.4-177-g0000000" << true << true << true << false;
        // Later tags have everything, whatever their count.
        QTest::newRow("v1.5-3") << "tinySA4_v1.5-3-gabcdef0" << true << true << true << false;
        QTest::newRow("v2.0-0") << "tinySA4_v2.0-0-gabcdef0" << true << true << true << false;
        QTest::newRow("v1.4.1-2") << "tinySA4_v1.4.1-2-gabcdef0" << true << true << true << false;
        // As the instrument sends it: a second line, line ends, a locally changed tree.
        QTest::newRow("reply with the Ultra's HW line") << "tinySA4_v1.4-187-gc385f30\r\nHW Version:V0.4.5.1 \r\n"
                                                        << true << true << true << false;
        QTest::newRow("dirty tree") << "tinySA4_v1.4-177-gc385f30-dirty" << true << true << true << false;
        // Nothing to go by: the most careful behaviour.
        QTest::newRow("another instrument") << "NanoVNA-H 1.2" << false << false << false << true;
        QTest::newRow("empty") << "" << false << false << false << true;
        QTest::newRow("tag without a count") << "tinySA4_v1.4" << false << false << false << true;
        QTest::newRow("hash only") << "tinySA4_f5d5bed" << false << false << false << true;
        // "1x7" is not a whole number, so the version cannot be read at all.
        QTest::newRow("count not a number") << "tinySA4_v1.4-1x7-gf5d5bed" << false << false << false << true;
    }
    void capabilities() {
        QFETCH(QString, text);
        QFETCH(bool, known);
        QFETCH(bool, abort);
        QFETCH(bool, continuous);
        QFETCH(bool, hint);
        const firmware::Version v = firmware::parse(text);
        QCOMPARE(v.known(), known);
        QCOMPARE(firmware::hasAbort(v), abort);
        QCOMPARE(firmware::streamsContinuously(v), continuous);
        // The link keeps the text split at "_" and "-": the same answers from its fields.
        QString joined = text.section(QLatin1Char('\n'), 0, 0).trimmed();
        joined.replace(QLatin1Char('_'), QLatin1Char('-'));
        const firmware::Version f = firmware::fromFields(joined.split(QLatin1Char('-')));
        QCOMPARE(firmware::hasAbort(f), abort);
        QCOMPARE(firmware::streamsContinuously(f), continuous);
        // The hint is worked out from the field-built version. When it is given, it must name the
        // first streaming build in words.
        const QString said = firmware::upgradeHint(f);
        QCOMPARE(!said.isEmpty(), hint);
        if (hint) QVERIFY2(said.contains(QStringLiteral("v1.4-177 or later")), qPrintable(said));
    }

    // parse fills the project name and the numeric major, minor and build. streamingVersion
    // returns the first streaming build as the text "v1.4-177".
    void fieldsOfAVersion() {
        const firmware::Version v = firmware::parse(QStringLiteral("tinySA_v1.3-317-g9d82970"));
        QCOMPARE(v.project, QStringLiteral("tinySA"));
        QCOMPARE(v.major, 1);
        QCOMPARE(v.minor, 3);
        QCOMPARE(v.build, 317);
        QCOMPARE(firmware::streamingVersion(), QStringLiteral("v1.4-177"));
    }
};

// Only parsing is tested here, so no GUI application is created.
QTEST_GUILESS_MAIN(TestLinkFirmware)
#include "test_link_firmware.moc"
