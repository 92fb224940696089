/*
 * Checks how SET and DEFAULT_SET lines become action sets and how switching a set changes its
 * actions. The tests append such lines to five fixed ACTION lines, read the text through
 * readConfigText(), and load the action table before the set table, which finds its members there.
 * members() compares the loaded records; switching() runs a list of operations and compares both
 * the windows' flags and the records behind them. The last two tests cover the window's texts and
 * a repeated load.
 */
#include "app/configstore.h"
#include "mapping/actionsettable.h"
#include "mapping/actiontable.h"
#include "tablefixture.h"

#include <QLabel>
#include <QtTest>

namespace {

// Five actions; F is placed in no set by every case below.
const char actionLines[] = "ACTION A a NodeA CmdA\n"
                           "ACTION B b NodeB CmdB\n"
                           "ACTION C c NodeC CmdC\n"
                           "ACTION D d NodeD CmdD\n"
                           "ACTION F f NodeF CmdF\n";
// In the order of actionLines: switching() pairs the flag at position i with the id at position i,
// so a change to one list needs the same change in the other.
const QStringList actionIds {"A", "B", "C", "D", "F"};

// One "1" or "0" per set in table order, as the Status column shows them.
QString statusFlags(const ActionSetTable &sets)
{
    QString flags;
    // Row 0 holds the column headings, so entries run from 1 up to and including entryCount().
    for (int row = 1; row <= sets.window().entryCount(); ++row)
        flags += sets.window().cellText(row, 1);
    return flags;
}

// One "1" or "0" per action in table order, as the Using column shows them.
QString usingFlags(const ActionTable &actions)
{
    QString flags;
    for (int row = 1; row <= actions.window().entryCount(); ++row)
        flags += actions.window().cellText(row, 3);
    return flags;
}

} // namespace

class tst_ActionSetTable : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this before each data row as well as each plain test, which matters because
    // failOnWarning() lasts only until the end of the current test function.
    void init();
    void members_data();
    void members();
    void switching_data();
    void switching();
    void window();
    void loadsOnlyOnce();
};

void tst_ActionSetTable::init()
{
    // The negative lookahead matches every warning except those that begin with the size hints
    // message, so that one is tolerated and any other fails the test.
    QTest::failOnWarning(
        QRegularExpression(QStringLiteral("^(?!This plugin does not support propagateSizeHints)")));
}

void tst_ActionSetTable::members_data()
{
    QTest::addColumn<QString>("setLines");
    QTest::addColumn<QStringList>("names");
    // One list of ids per set, parallel to names: what is left after the lookup in the action
    // table, in the order of the line.
    QTest::addColumn<QList<QStringList>>("members");

    QTest::newRow("ids in the order of the line")
        << "SET S1 C A B" << QStringList {"S1"} << QList<QStringList> {{"C", "A", "B"}};
    QTest::newRow("unknown and wrongly cased ids skipped")
        << "SET S1 A Zz b B" << QStringList {"S1"} << QList<QStringList> {{"A", "B"}};
    QTest::newRow("an id twice is a member twice")
        << "SET S1 A A" << QStringList {"S1"} << QList<QStringList> {{"A", "A"}};
    QTest::newRow("quoted name and ids") << "SET \"Two Axes\" \"A\" B" << QStringList {"Two Axes"}
                                         << QList<QStringList> {{"A", "B"}};
    // The inner braces stand for one set with no members; the row without SET lines expects an
    // empty outer list, that is, no set at all.
    QTest::newRow("set without known actions")
        << "SET S1 X Y" << QStringList {"S1"} << QList<QStringList> {{}};
    QTest::newRow("name only") << "SET S1" << QStringList {"S1"} << QList<QStringList> {{}};
    QTest::newRow("comment and trailing blanks")
        << "SET S1 A B    # C D" << QStringList {"S1"} << QList<QStringList> {{"A", "B"}};
    // The extra ACTION line makes the empty id known. The blanks after A then count as one more,
    // empty id, giving "A" and ""; S2 gets "" alone, and S3, with nothing after its name, gets no
    // member. In the row above no action has an empty id, so the same blanks add nothing.
    QTest::newRow("trailing blanks look up the action with an empty id")
        << "ACTION \"\" empty\nSET S1 A   \nSET S2 \t\nSET S3" << QStringList {"S1", "S2", "S3"}
        << QList<QStringList> {{"A", ""}, {""}, {}};
    QTest::newRow("two quotes name the action with an empty id")
        << "ACTION \"\" empty\nSET S1 A \"\" B" << QStringList {"S1"}
        << QList<QStringList> {{"A", "", "B"}};
    QTest::newRow("repeated names give one row each")
        << "SET S1 A\nSET S2 B\nSET S1 C" << QStringList {"S1", "S2", "S1"}
        << QList<QStringList> {{"A"}, {"B"}, {"C"}};
    QTest::newRow("names in any case are kept as written")
        << "SET s1 A\nSET S1 B" << QStringList {"s1", "S1"} << QList<QStringList> {{"A"}, {"B"}};
    QTest::newRow("no SET lines") << "" << QStringList {} << QList<QStringList> {};
}

void tst_ActionSetTable::members()
{
    QFETCH(QString, setLines);
    QFETCH(QStringList, names);
    QFETCH(QList<QStringList>, members);

    ConfigStore store;
    QVERIFY(readConfigText(store, actionLines + setLines));
    // The sets point into this table's records, so it is loaded first and, being declared first,
    // is destroyed after them.
    ActionTable actions;
    actions.load(store);
    ActionSetTable sets;
    sets.load(store, actions);

    QCOMPARE(int(sets.entries().size()), names.size());
    QCOMPARE(sets.window().entryCount(), names.size());
    // A failed QCOMPARE leaves the function, so the size checks above keep at(i) within range
    // here.
    for (int i = 0; i < names.size(); ++i) {
        const ActionSet &set = sets.entries().at(i);
        QCOMPARE(set.name, names.at(i));
        QCOMPARE(set.nameLabel->text(), names.at(i));
        QStringList ids;
        for (const Action *action : set.actions) {
            // Members are the table's own records, not copies.
            QCOMPARE(action, actions.find(action->id));
            ids.append(action->id);
        }
        QCOMPARE(ids, members.at(i));
    }
}

void tst_ActionSetTable::switching_data()
{
    QTest::addColumn<QString>("setLines");
    // Run in order after loading, each as a verb, one blank and a set name; an empty list checks
    // the state that loading alone leaves.
    QTest::addColumn<QStringList>("operations");
    QTest::addColumn<QString>("statuses");
    QTest::addColumn<QString>("usings"); // actions A B C D F

    // A to D each belong to one set here, while B is in both sets of the second text, so there the
    // order in which sets are applied shows.
    const QString twoSets = "SET S1 A B\nSET S2 C D\n";
    const QString shared = "SET SA A B\nSET SB B C\n";

    // S1 on gives A and B 1, S2 off gives C and D 0, and F, in no set, keeps 1: "11001".
    QTest::newRow("default set selected at load")
        << twoSets + "DEFAULT_SET S1" << QStringList {} << "10"
        << "11001";
    QTest::newRow("last DEFAULT_SET line wins")
        << twoSets + "DEFAULT_SET S2\nDEFAULT_SET S1" << QStringList {} << "10"
        << "11001";
    // Loading switches the members off even when no default is named: A to D read 0 and only F
    // stays 1.
    QTest::newRow("without DEFAULT_SET every set is off") << twoSets << QStringList {} << "00"
                                                          << "00001";
    QTest::newRow("DEFAULT_SET naming no set")
        << twoSets + "DEFAULT_SET S3" << QStringList {} << "00"
        << "00001";
    QTest::newRow("DEFAULT_SET is case-sensitive")
        << twoSets + "DEFAULT_SET s1" << QStringList {} << "00"
        << "00001";
    QTest::newRow("selecting the other set flips both")
        << twoSets + "DEFAULT_SET S1" << QStringList {"select S2"} << "01"
        << "00111";
    QTest::newRow("selecting in another letter case turns every set off")
        << twoSets + "DEFAULT_SET S1" << QStringList {"select s2"} << "00"
        << "00001";
    // The blank after the verb is needed: the name is what follows it, here nothing.
    QTest::newRow("selecting the empty name turns every set off")
        << twoSets + "DEFAULT_SET S1" << QStringList {"select "} << "00"
        << "00001";
    QTest::newRow("activate leaves other sets alone")
        << twoSets + "DEFAULT_SET S1" << QStringList {"on S2"} << "11"
        << "11111";
    // Activating S2 first turns all five actions on, "11111"; switching S1 off then clears A and
    // B, which leaves "00111".
    QTest::newRow("deactivate leaves other sets alone")
        << twoSets + "DEFAULT_SET S1" << QStringList {"on S2", "off S1"} << "01"
        << "00111";
    QTest::newRow("activating an active set again changes nothing")
        << twoSets + "DEFAULT_SET S1" << QStringList {"on S1"} << "10"
        << "11001";
    QTest::newRow("activating an unknown set changes nothing")
        << twoSets + "DEFAULT_SET S1" << QStringList {"on S3", "off S3", "on s2"} << "10"
        << "11001";
    QTest::newRow("repeated name: select switches both rows")
        << "SET S1 A\nSET S2 B\nSET S1 C\nDEFAULT_SET S1" << QStringList {} << "101"
        << "10111";
    QTest::newRow("repeated name: activate switches both rows")
        << "SET S1 A\nSET S2 B\nSET S1 C\nDEFAULT_SET S2" << QStringList {"on S1"} << "111"
        << "11111";
    // The flags follow from applying the sets in table order, the later one overriding: SA turns A
    // and B on, then SB, being off, turns B and C off, so B ends at 0. In the next row SB comes
    // last and is on, so B ends at 1.
    QTest::newRow("shared action: select of the earlier set leaves it unusable")
        << shared << QStringList {"select SA"} << "10"
        << "10011";
    QTest::newRow("shared action: select of the later set leaves it usable")
        << shared << QStringList {"select SB"} << "01"
        << "01111";
    // Loading with SA as default leaves B at 0 as above. Activating SA touches only its own
    // members, so A and B become 1 and C stays 0: "11011". A set's status therefore need not agree
    // with the flags of its shared actions.
    QTest::newRow("shared action: activate turns it on while the other set shows 0")
        << shared + "DEFAULT_SET SA" << QStringList {"on SA"} << "10"
        << "11011";
    QTest::newRow("shared action: deactivate turns it off while the other set shows 1")
        << shared + "DEFAULT_SET SB" << QStringList {"off SA"} << "01"
        << "00111";
    QTest::newRow("an id twice in one line")
        << "SET S1 A A B\nSET S2 C\nDEFAULT_SET S1" << QStringList {"off S1", "on S1"} << "10"
        << "11011";
    // S1 has no members and the default names no set, so all five actions keep their 1.
    QTest::newRow("a set of unknown ids switches no action")
        << "SET S1 X Y\nDEFAULT_SET S2" << QStringList {"off S1"} << "0"
        << "11111";
    QTest::newRow("no sets: select and activate touch nothing")
        << "DEFAULT_SET S1" << QStringList {"select S1", "off S1"} << ""
        << "11111";
    QTest::newRow("select after activations starts over")
        << twoSets + "DEFAULT_SET S1" << QStringList {"on S2", "select S1"} << "10"
        << "11001";
}

void tst_ActionSetTable::switching()
{
    QFETCH(QString, setLines);
    QFETCH(QStringList, operations);
    QFETCH(QString, statuses);
    QFETCH(QString, usings);

    ConfigStore store;
    QVERIFY(readConfigText(store, actionLines + setLines));
    ActionTable actions;
    actions.load(store);
    ActionSetTable sets;
    sets.load(store, actions);

    for (const QString &operation : std::as_const(operations)) {
        const QString verb = operation.section(u' ', 0, 0);
        // Takes everything after the first blank, so a set name may itself contain blanks or be
        // empty.
        const QString name = operation.section(u' ', 1);
        if (verb == QLatin1String("select"))
            sets.select(name);
        else
            sets.activate(name, verb == QLatin1String("on"));
    }

    QCOMPARE(statusFlags(sets), statuses);
    QCOMPARE(usingFlags(actions), usings);
    // The records agree with what the windows show.
    for (int i = 0; i < statuses.size(); ++i)
        QCOMPARE(sets.entries().at(i).status, statuses.at(i) == u'1');
    for (int i = 0; i < usings.size(); ++i)
        QCOMPARE(actions.find(actionIds.at(i))->inUse, usings.at(i) == u'1');
}

void tst_ActionSetTable::window()
{
    ConfigStore store;
    // The QString conversion is needed because two character arrays cannot be joined with +; in
    // the data-driven tests setLines is already a QString.
    QVERIFY(readConfigText(
        store, QString(actionLines) + "SET \"Two Axes\" A B\nSET S2 C\nDEFAULT_SET S2\n"));
    ActionTable actions;
    actions.load(store);
    ActionSetTable sets;
    sets.load(store, actions);

    QCOMPARE(sets.window().windowTitle(), QStringLiteral("Action Sets"));
    // Loading fills the window without showing it.
    QVERIFY(!sets.window().isVisible());
    QCOMPARE(rowTexts(sets.window(), 0, 2), QStringList({"Set Name", "Status"}));
    QCOMPARE(rowTexts(sets.window(), 1, 2), QStringList({"Two Axes", "0"}));
    QCOMPARE(rowTexts(sets.window(), 2, 2), QStringList({"S2", "1"}));
    // With two entries, row 3 lies past the last one and reads as empty texts.
    QCOMPARE(rowTexts(sets.window(), 3, 2), QStringList({"", ""}));
}

void tst_ActionSetTable::loadsOnlyOnce()
{
    ConfigStore store;
    QVERIFY(readConfigText(store, QString(actionLines) + "SET S1 A\nSET S2 B\nDEFAULT_SET S1\n"));
    ActionTable actions;
    actions.load(store);
    ActionSetTable sets;
    sets.load(store, actions);
    // Moves away from the default, so that the flags can tell: they go from "10" to "01", and a
    // second load that applied DEFAULT_SET again would bring "10" back.
    sets.select("S2");
    sets.load(store, actions);

    QCOMPARE(int(sets.entries().size()), 2);
    QCOMPARE(sets.window().entryCount(), 2);
    // A second load neither adds rows nor selects the default set again.
    QCOMPARE(statusFlags(sets), QStringLiteral("01"));
}

QTEST_MAIN(tst_ActionSetTable)
#include "tst_actionsettable.moc"
