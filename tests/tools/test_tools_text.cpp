// The plain text rules of the instrument data tools: SD listing lines (names
// with blanks, in code page 866), the command line that reads a file, safe
// local file names, the transfer length header, the tables of each model,
// correction reply lines and the upload command and its confirmation.
#include <QtTest>
#include <limits>

#include "tools/CorrectionText.h"
#include "tools/SdListing.h"

using namespace orvanta;

class TestToolsText : public QObject {
    Q_OBJECT
private slots:
    void listing_data();
    void listing();
    void codePage866();
    void readCommand_data();
    void readCommand();
    void localFileNames_data();
    void localFileNames();
    void lengthHeader_data();
    void lengthHeader();
    void tablesOfEachModel();
    void correctionReplyLines_data();
    void correctionReplyLines();
    void valueTexts_data();
    void valueTexts();
    void uploadRows_data();
    void uploadRows();
    void uploadConfirmation_data();
    void uploadConfirmation();
};

// Data slots fill rows that the slot of the same base name fetches with QFETCH. Each row is then
// checked against the functions declared in CorrectionText.h and SdListing.h.
void TestToolsText::listing_data() {
    QTest::addColumn<QByteArray>("reply");
    // Each expected entry is the name and the size joined by a bar, with -1 for a line that has no
    // size. This matches the text that listing() builds.
    QTest::addColumn<QStringList>("entries");  // "name|size"
    QTest::addColumn<QString>("error");
    QTest::newRow("name and size") << QByteArray("SA_1.bmp 307254\r\n") << QStringList{"SA_1.bmp|307254"} << "";
    // The size is taken from the text after the last blank. Blanks inside the name, even two in a
    // row, stay part of the name.
    QTest::newRow("blanks in the name: the size is the last field")
        << QByteArray("my file.bmp 1200\r\nthree  words here.csv 7\r\n")
        << QStringList{"my file.bmp|1200", "three  words here.csv|7"} << "";
    // When there is no blank, or the text after the last blank is not a size, the whole line
    // becomes the name and the size is -1.
    QTest::newRow("no size: the line is the name")
        << QByteArray("noblank.csv\r\nmy file\r\n") << QStringList{"noblank.csv|-1", "my file|-1"} << "";
    // Both CRLF and a bare LF end a line, and the empty line between the two entries gives no
    // entry.
    QTest::newRow("LF line ends, empty lines skipped")
        << QByteArray("b.bmp 1\n\na.csv 2\n") << QStringList{"b.bmp|1", "a.csv|2"} << "";
    QTest::newRow("empty listing") << QByteArray() << QStringList{} << "";
    // A reply that starts with err: fills error instead of entries; the error is the line without
    // its CRLF.
    QTest::newRow("no card") << QByteArray("err: (3) no card\r\n") << QStringList{} << "err: (3) no card";
    QTest::newRow("code page 866") << QByteArray("\x87\xa0\xac\xa5\xe0_1.csv 4096\r\n")
                                   << QStringList{QString::fromUtf8("Замер_1.csv|4096")} << "";
}

void TestToolsText::listing() {
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, entries);
    QFETCH(QString, error);
    // parseSdListing returns the decoded entries and an error string together; an empty reply
    // gives neither.
    const SdListing listing = parseSdListing(reply);
    QStringList got;
    for (const SdEntry &e : listing.entries) {
        // The size is formatted as a number, so a missing size shows as -1 rather than as an empty
        // field.
        got << QStringLiteral("%1|%2").arg(e.name).arg(e.size);
        // The raw bytes are kept: they are what the instrument knows the file by.
        QVERIFY(reply.contains(e.raw));
    }
    // The entries are compared as a list in reply order, for example b.bmp before a.csv in the LF
    // row, so the parser must keep the order it read.
    QCOMPARE(got, entries);
    QCOMPARE(listing.error, error);
}

// Decoding and encoding must undo each other for names this code page can hold, here including a
// blank and letters of both cases.
void TestToolsText::codePage866() {
    const QByteArray raw("\x87\xa0\xac\xa5\xe0 \xf1\x8b.csv");
    QCOMPARE(decodeSdName(raw), QString::fromUtf8("Замер ёЛ.csv"));
    QCOMPARE(encodeSdName(QString::fromUtf8("Замер ёЛ.csv")), raw);
    // A character the code page lacks cannot be sent.
    QVERIFY(encodeSdName(QString::fromUtf8("€.csv")).isEmpty());
}

// Rows pair the raw listing bytes of a name with the whole command sdReadCommand must build, CR
// included. An empty command means the name is refused.
void TestToolsText::readCommand_data() {
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QByteArray>("command");  // empty: refused
    QTest::newRow("device name") << QByteArray("SA_261215_142233.bmp") << QByteArray("sd_read SA_261215_142233.bmp\r");
    // A name with a blank is wrapped in double quotes so the shell takes it as one argument. This
    // is also why a double quote inside a name is refused.
    QTest::newRow("blank: quoted") << QByteArray("my file.bmp") << QByteArray("sd_read \"my file.bmp\"\r");
    QTest::newRow("code page bytes as they are")
        << QByteArray("\x87\xa0\xac\xa5\xe0_1.csv") << QByteArray("sd_read \x87\xa0\xac\xa5\xe0_1.csv\r");
    // CR, LF and tab are refused because the name bytes go to the shell unchanged.
    QTest::newRow("CR would run a second command") << QByteArray("a.bmp\rsd_delete *.*") << QByteArray();
    QTest::newRow("LF") << QByteArray("a\nb") << QByteArray();
    QTest::newRow("tab") << QByteArray("a\tb") << QByteArray();
    QTest::newRow("double quote") << QByteArray("a\"b") << QByteArray();
    // An empty name is refused rather than sending sd_read with no argument.
    QTest::newRow("empty") << QByteArray() << QByteArray();
    // 47 characters fit the shell's line; one more would be dropped silently.
    QTest::newRow("longest line") << QByteArray(39, 'n') << QByteArray("sd_read " + QByteArray(39, 'n') + '\r');
    // Worked count: sd_read and its blank take 8 characters, so a 39-character name gives 47 and
    // fits, while 40 characters give 48 and are refused.
    QTest::newRow("too long for the line") << QByteArray(40, 'n') << QByteArray();
    // 36 characters, a blank and x make 38. The blank forces two quotes, so 8 + 38 + 2 = 48, which
    // is one past the limit of 47.
    QTest::newRow("quotes count") << QByteArray(36, 'n') + " x" << QByteArray();
}

// sdReadCommand returns the command bytes, or an empty array with the reason written to why.
void TestToolsText::readCommand() {
    QFETCH(QByteArray, raw);
    QFETCH(QByteArray, command);
    QString why;
    QCOMPARE(sdReadCommand(raw, &why), command);
    // why stays empty for an accepted name and is filled for every refused one.
    QCOMPARE(why.isEmpty(), !command.isEmpty());
    // The only CR allowed is the terminator appended to the command, so no name can add a second
    // line.
    QVERIFY(command.count('\r') <= 1);
}

// Rows map a device name to the local name localSdFileName must produce; an empty expectation
// means the name is refused with a reason.
void TestToolsText::localFileNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("local");  // empty: refused
    QTest::newRow("device name") << "SA_261215_142233.bmp"
                                 << "SA_261215_142233.bmp";
    QTest::newRow("blank kept") << "my file.csv"
                                << "my file.csv";
    QTest::newRow("Cyrillic kept") << QString::fromUtf8("Замер_1.csv") << QString::fromUtf8("Замер_1.csv");
    // Each colon and slash becomes an underscore, so :/forms/x.bmp gives __forms_x.bmp, a plain
    // name inside the chosen folder.
    QTest::newRow("resource path") << ":/forms/x.bmp"
                                   << "__forms_x.bmp";
    // The dots themselves are kept and only the separator is replaced, so ../x.bmp becomes the
    // ordinary name .._x.bmp.
    QTest::newRow("parent path stays in the folder") << "../x.bmp"
                                                     << ".._x.bmp";
    QTest::newRow("absolute path") << "/etc/passwd"
                                   << "_etc_passwd";
    QTest::newRow("backslash") << "..\\x.bmp"
                               << ".._x.bmp";
    // Each of < > | ? * and the double quote is replaced one for one by an underscore, keeping the
    // name's length.
    QTest::newRow("characters file systems refuse") << "a<b>c|d?e*f\"g.txt"
                                                    << "a_b_c_d_e_f_g.txt";
    // A control character such as CR is replaced the same way.
    QTest::newRow("control character") << "a\rb"
                                       << "a_b";
    // Trailing dots and blanks are removed rather than replaced, which leaves name.
    QTest::newRow("trailing dot and blank") << "name. "
                                            << "name";
    // 300 letters: too long for the file systems' 255 bytes; the suffix stays.
    QTest::newRow("too long for the file system")
        << QString(300, QLatin1Char('a')) + ".csv" << QString(251, QLatin1Char('a')) + ".csv";
    // The limit counts UTF-8 bytes and keeps the suffix: 300 letters plus .csv become 251 + 4 =
    // 255 bytes. Each U+0417 takes two bytes, so 125 of them plus .csv make 254, while 126 would
    // make 256.
    QTest::newRow("too long, counted in bytes")
        << QString(200, QChar(0x0417)) + ".csv" << QString(125, QChar(0x0417)) + ".csv";
    // Shortened where a blank or a dot falls: the name does not end in one.
    QTest::newRow("too long, cut after a blank")
        << QString(254, QLatin1Char('a')) + " b c d" << QString(254, QLatin1Char('a'));
    // 254 letters plus the dotted tail exceed 255 bytes, and the tail does not fit. The cut is
    // trimmed back past the dots, leaving the 254 letters; the blank row above is handled the same
    // way.
    QTest::newRow("too long, cut after a dot")
        << QString(254, QLatin1Char('a')) + ".b.c.d.long-suffix-here" << QString(254, QLatin1Char('a'));
    // Empty, dot and dot-dot are refused, since none of them names a new file in the folder.
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("dot") << "."
                         << "";
    QTest::newRow("dot dot") << ".."
                             << "";
}

// localSdFileName returns the local name, or an empty string with the reason in why; the second
// compare ties the two together.
void TestToolsText::localFileNames() {
    QFETCH(QString, name);
    QFETCH(QString, local);
    QString why;
    QCOMPARE(localSdFileName(name, &why), local);
    QCOMPARE(why.isEmpty(), !local.isEmpty());
}

// sdLength reads the first four bytes as an unsigned little-endian length and returns -1 when
// fewer than four are present. isSdRefusal tells a text reply apart from a length.
void TestToolsText::lengthHeader_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<bool>("refusal");
    QTest::newRow("zero") << QByteArray(4, '\0') << qint64(0) << false;
    // Worked value: 0x36 + 0xb0 * 256 + 0x04 * 65536 = 54 + 45056 + 262144 = 307254.
    QTest::newRow("little-endian") << QByteArray("\x36\xb0\x04\x00", 4) << qint64(307254) << false;
    // All bits set give 4294967295 rather than -1, so the value is unsigned, widened into qint64,
    // and -1 stays free to mean a short header.
    QTest::newRow("unsigned 32 bits") << QByteArray("\xff\xff\xff\xff", 4) << qint64(4294967295LL) << false;
    QTest::newRow("2 GB") << QByteArray("\x78\xfd\xff\x7f", 4) << qint64(2147483000) << false;
    QTest::newRow("short header") << QByteArray("\x01\x02", 2) << qint64(-1) << false;
    // The letters err: also read as a length, 0x3a727265, so sdLength alone cannot spot a refusal;
    // only isSdRefusal marks these texts.
    QTest::newRow("error text") << QByteArray("err:") << qint64(0x3a727265) << true;
    QTest::newRow("usage text") << QByteArray("usag") << qint64(0x67617375) << true;
}

void TestToolsText::lengthHeader() {
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, length);
    QFETCH(bool, refusal);
    QCOMPARE(sdLength(bytes), length);
    QCOMPARE(isSdRefusal(bytes), refusal);
}

// correctionModes takes the Ultra flag and an optional build number. Without a build it gives the
// same 12 tables as builds 121 and 240.
void TestToolsText::tablesOfEachModel() {
    QCOMPARE(correctionModes(true), (QStringList{"low", "lna", "ultra", "ultra_lna", "direct", "direct_lna", "harm",
                                                 "harm_lna", "out", "out_direct", "out_adf", "out_ultra"}));
    QCOMPARE(correctionModes(true, 240).size(), 12);
    QCOMPARE(correctionModes(true, 121).size(), 12);
    // Before build 121 the Ultra had no "harm" tables.
    QCOMPARE(correctionModes(true, 120), (QStringList{"low", "lna", "ultra", "ultra_lna", "direct", "direct_lna", "out",
                                                      "out_direct", "out_adf", "out_ultra"}));
    // The basic model has three tables whatever the build. Each Ultra table holds 20 entries,
    // against the basic model's 10.
    QCOMPARE(correctionModes(false), (QStringList{"low", "high", "out"}));
    QCOMPARE(correctionModes(false, 240), (QStringList{"low", "high", "out"}));
    QCOMPARE(correctionEntriesPerTable(true), 20);
    QCOMPARE(correctionEntriesPerTable(false), 10);
}

// Rows feed a reply and a row limit to correctionEntries. Each result is an optional entry,
// written as four bar-joined words, or - when the row is empty.
void TestToolsText::correctionReplyLines_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QStringList>("entries");  // "mode|entry|frequency|dB" or "-" for an empty row
    QTest::newRow("header skipped")
        << "index frequency value\r\ncorrection low 0 10000 -0.4\r\ncorrection low 1 30000000 0.0\r\n"
        << 20 << QStringList{"low|0|10000|-0.4", "low|1|30000000|0.0"};
    // A line with fewer than five words still takes a row but leaves it empty. The last line needs
    // no CRLF to be read.
    QTest::newRow("short line leaves its row empty")
        << "index frequency value\r\ncorrection low 0 10000\r\ncorrection low 1 2 3.0" << 20
        << QStringList{"-", "low|1|2|3.0"};
    // Words are split at single blanks, so the line gives correction, an empty word, low, 0 and
    // 1.0. That makes the mode empty, the entry low, the frequency 0 and the dB 1.0; no word is
    // checked to be a number.
    QTest::newRow("two blanks give an empty word") << "h\r\ncorrection  low 0 1.0" << 20 << QStringList{"|low|0|1.0"};
    // The first word is not checked to be correction, and words after the fifth are ignored.
    QTest::newRow("words after the fifth unused") << "h\r\nc m 3 4 5 6 7" << 20 << QStringList{"m|3|4|5"};
    // The limit stops reading after that many rows, here 2 of the 3 lines.
    QTest::newRow("limit: the basic model's 10")
        << "h\r\nc a 0 1 2\r\nc a 1 1 2\r\nc a 2 1 2" << 2 << QStringList{"a|0|1|2", "a|1|1|2"};
    // The first line is skipped as a header, so a one-line usage text gives no entry at all.
    QTest::newRow("usage text: no entry") << "usage: correction <list> 0-19 frequency(Hz) value(dB)\r\n"
                                          << 20 << QStringList{};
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

// correctionValueText turns a stored value into the text sent to the instrument. Reals take their
// shortest exact form, with no exponent and at least one decimal; integers and text pass as they
// are, and a null value gives an empty text.
void TestToolsText::valueTexts_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole real keeps one decimal") << QVariant(5.0) << "5.0";
    QTest::newRow("zero real") << QVariant(0.0) << "0.0";
    QTest::newRow("negative real") << QVariant(-0.4) << "-0.4";
    QTest::newRow("shortest form of 0.1") << QVariant(0.1) << "0.1";
    QTest::newRow("two decimals kept") << QVariant(0.25) << "0.25";
    // 2.5e10 is written out in full as 25000000000.0, and 1e-7 likewise as 0.0000001.
    QTest::newRow("large whole real: no exponent") << QVariant(2.5e10) << "25000000000.0";
    QTest::newRow("small real: no exponent") << QVariant(1e-7) << "0.0000001";
    QTest::newRow("integer") << QVariant(qlonglong(30000000)) << "30000000";
    QTest::newRow("text unchanged") << QVariant(QStringLiteral("ultra_lna")) << "ultra_lna";
    // A null double gives an empty text, not 0.0.
    QTest::newRow("null") << QVariant(QVariant::Double) << "";
}

void TestToolsText::valueTexts() {
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    QCOMPARE(correctionValueText(value), text);
    // The shortest form reads back as the same number.
    if (value.userType() == QMetaType::Double && !value.isNull()) QCOMPARE(text.toDouble(), value.toDouble());
}

// Each row is a stored table row as variants plus the model. correctionUpload checks it against
// that model's table names and entry count, and the command text is compared.
void TestToolsText::uploadRows_data() {
    QTest::addColumn<QVariant>("mode");
    QTest::addColumn<QVariant>("entry");
    QTest::addColumn<QVariant>("frequency");
    QTest::addColumn<QVariant>("dB");
    QTest::addColumn<bool>("ultra");
    QTest::addColumn<QString>("command");  // empty: left out
    // An accepted row becomes correction, mode, entry, frequency and dB joined by blanks and ended
    // by CR.
    QTest::newRow("stored numbers") << QVariant("low") << QVariant(3) << QVariant(30000000LL) << QVariant(-1.5) << true
                                    << "correction low 3 30000000 -1.5\r";
    QTest::newRow("whole dB keeps a decimal")
        << QVariant("lna") << QVariant(0) << QVariant(1000LL) << QVariant(2.0) << true << "correction lna 0 1000 2.0\r";
    // A real frequency is accepted when it is whole: 5.5e9 is sent as 5500000000.
    QTest::newRow("frequency stored as a real") << QVariant("out") << QVariant(19) << QVariant(5.5e9) << QVariant(0.25)
                                                << true << "correction out 19 5500000000 0.25\r";
    // Numbers stored as text are converted; the text 1 for dB is sent as 1.0, the same form a real
    // gets.
    QTest::newRow("numbers stored as text") << QVariant("low") << QVariant("2") << QVariant("100000") << QVariant("1")
                                            << true << "correction low 2 100000 1.0\r";
    QTest::newRow("basic model's own table") << QVariant("high") << QVariant(9) << QVariant(960000000LL)
                                             << QVariant(5.0) << false << "correction high 9 960000000 5.0\r";
    // Mode names are checked against the model's own list, so lna is refused on the basic model
    // and high is refused on the Ultra.
    QTest::newRow("an Ultra table on the basic model")
        << QVariant("lna") << QVariant(0) << QVariant(1000LL) << QVariant(1.0) << false << "";
    QTest::newRow("basic table on the Ultra")
        << QVariant("high") << QVariant(0) << QVariant(1000LL) << QVariant(1.0) << true << "";
    // Entries run from 0 to one less than the per-table count, 0-9 on the basic model and 0-19 on
    // the Ultra; -1 is refused too.
    QTest::newRow("entry 10 on the basic model")
        << QVariant("low") << QVariant(10) << QVariant(1000LL) << QVariant(1.0) << false << "";
    QTest::newRow("entry 20 on the Ultra")
        << QVariant("low") << QVariant(20) << QVariant(1000LL) << QVariant(1.0) << true << "";
    QTest::newRow("negative entry") << QVariant("low") << QVariant(-1) << QVariant(1000LL) << QVariant(1.0) << true
                                    << "";
    // A frequency with a fraction, such as 1000.5, is refused rather than rounded.
    QTest::newRow("fractional frequency")
        << QVariant("low") << QVariant(1) << QVariant(1000.5) << QVariant(1.0) << true << "";
    QTest::newRow("dB not a number") << QVariant("low") << QVariant(1) << QVariant(1000LL) << QVariant("abc") << true
                                     << "";
    // A mode that carries a CR is refused; sent as it is, the text after the CR would run as a
    // further shell command.
    QTest::newRow("mode with a line end")
        << QVariant("low\rsaveconfig") << QVariant(1) << QVariant(1000LL) << QVariant(1.0) << true << "";
    // A null dB is refused rather than sent as an empty field.
    QTest::newRow("missing dB") << QVariant("low") << QVariant(1) << QVariant(1000LL) << QVariant(QVariant::Double)
                                << true << "";
}

void TestToolsText::uploadRows() {
    QFETCH(QVariant, mode);
    QFETCH(QVariant, entry);
    QFETCH(QVariant, frequency);
    QFETCH(QVariant, dB);
    QFETCH(bool, ultra);
    QFETCH(QString, command);
    QString why;
    const auto u =
        correctionUpload(mode, entry, frequency, dB, correctionModes(ultra), correctionEntriesPerTable(ultra), &why);
    // A refused row gives no upload and therefore no command, and why is filled exactly when no
    // upload is returned.
    QCOMPARE(u ? correctionCommand(*u) : QString(), command);
    QCOMPARE(why.isEmpty(), u.has_value());
}

// Rows pair the dB value sent with the instrument's answer. The upload is fixed at table ultra,
// entry 4 and frequency 30000000.
void TestToolsText::uploadConfirmation_data() {
    QTest::addColumn<double>("sent");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("exact") << 0.0 << "updated 4 to 30000000 0.0" << true;
    // The answer gives dB with one decimal. 0.25 lies midway, so both 0.3 and 0.2 confirm it,
    // while 0.4 does not.
    QTest::newRow("one decimal of 0.25: up") << 0.25 << "updated 4 to 30000000 0.3" << true;
    QTest::newRow("one decimal of 0.25: down") << 0.25 << "updated 4 to 30000000 0.2" << true;
    // -1.26 at one decimal is -1.3.
    QTest::newRow("one decimal of -1.26") << -1.26 << "updated 4 to 30000000 -1.3" << true;
    QTest::newRow("another value") << 0.25 << "updated 4 to 30000000 0.4" << false;
    QTest::newRow("other entry") << 0.0 << "updated 5 to 30000000 0.0" << false;
    QTest::newRow("other frequency") << 0.0 << "updated 4 to 30000001 0.0" << false;
    // The answer must match exactly: a trailing blank, a capital U or a dB without its decimal is
    // not a confirmation.
    QTest::newRow("trailing blank") << 0.0 << "updated 4 to 30000000 0.0 " << false;
    QTest::newRow("letter case") << 0.0 << "Updated 4 to 30000000 0.0" << false;
    QTest::newRow("dB without decimal") << 0.0 << "updated 4 to 30000000 0" << false;
    QTest::newRow("usage text") << 0.0 << "usage: correction <list> 0-19 frequency(Hz) value(dB)" << false;
    QTest::newRow("no answer") << 0.0 << "" << false;
}

void TestToolsText::uploadConfirmation() {
    QFETCH(double, sent);
    QFETCH(QString, answer);
    QFETCH(bool, confirmed);
    // The upload uses the Ultra table list and 20 entries per table; the optional why argument is
    // left out.
    const auto u = correctionUpload("ultra", 4, 30000000LL, sent, correctionModes(true), 20);
    QVERIFY(u);
    QCOMPARE(correctionConfirmed(answer, *u), confirmed);
}

// QTEST_APPLESS_MAIN runs the slots without creating an application object; none of these text
// functions uses an event loop.
QTEST_APPLESS_MAIN(TestToolsText)
#include "test_tools_text.moc"
