/*
 * Checks how a message line is taken apart into an AMsg and how a line is put together and encoded
 * for the wire. The parsing rows hold a raw line and a whole expected record, built by expected()
 * or invalid() without calling the parser, and parse() compares the two field by field. Parameter
 * splitting is measured against takeItem() instead of written lists. The remaining tests cover
 * composing, replying to a parsed request, the server's error replies, bare node names and the
 * trip through QVariant.
 */
#include "stars/amsg.h"

#include "app/lineitems.h"

#include <QtTest>

namespace {

// Expected parse of a valid line; the full names are derived as the record defines them.
AMsg expected(const QString &line, const QString &header, const QString &body, const QString &from,
              const QString &to, const QString &command, int kind, const QStringList &params,
              const QString &paramText)
{
    AMsg m;
    m.valid = true;
    // The line is given separately from the row's input because parsing changes it: CR and LF are
    // gone from the stored line.
    m.line = line;
    m.header = header;
    m.body = body;
    m.from = from;
    m.to = to;
    // Only the first dot divides a name, so A.b.c gives node A and child b.c. Without a dot the
    // whole name is the node and the child is empty.
    const auto split = [](const QString &name, QString &node, QString &child) {
        const qsizetype dot = name.indexOf(u'.');
        node = dot < 0 ? name : name.left(dot);
        child = dot < 0 ? QString() : name.mid(dot + 1);
    };
    split(from, m.fromNode, m.fromChild);
    split(to, m.toNode, m.toChild);
    // The full name is put together again from its parts, so it can differ from the name as sent:
    // A. has an empty child, which makes fromFull A while from stays A. with its dot.
    m.fromFull = m.fromChild.isEmpty() ? m.fromNode : m.fromNode + u'.' + m.fromChild;
    m.toFull = m.toChild.isEmpty() ? m.toNode : m.toNode + u'.' + m.toChild;
    m.command = command;
    m.kind = kind;
    m.params = params;
    // value(0) gives an empty string for an empty list, where at(0) would stop the test on lines
    // without parameters.
    m.firstParam = params.value(0);
    m.paramText = paramText;
    return m;
}

// Expected record of a refused line: line, header and body are still filled in, while the names,
// command, kind and parameters must keep their defaults.
AMsg invalid(const QString &line, const QString &header, const QString &body)
{
    AMsg m;
    m.line = line;
    m.header = header;
    m.body = body;
    return m;
}

} // namespace

class tst_AMsg : public QObject
{
    Q_OBJECT

private slots:
    void defaultRecord();
    void parse_data();
    void parse();
    void parseReusesRecord();
    void paramsAsTakeItemLeavesThem_data();
    void paramsAsTakeItemLeavesThem();
    void compose_data();
    void compose();
    void replyToParsedRequest();
    void serverWords_data();
    void serverWords();
    void bareNode_data();
    void bareNode();
    void metaType();
};

// parse() and parseReusesRecord() rely on these defaults, since a refused line has to leave a
// record that looks like this apart from line, header and body.
void tst_AMsg::defaultRecord()
{
    const AMsg m;
    QVERIFY(!m.valid);
    QCOMPARE(m.kind, int(AMsg::Unset));
    QVERIFY(m.line.isEmpty() && m.header.isEmpty() && m.command.isEmpty() && m.params.isEmpty());
}

void tst_AMsg::parse_data()
{
    QTest::addColumn<QString>("input");
    // A whole record can be a column because AMsg is a metatype, which metaType() checks on its
    // own.
    QTest::addColumn<AMsg>("want");

    // Plain int copies, since expected() and the record's kind field hold the kind as an int; they
    // also keep the rows short.
    const int Ask = AMsg::Ask;
    const int Ans = AMsg::Ans;
    const int Event = AMsg::Event;

    // Message lines
    QTest::newRow("node and channel on both sides")
        << "Term1.ch2>Vexlor.sub Hello a b"
        << expected("Term1.ch2>Vexlor.sub Hello a b", "Term1.ch2>Vexlor.sub", " Hello a b",
                    "Term1.ch2", "Vexlor.sub", "Hello", Ask, {"a", "b"}, " a b");
    // A well-formed header is not enough: at least one separator has to follow it. The next row
    // but two adds just that blank and is valid.
    QTest::newRow("nothing after the header") << "A>B" << invalid("A>B", "A>B", "");
    // The body is still split off, so a refused line can be reported with its parts.
    QTest::newRow("no > in the header") << "AB Hello" << invalid("AB Hello", "AB", " Hello");
    QTest::newRow("empty line") << "" << invalid("", "", "");
    // The blank ends the header and nothing follows, so the line is valid with an empty command,
    // no parameters and an empty paramText.
    QTest::newRow("header and one blank")
        << "A>B " << expected("A>B ", "A>B", " ", "A", "B", "", Ask, {}, "");
    // The blank after b opens one more item, which is empty: three parameters, not two. Code that
    // counts parameters sees the difference.
    QTest::newRow("trailing blank gives an empty parameter")
        << "A>B cmd a b "
        << expected("A>B cmd a b ", "A>B", " cmd a b ", "A", "B", "cmd", Ask, {"a", "b", ""},
                    " a b ");
    // The quotes hold x y together as one parameter and are dropped from params, but paramText
    // keeps them as they were sent.
    QTest::newRow("quoted parameter") << "A>B cmd \"x y\" z"
                                      << expected("A>B cmd \"x y\" z", "A>B", " cmd \"x y\" z", "A",
                                                  "B", "cmd", Ask, {"x y", "z"}, " \"x y\" z");
    // The @ sets the kind to Ans and is taken off the command, so a reply carries the same command
    // name as its request. The body still shows the marker.
    QTest::newRow("reply") << "A>B @Hello Hello there"
                           << expected("A>B @Hello Hello there", "A>B", " @Hello Hello there", "A",
                                       "B", "Hello", Ans, {"Hello", "there"}, " Hello there");
    // The underscore does for events what @ does for replies: it selects the kind and leaves
    // Changed as the command.
    QTest::newRow("event") << "A>B _Changed 1"
                           << expected("A>B _Changed 1", "A>B", " _Changed 1", "A", "B", "Changed",
                                       Event, {"1"}, " 1");
    // The marker alone decides the kind, even with no command name behind it.
    QTest::newRow("bare reply marker")
        << "A>B @" << expected("A>B @", "A>B", " @", "A", "B", "", Ans, {}, "");
    // Splits at the first dot: node A, child b.c. A split at the last dot would make A.b the node.
    QTest::newRow("channel with dots")
        << "A.b.c>D x" << expected("A.b.c>D x", "A.b.c>D", " x", "A.b.c", "D", "x", Ask, {}, "");
    // from keeps the dot as it was sent, but fromFull is A, because an empty child adds no dot.
    QTest::newRow("empty channel")
        << "A.>D x" << expected("A.>D x", "A.>D", " x", "A.", "D", "x", Ask, {}, "");
    // The first > divides the header, so the sender is A and the receiver is B>C.
    QTest::newRow("second > stays in the receiver")
        << "A>B>C x" << expected("A>B>C x", "A>B>C", " x", "A", "B>C", "x", Ask, {}, "");
    // The line ending is removed before the line is stored; otherwise the CR would stick to the
    // last parameter and b would no longer compare equal.
    QTest::newRow("CR LF ending") << "Term1.ch2>Vexlor.sub Hello a b\r\n"
                                  << expected("Term1.ch2>Vexlor.sub Hello a b",
                                              "Term1.ch2>Vexlor.sub", " Hello a b", "Term1.ch2",
                                              "Vexlor.sub", "Hello", Ask, {"a", "b"}, " a b");
    // CR is removed wherever it stands, not only before the LF. It does not separate either: c and
    // md join to cmd.
    QTest::newRow("CR inside the line is removed")
        << "A>B c\rmd\n"
        << expected("A>B cmd", "A>B", " cmd", "A", "B", "cmd", Ask, {}, "");
    // Tabs part the items as blanks do, and body and paramText keep them unchanged instead of
    // turning them into blanks.
    QTest::newRow("tab separates")
        << "A>B\tcmd\tv"
        << expected("A>B\tcmd\tv", "A>B", "\tcmd\tv", "A", "B", "cmd", Ask, {"v"}, "\tv");
    // The header is read as a quoted item: the quotes vanish from header, from and to, but the
    // stored line keeps them.
    QTest::newRow("quoted header")
        << "\"A>B\" cmd" << expected("\"A>B\" cmd", "A>B", " cmd", "A", "B", "cmd", Ask, {}, "");
    // Text from a peer must never serve as a pattern for QString::arg(), which would replace %1
    // and %2.
    QTest::newRow("per cent sign kept") << "A>B cmd %1 %2"
                                        << expected("A>B cmd %1 %2", "A>B", " cmd %1 %2", "A", "B",
                                                    "cmd", Ask, {"%1", "%2"}, " %1 %2");

    // Lines the program sends, as the peer reads them
    QTest::newRow("reply to a channel")
        << "Vexlor.sub>Term1.ch2 @Hello fine\n"
        << expected("Vexlor.sub>Term1.ch2 @Hello fine", "Vexlor.sub>Term1.ch2", " @Hello fine",
                    "Vexlor.sub", "Term1.ch2", "Hello", Ans, {"fine"}, " fine");
    QTest::newRow("request") << "Vexlor>Motor1 GetValue"
                             << expected("Vexlor>Motor1 GetValue", "Vexlor>Motor1", " GetValue",
                                         "Vexlor", "Motor1", "GetValue", Ask, {}, "");
    QTest::newRow("request with value")
        << "Vexlor>Motor1 GetValue 3"
        << expected("Vexlor>Motor1 GetValue 3", "Vexlor>Motor1", " GetValue 3", "Vexlor", "Motor1",
                    "GetValue", Ask, {"3"}, " 3");
    // The dot and the child belong to the sender alone; the receiver without a dot gets an empty
    // child and its node as full name.
    QTest::newRow("request from a channel")
        << "Vexlor.x>Motor1 GetValue"
        << expected("Vexlor.x>Motor1 GetValue", "Vexlor.x>Motor1", " GetValue", "Vexlor.x",
                    "Motor1", "GetValue", Ask, {}, "");
    QTest::newRow("busy event") << "Vexlor>System _ChangedIsBusy 1"
                                << expected("Vexlor>System _ChangedIsBusy 1", "Vexlor>System",
                                            " _ChangedIsBusy 1", "Vexlor", "System",
                                            "ChangedIsBusy", Event, {"1"}, " 1");
    QTest::newRow("greeting answer")
        << "Vexlor>Term1 @Hello Hello! I am Vexlor. Nice to meet you!"
        << expected("Vexlor>Term1 @Hello Hello! I am Vexlor. Nice to meet you!", "Vexlor>Term1",
                    " @Hello Hello! I am Vexlor. Nice to meet you!", "Vexlor", "Term1", "Hello",
                    Ans, {"Hello!", "I", "am", "Vexlor.", "Nice", "to", "meet", "you!"},
                    " Hello! I am Vexlor. Nice to meet you!");
    // Compared with the row before, only the names change: children on both sides have no
    // influence on the command or its parameters.
    QTest::newRow("greeting answer from a channel")
        << "Vexlor.sub>Term1.ch2 @Hello Hello! I am Vexlor. Nice to meet you!"
        << expected("Vexlor.sub>Term1.ch2 @Hello Hello! I am Vexlor. Nice to meet you!",
                    "Vexlor.sub>Term1.ch2", " @Hello Hello! I am Vexlor. Nice to meet you!",
                    "Vexlor.sub", "Term1.ch2", "Hello", Ans,
                    {"Hello!", "I", "am", "Vexlor.", "Nice", "to", "meet", "you!"},
                    " Hello! I am Vexlor. Nice to meet you!");
    QTest::newRow("greeting answer under another name")
        << "Other>Term1 @Hello Hello! I am Vexlor. Nice to meet you!"
        << expected("Other>Term1 @Hello Hello! I am Vexlor. Nice to meet you!", "Other>Term1",
                    " @Hello Hello! I am Vexlor. Nice to meet you!", "Other", "Term1", "Hello", Ans,
                    {"Hello!", "I", "am", "Vexlor.", "Nice", "to", "meet", "you!"},
                    " Hello! I am Vexlor. Nice to meet you!");
    // The colon stands between blanks and so becomes a parameter of its own, while in Er: further
    // down it stays part of the word.
    QTest::newRow("help listing") << "Vexlor>Term1 @Help Commands : Hello Help IsBusy"
                                  << expected("Vexlor>Term1 @Help Commands : Hello Help IsBusy",
                                              "Vexlor>Term1", " @Help Commands : Hello Help IsBusy",
                                              "Vexlor", "Term1", "Help", Ans,
                                              {"Commands", ":", "Hello", "Help", "IsBusy"},
                                              " Commands : Hello Help IsBusy");
    QTest::newRow("help on one command")
        << "Vexlor>Term1 @Help : Answer if Marlox is busy"
        << expected("Vexlor>Term1 @Help : Answer if Marlox is busy", "Vexlor>Term1",
                    " @Help : Answer if Marlox is busy", "Vexlor", "Term1", "Help", Ans,
                    {":", "Answer", "if", "Marlox", "is", "busy"}, " : Answer if Marlox is busy");
    QTest::newRow("help on an unknown command")
        << "Vexlor>Term1 @Help Er: Command [Foo] not found."
        << expected("Vexlor>Term1 @Help Er: Command [Foo] not found.", "Vexlor>Term1",
                    " @Help Er: Command [Foo] not found.", "Vexlor", "Term1", "Help", Ans,
                    {"Er:", "Command", "[Foo]", "not", "found."}, " Er: Command [Foo] not found.");
    QTest::newRow("busy answer") << "Vexlor>Term1 @IsBusy 0"
                                 << expected("Vexlor>Term1 @IsBusy 0", "Vexlor>Term1", " @IsBusy 0",
                                             "Vexlor", "Term1", "IsBusy", Ans, {"0"}, " 0");

    // Lines other nodes send to the program
    QTest::newRow("greeting") << "Term1>Vexlor Hello"
                              << expected("Term1>Vexlor Hello", "Term1>Vexlor", " Hello", "Term1",
                                          "Vexlor", "Hello", Ask, {}, "");
    QTest::newRow("greeting with parameters")
        << "Term1.ch2>Vexlor.sub Hello x y"
        << expected("Term1.ch2>Vexlor.sub Hello x y", "Term1.ch2>Vexlor.sub", " Hello x y",
                    "Term1.ch2", "Vexlor.sub", "Hello", Ask, {"x", "y"}, " x y");
    QTest::newRow("help") << "Term1>Vexlor Help"
                          << expected("Term1>Vexlor Help", "Term1>Vexlor", " Help", "Term1",
                                      "Vexlor", "Help", Ask, {}, "");
    QTest::newRow("help with one name")
        << "Term1>Vexlor Help IsBusy"
        << expected("Term1>Vexlor Help IsBusy", "Term1>Vexlor", " Help IsBusy", "Term1", "Vexlor",
                    "Help", Ask, {"IsBusy"}, " IsBusy");
    QTest::newRow("help with two names")
        << "Term1>Vexlor Help IsBusy Hello"
        << expected("Term1>Vexlor Help IsBusy Hello", "Term1>Vexlor", " Help IsBusy Hello", "Term1",
                    "Vexlor", "Help", Ask, {"IsBusy", "Hello"}, " IsBusy Hello");
    QTest::newRow("help with an unknown name")
        << "Term1>Vexlor Help Foo"
        << expected("Term1>Vexlor Help Foo", "Term1>Vexlor", " Help Foo", "Term1", "Vexlor", "Help",
                    Ask, {"Foo"}, " Foo");
    QTest::newRow("busy query") << "Term1>Vexlor IsBusy"
                                << expected("Term1>Vexlor IsBusy", "Term1>Vexlor", " IsBusy",
                                            "Term1", "Vexlor", "IsBusy", Ask, {}, "");
    // Upper and lower case are kept as sent. Whether hello counts as Hello is for the code that
    // looks the command up.
    QTest::newRow("lower-case greeting") << "Term1>Vexlor hello"
                                         << expected("Term1>Vexlor hello", "Term1>Vexlor", " hello",
                                                     "Term1", "Vexlor", "hello", Ask, {}, "");
    QTest::newRow("greeting as a reply")
        << "Term1>Vexlor @Hello fine"
        << expected("Term1>Vexlor @Hello fine", "Term1>Vexlor", " @Hello fine", "Term1", "Vexlor",
                    "Hello", Ans, {"fine"}, " fine");
    // The command is Help, just as in a request. Code that acts on the command alone would answer
    // events too, so it has to look at kind as well.
    QTest::newRow("help as an event") << "Term1>Vexlor _Help"
                                      << expected("Term1>Vexlor _Help", "Term1>Vexlor", " _Help",
                                                  "Term1", "Vexlor", "Help", Event, {}, "");
    // Parsing does not ask whom a line is for; a line to another node is just as valid, and the
    // caller has to compare toNode itself.
    QTest::newRow("greeting to another node")
        << "Term1>Other Hello"
        << expected("Term1>Other Hello", "Term1>Other", " Hello", "Term1", "Other", "Hello", Ask,
                    {}, "");
    // These last rows use names the program has no command for: valid speaks of the form of a
    // line, not of whether its command is known.
    QTest::newRow("unregistered event")
        << "Term1>Vexlor _Moved 3"
        << expected("Term1>Vexlor _Moved 3", "Term1>Vexlor", " _Moved 3", "Term1", "Vexlor",
                    "Moved", Event, {"3"}, " 3");
    QTest::newRow("unregistered reply")
        << "Term1>Vexlor @GetValue 5"
        << expected("Term1>Vexlor @GetValue 5", "Term1>Vexlor", " @GetValue 5", "Term1", "Vexlor",
                    "GetValue", Ans, {"5"}, " 5");
    QTest::newRow("unregistered request")
        << "Term1>Vexlor GetValue"
        << expected("Term1>Vexlor GetValue", "Term1>Vexlor", " GetValue", "Term1", "Vexlor",
                    "GetValue", Ask, {}, "");
}

// The return value and the valid field must agree. The fields are compared one at a time so that a
// failure names the field that went wrong.
void tst_AMsg::parse()
{
    QFETCH(QString, input);
    QFETCH(AMsg, want);

    AMsg m;
    QCOMPARE(m.parse(input), want.valid);
    QCOMPARE(m.valid, want.valid);
    QCOMPARE(m.line, want.line);
    QCOMPARE(m.header, want.header);
    QCOMPARE(m.body, want.body);
    QCOMPARE(m.from, want.from);
    QCOMPARE(m.to, want.to);
    QCOMPARE(m.fromNode, want.fromNode);
    QCOMPARE(m.fromChild, want.fromChild);
    QCOMPARE(m.fromFull, want.fromFull);
    QCOMPARE(m.toNode, want.toNode);
    QCOMPARE(m.toChild, want.toChild);
    QCOMPARE(m.toFull, want.toFull);
    QCOMPARE(m.command, want.command);
    QCOMPARE(m.kind, want.kind);
    QCOMPARE(m.params, want.params);
    QCOMPARE(m.firstParam, want.firstParam);
    QCOMPARE(m.paramText, want.paramText);
}

void tst_AMsg::parseReusesRecord()
{
    // A record parsed twice must not keep parameters or kind from the first line.
    AMsg m;
    QVERIFY(m.parse("A>B @cmd a b c"));
    // Without a > this line is refused, so whatever the record holds afterwards is either reset or
    // left over from the first line, which set the kind to Ans and gave three parameters.
    QVERIFY(!m.parse("AB x"));
    QVERIFY(m.params.isEmpty());
    QCOMPARE(m.kind, int(AMsg::Unset));
    QVERIFY(m.command.isEmpty());
}

namespace {

// A Qt message handler is a plain function and cannot carry state, so the list it writes to is
// reached through this pointer. It must point to a live list for as long as the handler is
// installed.
QStringList *captured = nullptr;

void captureMessage(QtMsgType, const QMessageLogContext &, const QString &msg)
{
    captured->append(msg);
}

} // namespace

// The rows give no expected parameters, as takeItem() supplies them in the test. Head and
// parameter text are separate columns, so the test knows where paramText has to begin.
void tst_AMsg::paramsAsTakeItemLeavesThem_data()
{
    QTest::addColumn<QString>("head");
    QTest::addColumn<QString>("paramText");

    const QString head = QStringLiteral("A>B cmd");
    QTest::newRow("plain") << head << " a b c";
    // Trailing blanks are the case where parser and takeItem() could easily disagree on how many
    // empty parameters follow.
    QTest::newRow("trailing blanks") << head << " a b   ";
    QTest::newRow("tabs and form feeds") << head << "\ta\f\vb\t";
    QTest::newRow("quoted with blanks") << head << R"( "x y" "" z)";
    // No blank parts the closing quote from cd. Whatever takeItem() makes of such text, the parser
    // has to do the same.
    QTest::newRow("text glued to a closing quote") << head << R"( "ab"cd ef)";
    QTest::newRow("quote glued to a closing quote") << head << R"( "ab""cd" e)";
    // The quote is never closed, so the end of the text has to end the item.
    QTest::newRow("unterminated quote") << head << R"( a "b c)";
    QTest::newRow("quote as the last character") << head << " a \"";
    QTest::newRow("bare item ending in a quote") << head << R"( a" b c")";
    QTest::newRow("quote inside a bare item") << head << R"( a"b c)";
    // U+00A0 counts as a space for QChar::isSpace() but is not an ASCII blank, so two ways of
    // testing for separators could split this text differently.
    QTest::newRow("no-break space inside an item") << head << QString::fromUtf8(" a\u00a0b c");
    QTest::newRow("many items ending in a quote") << head << QString(" a\"").repeated(50);
    // In this row and the next the stray quote sits in the head. It must not draw parameter text
    // into the header or the command, so paramText has to come back exactly as given.
    QTest::newRow("header ending in a quote") << "A>B\" cmd"
                                              << " x\" y";
    QTest::newRow("command ending in a quote") << "A>B cmd\""
                                               << " x y\"";
}

void tst_AMsg::paramsAsTakeItemLeavesThem()
{
    QFETCH(QString, head);
    QFETCH(QString, paramText);

    // The parameters are what takeItem walked over the rest would give; the parser itself writes
    // nothing to the debug output, whatever a peer's quoting (takeItem reports it, a
    // configuration line's diagnostic).
    QStringList expected;
    QStringList messages;
    // The pointer is set before the handler is installed, because the handler writes through it
    // without a check.
    captured = &messages;
    QtMessageHandler previous = qInstallMessageHandler(captureMessage);
    QString rest = paramText;
    // The loop runs until nothing is left, so a rest of blanks alone is still walked and yields
    // one more item.
    while (!rest.isEmpty()) {
        QString item;
        rest = takeItem(rest, item);
        expected.append(item);
    }
    // Drops what takeItem() reported during the walk, so that the list afterwards holds only
    // messages from parse().
    messages.clear();
    AMsg m;
    const bool valid = m.parse(head + paramText);
    // The old handler comes back before the first check: a failed QVERIFY or QCOMPARE leaves the
    // function at once, and the handler would then write to a list that no longer exists.
    qInstallMessageHandler(previous);
    captured = nullptr;

    QVERIFY(valid);
    QCOMPARE(m.paramText, paramText);
    QCOMPARE(m.params, expected);
    // An empty list shows that parse() stayed silent for this row, even where the quoting is
    // broken.
    QCOMPARE(messages, QStringList());
}

// The first four columns are the parts of a message and wire is the exact byte sequence to send,
// including its closing LF. The kind is not a column: a marker such as @ or _ is written in the
// text.
void tst_AMsg::compose_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("fromCh");
    QTest::addColumn<QString>("receiver");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("wire");

    // An empty channel adds no dot to the sender; the row with channel x gives Vexlor.x.
    QTest::newRow("request") << "Vexlor"
                             << ""
                             << "Motor1"
                             << "GetValue" << QByteArray("Vexlor>Motor1 GetValue\n");
    QTest::newRow("request with value") << "Vexlor"
                                        << ""
                                        << "Motor1"
                                        << "GetValue 3" << QByteArray("Vexlor>Motor1 GetValue 3\n");
    QTest::newRow("request from a channel")
        << "Vexlor"
        << "x"
        << "Motor1"
        << "GetValue" << QByteArray("Vexlor.x>Motor1 GetValue\n");
    QTest::newRow("event") << "Vexlor"
                           << ""
                           << "System"
                           << "_ChangedIsBusy 1" << QByteArray("Vexlor>System _ChangedIsBusy 1\n");
    QTest::newRow("reply from a channel")
        << "Vexlor"
        << "sub"
        << "Term1.ch2"
        << "@Hello fine" << QByteArray("Vexlor.sub>Term1.ch2 @Hello fine\n");
    // Chained arg() calls would replace place marks inside parts already filled in. With these
    // names and this text, such a replacement would show up at once in the bytes.
    QTest::newRow("per cent and digit unchanged")
        << "N%1"
        << "%2"
        << "M%1"
        << "set %1 %2" << QByteArray("N%1.%2>M%1 set %1 %2\n");
    // The character U+00E9 goes out as the single byte E9; in UTF-8 it would be the two bytes C3
    // A9.
    QTest::newRow("Latin-1 character as one byte")
        << "Vexlor"
        << ""
        << "Motor1" << QString::fromUtf8("Set \u00e9") << QByteArray("Vexlor>Motor1 Set \xe9\n");
    // One character becomes one question mark, so the line stays whole and keeps its LF, but the
    // character itself is lost.
    QTest::newRow("character outside Latin-1 becomes ?")
        << "Vexlor"
        << ""
        << "Motor1" << QString::fromUtf8("Set \u65e5") << QByteArray("Vexlor>Motor1 Set ?\n");
}

// Takes the same route for each row: senderName() joins node and channel, composeLine() builds the
// text line and encodeLine() turns it into bytes.
void tst_AMsg::compose()
{
    QFETCH(QString, node);
    QFETCH(QString, fromCh);
    QFETCH(QString, receiver);
    QFETCH(QString, text);
    QFETCH(QByteArray, wire);

    const QString line = composeLine(senderName(node, fromCh), receiver, text);
    QCOMPARE(encodeLine(line), wire);
    QVERIFY(!encodeLine(line).contains('\r'));
}

void tst_AMsg::replyToParsedRequest()
{
    // The reply goes out under the addressed name, to the sender as it named itself.
    AMsg m;
    // The request names a child on both sides, so a reply that lost either of them would fail the
    // comparison.
    QVERIFY(m.parse("Term1.ch2>Vexlor.sub Hello"));
    // The parsed command has no marker, so the @ is put in front again; without it the reply would
    // read as a new request.
    const QString line
        = composeLine(senderName(m.toNode, m.toChild), m.from, "@" + m.command + " fine");
    QCOMPARE(encodeLine(line), QByteArray("Vexlor.sub>Term1.ch2 @Hello fine\n"));
}

// The record has to survive being stored in a QVariant and taken out again, which is also how the
// AMsg column of parse_data() travels.
void tst_AMsg::metaType()
{
    const QMetaType type = QMetaType::fromType<AMsg>();
    QVERIFY(type.isValid());
    AMsg m;
    m.parse("A>B cmd p");
    const QVariant v = QVariant::fromValue(m);
    QCOMPARE(v.metaType(), type);
    QCOMPARE(v.value<AMsg>().params, QStringList {"p"});
}

// Two questions are asked of each line: whether it is a refusal, and whether it is the server
// saying that a node is down. The second is narrower, so a row can be a refusal with downNode and
// downReply both empty.
void tst_AMsg::serverWords_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("refusal");
    QTest::addColumn<QString>("downNode");
    QTest::addColumn<QString>("downReply");

    // The refusal need not be the first parameter: here the 1 comes before it. downReply starts at
    // Er: and leaves the 1 out.
    QTest::newRow("the server bounces a command")
        << "System>Vexlor @SetValue 1 Er: Shutter is down." << true << "Shutter"
        << "Er: Shutter is down.";
    // The full stop is optional, and downReply repeats the words as they came instead of adding
    // one.
    QTest::newRow("bounce without the full stop")
        << "System>Vexlor @GetValue Er: Stage1 is down" << true << "Stage1"
        << "Er: Stage1 is down";
    // downNode is cut at the dot to Stage1, while downReply keeps Stage1.X.
    QTest::newRow("bounce naming a channel keeps the node")
        << "System>Vexlor @Stop Er: Stage1.X is down." << true << "Stage1"
        << "Er: Stage1.X is down.";
    // The blanks become empty parameters when the line is parsed, yet they neither hide the words
    // nor end up in downReply.
    QTest::newRow("blanks after the words")
        << "System>Vexlor @Stop Er: Stage1 is down.   " << true << "Stage1"
        << "Er: Stage1 is down.";
    // Er: in a reply is enough for a refusal whoever sent it, but this text names no node as down.
    QTest::newRow("the node's own refusal")
        << "Shutter>Vexlor @SetValue Er: Out of range" << true << ""
        << "";
    // The words match, but the sender is Stage1 and not System, so Stage2 must not be taken for
    // down. It remains an ordinary refusal.
    QTest::newRow("a node that says the words is not the server")
        << "Stage1>Vexlor @Stop Er: Stage2 is down." << true << ""
        << "";
    // Er: has to begin a parameter; a search through the raw text would find it inside xEr: as
    // well.
    QTest::newRow("words glued to a parameter are not the server's")
        << "System>Vexlor @Stop xEr: Stage1 is down." << false << ""
        << "";
    // Sender and words are the same as in a bounce, so only the kind, Event here and Ask in the
    // next row, keeps it from being one.
    QTest::newRow("the server's event is no reply")
        << "System>Vexlor _Stop Er: Stage1 is down." << false << ""
        << "";
    QTest::newRow("a request is no reply")
        << "System>Vexlor Stop Er: Stage1 is down." << false << ""
        << "";
    QTest::newRow("an accepted command") << "Shutter>Vexlor @SetValue Ok:" << false << ""
                                         << "";
    // Coming from System with Er: makes a refusal, but without the closing words is down no node
    // is reported.
    QTest::newRow("the server's other error")
        << "System>Vexlor @flgon Er: Node X is already in the list." << true << ""
        << "";
}

void tst_AMsg::serverWords()
{
    QFETCH(QString, line);
    QFETCH(bool, refusal);
    QFETCH(QString, downNode);
    QFETCH(QString, downReply);

    AMsg m;
    // Every row must parse, so a false or empty answer below comes from judging the message and
    // not from a refused line.
    QVERIFY(m.parse(line));
    QCOMPARE(m.isRefusal(), refusal);
    QCOMPARE(m.downNode(), downNode);
    QCOMPARE(m.downReply(), downReply);
}

// The rows cover where the first dot can stand: nowhere, in the middle, followed by another, or at
// the very start.
void tst_AMsg::bareNode_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("bare");

    QTest::newRow("a node alone") << "Stage1"
                                  << "Stage1";
    QTest::newRow("a node and its channel") << "Stage1.X1"
                                            << "Stage1";
    QTest::newRow("a channel with dots in it") << "Stage1.X.Y"
                                               << "Stage1";
    // With the dot in front nothing is left before it, so the node is empty rather than X.
    QTest::newRow("only a channel") << ".X"
                                    << "";
    QTest::newRow("nothing") << ""
                             << "";
}

void tst_AMsg::bareNode()
{
    QFETCH(QString, name);
    QFETCH(QString, bare);

    QCOMPARE(AMsg::bareNode(name), bare);
    // The same split as the one a received message's sender gets.
    AMsg m;
    // The name is put in as the sender of a made-up reply. For the last row this gives a line that
    // starts with >, so an empty sender has to parse as valid too.
    QVERIFY(m.parse(name + QStringLiteral(">Vexlor @Ok")));
    QCOMPARE(m.fromNode, bare);
}

// Runs with a QCoreApplication only, so these tests need no display or platform plugin.
QTEST_GUILESS_MAIN(tst_AMsg)
#include "tst_amsg.moc"
