// RFC 4180 writer/reader, number formatting, SQL literals and control
// references: the plain functions under the configuration store.
#include <QtTest>

#include "config/Csv.h"
#include "config/SqlText.h"

using namespace orvanta;

// Each `_data` slot fills a table of named rows, and QTest runs the slot of the same name without
// the suffix once per row, with QFETCH reading the columns by name. The cases cover the CSV writer
// and reader, number text, SQL literals and the splitting of control references, all as plain
// functions with no database.
class TestConfigCsv : public QObject {
    Q_OBJECT
private slots:
    // A field is wrapped in double quotes only when it holds a comma, a double quote, LF or CR,
    // and each inner quote is doubled: `the "best"` becomes `"the ""best"""`. Apostrophes,
    // semicolons and dashes mean nothing to CSV, so the last row stays bare.
    void writesFields_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("written");
        QTest::newRow("plain") << "FM broadcast"
                               << "FM broadcast";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("comma") << "Band, wide"
                               << "\"Band, wide\"";
        QTest::newRow("quote") << "the \"best\""
                               << "\"the \"\"best\"\"\"";
        QTest::newRow("line feed") << "two\nlines"
                                   << "\"two\nlines\"";
        QTest::newRow("carriage return") << "a\rb"
                                         << "\"a\rb\"";
        QTest::newRow("apostrophe and semicolon stay bare") << "O'Brien; --"
                                                            << "O'Brien; --";
    }
    void writesFields() {
        QFETCH(QString, text);
        QFETCH(QString, written);
        QCOMPARE(csv::field(text), written);
    }

    // The empty third field still gets its separator, so the line ends in a bare comma before CR
    // LF, and only the middle field needs quotes.
    void linesEndWithCrLf() { QCOMPARE(csv::line({"name", "a,b", ""}), QStringLiteral("name,\"a,b\",\r\n")); }

    // The reader ends a record at CR LF, LF or a lone CR outside quotes and skips blank lines. A
    // quoted empty field still counts as a record, records keep their own widths with no padding,
    // and an unclosed quote takes everything up to the end as one field.
    void parses_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<QStringList>>("records");
        QTest::newRow("CR LF") << "a,b\r\nc,d\r\n" << QList<QStringList>{{"a", "b"}, {"c", "d"}};
        QTest::newRow("LF only") << "a,b\nc,d\n" << QList<QStringList>{{"a", "b"}, {"c", "d"}};
        QTest::newRow("no final line end") << "a,b\nc,d" << QList<QStringList>{{"a", "b"}, {"c", "d"}};
        QTest::newRow("quoted comma") << "\"x,y\",z\r\n" << QList<QStringList>{{"x,y", "z"}};
        QTest::newRow("doubled quotes") << "\"say \"\"hi\"\"\"\r\n" << QList<QStringList>{{"say \"hi\""}};
        QTest::newRow("line break inside quotes") << "\"a\r\nb\",c\r\nd\r\n"
                                                  << QList<QStringList>{{"a\r\nb", "c"}, {"d"}};
        QTest::newRow("empty fields") << ",,\r\n" << QList<QStringList>{{"", "", ""}};
        QTest::newRow("blank lines skipped") << "a\r\n\r\nb\n\n" << QList<QStringList>{{"a"}, {"b"}};
        QTest::newRow("quoted empty field is a record") << "\"\"\n" << QList<QStringList>{{""}};
        QTest::newRow("short and long lines kept as they are")
            << "a,b,c\n1\n1,2,3,4\n"
            << QList<QStringList>{{"a", "b", "c"}, {"1"}, {"1", "2", "3", "4"}};
        QTest::newRow("unclosed quote takes the rest") << "\"a,b\nc" << QList<QStringList>{{"a,b\nc"}};
        QTest::newRow("CR only, as old spreadsheet programs end lines")
            << "a,b\rc,d\r\re" << QList<QStringList>{{"a", "b"}, {"c", "d"}, {"e"}};
        QTest::newRow("CR inside quotes stays") << "\"a\rb\",c\r" << QList<QStringList>{{"a\rb", "c"}};
        // The explicit lengths 7 and 3 are needed: without them fromUtf8 would stop at the
        // embedded NUL and the row would test nothing.
        QTest::newRow("NUL is a character like any other")
            << QString::fromUtf8("a\0b,c\nd", 7) << QList<QStringList>{{QString::fromUtf8("a\0b", 3), "c"}, {"d"}};
    }
    void parses() {
        QFETCH(QString, text);
        QFETCH(QList<QStringList>, records);
        QCOMPARE(csv::parse(text), records);
    }

    // A field bound: a longer field keeps one character more than the bound
    // (so that it shows as too long), quoted or not, and the fields and
    // records after it are read as usual.
    void boundsFields() {
        // With a bound of 300, each 100000-character field comes back as 301 characters whether it
        // was quoted or not. That gives four records: the header plus three. The last call shows
        // that a field exactly at the bound ("abc" with bound 3) is kept whole.
        const QString huge(100000, QLatin1Char('x'));
        const QList<QStringList> r =
            csv::parse("name,f\n" + huge + ",1\n\"" + huge + "\",2\nok,3\n", QLatin1Char(','), 300);
        QCOMPARE(r.size(), 4);
        QCOMPARE(r.at(1), (QStringList{QString(301, QLatin1Char('x')), "1"}));
        QCOMPARE(r.at(2), (QStringList{QString(301, QLatin1Char('x')), "2"}));
        QCOMPARE(r.at(3), (QStringList{"ok", "3"}));
        QCOMPARE(csv::parse("abc\n", QLatin1Char(','), 3), (QList<QStringList>{{"abc"}}));
    }

    // Each name is written as the record {name, "1"} and read back. The empty name gives the line
    // `,1`, which is not blank, so all six records must return in order with newlines, CR LF and
    // spaces intact.
    void roundTripsAwkwardNames() {
        const QStringList names{"O'Brien's \"best\" band; --", "a,b", "line\nbreak", "cr\r\nlf", " spaced ", ""};
        QString text;
        for (const QString &n : names) text += csv::line({n, "1"});
        const auto records = csv::parse(text);
        QCOMPARE(records.size(), names.size());
        for (int i = 0; i < names.size(); ++i) QCOMPARE(records.at(i), (QStringList{names.at(i), "1"}));
    }

    void oneColumnTableKeepsEmptyValues() {
        // A lone empty field must not become a blank line, which the reader skips.
        const QList<QStringList> table{{"colour"}, {""}, {"gold"}, {""}};
        QString text;
        for (const QStringList &r : table) text += csv::line(r);
        // Each lone empty field is written as a pair of quotes, while "colour" and "gold" stay
        // bare. The exact text is checked before the read-back, so both halves of the round trip
        // are pinned.
        QCOMPARE(text, QStringLiteral("colour\r\n\"\"\r\ngold\r\n\"\"\r\n"));
        QCOMPARE(csv::parse(text), table);
    }

    // Integers and reals come out as plain decimals with no exponent and no trailing ".0". For
    // example, 1.07e10 gives 10700000000, and 10700000000 needs more than 32 bits. A null QVariant
    // gives empty text, and a string passes through as it is.
    void numbersArePlainDecimals_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("integer") << QVariant(qlonglong(87500000)) << "87500000";
        QTest::newRow("Ku-band integer") << QVariant(qlonglong(10700000000LL)) << "10700000000";
        QTest::newRow("whole real") << QVariant(88500000.0) << "88500000";
        QTest::newRow("large real, no exponent") << QVariant(1.07e10) << "10700000000";
        QTest::newRow("fraction") << QVariant(0.5) << "0.5";
        QTest::newRow("negative") << QVariant(-2.5) << "-2.5";
        QTest::newRow("null") << QVariant() << "";
        QTest::newRow("text") << QVariant(QStringLiteral("True")) << "True";
    }
    void numbersArePlainDecimals() {
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        QCOMPARE(csv::valueText(value), text);
    }

    // Each literal is wrapped in single quotes and every inner single quote is doubled. So `x' OR
    // '1'='1` stays one literal: `'x'' OR ''1''=''1'`. Double quotes, semicolons and `--` inside a
    // single-quoted literal are ordinary characters, so they are left alone.
    void quotesSqlLiterals_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("literal");
        QTest::newRow("plain") << "Amateur"
                               << "'Amateur'";
        QTest::newRow("hostile") << "O'Brien's \"best\" band; --"
                                 << "'O''Brien''s \"best\" band; --'";
        QTest::newRow("closing attempt") << "x' OR '1'='1"
                                         << "'x'' OR ''1''=''1'";
        QTest::newRow("empty") << ""
                               << "''";
    }
    void quotesSqlLiterals() {
        QFETCH(QString, text);
        QFETCH(QString, literal);
        QCOMPARE(sqlLiteral(text), literal);
    }

    // A reference splits at its first full stop, so "settings.a.b" gives window "settings" and
    // object "a.b". Both sides must be non-empty, and parentheses after the stop are kept as part
    // of the object name.
    void splitsControlReferences_data() {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("object");
        QTest::newRow("main window") << "Kelvo.start_freq" << true << "Kelvo"
                                     << "start_freq";
        QTest::newRow("first full stop splits") << "settings.a.b" << true << "settings"
                                                << "a.b";
        QTest::newRow("no full stop") << "start_freq" << false << ""
                                      << "";
        QTest::newRow("no window") << ".start_freq" << false << ""
                                   << "";
        QTest::newRow("no object") << "Kelvo." << false << ""
                                   << "";
        QTest::newRow("code is just a name") << "Kelvo.close()" << true << "Kelvo"
                                             << "close()";
    }
    void splitsControlReferences() {
        QFETCH(QString, reference);
        QFETCH(bool, valid);
        ControlRef ref;
        // Window and object are fetched and compared only for valid rows; for invalid rows only
        // the false result is checked.
        QCOMPARE(parseControlRef(reference, &ref), valid);
        if (valid) {
            QFETCH(QString, window);
            QFETCH(QString, object);
            QCOMPARE(ref.window, window);
            QCOMPARE(ref.object, object);
        }
    }
};

// This main runs the slots under a QCoreApplication, with no GUI. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestConfigCsv)
#include "tst_config_csv.moc"
