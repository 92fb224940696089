#include "app/configstore.h"
#include "messagecapture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// An entry as the store reports it: value of its key, and every rest filed under it.
struct Expected
{
    QString key;
    QString value;
    QStringList rests;
};
Q_DECLARE_METATYPE(QList<Expected>)

class tst_ConfigStore : public QObject
{
    Q_OBJECT

private slots:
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
    void includeCycle_data();
    void includeCycle();
    void invalidUtf8();
    void largeFile();

private:
    void write(const QString &name, const QByteArray &content) const;
    QTemporaryDir dir_;
    QString previousDir_;
};

namespace {

void parse(ConfigStore &store, const QStringList &args)
{
    QList<QByteArray> bytes;
    for (const QString &arg : args)
        bytes.append(arg.toUtf8());
    QList<const char *> argv;
    for (const QByteArray &b : bytes)
        argv.append(b.constData());
    store.parseArguments(int(argv.size()), argv.constData());
}

void compareEntries(const ConfigStore &store, const QList<Expected> &entries)
{
    for (const Expected &e : entries) {
        QVERIFY2(store.hasKey(e.key), qPrintable(e.key));
        QCOMPARE(store.value(e.key, QStringLiteral("default")), e.value);
        QCOMPARE(store.values(e.key), e.rests);
    }
}

} // namespace

void tst_ConfigStore::init()
{
    QVERIFY(dir_.isValid());
    previousDir_ = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir_.path()));
}

void tst_ConfigStore::cleanup()
{
    QDir::setCurrent(previousDir_);
}

void tst_ConfigStore::write(const QString &name, const QByteArray &content) const
{
    QFile file(dir_.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
}

void tst_ConfigStore::parseArguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QList<Expected>>("entries");
    QTest::addColumn<QStringList>("absent");

    QTest::newRow("option with a value")
        << QStringList {"prog", "-c", "a.cfg"} << QList<Expected> {{"-c", "a.cfg", {"a.cfg"}}}
        << QStringList {"prog", "a.cfg"};
    QTest::newRow("two arguments after -c")
        << QStringList {"prog", "-c", "a.cfg", "b.cfg"}
        << QList<Expected> {{"-c", "a.cfg", {"a.cfg b.cfg"}}} << QStringList {"b.cfg"};
    QTest::newRow("last option has an empty value")
        << QStringList {"prog", "-e", "-c"} << QList<Expected> {{"-e", "", {""}}, {"-c", "", {""}}}
        << QStringList {};
    QTest::newRow("negative number is a value but ends the rest")
        << QStringList {"prog", "-x", "-5", "word"}
        << QList<Expected> {{"-x", "-5", {""}}, {"-5", "word", {"word"}}} << QStringList {"word"};
    QTest::newRow("dot after the dash is a value")
        << QStringList {"prog", "-x", "-.5"}
        << QList<Expected> {{"-x", "-.5", {""}}, {"-.5", "", {""}}} << QStringList {};
    QTest::newRow("non-ASCII digit after the dash is a value")
        << QStringList {"prog", "-x", QStringLiteral("-\u0663")}
        << QList<Expected> {{"-x", QStringLiteral("-\u0663"), {""}}} << QStringList {};
    QTest::newRow("option after an option is no value")
        << QStringList {"prog", "-x", "-abc", "1"}
        << QList<Expected> {{"-x", "", {""}}, {"-abc", "1", {"1"}}} << QStringList {};
    QTest::newRow("lone dash is no value")
        << QStringList {"prog", "-x", "-"} << QList<Expected> {{"-x", "", {""}}, {"-", "", {""}}}
        << QStringList {};
    QTest::newRow("an argument holding blanks stays one piece")
        << QStringList {"prog", "-c", "my file.cfg", "x"}
        << QList<Expected> {{"-c", "my file.cfg", {"my file.cfg x"}}} << QStringList {"my"};
    QTest::newRow("UTF-8 argument")
        << QStringList {"prog", "-c", QStringLiteral("設定.cfg")}
        << QList<Expected> {{"-c", QStringLiteral("設定.cfg"), {QStringLiteral("設定.cfg")}}}
        << QStringList {};
    QTest::newRow("empty argument is a value")
        << QStringList {"prog", "-c", "", "x"} << QList<Expected> {{"-c", "", {" x"}}}
        << QStringList {};
    QTest::newRow("repeated option keeps every rest and the last value")
        << QStringList {"prog", "-c", "a", "-c", "b"} << QList<Expected> {{"-c", "b", {"a", "b"}}}
        << QStringList {};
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
    for (const QString &key : absent)
        QVERIFY2(!store.hasKey(key), qPrintable(key));
}

void tst_ConfigStore::read_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QList<Expected>>("entries");
    QTest::addColumn<QStringList>("absent");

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
    QTest::newRow("key without value gives the empty value, not the default")
        << QByteArray("STARS_Port\n") << QList<Expected> {{"STARS_Port", "", {""}}}
        << QStringList {};
    QTest::newRow("blank and comment-only lines add nothing")
        << QByteArray("   \n\t\n# note\n  # note\n\nA 1\n") << QList<Expected> {{"A", "1", {" 1"}}}
        << QStringList {"#", ""};
    QTest::newRow("quoted value loses its quotes")
        << QByteArray("Name_On_STARS \"My Node\" x\n")
        << QList<Expected> {{"Name_On_STARS", "My Node", {" \"My Node\" x"}}} << QStringList {};
    QTest::newRow("quoted # is no comment")
        << QByteArray("A \"x # y\" # z\n") << QList<Expected> {{"A", "x # y", {" \"x # y\" "}}}
        << QStringList {};
    QTest::newRow("apostrophe keeps a later # in the rest")
        << QByteArray("A Don't # z\n") << QList<Expected> {{"A", "Don't", {" Don't # z"}}}
        << QStringList {};
    QTest::newRow("quoted key") << QByteArray("\"A\"b c\n") << QList<Expected> {{"A", "b", {"b c"}}}
                                << QStringList {};
    QTest::newRow("CR LF line ends")
        << QByteArray("A 1\r\nB 2\r\n") << QList<Expected> {{"A", "1", {" 1"}}, {"B", "2", {" 2"}}}
        << QStringList {};
    QTest::newRow("unterminated quote is repaired and stored")
        << QByteArray("A \"open end\n") << QList<Expected> {{"A", "open end", {" \"open end"}}}
        << QStringList {};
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
        QTest::ignoreMessage(
            QtDebugMsg,
            "\"In a line [ \\\"open end] item is started from quote but not ended by quote\"");
    }
    QVERIFY(store.read(QStringLiteral("config.cfg")));
    compareEntries(store, entries);
    for (const QString &key : absent)
        QVERIFY2(!store.hasKey(key), qPrintable(key));
}

void tst_ConfigStore::commandLineComesBeforeFile()
{
    write(QStringLiteral("config.cfg"), "-c from-file\nlang English\n");
    ConfigStore store;
    parse(store, {"prog", "-c", "config.cfg", "-e"});
    QVERIFY(store.read(store.value(QStringLiteral("-c"))));
    QCOMPARE(store.values(QStringLiteral("-c")), QStringList({"config.cfg", " from-file"}));
    QCOMPARE(store.value(QStringLiteral("-c")), QStringLiteral("from-file"));
    QCOMPARE(store.value(QStringLiteral("LANG")), QStringLiteral("English"));
}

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
    QVERIFY(!store.hasKey(QStringLiteral("missing")));
}

void tst_ConfigStore::openFailure_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("missing file") << "nothing-here.cfg";
    QTest::newRow("empty name") << "";
    QTest::newRow("a directory") << "subdir";
}

void tst_ConfigStore::openFailure()
{
    QFETCH(QString, name);
    QVERIFY(QDir(dir_.path()).mkpath(QStringLiteral("subdir")));

    ConfigStore store;
    store.set(QStringLiteral("-e"), QString(), QString());
    MessageCapture capture;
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
    write(QStringLiteral("sub/inner.cfg"), "A 2\ninclude leaf.cfg\n");
    write(QStringLiteral("leaf.cfg"), "A 3\n");

    ConfigStore store;
    MessageCapture capture;
    QVERIFY(store.read(QStringLiteral("config.cfg")));
    QCOMPARE(capture.messages(), QStringList {"Can't open config file : \"missing.cfg\""});
    QCOMPARE(store.values(QStringLiteral("A")), QStringList({" 1", " 2", " 3", " 4", " 5"}));
    QCOMPARE(store.value(QStringLiteral("A")), QStringLiteral("5"));
    QVERIFY(!store.hasKey(QStringLiteral("INCLUDE")));
}

void tst_ConfigStore::includeCycle_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QStringList>("values");

    QTest::newRow("file includes itself") << "A 1\nINCLUDE config.cfg\nA 2\n"
                                          << "" << QStringList {" 1", " 2"};
    QTest::newRow("cycle through another file") << "A 1\nINCLUDE other.cfg\nA 3\n"
                                                << "A 2\nINCLUDE ./config.cfg\n"
                                                << QStringList {" 1", " 2", " 3"};
}

void tst_ConfigStore::includeCycle()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QStringList, values);

    write(QStringLiteral("config.cfg"), first.toUtf8());
    write(QStringLiteral("other.cfg"), second.toUtf8());
    ConfigStore store;
    MessageCapture capture;
    QVERIFY(store.read(QStringLiteral("config.cfg")));
    QCOMPARE(capture.messages().size(), 1);
    QVERIFY2(capture.messages().constFirst().startsWith(
                 QLatin1String("INCLUDE of a file that is being read is skipped")),
             qPrintable(capture.messages().constFirst()));
    QCOMPARE(store.values(QStringLiteral("A")), values);
}

void tst_ConfigStore::invalidUtf8()
{
    write(QStringLiteral("config.cfg"), QByteArray("A x\xff\xfey\nB \xc3\x28 z\nC ok\n"));
    ConfigStore store;
    QVERIFY(store.read(QStringLiteral("config.cfg")));
    QCOMPARE(store.value(QStringLiteral("A")).size(), 4);
    QVERIFY(store.value(QStringLiteral("A")).startsWith(u'x'));
    QVERIFY(store.value(QStringLiteral("A")).endsWith(u'y'));
    QVERIFY(store.value(QStringLiteral("A")).contains(QChar::ReplacementCharacter));
    QCOMPARE(store.values(QStringLiteral("B")).size(), 1);
    QCOMPARE(store.value(QStringLiteral("C")), QStringLiteral("ok"));
}

void tst_ConfigStore::largeFile()
{
    QByteArray content;
    for (int i = 0; i < 100000; ++i)
        content += "K" + QByteArray::number(i % 5000) + " v" + QByteArray::number(i) + " # c\n";
    write(QStringLiteral("config.cfg"), content);

    ConfigStore store;
    QVERIFY(store.read(QStringLiteral("config.cfg")));
    QCOMPARE(store.values(QStringLiteral("k0")).size(), 20);
    QCOMPARE(store.value(QStringLiteral("K4999")), QStringLiteral("v99999"));
    QCOMPARE(store.values(QStringLiteral("K4999")).constLast(), QStringLiteral(" v99999 "));
}

QTEST_GUILESS_MAIN(tst_ConfigStore)
#include "tst_configstore.moc"
