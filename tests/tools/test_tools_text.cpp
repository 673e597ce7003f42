// The plain text rules of the instrument data tools: SD listing lines, the
// transfer length header, safe local file names, correction reply lines and
// the value texts of an upload command.
#include <QtTest>
#include <limits>

#include "tools/CorrectionText.h"
#include "tools/SdListing.h"

using namespace orvanta;

class TestToolsText : public QObject {
    Q_OBJECT
private slots:
    void listingFileNames_data();
    void listingFileNames();
    void lengthHeader_data();
    void lengthHeader();
    void plainFileNames_data();
    void plainFileNames();
    void correctionReplyLines_data();
    void correctionReplyLines();
    void valueTexts_data();
    void valueTexts();
    void commandAndAnswer();
};

void TestToolsText::listingFileNames_data() {
    QTest::addColumn<QString>("listing");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("name, blank, size") << "SA_1.bmp 307254" << QStringList{"SA_1.bmp"};
    QTest::newRow("no blank: the whole line") << "noblank.csv" << QStringList{"noblank.csv"};
    QTest::newRow("only the first blank ends the name") << "a.txt 12 extra words" << QStringList{"a.txt"};
    QTest::newRow("several lines in order") << "b.bmp 1\r\na.csv 2\r\nc 3" << QStringList{"b.bmp", "a.csv", "c"};
    QTest::newRow("LF line ends") << "b.bmp 1\na.csv 2\n" << QStringList{"b.bmp", "a.csv"};
    QTest::newRow("empty listing: no file") << "" << QStringList{};
    QTest::newRow("no card: no file") << "err: (3) no card" << QStringList{};
    QTest::newRow("leading blank: empty name kept") << " 12" << QStringList{""};
}

void TestToolsText::listingFileNames() {
    QFETCH(QString, listing);
    QFETCH(QStringList, names);
    QCOMPARE(sdFileNames(listing), names);
    QCOMPARE(sdListingLines(listing).size(), names.size());
}

void TestToolsText::lengthHeader_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("refusal");
    QTest::newRow("zero") << QByteArray(4, '\0') << 0 << false;
    QTest::newRow("little-endian") << QByteArray("\x36\xb0\x04\x00", 4) << 307254 << false;
    QTest::newRow("signed") << QByteArray("\xff\xff\xff\xff", 4) << -1 << false;
    QTest::newRow("short header") << QByteArray("\x01\x02", 2) << -1 << false;
    QTest::newRow("error text") << QByteArray("err:") << 0x3a727265 << true;
    QTest::newRow("usage text") << QByteArray("usag") << 0x67617375 << true;
}

void TestToolsText::lengthHeader() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, length);
    QFETCH(bool, refusal);
    QCOMPARE(sdLength(bytes), qint32(length));
    QCOMPARE(isSdRefusal(bytes), refusal);
}

void TestToolsText::plainFileNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("plain");
    QTest::newRow("device name") << "SA_261215_142233.bmp" << true;
    QTest::newRow("blank inside") << "my file.csv" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("dot") << "." << false;
    QTest::newRow("dot dot") << ".." << false;
    QTest::newRow("parent path") << "../x.bmp" << false;
    QTest::newRow("absolute path") << "/etc/passwd" << false;
    QTest::newRow("backslash") << "..\\x.bmp" << false;
    QTest::newRow("control character") << "a\rb" << false;
}

void TestToolsText::plainFileNames() {
    QFETCH(QString, name);
    QFETCH(bool, plain);
    QCOMPARE(isPlainFileName(name), plain);
}

void TestToolsText::correctionReplyLines_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QStringList>("entries");  // "mode|entry|frequency|dB" or "-" for an empty row
    QTest::newRow("header skipped") << "index frequency value\r\ncorrection low 0 10000 -0.4\r\ncorrection low 1 30000000 0.0"
                                    << 20 << QStringList{"low|0|10000|-0.4", "low|1|30000000|0.0"};
    QTest::newRow("short line leaves its row empty")
        << "index frequency value\r\ncorrection low 0 10000\r\ncorrection low 1 2 3.0" << 20
        << QStringList{"-", "low|1|2|3.0"};
    QTest::newRow("two blanks give an empty word") << "h\r\ncorrection  low 0 1.0" << 20 << QStringList{"|low|0|1.0"};
    QTest::newRow("words after the fifth unused") << "h\r\nc m 3 4 5 6 7" << 20 << QStringList{"m|3|4|5"};
    QTest::newRow("limit") << "h\r\nc a 0 1 2\r\nc a 1 1 2\r\nc a 2 1 2" << 2 << QStringList{"a|0|1|2", "a|1|1|2"};
    QTest::newRow("empty reply") << "" << 20 << QStringList{};
}

void TestToolsText::correctionReplyLines() {
    QFETCH(QString, reply);
    QFETCH(int, limit);
    QFETCH(QStringList, entries);
    QStringList got;
    for (const auto &e : correctionEntries(reply, limit))
        got << (e ? QStringList{e->mode, e->entry, e->frequency, e->dB}.join('|') : QStringLiteral("-"));
    QCOMPARE(got, entries);
}

void TestToolsText::valueTexts_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole real keeps one decimal") << QVariant(5.0) << "5.0";
    QTest::newRow("zero real") << QVariant(0.0) << "0.0";
    QTest::newRow("negative real") << QVariant(-0.4) << "-0.4";
    QTest::newRow("shortest form of 0.1") << QVariant(0.1) << "0.1";
    QTest::newRow("shortest form of 12.2") << QVariant(12.2) << "12.2";
    QTest::newRow("large whole real: no exponent") << QVariant(2.5e10) << "25000000000.0";
    QTest::newRow("small real: no exponent") << QVariant(1e-7) << "0.0000001";
    QTest::newRow("integer") << QVariant(qlonglong(30000000)) << "30000000";
    QTest::newRow("64-bit integer") << QVariant(qlonglong(12000000000LL)) << "12000000000";
    QTest::newRow("int") << QVariant(int(7)) << "7";
    QTest::newRow("text unchanged") << QVariant(QStringLiteral("ultra_lna")) << "ultra_lna";
    QTest::newRow("numeric text unchanged") << QVariant(QStringLiteral("5")) << "5";
    QTest::newRow("null") << QVariant(QVariant::Double) << "";
}

void TestToolsText::valueTexts() {
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    QCOMPARE(correctionValueText(value), text);
    // The shortest form reads back as the same number.
    if (value.userType() == QMetaType::Double && !value.isNull()) QCOMPARE(text.toDouble(), value.toDouble());
}

void TestToolsText::commandAndAnswer() {
    const CorrectionEntry e{"low", "3", "30000000", "-1.5"};
    QCOMPARE(correctionCommand(e), QStringLiteral("correction low 3 30000000 -1.5\r"));
    QCOMPARE(correctionAnswer(e), QStringLiteral("updated 3 to 30000000 -1.5"));
    // Percent signs and such are taken literally.
    QCOMPARE(correctionCommand({"%2", "%1", "1", "2"}), QStringLiteral("correction %2 %1 1 2\r"));
    QVERIFY(isCorrectionWord("ultra_lna"));
    QVERIFY(!isCorrectionWord("low\rsaveconfig"));
    QVERIFY(!isCorrectionWord("low high"));
    QVERIFY(!isCorrectionWord("\"low"));
    QVERIFY(!isCorrectionWord(""));
}

QTEST_APPLESS_MAIN(TestToolsText)
#include "test_tools_text.moc"
