/*
 * Checks how a line of text is split into bare and quoted items, which warnings unbalanced quotes
 * draw, and how # comments are cut off. The free functions are called directly, and takeItem also
 * serves as the reference for ItemWalker, which must give the same item and the same rest at every
 * step. Each test takes its rows from the _data slot of the same name. Messages are collected by a
 * MessageCapture that is created before the calls it watches.
 */
#include "app/itemwalker.h"
#include "app/lineitems.h"
#include "messagecapture.h"

#include <QTest>

class tst_LineItems : public QObject
{
    Q_OBJECT

private slots:
    void takeItem_data();
    void takeItem();
    void walkToTheEnd_data();
    void walkToTheEnd();
    void walker_data();
    void walker();
    void options_data();
    void options();
    void stripComment_data();
    void stripComment();
    void isBlankLine_data();
    void isBlankLine();
};

namespace {

// In both messages %1 is the text given to the call that met the quote, leading blanks included.
// In a walk over several items that is the remaining text, not the whole line.
const QString notEnded
    = QStringLiteral("In a line [%1] item is started from quote but not ended by quote");
const QString endedByQuote
    = QStringLiteral("In a line [%1] item is started from not quote but ended by quote");

// The debug stream prints a string in double quotes with inner quotes escaped.
QString quoted(const QString &text)
{
    // Only double quotes are escaped here. The debug stream also escapes backslashes and control
    // characters, so a row that expects a warning must not have those in its line.
    QString escaped = text;
    escaped.replace(QLatin1String("\""), QLatin1String("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

} // namespace

void tst_LineItems::takeItem_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("rest");
    QTest::addColumn<QString>("warning");

    QTest::newRow("empty line") << ""
                                << ""
                                << ""
                                << "";
    QTest::newRow("only blanks") << "   "
                                 << ""
                                 << ""
                                 << "";
    QTest::newRow("only the six whitespace characters") << " \t\n\v\f\r"
                                                        << ""
                                                        << ""
                                                        << "";
    // Leading blanks are dropped, but the blank behind the item stays at the front of the rest.
    // The next call skips it, as the row below shows.
    QTest::newRow("bare item keeps the blank that ended it") << "  ACTION Ac01 \"Shutter In\""
                                                             << "ACTION"
                                                             << " Ac01 \"Shutter In\""
                                                             << "";
    QTest::newRow("second item") << " Ac01 \"Shutter In\""
                                 << "Ac01"
                                 << " \"Shutter In\""
                                 << "";
    QTest::newRow("quoted item keeps inner blanks") << " \"Shutter In\""
                                                    << "Shutter In"
                                                    << ""
                                                    << "";
    QTest::newRow("two quotes give an empty item") << "\"\" x"
                                                   << ""
                                                   << " x"
                                                   << "";
    // The rest begins right behind the closing quote, with no blank needed: "ab"cd ef leaves cd
    // ef, and the next call would take cd.
    QTest::newRow("text glued to a closing quote is the next item") << "\"ab\"cd ef"
                                                                    << "ab"
                                                                    << "cd ef"
                                                                    << "";
    QTest::newRow("tab separates items") << "a\tb"
                                         << "a"
                                         << "\tb"
                                         << "";
    // Only the six whitespace characters above separate items. isBlankLine is wider: it counts
    // this space and the ideographic one as blank.
    QTest::newRow("no-break space belongs to the item")
        << QStringLiteral("a\u00a0b c") << QStringLiteral("a\u00a0b") << " c"
        << "";
    QTest::newRow("ideographic space belongs to the item")
        << QStringLiteral("\u3000a b") << QStringLiteral("\u3000a") << " b"
        << "";
    // The line is a\"b c. The backslash does not escape anything, and both it and the quote stay
    // in the item.
    QTest::newRow("backslash is an ordinary character") << "a\\\"b c"
                                                        << "a\\\"b"
                                                        << " c"
                                                        << "";
    QTest::newRow("quote inside a bare item draws no warning") << "a\"b c"
                                                               << "a\"b"
                                                               << " c"
                                                               << "";
    QTest::newRow("unterminated quote swallows the rest") << " \"two words"
                                                          << "two words"
                                                          << "" << notEnded.arg(" \"two words");
    // The call stops at the blank behind x and does not judge the quote, so no warning comes yet.
    // The next row passes on this very rest and gets one.
    QTest::newRow("opening quote as last character") << "x \""
                                                     << "x"
                                                     << " \""
                                                     << "";
    QTest::newRow("lone opening quote") << " \""
                                        << ""
                                        << "" << notEnded.arg(" \"");
    QTest::newRow("bare item ending in a quote, end of line") << "abc\""
                                                              << "abc\""
                                                              << "" << endedByQuote.arg("abc\"");
    // The item is complete and the rest is usable in spite of the warning, which shows the whole
    // text passed in, with the items after the faulty one.
    QTest::newRow("bare item ending in a quote, more items")
        << " abc\" d e"
        << "abc\""
        << " d e" << endedByQuote.arg(" abc\" d e");
}

void tst_LineItems::takeItem()
{
    QFETCH(QString, line);
    QFETCH(QString, item);
    QFETCH(QString, rest);
    QFETCH(QString, warning);

    MessageCapture capture;
    // Filled beforehand so that the rows with an empty item prove that the output is cleared, not
    // just left alone.
    QString taken = QStringLiteral("previous content is overwritten");
    // The leading :: is needed: inside this class the plain name means the test slot, which hides
    // the free function.
    const QString remainder = ::takeItem(line, taken);

    QCOMPARE(taken, item);
    QCOMPARE(remainder, rest);
    // The whole list is compared, so a row without a warning fails on any message, and a row with
    // one fails if it comes twice.
    const QStringList expected = warning.isEmpty() ? QStringList() : QStringList {quoted(warning)};
    QCOMPARE(capture.messages(), expected);
}

void tst_LineItems::walkToTheEnd_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("items");

    // After B the rest is two blanks, not an empty string, so one more call is made. It gives an
    // empty item and an empty rest, which ends the loop.
    QTest::newRow("trailing blanks give a final empty item")
        << "A B  " << QStringList {"A", "B", ""};
    QTest::newRow("configuration line")
        << " Ac01 \"Shutter In\"    Shutter \"SetValue 1\""
        << QStringList {"Ac01", "Shutter In", "Shutter", "SetValue 1"};
    // The first pair of quotes gives an empty item and leaves "" x, the second does the same and
    // leaves the blank and x. An empty item therefore does not mean the end of the line.
    QTest::newRow("empty quoted items in a row") << "\"\"\"\" x" << QStringList {"", "", "x"};
}

void tst_LineItems::walkToTheEnd()
{
    QFETCH(QString, line);
    QFETCH(QStringList, items);

    QStringList taken;
    QString rest = line;
    // The end is judged by the rest, never by the item, since items may be empty. The limit of 100
    // turns a rest that does not shrink into a failed comparison instead of an endless loop.
    do {
        QString item;
        rest = ::takeItem(rest, item);
        taken.append(item);
    } while (!rest.isEmpty() && taken.size() < 100);
    QCOMPARE(taken, items);
    // Asks for two items more than the line has. The missing ones must come back as empty strings,
    // so the result has the requested length: 6 for the configuration line with its 4 items.
    QCOMPARE(takeItems(line, int(items.size()) + 2), items + QStringList({"", ""}));
}

void tst_LineItems::walker_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QStringList>("warnings");

    QTest::newRow("configuration line")
        << "ACTION Ac01 \"Shutter In\" Shutter \"SetValue 1\""
        << QStringList {"ACTION", "Ac01", "Shutter In", "Shutter", "SetValue 1"} << QStringList {};
    QTest::newRow("trailing blanks give a final empty item")
        << "A B \t" << QStringList {"A", "B", ""} << QStringList {};
    // A walker on an empty line is at its end before the first step. The loop in walkToTheEnd
    // would take one empty item here, because it calls takeItem before it looks at the rest.
    QTest::newRow("empty line has no items") << "" << QStringList {} << QStringList {};
    QTest::newRow("unterminated quote ends the walk with the rest from its item")
        << "SET S \"a b" << QStringList {"SET", "S", "a b"} << QStringList {notEnded.arg(" \"a b")};
    // Three items end in a quote, but a walker reports this kind once. The message holds the text
    // as it stood before a", so b" and c" can be seen in it.
    QTest::newRow("many items ending in a quote warn once, at the first")
        << "SET S a\" b\" c\" d" << QStringList {"SET", "S", "a\"", "b\"", "c\"", "d"}
        << QStringList {endedByQuote.arg(" a\" b\" c\" d")};
    // The two kinds are counted apart: the warning for x" does not suppress the one for the
    // unclosed "z.
    QTest::newRow("both kinds on one line")
        << "x\" y \"z" << QStringList {"x\"", "y", "z"}
        << QStringList {endedByQuote.arg("x\" y \"z"), notEnded.arg(" \"z")};
}

void tst_LineItems::walker()
{
    QFETCH(QString, line);
    QFETCH(QStringList, items);
    QFETCH(QStringList, warnings);

    // Every step takes the item and leaves the rest that takeItem gives on the previous rest.
    {
        // The walker is quiet, but takeItem, run beside it as the reference, still warns. The
        // block ends this capture before the loop below creates its own.
        MessageCapture silenced;
        ItemWalker walker(line, ItemWalker::Quiet);
        QString rest = line;
        QStringList taken;
        while (!walker.atEnd()) {
            QString expectedItem;
            rest = ::takeItem(rest, expectedItem);
            taken.append(walker.next());
            QCOMPARE(taken.last(), expectedItem);
            QCOMPARE(walker.rest().toString(), rest);
        }
        QVERIFY(rest.isEmpty());
        // A step past the end is allowed: it gives an empty item and the walker stays at its end.
        QVERIFY(walker.next().isEmpty());
        QVERIFY(walker.atEnd());
        QCOMPARE(taken, items);
    }

    QStringList expectedMessages;
    for (const QString &warning : std::as_const(warnings))
        expectedMessages.append(quoted(warning));
    // The mode may change only what is printed: both walks must give the same items, and the quiet
    // one no message at all.
    for (const auto report : {ItemWalker::Warn, ItemWalker::Quiet}) {
        MessageCapture capture;
        ItemWalker walker(line, report);
        QStringList taken;
        while (!walker.atEnd())
            taken.append(walker.next());
        QCOMPARE(taken, items);
        QCOMPARE(capture.messages(), report == ItemWalker::Warn ? expectedMessages : QStringList());
    }
}

void tst_LineItems::options_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<bool>("unterminated");

    // With nextOption a quote right behind the = opens a quoted value. The quotes go and the blank
    // between them stays, so the option is one item.
    QTest::newRow("quoted value keeps its blanks")
        << "ask=\"GetValue X1\" every=1" << QStringList {"ask=GetValue X1", "every=1"} << false;
    QTest::newRow("quoted value without blanks")
        << "ask=\"GetValue\"" << QStringList {"ask=GetValue"} << false;
    QTest::newRow("empty quoted value") << "unit=\"\" x" << QStringList {"unit=", "x"} << false;
    QTest::newRow("bare options and a flag")
        << "  deadzone=0.2\tinvert " << QStringList {"deadzone=0.2", "invert", ""} << false;
    // This quote does not follow the = directly, so it is plain text and the item ends at the next
    // blank, leaving c" as an item of its own.
    QTest::newRow("a quote later in the value is kept")
        << "unit=a\"b c\"" << QStringList {"unit=a\"b", "c\""} << false;
    QTest::newRow("a quoted item as a whole") << "\"ask=GetValue X1\""
                                              << QStringList {"ask=GetValue X1"} << false;
    // The value runs to the end of the line, so every=1 becomes part of it and is not seen as an
    // option. The flag lets a caller notice this even when the walker is quiet.
    QTest::newRow("unclosed quoted value takes the rest")
        << "ask=\"GetValue X1 every=1" << QStringList {"ask=GetValue X1 every=1"} << true;
}

void tst_LineItems::options()
{
    QFETCH(QString, line);
    QFETCH(QStringList, items);
    QFETCH(bool, unterminated);

    MessageCapture silenced;
    ItemWalker walker(line, ItemWalker::Quiet);
    QStringList taken;
    while (!walker.atEnd())
        taken.append(walker.nextOption());
    QCOMPARE(taken, items);
    // Read after the walk, since the flag can only tell of quotes the walker has already reached.
    QCOMPARE(walker.unterminatedQuote(), unterminated);
}

void tst_LineItems::stripComment_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("comment");

    // "untouched" marks a comment output that must keep its previous text.
    QTest::newRow("comment after two blanks") << "DEFAULT_SET 2AxSET  # start here"
                                              << "DEFAULT_SET 2AxSET  "
                                              << " start here";
    QTest::newRow("no comment") << "ACTION Ac01"
                                << "ACTION Ac01"
                                << "untouched";
    // The first # lies between quotes and is passed over, the second starts the comment. The blank
    // before it stays in the content.
    QTest::newRow("# inside double quotes stays") << "ACTION Ac01 \"a # b\" x # c"
                                                  << "ACTION Ac01 \"a # b\" x "
                                                  << " c";
    // An apostrophe opens a quoted stretch too. This one is not closed, so the # counts as quoted
    // and the line is returned whole.
    QTest::newRow("one apostrophe hides a later #") << "ACTION Ac01 Don't x # c"
                                                    << "ACTION Ac01 Don't x # c"
                                                    << "untouched";
    // Either quote character ends a stretch begun by the other, so here the # is outside quotes
    // again.
    QTest::newRow("apostrophe closes a double quote") << "a \"b' # c"
                                                      << "a \"b' "
                                                      << " c";
    // An empty comment is still a comment: the output is overwritten with an empty string, unlike
    // in the rows without a #.
    QTest::newRow("# alone") << "#"
                             << ""
                             << "";
    QTest::newRow("first # outside quotes wins") << "a # b # c"
                                                 << "a "
                                                 << " b # c";
}

void tst_LineItems::stripComment()
{
    QFETCH(QString, line);
    QFETCH(QString, content);
    QFETCH(QString, comment);

    QString out = QStringLiteral("untouched");
    QCOMPARE(::stripComment(line, out), content);
    QCOMPARE(out, comment);
}

void tst_LineItems::isBlankLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("blank");

    QTest::newRow("empty") << "" << true;
    QTest::newRow("# alone") << "#" << true;
    QTest::newRow("tabs") << "\t\t" << true;
    QTest::newRow("blanks and a comment") << "   # remark" << true;
    // These characters would belong to an item in takeItem, yet a line of nothing else counts as
    // blank.
    QTest::newRow("no-break and ideographic spaces") << QStringLiteral("\u00a0\u3000") << true;
    QTest::newRow("line and paragraph separators") << QStringLiteral("\u2028\u2029") << true;
    QTest::newRow("next line") << QStringLiteral("\u0085") << true;
    QTest::newRow("a word") << " x " << false;
    // The quotes keep the # from starting a comment, so the line has content, unlike the bare #
    // above.
    QTest::newRow("quoted # is content") << "\"#\"" << false;
}

void tst_LineItems::isBlankLine()
{
    QFETCH(QString, line);
    QFETCH(bool, blank);
    QCOMPARE(::isBlankLine(line), blank);
}

// Starts the tests with a QCoreApplication, so they need no display. The moc file is included
// below because the Q_OBJECT class is declared in this source file, not in a header.
QTEST_GUILESS_MAIN(tst_LineItems)
#include "tst_lineitems.moc"
