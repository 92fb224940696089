/*
 * Turns short configuration texts into a ConfigStore, loads an ActionTable from it and checks the
 * outcome in both places it shows: the list of entries and the rows of the table's window. The
 * data functions pair a text with the records expected from it, and the test functions of the same
 * name walk both views by index. Other tests look up actions by id, switch their flag, repeat the
 * load and show the window. A store has to be filled before load is called, and the tests share no
 * table.
 */
#include "app/configstore.h"
#include "mapping/actiontable.h"
#include "tablefixture.h"

#include <QLabel>
#include <QtTest>

using Records = QList<QStringList>; // id, name, command, parameter

class tst_ActionTable : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void records_data();
    void records();
    void duplicateIds_data();
    void duplicateIds();
    void find();
    void setUsing();
    void loadsOnlyOnce();
    void window();
};

// Qt Test runs this before each test function and data row. failOnWarning holds only for the test
// being run, so setting it once for the class would leave later tests unguarded. The negative
// lookahead makes the pattern match each warning except those that start with the quoted text.
void tst_ActionTable::init()
{
    // The offscreen platform's own notice about size hints is not the program's warning.
    QTest::failOnWarning(
        QRegularExpression(QStringLiteral("^(?!This plugin does not support propagateSizeHints)")));
}

void tst_ActionTable::records_data()
{
    QTest::addColumn<QString>("config");
    QTest::addColumn<Records>("expected");

    QTest::newRow("server action") << R"(ACTION Ac01 "Shutter In"    Shutter "SetValue 1")"
                                   << Records {{"Ac01", "Shutter In", "Shutter", "SetValue 1"}};
    QTest::newRow("internal command keeps the inner blanks of a quoted name")
        << R"(ACTION Ac03 "Use     2Ax"   --Active   2AxSET)"
        << Records {{"Ac03", "Use     2Ax", "--Active", "2AxSET"}};
    QTest::newRow("only an id") << "ACTION Ac09" << Records {{"Ac09", "", "", ""}};
    // An empty id is accepted as an id like others, which is why a second one counts as a
    // duplicate in duplicateIds.
    QTest::newRow("a bare keyword gives an action with every field empty")
        << "ACTION" << Records {{"", "", "", ""}};
    QTest::newRow("items after the fourth are ignored")
        << "ACTION Ac01 Name Node Cmd extra \"more items\""
        << Records {{"Ac01", "Name", "Node", "Cmd"}};
    QTest::newRow("comment after the items") << "ACTION Ac01 Name Node \"Cmd 1\" # not an item"
                                             << Records {{"Ac01", "Name", "Node", "Cmd 1"}};
    QTest::newRow("key in any letter case")
        << "action Ac01 a b c\nAction Ac02 d e f"
        << Records {{"Ac01", "a", "b", "c"}, {"Ac02", "d", "e", "f"}};
    QTest::newRow("ids that differ only in letter case are two actions")
        << "ACTION Ac01 first n c\nACTION AC01 second n c"
        << Records {{"Ac01", "first", "n", "c"}, {"AC01", "second", "n", "c"}};
    // B, A, C shows that nothing sorts the ids, and the SET and BUTTON lines in between leave no
    // gaps in the list or the rows.
    QTest::newRow("file order kept, other keys ignored")
        << "ACTION B b\nSET S B\nACTION A a\nBUTTON B_A a A\nACTION C c"
        << Records {{"B", "b", "", ""}, {"A", "a", "", ""}, {"C", "c", "", ""}};
    QTest::newRow("no ACTION lines") << "SET S Ac01\nBUTTON B_A a A" << Records {};
}

void tst_ActionTable::records()
{
    QFETCH(QString, config);
    QFETCH(Records, expected);

    ConfigStore store;
    QVERIFY(readConfigText(store, config));
    ActionTable table;
    table.load(store);

    // A failed comparison returns from the test, so with the sizes equal the at(i) calls in the
    // loop stay inside both lists. Window rows are offset by one from the list because row 0 holds
    // the headings: entry 0 is row 1.
    QCOMPARE(int(table.entries().size()), expected.size());
    QCOMPARE(table.window().entryCount(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        const Action &action = table.entries().at(i);
        const QStringList &want = expected.at(i);
        QCOMPARE(QStringList({action.id, action.name, action.command, action.parameter}), want);
        QVERIFY(action.inUse);
        // The id is never displayed: the row shows name, command, parameter and the flag.
        QCOMPARE(rowTexts(table.window(), i + 1, 4),
                 QStringList({want.at(1), want.at(2), want.at(3), "1"}));
        QCOMPARE(action.usingLabel->text(), QStringLiteral("1"));
    }
    QCOMPARE(rowTexts(table.window(), expected.size() + 1, 4), QStringList({"", "", "", ""}));
}

void tst_ActionTable::duplicateIds_data()
{
    QTest::addColumn<QString>("config");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<Records>("expected");

    QTest::newRow("second definition dropped")
        << "ACTION Ac01 \"Shutter In\" Shutter \"SetValue 1\"\n"
           "ACTION Ac01 Other Node Cmd\n"
           "ACTION Ac02 \"Shutter Out\" Shutter \"SetValue 0\""
        << QStringList {R"(Caution !!!! Action of id "Ac01" had already registered)"}
        << Records {{"Ac01", "Shutter In", "Shutter", "SetValue 1"},
                    {"Ac02", "Shutter Out", "Shutter", "SetValue 0"}};
    QTest::newRow("every repetition reported")
        << "ACTION X one\nACTION Y two\nACTION X three\nACTION Y four\nACTION X five"
        << QStringList {R"(Caution !!!! Action of id "X" had already registered)",
                        R"(Caution !!!! Action of id "Y" had already registered)",
                        R"(Caution !!!! Action of id "X" had already registered)"}
        << Records {{"X", "one", "", ""}, {"Y", "two", "", ""}};
    QTest::newRow("empty ids repeated")
        << "ACTION\nACTION \"\" named"
        << QStringList {R"(Caution !!!! Action of id "" had already registered)"}
        << Records {{"", "", "", ""}};
}

void tst_ActionTable::duplicateIds()
{
    QFETCH(QString, config);
    QFETCH(QStringList, messages);
    QFETCH(Records, expected);

    ConfigStore store;
    QVERIFY(readConfigText(store, config));
    // The messages have to be announced before load runs. Qt Test fails the test if an announced
    // message does not arrive, and a repeated text needs one announcement for each arrival, as
    // with the two for X.
    for (const QString &message : std::as_const(messages))
        QTest::ignoreMessage(QtDebugMsg, message.toUtf8().constData());
    ActionTable table;
    table.load(store);

    QCOMPARE(int(table.entries().size()), expected.size());
    QCOMPARE(table.window().entryCount(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        const Action &action = table.entries().at(i);
        QCOMPARE(QStringList({action.id, action.name, action.command, action.parameter}),
                 expected.at(i));
        QCOMPARE(rowTexts(table.window(), i + 1, 4),
                 QStringList({action.name, action.command, action.parameter, "1"}));
    }
    QCOMPARE(rowTexts(table.window(), expected.size() + 1, 4), QStringList({"", "", "", ""}));
}

void tst_ActionTable::find()
{
    ConfigStore store;
    QVERIFY(readConfigText(store,
                           "ACTION Ac01 first\nACTION AC01 upper\nACTION Ac02 second\n"
                           "ACTION Ac01 again\n"));
    QTest::ignoreMessage(QtDebugMsg, R"(Caution !!!! Action of id "Ac01" had already registered)");
    ActionTable table;
    table.load(store);
    const ActionTable &constTable = table;

    Action *ac01 = table.find("Ac01");
    QVERIFY(ac01);
    QCOMPARE(ac01->name, QStringLiteral("first"));
    // Comparing addresses shows that find hands out the stored entry itself, so a change made
    // through the pointer reaches the table, which setUsing relies on.
    QCOMPARE(ac01, &table.entries().at(0));
    QCOMPARE(constTable.find("Ac01"), ac01);
    QCOMPARE(table.find("AC01"), &table.entries().at(1));
    QCOMPARE(constTable.find("Ac02"), &table.entries().at(2));
    // The match is exact: another letter case, a mere prefix or a trailing blank finds nothing,
    // and neither does an empty id when no action has one.
    QCOMPARE(table.find("ac01"), nullptr);
    QCOMPARE(table.find("Ac0"), nullptr);
    QCOMPARE(table.find("Ac01 "), nullptr);
    QCOMPARE(constTable.find(""), nullptr);
}

void tst_ActionTable::setUsing()
{
    ConfigStore store;
    QVERIFY(readConfigText(store, "ACTION Ac01 a\nACTION Ac02 b\n"));
    ActionTable table;
    table.load(store);

    Action *ac01 = table.find("Ac01");
    QVERIFY(ac01);
    // One call has to change both the field and the label in row 1, while row 2 keeps its 1.
    // Repeating the same value below must leave it at 0 and not toggle it.
    ac01->setUsing(false);
    QVERIFY(!ac01->inUse);
    QCOMPARE(rowTexts(table.window(), 1, 4), QStringList({"a", "", "", "0"}));
    QCOMPARE(rowTexts(table.window(), 2, 4), QStringList({"b", "", "", "1"}));
    ac01->setUsing(false);
    QCOMPARE(table.window().cellText(1, 3), QStringLiteral("0"));
    ac01->setUsing(true);
    QVERIFY(ac01->inUse);
    QCOMPARE(table.window().cellText(1, 3), QStringLiteral("1"));
}

void tst_ActionTable::loadsOnlyOnce()
{
    ConfigStore first;
    QVERIFY(readConfigText(first, "ACTION Ac01 a\n"));
    ConfigStore second;
    QVERIFY(readConfigText(second, "ACTION Ac02 b\nACTION Ac03 c\n"));
    ActionTable table;
    table.load(first);
    // Kept from before the further loads: finding the same address afterwards shows that the entry
    // was neither rebuilt nor moved.
    const Action *ac01 = table.find("Ac01");
    // The first load decides. A later one changes nothing, whether it brings other ids or, as in
    // the next call, the same store again.
    table.load(second);
    table.load(first);

    QCOMPARE(int(table.entries().size()), 1);
    QCOMPARE(table.window().entryCount(), 1);
    QCOMPARE(table.find("Ac01"), ac01);
    QCOMPARE(table.find("Ac02"), nullptr);
}

void tst_ActionTable::window()
{
    ConfigStore store;
    QVERIFY(readConfigText(store, "ACTION Ac01 \"Shutter In\" Shutter \"SetValue 1\"\n"));
    ActionTable table;
    table.load(store);
    TableWindow &window = table.window();

    QCOMPARE(window.windowTitle(), QStringLiteral("Actions"));
    QCOMPARE(rowTexts(window, 0, 4), QStringList({"Name", "Command", "Parameter", "Using"}));
    QVERIFY(window.isWindow());
    QVERIFY(!window.isVisible());

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Closing has to hide the window without destroying it, because the table still hands it out
    // by reference and its rows must be intact when it is shown again.
    QVERIFY(window.close());
    QVERIFY(!window.isVisible());
    window.show();
    QVERIFY(window.isVisible());
    QCOMPARE(rowTexts(window, 1, 4), QStringList({"Shutter In", "Shutter", "SetValue 1", "1"}));
}

QTEST_MAIN(tst_ActionTable)
#include "tst_actiontable.moc"
