/*
 * Tests the stateless helpers in the commands namespace with data-driven rows. They split a
 * version text into fields, then derive its build number, usability and display name. They also
 * cover which commands a model and firmware accept, the exact text of each command builder, device
 * labels per system, the instrument port filter, and byte decoding that never fails. Each row
 * feeds a literal input to one helper and compares its return value.
 */
#include <QtTest>

#include "link/Commands.h"

using namespace orvanta;
namespace cmd = orvanta::commands;

class TestLinkCommands : public QObject {
    Q_OBJECT
private slots:
    // Text splits at both "_" and "-", and every extra field is kept. Build is -1 with fewer than
    // three fields or a third field that is not a number. Usability only needs field 1 to start
    // with "v", so "abc" as the build is still usable.
    void versionText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<int>("build");
        QTest::addColumn<bool>("usable");
        QTest::addColumn<QString>("name");
        // The display name is the mapped first field, then fields 1 and 2 joined by "-". With only
        // two fields, just the mapped name is left.
        QTest::newRow("ultra 143") << "tinySA4_v1.4-143-g864bb27" << QStringList{"tinySA4", "v1.4", "143", "g864bb27"}
                                   << 143 << true << "tinySA Ultra v1.4-143";
        QTest::newRow("ultra 177") << "tinySA4_v1.4-177-gabcdef0" << QStringList{"tinySA4", "v1.4", "177", "gabcdef0"}
                                   << 177 << true << "tinySA Ultra v1.4-177";
        QTest::newRow("ultra 99") << "tinySA4_v1.4-99-gabcdef0" << QStringList{"tinySA4", "v1.4", "99", "gabcdef0"}
                                  << 99 << true << "tinySA Ultra v1.4-99";
        QTest::newRow("basic") << "tinySA_v1.3-317-g9d82970" << QStringList{"tinySA", "v1.3", "317", "g9d82970"} << 317
                               << true << "tinySA v1.3-317";
        QTest::newRow("dirty tree keeps extra fields")
            << "tinySA4_v1.4-240-gf5d5bed-dirty" << QStringList{"tinySA4", "v1.4", "240", "gf5d5bed", "dirty"} << 240
            << true << "tinySA Ultra v1.4-240";
        QTest::newRow("field 1 without v") << "tinySA4_1.4-200-gabc" << QStringList{"tinySA4", "1.4", "200", "gabc"}
                                           << 200 << false << "tinySA Ultra 1.4-200";
        QTest::newRow("too few fields") << "tinySA4_v1.4" << QStringList{"tinySA4", "v1.4"} << -1 << false
                                        << "tinySA Ultra";
        QTest::newRow("build not a number") << "tinySA4-v1.4-abc-gabc" << QStringList{"tinySA4", "v1.4", "abc", "gabc"}
                                            << -1 << true << "tinySA Ultra v1.4-abc";
    }
    void versionText() {
        QFETCH(QString, text);
        QFETCH(QStringList, fields);
        QFETCH(int, build);
        QFETCH(bool, usable);
        QFETCH(QString, name);
        const QStringList f = cmd::firmwareFields(text);
        QCOMPARE(f, fields);
        QCOMPARE(cmd::firmwareBuild(f), build);
        QCOMPARE(cmd::isUsableFirmware(f), usable);
        QCOMPARE(cmd::instrumentName(f), name);
    }

    // What each model and firmware is sent: nothing it would answer with "<word>?".
    void knownCommands_data() {
        // The Ultra alone takes lna, clock and "spur auto". "abort on" is accepted at v1.4-240 but
        // not at v1.4-143. Attenuate, rbw, resume and repeat are accepted everywhere tested.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("known");
        const QString ultra = QStringLiteral("tinySA4_v1.4-240-gf5d5bed");
        const QString basic = QStringLiteral("tinySA_v1.4-240-gf5d5bed");
        const QString oldUltra = QStringLiteral("tinySA4_v1.4-143-g864bb27");
        QTest::newRow("lna on the Ultra") << "lna off\r" << ultra << true;
        QTest::newRow("lna on the basic") << "lna off\r" << basic << false;
        QTest::newRow("clock on the Ultra") << "time b 0x250305 0x090403\r" << ultra << true;
        QTest::newRow("clock on the basic") << "time b 0x250305 0x090403\r" << basic << false;
        QTest::newRow("spur auto on the basic") << "spur auto\r" << basic << false;
        QTest::newRow("spur on on the basic") << "spur on\r" << basic << true;
        QTest::newRow("abort on, v1.4-240") << "abort on\r" << ultra << true;
        QTest::newRow("abort on, v1.4-143") << "abort on\r" << oldUltra << false;
        QTest::newRow("abort on the old basic") << "abort\r" << QStringLiteral("tinySA_v1.3-317-g9d82970") << false;
        QTest::newRow("attenuate on the basic") << "attenuate auto\r" << basic << true;
        QTest::newRow("rbw on the basic") << "rbw 100\r" << basic << true;
        QTest::newRow("resume on old firmware") << "resume\r" << oldUltra << true;
        QTest::newRow("repeat on the basic") << "repeat 3\r" << basic << true;
    }
    // The model flag comes only from whether the first field is exactly "tinySA4".
    void knownCommands() {
        QFETCH(QString, command);
        QFETCH(QString, version);
        QFETCH(bool, known);
        const QStringList fields = cmd::firmwareFields(version);
        QCOMPARE(cmd::knownTo(command, fields.first() == QLatin1String("tinySA4"), fields), known);
    }

    // On a non-Ultra, "auto" falls back to "spur on". A set auto flag ignores the value.
    void builders_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("expected");
        QTest::newRow("spur auto on ultra") << cmd::spurCommand("auto", true) << "spur auto\r";
        QTest::newRow("spur auto on basic") << cmd::spurCommand("auto", false) << "spur on\r";
        QTest::newRow("spur off on basic") << cmd::spurCommand("off", false) << "spur off\r";
        QTest::newRow("attenuate auto") << cmd::attenuateCommand(true, 12) << "attenuate auto\r";
        QTest::newRow("attenuate value") << cmd::attenuateCommand(false, 12) << "attenuate 12\r";
        QTest::newRow("lna on") << cmd::lnaCommand(true) << "lna on\r";
        QTest::newRow("repeat") << cmd::repeatCommand(7) << "repeat 7\r";
        // The clock puts decimal digits after "0x": year mod 100 unpadded, then month, day, hour,
        // minute and second as two digits each. 5 March 2025 09:04:03 gives 250305 and 090403, and
        // 2007 gives 7, hence 0x71231.
        QTest::newRow("clock 5 March 2025 09:04:03")
            << cmd::clockCommand(QDateTime(QDate(2025, 3, 5), QTime(9, 4, 3))) << "time b 0x250305 0x090403\r";
        QTest::newRow("clock year without leading zero")
            << cmd::clockCommand(QDateTime(QDate(2007, 12, 31), QTime(23, 59, 59))) << "time b 0x71231 0x235959\r";
    }
    void builders() {
        QFETCH(QString, command);
        QFETCH(QString, expected);
        QCOMPARE(command, expected);
    }

    // Only "winnt" hides the product behind the generic label; "linux" and "darwin" both show it.
    void identity_data() {
        QTest::addColumn<QString>("os");
        QTest::addColumn<QString>("entry");
        QTest::newRow("linux") << "linux"
                               << "tinySA4 on /dev/ttyACM0";
        QTest::newRow("macos") << "darwin"
                               << "tinySA4 on /dev/ttyACM0";
        QTest::newRow("windows") << "winnt"
                                 << "USB device on /dev/ttyACM0";
    }
    void identity() {
        QFETCH(QString, os);
        QFETCH(QString, entry);
        PortInfo p{QStringLiteral("/dev/ttyACM0"), 0x0483, 0x5740, true, QStringLiteral("tinySA4")};
        QCOMPARE(cmd::deviceEntry(p, os), entry);
    }

    // 1155 and 22336 are 0x0483 and 0x5740 written in decimal, so the same identity is accepted.
    // The same vendor with another product is refused, and so is a port with no USB identity.
    void instrumentPorts() {
        QVERIFY(cmd::isInstrumentPort({"/dev/a", 1155, 22336, true, "tinySA"}));
        QVERIFY(!cmd::isInstrumentPort({"/dev/b", 0x0483, 0xdf11, true, "DFU"}));  // same vendor, other product
        QVERIFY(!cmd::isInstrumentPort({"/dev/c", 0, 0, false, ""}));              // no USB identity
    }

    void decodeNeverFails() {
        // The explicit length of 7 keeps the two undecodable bytes. Each becomes U+FFFD while the
        // text around them survives.
        const QString s = cmd::decode(QByteArray("41\xff\xfe mV", 7));
        QVERIFY(s.startsWith("41"));
        QVERIFY(s.endsWith(" mV"));
        QVERIFY(s.contains(QChar(0xFFFD)));
    }
};

// No widgets are used, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestLinkCommands)
#include "test_link_commands.moc"
