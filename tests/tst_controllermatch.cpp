/*
 * Checks ControllerEntry::matches() against a table of name and info patterns and the texts they
 * are tried on. Both patterns must fit for a match, and each has to cover its whole text, not just
 * a part of it. Qt Test runs the data function first, then the check once per row, handing the
 * values over by column name. Many rows come in pairs that differ in one detail, so a failure
 * points at the wildcard rule that changed.
 */
#include "mapping/controllerentry.h"

#include <QtTest>

class tst_ControllerMatch : public QObject
{
    Q_OBJECT

private slots:
    void matches_data();
    void matches();
};

void tst_ControllerMatch::matches_data()
{
    // Each row must stream its values in this column order and with these types, because Qt Test
    // checks the type of each value against its column.
    QTest::addColumn<QString>("namePattern");
    QTest::addColumn<QString>("infoPattern");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("info");
    QTest::addColumn<bool>("expected");

    const QString info = "Xbox One, 0, 1118, 746, 0, 0, 3033363030";
    const QString noSerial = "Xbox One, 0, 1118, 746, 0, 0, ";

    QTest::newRow("stars match anything") << "*"
                                          << "*"
                                          << "Xbox Controller" << info << true;
    QTest::newRow("stars match empty texts") << "*"
                                             << "*"
                                             << ""
                                             << "" << true;
    QTest::newRow("info without serial ends in comma blank") << "*"
                                                             << "*"
                                                             << "Virtual Pad" << noSerial << true;
    // The star takes everything up to the final comma and blank, so the trailing blank in the
    // pattern must be kept and compared.
    QTest::newRow("pattern ending in comma blank") << "*"
                                                   << "*, "
                                                   << "Pad" << noSerial << true;
    // Here the text ends in a digit, so nothing is left at its end for the pattern's comma and
    // blank.
    QTest::newRow("pattern ending in comma blank, serial present") << "*"
                                                                   << "*, "
                                                                   << "Pad" << info << false;
    QTest::newRow("prefix pattern") << "Xbox*"
                                    << "*"
                                    << "Xbox Controller" << info << true;
    // The name contains "box" but starts with X, so a search anywhere in the text would wrongly
    // pass.
    QTest::newRow("anchored at the start") << "box*"
                                           << "*"
                                           << "Xbox Controller" << info << false;
    QTest::newRow("anchored at the end") << "Xbox"
                                         << "*"
                                         << "Xbox Controller" << info << false;
    // The first star covers "Xbox One, 0" and the second "746, 0, 0, 3033363030"; the commas and
    // blanks around 1118 keep it from matching part of a longer number.
    QTest::newRow("vendor in the middle of the info") << "*"
                                                      << "*, 1118, *"
                                                      << "Xbox Controller" << info << true;
    QTest::newRow("other vendor") << "*"
                                  << "*, 1356, *"
                                  << "Xbox Controller" << info << false;
    QTest::newRow("case-sensitive") << "xbox*"
                                    << "*"
                                    << "Xbox Controller" << info << false;
    QTest::newRow("question mark is one character") << "Pad?"
                                                    << "*"
                                                    << "Pad2" << info << true;
    QTest::newRow("question mark is not zero characters") << "Pad?"
                                                          << "*"
                                                          << "Pad" << info << false;
    QTest::newRow("question mark is not two characters") << "Pad?"
                                                         << "*"
                                                         << "Pad12" << info << false;
    QTest::newRow("bracket set") << "Pad[12]"
                                 << "*"
                                 << "Pad2" << info << true;
    QTest::newRow("bracket set, other character") << "Pad[12]"
                                                  << "*"
                                                  << "Pad3" << info << false;
    QTest::newRow("bracket range") << "Pad[0-9]"
                                   << "*"
                                   << "Pad7" << info << true;
    // The exclamation mark inverts the set: 3 is neither 1 nor 2, so it fits, while the next row's
    // 1 does not.
    QTest::newRow("negated bracket set") << "Pad[!12]"
                                         << "*"
                                         << "Pad3" << info << true;
    QTest::newRow("negated bracket set, excluded character") << "Pad[!12]"
                                                             << "*"
                                                             << "Pad1" << info << false;
    // Parentheses, dot and plus stand for themselves. Read as a regular expression, this pattern
    // would not match its own text, since a group does not consume parentheses.
    QTest::newRow("regular-expression characters are literal") << "Pad (v1.0)+"
                                                               << "*"
                                                               << "Pad (v1.0)+" << info << true;
    QTest::newRow("dot is not any character") << "Pad.1"
                                              << "*"
                                              << "PadX1" << info << false;
    // An empty pattern is not a wildcard: it fits an empty text, and the two rows after this one
    // expect it to reject a text with content.
    QTest::newRow("empty patterns match only empty texts") << ""
                                                           << ""
                                                           << ""
                                                           << "" << true;
    QTest::newRow("empty name pattern against a name") << ""
                                                       << "*"
                                                       << "Pad" << info << false;
    QTest::newRow("empty info pattern against an info string") << "*"
                                                               << ""
                                                               << "Pad" << info << false;
    // A slash acts as a separator that a star stops at, as in file path globbing, so even "*"
    // rejects this text.
    QTest::newRow("star does not cross a slash in the info") << "*"
                                                             << "*"
                                                             << "Pad"
                                                             << "Pad, 0, 1/2, 3" << false;
    QTest::newRow("star does not cross a slash in the name")
        << "*"
        << "*"
        << "USB/Bluetooth Pad" << info << false;
    // With the slash spelled out, the stars cover "Pad, 0, 1" and "2, 3" on either side of it.
    QTest::newRow("slash written in the pattern") << "*"
                                                  << "*/*"
                                                  << "Pad"
                                                  << "Pad, 0, 1/2, 3" << true;
    QTest::newRow("question mark does not match a slash") << "USB?Pad"
                                                          << "*"
                                                          << "USB/Pad" << info << false;
    // This row and the next fail one pattern each, so accepting an entry on either match alone
    // would be caught.
    QTest::newRow("name matches, info does not") << "*"
                                                 << "Other*"
                                                 << "Pad" << info << false;
    QTest::newRow("info matches, name does not") << "Other*"
                                                 << "*"
                                                 << "Pad" << info << false;
    // The literals become QString by way of UTF-8, so this file has to stay in that encoding.
    QTest::newRow("non-ASCII name") << "ゲーム*"
                                    << "*"
                                    << "ゲームパッド" << info << true;
}

void tst_ControllerMatch::matches()
{
    QFETCH(QString, namePattern);
    QFETCH(QString, infoPattern);
    QFETCH(QString, name);
    QFETCH(QString, info);
    QFETCH(bool, expected);

    // The id is the same for every row; only the patterns and the texts vary.
    ControllerEntry entry;
    entry.id = "CTRL3";
    entry.namePattern = namePattern;
    entry.infoPattern = infoPattern;
    QCOMPARE(entry.matches(name, info), expected);
}

QTEST_GUILESS_MAIN(tst_ControllerMatch)
#include "tst_controllermatch.moc"
