/*
 * Feeds a ConfigStore command lines and small files and checks what it answers: values, rests,
 * origins, problems and logged diagnostics. QtTest runs init and cleanup around each data row;
 * they make one shared temporary directory the current one and then go back, so tests can name
 * files relatively. write puts files there, parse stands in for a real argv, and compareEntries,
 * originTexts and problemTexts turn the store's answers into something comparable. Files from
 * earlier rows stay in the directory, so a test has to write the files it depends on before it
 * reads.
 */
#include "app/configstore.h"
#include "messagecapture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

// An entry as the store reports it: value of its key, and every rest filed under it.
struct Expected
{
    // Looked up through hasKey, value and values, which ignore case, so the spelling here need not
    // match the input's.
    QString key;
    // First item after the last occurrence of the key, without its quotes; empty when nothing
    // follows the key.
    QString value;
    // Oldest first. A rest from a file is raw text that keeps its quotes and its leading blank, so
    // the line "A 1" gives " 1", while the arguments -c a give "a".
    QStringList rests;
};
// Makes the list known to Qt's meta-type system, through which addColumn and QFETCH store and
// fetch a column of this type.
Q_DECLARE_METATYPE(QList<Expected>)

class tst_ConfigStore : public QObject
{
    Q_OBJECT

private slots:
    // QtTest finds slots by name: init and cleanup run before and after each test function and
    // each of its rows, and a slot ending in _data supplies rows to the slot named without that
    // ending. A renamed init would run as a test of its own instead.
    void init();
    void cleanup();

    void parseArguments_data();
    void parseArguments();
    void read_data();
    void read();
    void commandLineComesBeforeFile();
    void keyCase();
    void openFailure_data();
    void openFailure();
    void include();
    void includeTakesItsFirstItem_data();
    void includeTakesItsFirstItem();
    void includeFanOutIsBounded_data();
    void includeFanOutIsBounded();
    void includeCycle_data();
    void includeCycle();
    void includeTwice_data();
    void includeTwice();
    void includeNotARegularFile_data();
    void includeNotARegularFile();
    void includeDepth_data();
    void includeDepth();
    void origins_data();
    void origins();
    void commandLineOrigins();
    void invalidUtf8();
    void largeFile();

private:
    void write(const QString &name, const QByteArray &content) const;
    // One directory for the whole test object, not one per row; it is removed with its contents
    // when the object is destroyed.
    QTemporaryDir dir_;
    // Set by init and used by cleanup to leave dir_ again.
    QString previousDir_;
};

namespace {

// The first argument stands for the program name, as in main. Both lists end with this function
// while callers query the store afterwards, so these tests rely on the store not keeping pointers
// into argv.
void parse(ConfigStore &store, const QStringList &args)
{
    QList<QByteArray> bytes;
    for (const QString &arg : args)
        bytes.append(arg.toUtf8());
    // The pointers lead into the arrays held by bytes, so bytes has to stay alive and unchanged
    // until parseArguments returns.
    QList<const char *> argv;
    for (const QByteArray &b : bytes)
        argv.append(b.constData());
    // No null pointer is appended to argv, unlike the array main gets; the count is the only mark
    // of its end.
    store.parseArguments(int(argv.size()), argv.constData());
}

// Origins as "file:line", the way the configuration check prints them.
QStringList originTexts(const QList<ConfigStore::Origin> &origins)
{
    QStringList texts;
    for (const ConfigStore::Origin &origin : origins)
        texts.append(QStringLiteral("%1:%2").arg(origin.file).arg(origin.line));
    return texts;
}

// Gives "file:line: message". includeFanOutIsBounded cuts this text at its first ": " to get the
// bare message, so the format and that test have to change together.
QStringList problemTexts(const ConfigStore &store)
{
    QStringList texts;
    for (const ConfigStore::Problem &problem : store.problems())
        texts.append(QStringLiteral("%1:%2: %3")
                         .arg(problem.origin.file)
                         .arg(problem.origin.line)
                         .arg(problem.message));
    return texts;
}

// A failed check returns from this helper only: the test is marked as failed, but the caller goes
// on with its next statement.
void compareEntries(const ConfigStore &store, const QList<Expected> &entries)
{
    for (const Expected &e : entries) {
        QVERIFY2(store.hasKey(e.key), qPrintable(e.key));
        // The fallback differs from the expected values, so a key stored with an empty value can
        // be told from one that is not found.
        QCOMPARE(store.value(e.key, QStringLiteral("default")), e.value);
        // Compares the whole list, so a missing, extra or reordered occurrence fails, not just a
        // wrong last one.
        QCOMPARE(store.values(e.key), e.rests);
    }
}

} // namespace

void tst_ConfigStore::init()
{
    QVERIFY(dir_.isValid());
    // Has to be taken before the switch below, or cleanup would have nowhere else to go back to.
    previousDir_ = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir_.path()));
}

void tst_ConfigStore::cleanup()
{
    // Some platforms, Windows among them, refuse to remove a directory that is a process's current
    // one, so it is left before dir_ is destroyed.
    QDir::setCurrent(previousDir_);
}

// Replaces a file of the same name but creates no directories: a test that writes to sub/ has to
// make it first. The file is closed when this returns, so a following read sees all of the
// content.
void tst_ConfigStore::write(const QString &name, const QByteArray &content) const
{
    QFile file(dir_.filePath(name));
    // Opened without QIODevice::Text, so line ends reach the disk as the row spells them; the CR
    // LF rows depend on that.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
}

// An argument that starts with a dash opens a key, and the arguments up to the next such one are
// joined by single blanks into its rest. The value is the single argument after the key, and it
// may itself start with a dash if a digit or a dot comes next.
void tst_ConfigStore::parseArguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QList<Expected>>("entries");
    QTest::addColumn<QStringList>("absent");

    QTest::newRow("option with a value")
        << QStringList {"prog", "-c", "a.cfg"} << QList<Expected> {{"-c", "a.cfg", {"a.cfg"}}}
        << QStringList {"prog", "a.cfg"};
    // The value is one argument, the rest is both: "a.cfg" against "a.cfg b.cfg".
    QTest::newRow("two arguments after -c")
        << QStringList {"prog", "-c", "a.cfg", "b.cfg"}
        << QList<Expected> {{"-c", "a.cfg", {"a.cfg b.cfg"}}} << QStringList {"b.cfg"};
    QTest::newRow("last option has an empty value")
        << QStringList {"prog", "-e", "-c"} << QList<Expected> {{"-e", "", {""}}, {"-c", "", {""}}}
        << QStringList {};
    // Here -5 counts twice: as the value of -x and as a key of its own that takes "word". So the
    // rest of -x is empty although its value is not.
    QTest::newRow("negative number is a value but ends the rest")
        << QStringList {"prog", "-x", "-5", "word"}
        << QList<Expected> {{"-x", "-5", {""}}, {"-5", "word", {"word"}}} << QStringList {"word"};
    QTest::newRow("dot after the dash is a value")
        << QStringList {"prog", "-x", "-.5"}
        << QList<Expected> {{"-x", "-.5", {""}}, {"-.5", "", {""}}} << QStringList {};
    // U+0663 is the Arabic-Indic digit three: the digit test goes by Unicode, not just 0 to 9.
    QTest::newRow("non-ASCII digit after the dash is a value")
        << QStringList {"prog", "-x", QStringLiteral("-\u0663")}
        << QList<Expected> {{"-x", QStringLiteral("-\u0663"), {""}}} << QStringList {};
    QTest::newRow("option after an option is no value")
        << QStringList {"prog", "-x", "-abc", "1"}
        << QList<Expected> {{"-x", "", {""}}, {"-abc", "1", {"1"}}} << QStringList {};
    QTest::newRow("lone dash is no value")
        << QStringList {"prog", "-x", "-"} << QList<Expected> {{"-x", "", {""}}, {"-", "", {""}}}
        << QStringList {};
    // The value keeps its blank because it is a whole argument, but in the joined rest "my
    // file.cfg x" the border between the two arguments can no longer be seen.
    QTest::newRow("an argument holding blanks stays one piece")
        << QStringList {"prog", "-c", "my file.cfg", "x"}
        << QList<Expected> {{"-c", "my file.cfg", {"my file.cfg x"}}} << QStringList {"my"};
    QTest::newRow("UTF-8 argument")
        << QStringList {"prog", "-c", QStringLiteral("設定.cfg")}
        << QList<Expected> {{"-c", QStringLiteral("設定.cfg"), {QStringLiteral("設定.cfg")}}}
        << QStringList {};
    // The rest is the empty argument, the joining blank and "x", which gives " x" with the blank
    // in front.
    QTest::newRow("empty argument is a value")
        << QStringList {"prog", "-c", "", "x"} << QList<Expected> {{"-c", "", {" x"}}}
        << QStringList {};
    QTest::newRow("repeated option keeps every rest and the last value")
        << QStringList {"prog", "-c", "a", "-c", "b"} << QList<Expected> {{"-c", "b", {"a", "b"}}}
        << QStringList {};
    // The first argument is skipped whatever it holds, so the program path must not turn up as a
    // key.
    QTest::newRow("program path is not an option")
        << QStringList {"/opt/vexlor/Vexlor", "-j"} << QList<Expected> {{"-j", "", {""}}}
        << QStringList {"/opt/vexlor/Vexlor"};
}

void tst_ConfigStore::parseArguments()
{
    QFETCH(QStringList, args);
    QFETCH(QList<Expected>, entries);
    QFETCH(QStringList, absent);

    ConfigStore store;
    parse(store, args);
    compareEntries(store, entries);
    // Catches words that were wrongly filed as keys, which comparing the expected entries alone
    // would not show.
    for (const QString &key : absent)
        QVERIFY2(!store.hasKey(key), qPrintable(key));
}

// The rest of a file line starts directly behind the key and ends at the line end or at a #
// outside quotes, with blanks kept on both sides. The value is the first item of that rest,
// unquoted.
void tst_ConfigStore::read_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QList<Expected>>("entries");
    QTest::addColumn<QStringList>("absent");

    // The three blanks before the # stay in the rest; only the comment itself is cut off.
    QTest::newRow("rest runs to the comment with quotes and blanks")
        << QByteArray("ACTION Ac01 \"Shutter In\"    Shutter \"SetValue 1\"   # shutter\n")
        << QList<Expected> {{"ACTION",
                             "Ac01",
                             {" Ac01 \"Shutter In\"    Shutter \"SetValue 1\"   "}}}
        << QStringList {};
    QTest::newRow("key written twice")
        << QByteArray("STARS_Port 1\nSTARS_Port 2\n")
        << QList<Expected> {{"STARS_Port", "2", {" 1", " 2"}}} << QStringList {};
    QTest::newRow("lower-case key counts as upper case")
        << QByteArray("action Ac01\nACTION Ac02\n")
        << QList<Expected> {{"ACTION", "Ac02", {" Ac01", " Ac02"}}} << QStringList {};
    // Being present without a value is not the same as being absent: the caller's default must not
    // be used here.
    QTest::newRow("key without value gives the empty value, not the default")
        << QByteArray("STARS_Port\n") << QList<Expected> {{"STARS_Port", "", {""}}}
        << QStringList {};
    // Neither "#" nor the empty string may become a key, which would happen if such lines were
    // split like others.
    QTest::newRow("blank and comment-only lines add nothing")
        << QByteArray("   \n\t\n# note\n  # note\n\nA 1\n") << QList<Expected> {{"A", "1", {" 1"}}}
        << QStringList {"#", ""};
    QTest::newRow("quoted value loses its quotes")
        << QByteArray("Name_On_STARS \"My Node\" x\n")
        << QList<Expected> {{"Name_On_STARS", "My Node", {" \"My Node\" x"}}} << QStringList {};
    QTest::newRow("quoted # is no comment")
        << QByteArray("A \"x # y\" # z\n") << QList<Expected> {{"A", "x # y", {" \"x # y\" "}}}
        << QStringList {};
    // An apostrophe inside a word shields the later # from starting a comment, yet the value still
    // ends at the blank: value "Don't", rest " Don't # z".
    QTest::newRow("apostrophe keeps a later # in the rest")
        << QByteArray("A Don't # z\n") << QList<Expected> {{"A", "Don't", {" Don't # z"}}}
        << QStringList {};
    // The closing quote ends the key even with no blank after it, so the rest is "b c" without the
    // usual leading blank, and the value is "b".
    QTest::newRow("quoted key") << QByteArray("\"A\"b c\n") << QList<Expected> {{"A", "b", {"b c"}}}
                                << QStringList {};
    QTest::newRow("CR LF line ends")
        << QByteArray("A 1\r\nB 2\r\n") << QList<Expected> {{"A", "1", {" 1"}}, {"B", "2", {" 2"}}}
        << QStringList {};
    // The value runs to the end of the line as if the quote were closed there, while the rest
    // keeps the lone quote as written.
    QTest::newRow("unterminated quote is repaired and stored")
        << QByteArray("A \"open end\n") << QList<Expected> {{"A", "open end", {" \"open end"}}}
        << QStringList {};
    // Keys that start with a dash are not reserved for the command line; a file can set them too.
    QTest::newRow("file line with an option key")
        << QByteArray("-j\n") << QList<Expected> {{"-j", "", {""}}} << QStringList {};
    QTest::newRow("UTF-8 text") << QStringLiteral("A \"動作 1\"\n").toUtf8()
                                << QList<Expected> {{"A",
                                                     QStringLiteral("動作 1"),
                                                     {QStringLiteral(" \"動作 1\"")}}}
                                << QStringList {};
}

void tst_ConfigStore::read()
{
    QFETCH(QByteArray, content);
    QFETCH(QList<Expected>, entries);
    QFETCH(QStringList, absent);

    write(QStringLiteral("config.cfg"), content);
    ConfigStore store;
    // The value item of that line has no closing quote.
    if (content.contains("open end")) {
        // Announced before the store does anything, because an expected message that never arrives
        // also fails the row. The text must match in full, including the outer quotes and
        // backslashes.
        QTest::ignoreMessage(
            QtDebugMsg,
            "\"In a line [ \\\"open end] item is started from quote but not ended by quote\"");
    }
    QVERIFY(store.read(QStringLiteral("config.cfg")));
    compareEntries(store, entries);
    for (const QString &key : absent)
        QVERIFY2(!store.hasKey(key), qPrintable(key));
}

// Entries are kept in the order they are filed and value gives the last, so a file read after the
// arguments overrides them.
void tst_ConfigStore::commandLineComesBeforeFile()
{
    write(QStringLiteral("config.cfg"), "-c from-file\nlang English\n");
    ConfigStore store;
    parse(store, {"prog", "-c", "config.cfg", "-e"});
    // The file name has to be fetched before the read: afterwards -c answers "from-file", taken
    // from the file itself.
    QVERIFY(store.read(store.value(QStringLiteral("-c"))));
    QCOMPARE(store.values(QStringLiteral("-c")), QStringList({"config.cfg", " from-file"}));
    QCOMPARE(store.value(QStringLiteral("-c")), QStringLiteral("from-file"));
    QCOMPARE(store.value(QStringLiteral("LANG")), QStringLiteral("English"));
}

// hasKey, value and values ignore case; hasExactKey wants the key as it was spelled when filed.
void tst_ConfigStore::keyCase()
{
    ConfigStore store;
    parse(store, {"prog", "-C", "x.cfg", "-E"});
    QCOMPARE(store.value(QStringLiteral("-c"), QStringLiteral("config.cfg")),
             QStringLiteral("x.cfg"));
    QVERIFY(store.hasKey(QStringLiteral("-e")));
    QVERIFY(store.hasExactKey(QStringLiteral("-E")));
    QVERIFY(!store.hasExactKey(QStringLiteral("-e")));
    QVERIFY(!store.hasKey(QStringLiteral("-j")));
    QCOMPARE(store.value(QStringLiteral("missing"), QStringLiteral("fallback")),
             QStringLiteral("fallback"));
    QVERIFY(store.values(QStringLiteral("missing")).isEmpty());
    // Asked again after the lookups above, to show that looking up a missing key, even with a
    // fallback, does not add it.
    QVERIFY(!store.hasKey(QStringLiteral("missing")));
}

void tst_ConfigStore::openFailure_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("missing file") << "nothing-here.cfg";
    QTest::newRow("empty name") << "";
    QTest::newRow("a directory") << "subdir";
}

// A read that fails at the top file returns false, logs one diagnostic and leaves the store as it
// was.
void tst_ConfigStore::openFailure()
{
    QFETCH(QString, name);
    QVERIFY(QDir(dir_.path()).mkpath(QStringLiteral("subdir")));

    ConfigStore store;
    // Stored before the failing read, so that the check further down can show it survives.
    store.set(QStringLiteral("-e"), QString(), QString());
    MessageCapture capture;
    // False is for the file named in the call only; in include, a missing file behind an INCLUDE
    // line leaves the result true.
    QVERIFY(!store.read(name));
    QCOMPARE(capture.messages(),
             QStringList {QStringLiteral("Can't open config file : \"%1\"").arg(name)});
    QVERIFY(store.hasExactKey(QStringLiteral("-e")));
    QCOMPARE(store.value(QStringLiteral("STARS_Port"), QStringLiteral("6057")),
             QStringLiteral("6057"));
}

void tst_ConfigStore::include()
{
    QVERIFY(QDir(dir_.path()).mkpath(QStringLiteral("sub")));
    // Names are relative to the current directory, not to the including file.
    write(QStringLiteral("config.cfg"),
          "A 1\nInclude sub/inner.cfg\nA 4\nINCLUDE missing.cfg\nA 5\n");
    // leaf.cfg is written next to config.cfg, not in sub/, so this line finds it only if names are
    // not resolved against the including file.
    write(QStringLiteral("sub/inner.cfg"), "A 2\ninclude leaf.cfg\n");
    write(QStringLiteral("leaf.cfg"), "A 3\n");

    ConfigStore store;
    MessageCapture capture;
    QVERIFY(store.read(QStringLiteral("config.cfg")));
    QCOMPARE(capture.messages(), QStringList {"Can't open config file : \"missing.cfg\""});
    // Included lines take their place where the INCLUDE line stands, depth first: 2 and 3 come
    // between 1 and 4. The missing file adds nothing and does not stop the lines after it.
    QCOMPARE(store.values(QStringLiteral("A")), QStringList({" 1", " 2", " 3", " 4", " 5"}));
    QCOMPARE(store.value(QStringLiteral("A")), QStringLiteral("5"));
    // INCLUDE lines are acted on and not filed, so a program cannot ask for them like other keys.
    QVERIFY(!store.hasKey(QStringLiteral("INCLUDE")));
}

// The file name is the first item after the key, as a value is: quotes keep a blank in it, and
// whatever follows it is not part of it.
void tst_ConfigStore::includeTakesItsFirstItem_data()
{
    QTest::addColumn<QByteArray>("line");
    // The middle value tells which file was read: " blank" comes from "two words.cfg" and " leaf"
    // from leaf.cfg. The outer two show that the including file was read to its end.
    QTest::addColumn<QStringList>("values");

    QTest::newRow("quoted name holding a blank")
        << QByteArray("INCLUDE \"two words.cfg\"") << QStringList {" 1", " blank", " 2"};
    QTest::newRow("words after the name")
        << QByteArray("INCLUDE leaf.cfg and then some") << QStringList {" 1", " leaf", " 2"};
    QTest::newRow("quoted name, then another name")
        << QByteArray("INCLUDE \"leaf.cfg\" \"two words.cfg\"")
        << QStringList {" 1", " leaf", " 2"};
    // The tab after the key checks that a blank is not the only separator.
    QTest::newRow("blanks and a comment after the name")
        << QByteArray("INCLUDE\tleaf.cfg   # the leaf") << QStringList {" 1", " leaf", " 2"};
    // %LEAF% is leaf.cfg's full name as the system writes it: a drive letter and backslashes on
    // Windows.
    QTest::newRow("full name as the system writes it")
        << QByteArray("INCLUDE %LEAF%") << QStringList {" 1", " leaf", " 2"};
    QTest::newRow("full name as the system writes it, quoted")
        << QByteArray("INCLUDE \"%LEAF%\"") << QStringList {" 1", " leaf", " 2"};
}

void tst_ConfigStore::includeTakesItsFirstItem()
{
    QFETCH(QByteArray, line);
    QFETCH(QStringList, values);

    // The directory's name is known only at run time, so the row carries a marker. Rows without
    // the marker pass through unchanged.
    line.replace("%LEAF%", QDir::toNativeSeparators(dir_.filePath("leaf.cfg")).toUtf8());
    write(QStringLiteral("config.cfg"), "A 1\n" + line + "\nA 2\n");
    write(QStringLiteral("leaf.cfg"), "A leaf\n");
    write(QStringLiteral("two words.cfg"), "A blank\n");
    ConfigStore store;
    MessageCapture capture;
    QVERIFY(store.read(QStringLiteral("config.cfg")));
    QCOMPARE(capture.messages(), QStringList {});
    QCOMPARE(store.values(QStringLiteral("A")), values);
    QVERIFY(store.problems().isEmpty());
}

// Small files that include one another many times over: reading stops at a bound on the files
// read or the entries stored, with one diagnostic at the INCLUDE line where it stopped.
void tst_ConfigStore::includeFanOutIsBounded_data()
{
    QTest::addColumn<int>("fanOut");
    QTest::addColumn<int>("leafLines");
    // Number of values filed under A. For the second row that is 50 leaves of 2000 lines, reached
    // after only 52 files (top.cfg, one mid.cfg and 50 leaves), so there the entry bound acts and
    // not the file bound.
    QTest::addColumn<int>("entries");
    QTest::addColumn<QString>("problem");

    // top.cfg includes mid.cfg 60 times, mid.cfg includes leaf.cfg 60 times: 3,661 reads
    // unbounded. Read 1 is top.cfg; each mid.cfg takes 61 reads, so the 17th opens at read 978
    // and reads 22 leaves (reads 979 to 1000) before it is stopped.
    QTest::newRow("60 x 60 files of one line")
        << 60 << 1 << 16 * 60 + 22
        << "mid.cfg:23: INCLUDE beyond 1000 files or 100000 entries is skipped, and every INCLUDE "
           "after it : \"leaf.cfg\"";
    // Each leaf holds 2,000 lines: 50 leaves fill the bound, the 51st is refused.
    QTest::newRow("60 x 60 files of 2000 lines")
        << 60 << 2000 << 100000
        << "mid.cfg:51: INCLUDE beyond 1000 files or 100000 entries is skipped, and every INCLUDE "
           "after it : \"leaf.cfg\"";
}

void tst_ConfigStore::includeFanOutIsBounded()
{
    QFETCH(int, fanOut);
    QFETCH(int, leafLines);
    QFETCH(int, entries);
    QFETCH(QString, problem);

    QByteArray top;
    QByteArray mid;
    for (int i = 0; i < fanOut; ++i) {
        top += "INCLUDE mid.cfg\n";
        mid += "INCLUDE leaf.cfg\n";
    }
    QByteArray leaf;
    for (int i = 0; i < leafLines; ++i)
        leaf += "A " + QByteArray::number(i) + "\n";
    // This line comes after all of top.cfg's INCLUDE lines, so it is reached only if reading goes
    // on once including has stopped.
    write(QStringLiteral("top.cfg"), top + "B after\n");
    write(QStringLiteral("mid.cfg"), mid);
    write(QStringLiteral("leaf.cfg"), leaf);

    ConfigStore store;
    MessageCapture capture;
    QVERIFY(store.read(QStringLiteral("top.cfg")));
    QCOMPARE(store.values(QStringLiteral("A")).size(), entries);
    // The lines of the files being read are still taken; only INCLUDE stops.
    QCOMPARE(store.value(QStringLiteral("B")), QStringLiteral("after"));
    // Exactly one problem, although many INCLUDE lines in mid.cfg and top.cfg are still to come:
    // they are passed over without a word.
    QCOMPARE(problemTexts(store), QStringList {problem});
    // The logged text has no file and line in front. The first ": " follows the line number, since
    // the colon in "mid.cfg:23" has no blank after it; taking sections 1 to -1 keeps the later " :
    // " before the file name.
    QCOMPARE(capture.messages(), QStringList {problem.section(QStringLiteral(": "), 1, -1)});
}

void tst_ConfigStore::includeCycle_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("problem");

    QTest::newRow("file includes itself")
        << "A 1\nINCLUDE config.cfg\nA 2\n"
        << "" << QStringList {" 1", " 2"}
        << "config.cfg:2: INCLUDE of a file that is being read is skipped : \"config.cfg\"";
    // The path is spelled "./config.cfg" here and "config.cfg" in the read call, so comparing the
    // names as text would miss this cycle.
    QTest::newRow("cycle through another file")
        << "A 1\nINCLUDE other.cfg\nA 3\n"
        << "A 2\nINCLUDE ./config.cfg\n"
        << QStringList {" 1", " 2", " 3"}
        << "other.cfg:2: INCLUDE of a file that is being read is skipped : \"./config.cfg\"";
}

void tst_ConfigStore::includeCycle()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QStringList, values);
    QFETCH(QString, problem);

    write(QStringLiteral("config.cfg"), first.toUtf8());
    write(QStringLiteral("other.cfg"), second.toUtf8());
    ConfigStore store;
    MessageCapture capture;
    QVERIFY(store.read(QStringLiteral("config.cfg")));
    QCOMPARE(capture.messages().size(), 1);
    QVERIFY2(capture.messages().constFirst().startsWith(
                 QLatin1String("INCLUDE of a file that is being read is skipped")),
             qPrintable(capture.messages().constFirst()));
    // Only the INCLUDE line is refused. In the second row reading goes from 1 to 2 in other.cfg,
    // then returns to config.cfg for 3.
    QCOMPARE(store.values(QStringLiteral("A")), values);
    QCOMPARE(problemTexts(store), QStringList {problem});
}

// Only a file that is being read is refused: the same file read again later, or by two
// sibling files, is read each time, without a word.
void tst_ConfigStore::includeTwice_data()
{
    QTest::addColumn<QByteArray>("top");
    QTest::addColumn<QByteArray>("left");
    QTest::addColumn<QByteArray>("right");
    QTest::addColumn<QStringList>("values");

    QTest::newRow("twice in a row")
        << QByteArray("INCLUDE leaf.cfg\nINCLUDE leaf.cfg\nA 2\n") << QByteArray() << QByteArray()
        << QStringList {" leaf", " leaf", " 2"};
    // The order of lines differs between the siblings on purpose: left.cfg gives leaf then left,
    // right.cfg gives right then leaf.
    QTest::newRow("from two sibling files")
        << QByteArray("INCLUDE left.cfg\nINCLUDE right.cfg\n")
        << QByteArray("INCLUDE leaf.cfg\nA left\n") << QByteArray("A right\nINCLUDE leaf.cfg\n")
        << QStringList {" leaf", " left", " right", " leaf"};
    // Each of the two reads of left.cfg files " left" once and then refuses to include itself,
    // hence two values and two diagnostics. A refusal must not mark the file as unreadable for the
    // second INCLUDE.
    QTest::newRow("again after a refused cycle")
        << QByteArray("INCLUDE left.cfg\nINCLUDE left.cfg\n")
        << QByteArray("A left\nINCLUDE left.cfg\n") << QByteArray()
        << QStringList {" left", " left"};
}

void tst_ConfigStore::includeTwice()
{
    QFETCH(QByteArray, top);
    QFETCH(QByteArray, left);
    QFETCH(QByteArray, right);
    QFETCH(QStringList, values);

    // All four files are written for each row, including the empty ones, so that none keeps its
    // content from the row before.
    write(QStringLiteral("config.cfg"), top);
    write(QStringLiteral("left.cfg"), left);
    write(QStringLiteral("right.cfg"), right);
    write(QStringLiteral("leaf.cfg"), "A leaf\n");
    ConfigStore store;
    MessageCapture capture;
    QVERIFY(store.read(QStringLiteral("config.cfg")));
    QCOMPARE(store.values(QStringLiteral("A")), values);
    // The refused cycle of the last row is the only diagnostic any row may have.
    const QStringList expected
        = QTest::currentDataTag() == QLatin1String("again after a refused cycle")
        ? QStringList {"INCLUDE of a file that is being read is skipped : \"left.cfg\"",
                       "INCLUDE of a file that is being read is skipped : \"left.cfg\""}
        : QStringList {};
    QCOMPARE(capture.messages(), expected);
}

// A device, a FIFO or a directory is never read: one that never ends, or blocks until a writer
// comes, would hold up the start for good.
void tst_ConfigStore::includeNotARegularFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("FIFO without a writer") << "fifo";
    QTest::newRow("endless device") << "/dev/zero";
    QTest::newRow("random device") << "/dev/urandom";
    QTest::newRow("directory") << "subdir";
}

void tst_ConfigStore::includeNotARegularFile()
{
    QFETCH(QString, name);
#ifdef Q_OS_UNIX
    // Made for its own row only, since mkfifo fails if the name already exists. Nothing opens it
    // for writing, so opening it for reading in the ordinary blocking way would hang.
    if (name == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(dir_.filePath(name)).constData(), 0600), 0);
#else
    // QSKIP returns from the test, so on other platforms nothing below it runs.
    QSKIP("No FIFOs or devices with these names on this platform");
#endif
    if (name.startsWith(u'/') && !QFile::exists(name))
        QSKIP("No such device here");
    QVERIFY(QDir(dir_.path()).mkpath(QStringLiteral("subdir")));
    write(QStringLiteral("config.cfg"), "A 1\nINCLUDE " + name.toUtf8() + "\nA 2\n");

    ConfigStore store;
    MessageCapture capture;
    QVERIFY(store.read(QStringLiteral("config.cfg")));
    // The same text as for a missing file; the diagnostic does not tell the two cases apart.
    QCOMPARE(capture.messages(),
             QStringList {QStringLiteral("Can't open config file : \"%1\"").arg(name)});
    QCOMPARE(store.values(QStringLiteral("A")), QStringList({" 1", " 2"}));
    QCOMPARE(
        problemTexts(store),
        QStringList {QStringLiteral("config.cfg:2: Can't open config file : \"%1\"").arg(name)});
}

// A chain of files each including the next: nesting stops at a fixed depth, with one
// diagnostic, on a stack as small as the main thread's on some platforms.
void tst_ConfigStore::includeDepth_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("read");

    // Taken from the class, so the rows follow if the depth is changed there.
    const int limit = ConfigStore::maxIncludeDepth;
    // The top file counts towards the limit: f0.cfg up to the file numbered limit - 1 are read,
    // which is exactly limit files.
    QTest::newRow("at the limit") << limit << limit;
    QTest::newRow("one past the limit") << limit + 1 << limit;
    QTest::newRow("3000 files") << 3000 << limit;
}

void tst_ConfigStore::includeDepth()
{
    QFETCH(int, files);
    QFETCH(int, read);

    for (int i = 0; i < files; ++i) {
        QByteArray content = "A " + QByteArray::number(i) + "\n";
        // The last file includes nothing, so a chain that fits the limit ends without a
        // diagnostic.
        if (i + 1 < files)
            content += "INCLUDE f" + QByteArray::number(i + 1) + ".cfg\n";
        write(QStringLiteral("f%1.cfg").arg(i), content);
    }

    ConfigStore store;
    MessageCapture capture;
    bool opened = false;
    // The lambda writes to locals of this function by reference, so they may be looked at only
    // after wait has reported the thread finished.
    QThread *thread = QThread::create([&] { opened = store.read(QStringLiteral("f0.cfg")); });
    // Has to come before start, which creates the thread with this size. One MiB makes too deep a
    // recursion show as a crash here, even where the main thread has more room.
    thread->setStackSize(1024 * 1024);
    thread->start();
    QVERIFY(thread->wait(10000));
    delete thread;

    QVERIFY(opened);
    const QStringList values = store.values(QStringLiteral("A"));
    QCOMPARE(values.size(), read);
    // File i holds the value i and numbering starts at 0, so the last value is read - 1.
    QCOMPARE(values.constLast(), QStringLiteral(" %1").arg(read - 1));
    if (files == read) {
        QVERIFY(capture.messages().isEmpty());
        QVERIFY(store.problems().isEmpty());
    } else {
        const QString message = QStringLiteral("INCLUDE nested deeper than %1 files is skipped : "
                                               "\"f%2.cfg\"")
                                    .arg(ConfigStore::maxIncludeDepth)
                                    .arg(read);
        QCOMPARE(capture.messages(), QStringList {message});
        QCOMPARE(problemTexts(store),
                 QStringList {QStringLiteral("f%1.cfg:2: %2").arg(read - 1).arg(message)});
    }
}

// Every entry knows the file and line it came from; included lines name the included file.
void tst_ConfigStore::origins_data()
{
    QTest::addColumn<QByteArray>("top");
    QTest::addColumn<QByteArray>("inner");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("blank and comment lines are counted")
        << QByteArray("\n# note\nA 1\n   \nA 2 # x\n") << QByteArray()
        << QStringList {"config.cfg:3", "config.cfg:5"};
    // The included file is counted from 1 on its own, and the count of config.cfg carries on at 3
    // after it.
    QTest::newRow("included lines name their file")
        << QByteArray("A 1\nINCLUDE sub/inner.cfg\nA 3\n") << QByteArray("\nA 2\n")
        << QStringList {"config.cfg:1", "sub/inner.cfg:2", "config.cfg:3"};
    // A CR LF pair ends one line, not two: the empty line is number 2 and the second entry is on
    // 3.
    QTest::newRow("CR LF line ends") << QByteArray("A 1\r\n\r\nA 2\r\n") << QByteArray()
                                     << QStringList {"config.cfg:1", "config.cfg:3"};
    QTest::newRow("keys in any case") << QByteArray("a 1\nB 0\nA 2\n") << QByteArray()
                                      << QStringList {"config.cfg:1", "config.cfg:3"};
}

void tst_ConfigStore::origins()
{
    QFETCH(QByteArray, top);
    QFETCH(QByteArray, inner);
    QFETCH(QStringList, expected);

    QVERIFY(QDir(dir_.path()).mkpath(QStringLiteral("sub")));
    write(QStringLiteral("config.cfg"), top);
    write(QStringLiteral("sub/inner.cfg"), inner);
    ConfigStore store;
    QVERIFY(store.read(QStringLiteral("config.cfg")));
    // Still the file given to read, also in the row where another file was read in between.
    QCOMPARE(store.fileName(), QStringLiteral("config.cfg"));
    QCOMPARE(originTexts(store.origins(QStringLiteral("A"))), expected);
    // There is one origin for each rest, so the two lists can be walked side by side.
    QCOMPARE(store.values(QStringLiteral("A")).size(), expected.size());
    QVERIFY(store.problems().isEmpty());
}

void tst_ConfigStore::commandLineOrigins()
{
    write(QStringLiteral("config.cfg"), "-c from-file\n");
    ConfigStore store;
    parse(store, {"prog", "-c", "config.cfg", "-e"});
    QVERIFY(store.read(QStringLiteral("config.cfg")));
    // For arguments the line is the index in argv, with the program at 0: -c is 1, its value 2 and
    // -e 3. The origin is that of the option, not of its value.
    QCOMPARE(originTexts(store.origins(QStringLiteral("-c"))),
             QStringList({"command line:1", "config.cfg:1"}));
    QCOMPARE(originTexts(store.origins(QStringLiteral("-e"))), QStringList {"command line:3"});
    // The answers themselves are those of a store that keeps no origins.
    QCOMPARE(store.values(QStringLiteral("-c")), QStringList({"config.cfg", " from-file"}));
    QCOMPARE(store.value(QStringLiteral("-c")), QStringLiteral("from-file"));
}

void tst_ConfigStore::invalidUtf8()
{
    // A hex escape runs on as long as hex digits follow; y and the blank end these. Putting a
    // letter from a to f there would change the bytes.
    write(QStringLiteral("config.cfg"), QByteArray("A x\xff\xfey\nB \xc3\x28 z\nC ok\n"));
    ConfigStore store;
    QVERIFY(store.read(QStringLiteral("config.cfg")));
    // One x, one replacement character for each of the two invalid bytes, and one y.
    QCOMPARE(store.value(QStringLiteral("A")).size(), 4);
    QVERIFY(store.value(QStringLiteral("A")).startsWith(u'x'));
    QVERIFY(store.value(QStringLiteral("A")).endsWith(u'y'));
    QVERIFY(store.value(QStringLiteral("A")).contains(QChar::ReplacementCharacter));
    // Only the number of entries is checked for this line, not how its broken sequence is decoded;
    // the next check shows that the following line is unharmed.
    QCOMPARE(store.values(QStringLiteral("B")).size(), 1);
    QCOMPARE(store.value(QStringLiteral("C")), QStringLiteral("ok"));
}

// Checks that a big file is stored completely: 100000 lines spread over 5000 keys.
void tst_ConfigStore::largeFile()
{
    QByteArray content;
    for (int i = 0; i < 100000; ++i)
        content += "K" + QByteArray::number(i % 5000) + " v" + QByteArray::number(i) + " # c\n";
    write(QStringLiteral("config.cfg"), content);

    ConfigStore store;
    QVERIFY(store.read(QStringLiteral("config.cfg")));
    // K0 comes at i = 0, 5000 and so on up to 95000, 20 times in all, and is asked for here in
    // lower case.
    QCOMPARE(store.values(QStringLiteral("k0")).size(), 20);
    QCOMPARE(store.value(QStringLiteral("K4999")), QStringLiteral("v99999"));
    // The last line is i = 99999, and 99999 % 5000 is 4999. The blank at the end is the one before
    // the "# c" comment.
    QCOMPARE(store.values(QStringLiteral("K4999")).constLast(), QStringLiteral(" v99999 "));
}

// Supplies main with a QCoreApplication, so no display is needed. The .moc file is included after
// it because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(tst_ConfigStore)
#include "tst_configstore.moc"
