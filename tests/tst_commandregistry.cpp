/*
 * Checks how a CommandRegistry takes in, finds and lists commands. Before each test, and before
 * each data row, a new registry is filled with ids 0 to 2, so what one row adds does not reach the
 * next. The tests then look names up, add clashing or reserved entries, and let nextFreeId() hand
 * out ids. The id 4 means "not found" and must not belong to an entry.
 */
#include "stars/commandregistry.h"

#include <QtTest>

class tst_CommandRegistry : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void lookups_data();
    void lookups();
    void listingLeavesOutMarkedAndEmptyNames();
    void duplicates_data();
    void duplicates();
    void addedCommandsPassTheReservedId();

private:
    CommandRegistry reg_;
};

void tst_CommandRegistry::init()
{
    reg_ = CommandRegistry();
    reg_.add(0, "Hello", "Answer greeting message");
    reg_.add(1, "Help", "Show help message");
    reg_.add(2, "IsBusy", "Answer if Marlox is busy");
}

void tst_CommandRegistry::lookups_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("help");

    QTest::newRow("first") << "Hello" << 0 << "Answer greeting message";
    QTest::newRow("last") << "IsBusy" << 2 << "Answer if Marlox is busy";
    // Lookup is case-sensitive, and a name that is not registered yields id 4 with an empty help
    // text, not the data of a near match.
    QTest::newRow("case differs") << "hello" << 4 << "";
    QTest::newRow("unknown") << "Foo" << 4 << "";
    QTest::newRow("empty") << "" << 4 << "";
    QTest::newRow("with marker") << "@Hello" << 4 << "";
}

void tst_CommandRegistry::lookups()
{
    QFETCH(QString, name);
    QFETCH(int, id);
    QFETCH(QString, help);
    QCOMPARE(reg_.idOf(name), id);
    QCOMPARE(reg_.helpOf(name), help);
}

void tst_CommandRegistry::listingLeavesOutMarkedAndEmptyNames()
{
    QCOMPARE(reg_.commandList(), QString("Hello Help IsBusy"));
    reg_.add(5, "@Reply", "r");
    reg_.add(6, "_Event", "e");
    // An entry may have an empty name; listing it would put two blanks in a row before "Last".
    reg_.add(7, "", "empty");
    reg_.add(8, "Last", "l");
    QCOMPARE(reg_.commandList(), QString("Hello Help IsBusy Last"));
    // Marked names are still registered and found.
    QCOMPARE(reg_.idOf("@Reply"), 5);
    QCOMPARE(reg_.idOf("_Event"), 6);
}

void tst_CommandRegistry::duplicates_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");

    QTest::newRow("same id") << 2 << "Other"
                             << R"(Duplicated id 2 "Other" "x")";
    QTest::newRow("same name") << 3 << "Help"
                               << R"(Duplicated msg 3 "Help" "x")";
    // Entries are tested one by one: the id of the first entry is met before the name of the
    // second.
    QTest::newRow("id of one, name of another") << 0 << "Help"
                                                << R"(Duplicated id 0 "Help" "x")";
    // The id that means "not found" is never an entry's.
    QTest::newRow("reserved id") << 4 << "Other"
                                 << R"(Reserved id 4 "Other" "x")";
}

void tst_CommandRegistry::duplicates()
{
    QFETCH(int, id);
    QFETCH(QString, name);
    QFETCH(QString, message);

    // The text must match in full, and the test fails if the message does not come, so each
    // refusal has to be reported.
    QTest::ignoreMessage(QtDebugMsg, message.toUtf8().constData());
    reg_.add(id, name, "x");
    // A refused entry leaves nothing behind: there are still three entries, and "Help" keeps its
    // first text.
    QCOMPARE(reg_.entries().size(), 3);
    QCOMPARE(reg_.commandList(), QString("Hello Help IsBusy"));
    QCOMPARE(reg_.helpOf("Help"), QString("Show help message"));
}

void tst_CommandRegistry::addedCommandsPassTheReservedId()
{
    const QStringList added {"Lock", "Unlock", "IsLocked"};
    // Ids 0 to 2 are taken, so simply counting on would give the reserved 4 to the second command.
    for (const QString &name : added)
        reg_.add(reg_.nextFreeId(), name, name + " help", [name](const AMsg &) { return name; });
    QCOMPARE(reg_.entries().size(), 6);
    QSet<int> ids;
    for (const CommandEntry &e : reg_.entries())
        ids.insert(e.id);
    // A set drops repeats, so six ids from six entries means that no two are equal.
    QCOMPARE(ids.size(), 6);
    QVERIFY(!ids.contains(CommandRegistry::NotFound));
    // An unknown name is not found, and no added command is taken for it.
    QCOMPARE(reg_.idOf("Frobnicate"), CommandRegistry::NotFound);
    QCOMPARE(reg_.find("Frobnicate"), nullptr);
    for (const QString &name : added) {
        QVERIFY(reg_.idOf(name) != CommandRegistry::NotFound);
        QCOMPARE(reg_.find(name)->answer(AMsg()), name);
    }
}

QTEST_GUILESS_MAIN(tst_CommandRegistry)
#include "tst_commandregistry.moc"
