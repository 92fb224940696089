/*
 * Checks how ASSIGN lines of a configuration turn into entries, pointers to actions and rows of a
 * window. Text is read into a ConfigStore, an ActionTable is loaded from that store, and an
 * AssignTable is then loaded from both; the order matters because action ids are resolved against
 * the action table. The results are compared as entry fields, as label texts and as window rows.
 * AssignTable::parse() is also called directly, to compare its view of a line with the table's and
 * to check the problems it reports. Each test builds its own stores and tables, so no state passes
 * from one test to the next.
 */
#include "app/configstore.h"
#include "mapping/action.h"
#include "mapping/actiontable.h"
#include "mapping/assigntable.h"
#include "tablefixture.h"

#include <QLabel>
#include <QtTest>

namespace {

// Actions that the ASSIGN lines under test refer to. The last line ends in a newline, so a test
// can append its own line directly. Two entries are there for edge cases: Pct has percent markers
// in its texts, and Bare has an id but no other fields.
const char actionLines[] = "ACTION Ac01  \"Shutter In\"   Shutter   \"SetValue 1\"\n"
                           "ACTION Ac02  \"Shutter Out\"  Shutter   \"SetValue 0\"\n"
                           "ACTION Ac03  \"Use     2Ax\"  --Active   2AxSET\n"
                           "ACTION Ac06  \"Leave 4Ax\"    --Deactive 4AxSET\n"
                           "ACTION Ac007 \"2Ax Y Stop\"   Stage2Y   Stop\n"
                           "ACTION Ac107 \"4Ax Y Stop\"   Stage4Y   Stop\n"
                           "ACTION Pct   \"%2 %1\"        \"%3\"     \"%1%2\"\n"
                           "ACTION Bare\n";

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data is not a test itself but
// supplies the rows for the slot of the same name, which then runs once per row.
class tst_AssignTable : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void parsing_data();
    void parsing();
    void problems_data();
    void problems();
    void rowsInFileOrder();
    void window();
    void loadsOnlyOnce();
    void largeConfiguration();
};

void tst_AssignTable::init()
{
    // The negative lookahead matches every warning except those that begin with the quoted text,
    // so any other warning fails the running test. As init() runs before each test and each data
    // row, even the malformed lines below have to load without a warning.
    QTest::failOnWarning(
        QRegularExpression(QStringLiteral("^(?!This plugin does not support propagateSizeHints)")));
}

void tst_AssignTable::parsing_data()
{
    // A whole configuration line including its keyword, unlike the value column in
    // problems_data(), which starts after the keyword.
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("controllerId");
    // Button ids, types and thresholds are parallel lists: index i in all three describes
    // condition i, so they must have equal lengths within a row.
    QTest::addColumn<QStringList>("buttonIds");
    QTest::addColumn<QList<int>>("types");
    QTest::addColumn<QList<double>>("thresholds");
    QTest::addColumn<QStringList>("actionIds");
    // The four window cells in order: controller id, conditions, action ids, action descriptions.
    // The action ids cell holds only ids that were found.
    QTest::addColumn<QStringList>("row");

    QTest::newRow("one condition, one action")
        << R"(ASSIGN "Sh Close"  CTRL3 B_X    0 1  Ac01)"
        << "Sh Close"
        << "CTRL3" << QStringList {"B_X"} << QList<int> {0} << QList<double> {1}
        << QStringList {"Ac01"}
        << QStringList {"CTRL3", "[B_X 0 1]", "Ac01", "[Shutter In (Shutter SetValue 1)]"};
    QTest::newRow("two conditions joined by a plus")
        << R"(ASSIGN "Use 2x"    CTRL3 B_SEL 0 1 + B_LS 0 1    Ac03 Ac06)"
        << "Use 2x"
        << "CTRL3" << QStringList {"B_SEL", "B_LS"} << QList<int> {0, 0} << QList<double> {1, 1}
        << QStringList {"Ac03", "Ac06"}
        << QStringList {"CTRL3", "[B_SEL 0 1] [B_LS 0 1]", "Ac03 Ac06",
                        "[Use     2Ax (--Active 2AxSET)] [Leave 4Ax (--Deactive 4AxSET)]"};
    QTest::newRow("three conditions")
        << "ASSIGN n C B1 0 1 + B2 1 0.25 + B3 -1 -0.5 Ac01"
        << "n"
        << "C" << QStringList {"B1", "B2", "B3"} << QList<int> {0, 1, -1}
        << QList<double> {1, 0.25, -0.5} << QStringList {"Ac01"}
        << QStringList {"C", "[B1 0 1] [B2 1 0.25] [B3 -1 -0.5]", "Ac01",
                        "[Shutter In (Shutter SetValue 1)]"};
    QTest::newRow("release condition")
        << R"(ASSIGN "M U Off"   CTRL3 B_U    0 0  Ac007 Ac107)"
        << "M U Off"
        << "CTRL3" << QStringList {"B_U"} << QList<int> {0} << QList<double> {0}
        << QStringList {"Ac007", "Ac107"}
        << QStringList {"CTRL3", "[B_U 0 0]", "Ac007 Ac107",
                        "[2Ax Y Stop (Stage2Y Stop)] [4Ax Y Stop (Stage4Y Stop)]"};
    QTest::newRow("threshold 0.50 shown as 0.5")
        << "ASSIGN Fast CTRL3 A_RT 1 0.50 Ac01"
        << "Fast"
        << "CTRL3" << QStringList {"A_RT"} << QList<int> {1} << QList<double> {0.5}
        << QStringList {"Ac01"}
        << QStringList {"CTRL3", "[A_RT 1 0.5]", "Ac01", "[Shutter In (Shutter SetValue 1)]"};
    // Thresholds are shown with as many digits as are needed to get the same double back:
    // 0.30000000000000004 must not shrink to 0.3, while 1e20 comes out as 1e+20 and 100 stays 100.
    QTest::newRow("shortest text that reads back")
        << "ASSIGN n C A 1 0.30000000000000004 + B 1 1e20 + D 1 -1.000030517578125 + E 0 100"
        << "n"
        << "C" << QStringList {"A", "B", "D", "E"} << QList<int> {1, 1, 1, 0}
        << QList<double> {0.30000000000000004, 1e20, -1.000030517578125, 100} << QStringList {}
        << QStringList {"C",
                        "[A 1 0.30000000000000004] [B 1 1e+20] [D 1 -1.000030517578125] [E 0 100]",
                        "", ""};
    // A leading plus, a missing digit before or after the point and an exponent are all accepted:
    // -.5e-1 is -0.05 and "+2." is 2.
    QTest::newRow("numbers with sign and exponent")
        << "ASSIGN n C A +1 -.5e-1 + B -1 +2."
        << "n"
        << "C" << QStringList {"A", "B"} << QList<int> {1, -1} << QList<double> {-0.05, 2}
        << QStringList {} << QStringList {"C", "[A 1 -0.05] [B -1 2]", "", ""};
    QTest::newRow("type and threshold that are not numbers read as 0")
        << "ASSIGN n C B_X x y Ac01"
        << "n"
        << "C" << QStringList {"B_X"} << QList<int> {0} << QList<double> {0} << QStringList {"Ac01"}
        << QStringList {"C", "[B_X 0 0]", "Ac01", "[Shutter In (Shutter SetValue 1)]"};
    // The limits themselves are kept, and one step beyond either of them gives 0 instead of
    // wrapping or clamping. The lowest int is written as -2147483647 - 1 because the literal
    // 2147483648 does not fit in an int.
    QTest::newRow("type outside the 32-bit range reads as 0")
        << "ASSIGN n C A 2147483648 1 + B -2147483649 1 + D -2147483648 1 + E 2147483647 1"
        << "n"
        << "C" << QStringList {"A", "B", "D", "E"} << QList<int> {0, 0, -2147483647 - 1, 2147483647}
        << QList<double> {1, 1, 1, 1} << QStringList {}
        << QStringList {"C", "[A 0 1] [B 0 1] [D -2147483648 1] [E 2147483647 1]", "", ""};
    // Types are read as plain decimal integers, so even 1.0, whose value is whole, gives 0, as do
    // the exponent and hexadecimal forms.
    QTest::newRow("type that is not a whole number reads as 0")
        << "ASSIGN n C A 1.0 1 + B 1e1 1 + D 0x1 1 + E 2 1"
        << "n"
        << "C" << QStringList {"A", "B", "D", "E"} << QList<int> {0, 0, 0, 2}
        << QList<double> {1, 1, 1, 1} << QStringList {}
        << QStringList {"C", "[A 0 1] [B 0 1] [D 0 1] [E 2 1]", "", ""};
    QTest::newRow("type other than -1, 0, 1 is kept")
        << "ASSIGN n C A 7 1"
        << "n"
        << "C" << QStringList {"A"} << QList<int> {7} << QList<double> {1} << QStringList {}
        << QStringList {"C", "[A 7 1]", "", ""};
    // Only a point separates decimals, whatever the locale. 1e400 is too large for a double and
    // also gives 0, not infinity.
    QTest::newRow("threshold with a decimal comma or group separator reads as 0")
        << "ASSIGN n C A 1 0,5 + B 1 1,000 + D 1 1e400"
        << "n"
        << "C" << QStringList {"A", "B", "D"} << QList<int> {1, 1, 1} << QList<double> {0, 0, 0}
        << QStringList {} << QStringList {"C", "[A 1 0] [B 1 0] [D 1 0]", "", ""};
    // Items are split at blanks, so "1+" is one item: as a threshold it is no number and gives 0.
    // With no separate plus following, B_LS, 0 and 1 are taken as action ids, match nothing and
    // are skipped, which leaves Ac03.
    QTest::newRow("plus glued to the threshold ends the conditions")
        << "ASSIGN n CTRL3 B_SEL 0 1+ B_LS 0 1 Ac03"
        << "n"
        << "CTRL3" << QStringList {"B_SEL"} << QList<int> {0} << QList<double> {0}
        << QStringList {"Ac03"}
        << QStringList {"CTRL3", "[B_SEL 0 0]", "Ac03", "[Use     2Ax (--Active 2AxSET)]"};
    // Here the threshold is intact and stays 1, but "+B_LS" is not a plus on its own, so it and
    // the items after it are treated as action ids.
    QTest::newRow("plus glued to the next button id ends the conditions")
        << "ASSIGN n CTRL3 B_SEL 0 1 +B_LS 0 1 Ac03"
        << "n"
        << "CTRL3" << QStringList {"B_SEL"} << QList<int> {0} << QList<double> {1}
        << QStringList {"Ac03"}
        << QStringList {"CTRL3", "[B_SEL 0 1]", "Ac03", "[Use     2Ax (--Active 2AxSET)]"};
    QTest::newRow("quoted plus joins like a bare one")
        << "ASSIGN n C A 0 1 \"+\" B 0 1 Ac01"
        << "n"
        << "C" << QStringList {"A", "B"} << QList<int> {0, 0} << QList<double> {1, 1}
        << QStringList {"Ac01"}
        << QStringList {"C", "[A 0 1] [B 0 1]", "Ac01", "[Shutter In (Shutter SetValue 1)]"};
    // Ids are matched with case, so ac02 and AC01 find nothing. An unknown id is passed over
    // without ending the list: Ac02 after it is still found.
    QTest::newRow("action ids that do not exist are skipped")
        << "ASSIGN n C B_X 0 1 Nope Ac01 ac02 Ac02 AC01"
        << "n"
        << "C" << QStringList {"B_X"} << QList<int> {0} << QList<double> {1}
        << QStringList {"Ac01", "Ac02"}
        << QStringList {"C", "[B_X 0 1]", "Ac01 Ac02",
                        "[Shutter In (Shutter SetValue 1)] [Shutter Out (Shutter SetValue 0)]"};
    QTest::newRow("an action listed twice is referenced twice")
        << "ASSIGN n C B_X 0 1 Ac01 Ac01"
        << "n"
        << "C" << QStringList {"B_X"} << QList<int> {0} << QList<double> {1}
        << QStringList {"Ac01", "Ac01"}
        << QStringList {"C", "[B_X 0 1]", "Ac01 Ac01",
                        "[Shutter In (Shutter SetValue 1)] [Shutter In (Shutter SetValue 1)]"};
    // The # cuts off the rest of the line; otherwise Ac01 would be found and listed.
    QTest::newRow("no actions") << "ASSIGN n CTRL3 B_X 0 1 # Ac01"
                                << "n"
                                << "CTRL3" << QStringList {"B_X"} << QList<int> {0}
                                << QList<double> {1} << QStringList {}
                                << QStringList {"CTRL3", "[B_X 0 1]", "", ""};
    // The first condition is read without checking that items are left, so an entry always has at
    // least one; here it has an empty button id, type 0 and threshold 0, shown as "[ 0 0]".
    QTest::newRow("only a name and a controller id")
        << "ASSIGN \"Only two\" CTRL3"
        << "Only two"
        << "CTRL3" << QStringList {""} << QList<int> {0} << QList<double> {0} << QStringList {}
        << QStringList {"CTRL3", "[ 0 0]", "", ""};
    // A keyword with nothing after it still produces an entry and a row, so rows and ASSIGN lines
    // stay one to one.
    QTest::newRow("bare keyword") << "ASSIGN"
                                  << ""
                                  << "" << QStringList {""} << QList<int> {0} << QList<double> {0}
                                  << QStringList {} << QStringList {"", "[ 0 0]", "", ""};
    QTest::newRow("value runs out inside a later condition")
        << "ASSIGN n C A 1 0.5 + B -1"
        << "n"
        << "C" << QStringList {"A", "B"} << QList<int> {1, -1} << QList<double> {0.5, 0}
        << QStringList {} << QStringList {"C", "[A 1 0.5] [B -1 0]", "", ""};
    // A plus commits the reader to another condition even at the end of the line, where its fields
    // come out empty and 0.
    QTest::newRow("trailing plus adds an empty condition")
        << "ASSIGN n C A 0 1 +"
        << "n"
        << "C" << QStringList {"A", ""} << QList<int> {0, 0} << QList<double> {1, 0}
        << QStringList {} << QStringList {"C", "[A 0 1] [ 0 0]", "", ""};
    // Guards against building the cell texts with chained arg() calls, where a %1 or %2 coming
    // from the configuration would be replaced by a later argument.
    QTest::newRow("percent signs are shown as written")
        << "ASSIGN n \"%2\" \"B%2\" 0 1 Pct"
        << "n"
        << "%2" << QStringList {"B%2"} << QList<int> {0} << QList<double> {1} << QStringList {"Pct"}
        << QStringList {"%2", "[B%2 0 1]", "Pct", "[%2 %1 (%3 %1%2)]"};
    // An action without name or other fields is still a valid target. Its description keeps the
    // fixed punctuation and blanks around the empty texts, giving "[ ( )]".
    QTest::newRow("action with empty fields")
        << "ASSIGN n C A 0 1 Bare Ac01"
        << "n"
        << "C" << QStringList {"A"} << QList<int> {0} << QList<double> {1}
        << QStringList {"Bare", "Ac01"}
        << QStringList {"C", "[A 0 1]", "Bare Ac01", "[ ( )] [Shutter In (Shutter SetValue 1)]"};
    // An empty item counts as the end of the line, so Ac02 is not reached although it exists. This
    // differs from an unknown id, which is only skipped.
    QTest::newRow("an empty quoted item ends the actions")
        << "ASSIGN n C A 0 1 Ac01 \"\" Ac02"
        << "n"
        << "C" << QStringList {"A"} << QList<int> {0} << QList<double> {1} << QStringList {"Ac01"}
        << QStringList {"C", "[A 0 1]", "Ac01", "[Shutter In (Shutter SetValue 1)]"};
}

void tst_AssignTable::parsing()
{
    QFETCH(QString, line);
    QFETCH(QString, name);
    QFETCH(QString, controllerId);
    QFETCH(QStringList, buttonIds);
    QFETCH(QList<int>, types);
    QFETCH(QList<double>, thresholds);
    QFETCH(QStringList, actionIds);
    QFETCH(QStringList, row);

    ConfigStore store;
    QVERIFY(readConfigText(store, actionLines + line));
    ActionTable actions;
    // The actions have to be loaded first: ids are looked up while the assigns load, and those not
    // found are dropped. The entries then point into this table, so it must outlive their use.
    actions.load(store);
    AssignTable assigns;
    assigns.load(store, actions);

    // QCOMPARE leaves the function on failure, so front() below is reached only when there is an
    // entry.
    QCOMPARE(int(assigns.entries().size()), 1);
    const Assign &assign = assigns.entries().front();
    QCOMPARE(assign.name, name);
    QCOMPARE(assign.controllerId, controllerId);

    QStringList gotIds;
    QList<int> gotTypes;
    QList<double> gotThresholds;
    for (const Condition &condition : assign.conditions) {
        gotIds.append(condition.buttonId);
        gotTypes.append(condition.type);
        gotThresholds.append(condition.threshold);
    }
    QCOMPARE(gotIds, buttonIds);
    QCOMPARE(gotTypes, types);
    QCOMPARE(gotThresholds, thresholds);

    QStringList gotActionIds;
    for (const Action *action : assign.actions) {
        // References into the action table, not copies.
        QCOMPARE(action, actions.find(action->id));
        gotActionIds.append(action->id);
    }
    QCOMPARE(gotActionIds, actionIds);

    QCOMPARE(assigns.window().entryCount(), 1);
    // Row 0 holds the column headings, so the first entry is row 1.
    QCOMPARE(rowTexts(assigns.window(), 1, 4), row);
    // The entry's own label pointers must lead to the same texts as the window cells.
    QCOMPARE(QStringList({assign.controllerLabel->text(), assign.eventsLabel->text(),
                          assign.actionIdsLabel->text(), assign.actionsLabel->text()}),
             row);

    // The configuration check reads the line through parse() too, quietly: it sees the same
    // conditions, and the ids it looks up are the table's plus the ones the table skipped.
    const AssignTable::Line parsed = AssignTable::parse(
        store.values(QStringLiteral("ASSIGN")).constFirst(), ItemWalker::Quiet);
    QCOMPARE(parsed.name, name);
    QCOMPARE(parsed.controllerId, controllerId);
    // The table's conditions already matched the expected lists, so equal sizes here also keep
    // every at(i) in the loop within range.
    QCOMPARE(parsed.conditions.size(), assign.conditions.size());
    for (qsizetype i = 0; i < parsed.conditions.size(); ++i) {
        const Condition &condition = parsed.conditions.at(i).condition;
        QCOMPARE(condition.buttonId, buttonIds.at(i));
        QCOMPARE(condition.type, types.at(i));
        QCOMPARE(condition.threshold, thresholds.at(i));
    }
    QStringList found = parsed.actionIds;
    // Drops the ids for which find() returns null, as the table does when loading. "Nope Ac01 ac02
    // Ac02 AC01" is reduced to Ac01 and Ac02, with order and duplicates kept.
    found.removeIf([&actions](const QString &id) { return !actions.find(id); });
    QCOMPARE(found, actionIds);
}

// What the table makes of a line that is not written the way it reads it, in the order the
// check reports it; a line read as written has no problems.
void tst_AssignTable::problems_data()
{
    // The text after the ASSIGN keyword, which is what parse() takes.
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("problems");

    QTest::newRow("types -1, 0 and 1")
        << "n C B1 -1 0.5 + B2 0 1 + B3 1 -0.5 Ac01" << QStringList {};
    QTest::newRow("type 2 never holds")
        << "n C B 2 1 Ac01" << QStringList {"type \"2\" is not -1, 0 or 1"};
    // Problems of one condition come in field order, type before threshold, and quote the item as
    // written rather than the 0 it is read as.
    QTest::newRow("type and threshold that are no numbers")
        << "n C B x 0,5 Ac01"
        << QStringList {"type \"x\" is not -1, 0 or 1", "threshold \"0,5\" is not a number"};
    // The item after a plus is taken as a button id, so Ac01 does not count as an action and the
    // line is also reported as having none.
    QTest::newRow("plus followed by an action")
        << "n C B 0 1 + Ac01" << QStringList {"\"+\" without a condition", "no action"};
    QTest::newRow("condition without a threshold")
        << "n C B 0" << QStringList {"incomplete condition on button \"B\"", "no action"};
    QTest::newRow("no condition") << "n C" << QStringList {"no condition", "no action"};
}

void tst_AssignTable::problems()
{
    QFETCH(QString, value);
    QFETCH(QStringList, problems);

    // parse() needs neither a store nor an action table, so these rows say nothing about whether
    // an action id exists.
    const AssignTable::Line line = AssignTable::parse(value, ItemWalker::Quiet);
    QStringList got;
    // Problems of the conditions are collected before those of the whole line; the expected lists
    // rely on this order.
    for (const AssignTable::ConditionLine &condition : line.conditions)
        got += condition.problems;
    got += line.problems;
    QCOMPARE(got, problems);
}

void tst_AssignTable::rowsInFileOrder()
{
    ConfigStore store;
    // The QString conversion is needed because two C strings cannot be joined with +. The last
    // line uses a lower-case keyword, which must be accepted even though action ids are matched
    // with case.
    QVERIFY(readConfigText(store,
                           QString(actionLines)
                               + "ASSIGN \"Sh Close\" CTRL3 B_X 0 1 Ac01\n"
                                 "ASSIGN \"Sh Open\"  CTRL4 B_Y 0 1 Ac02\n"
                                 "ASSIGN \"Sh Close\" CTRL3 B_X 0 1 Ac01\n"
                                 "assign Later CTRL3 B_A 1 0.5\n"));
    ActionTable actions;
    actions.load(store);
    AssignTable assigns;
    assigns.load(store, actions);

    QCOMPARE(int(assigns.entries().size()), 4);
    QCOMPARE(assigns.window().entryCount(), 4);
    const QStringList close {"CTRL3", "[B_X 0 1]", "Ac01", "[Shutter In (Shutter SetValue 1)]"};
    QCOMPARE(rowTexts(assigns.window(), 1, 4), close);
    QCOMPARE(rowTexts(assigns.window(), 2, 4),
             QStringList({"CTRL4", "[B_Y 0 1]", "Ac02", "[Shutter Out (Shutter SetValue 0)]"}));
    // Identical lines are not merged: each gives its own row.
    QCOMPARE(rowTexts(assigns.window(), 3, 4), close);
    QCOMPARE(rowTexts(assigns.window(), 4, 4), QStringList({"CTRL3", "[B_A 1 0.5]", "", ""}));
    // Asking for a row past the last one gives empty texts, which shows that no fifth row was
    // added.
    QCOMPARE(rowTexts(assigns.window(), 5, 4), QStringList({"", "", "", ""}));
    // Both identical lines point to the same Action object, not to equal copies.
    QCOMPARE(assigns.entries().at(0).actions.front(), assigns.entries().at(2).actions.front());
}

void tst_AssignTable::window()
{
    // Nothing is loaded here: the window, its title and its headings exist as soon as the table
    // does, and it stays hidden until something shows it.
    AssignTable assigns;
    QCOMPARE(assigns.window().windowTitle(), QStringLiteral("Assigns"));
    QCOMPARE(rowTexts(assigns.window(), 0, 4),
             QStringList({"Controller ID", "Events", "ActionIds", "Actions"}));
    QVERIFY(assigns.window().isWindow());
    QVERIFY(!assigns.window().isVisible());
}

void tst_AssignTable::loadsOnlyOnce()
{
    ConfigStore first;
    QVERIFY(readConfigText(first, QString(actionLines) + "ASSIGN a CTRL3 B_X 0 1 Ac01\n"));
    ConfigStore second;
    // This line is valid and its Ac02 is in the action table, so only the rule that a second
    // load() does nothing can keep it out.
    QVERIFY(readConfigText(second, QString(actionLines) + "ASSIGN b CTRL4 B_Y 0 1 Ac02\n"));
    ActionTable actions;
    actions.load(first);
    AssignTable assigns;
    assigns.load(first, actions);
    assigns.load(second, actions);

    QCOMPARE(int(assigns.entries().size()), 1);
    QCOMPARE(assigns.entries().front().name, QStringLiteral("a"));
    QCOMPARE(assigns.window().entryCount(), 1);
}

// A configuration far larger than any real one still loads completely; the windows are built
// but never shown.
void tst_AssignTable::largeConfiguration()
{
    // The row numbers and texts expected below are derived from this count; several of them spell
    // out 10000 and have to change with it.
    constexpr int count = 10000;
    QString text;
    text.reserve(count * 120);
    // A single arg() call replaces every %1 in the text, so i = 1 gives an action A1 with the
    // texts "Name 1", Node1 and "Cmd 1".
    for (int i = 1; i <= count; ++i)
        text += QStringLiteral("ACTION A%1 \"Name %1\" Node%1 \"Cmd %1\"\n").arg(i);
    // Each line refers to its own action and the next one. The remainder wraps the last line
    // round: 10000 % 10000 + 1 is 1, so it lists A10000 and A1. The digits of i also become the
    // decimals of the second threshold, so 5000 gives 0.5000, shown as 0.5.
    for (int i = 1; i <= count; ++i) {
        text += QStringLiteral("ASSIGN \"As %1\" CTRL3 B_%1 0 1 + B_LS 1 0.%1 A%1 A%2\n")
                    .arg(i)
                    .arg(i % count + 1);
    }
    ConfigStore store;
    QVERIFY(readConfigText(store, text));
    ActionTable actions;
    actions.load(store);
    AssignTable assigns;
    assigns.load(store, actions);

    QCOMPARE(int(actions.entries().size()), count);
    QCOMPARE(actions.window().entryCount(), count);
    QCOMPARE(int(assigns.entries().size()), count);
    QCOMPARE(assigns.window().entryCount(), count);
    QVERIFY(!actions.window().isVisible());
    QVERIFY(!assigns.window().isVisible());

    QCOMPARE(rowTexts(actions.window(), 1, 4), QStringList({"Name 1", "Node1", "Cmd 1", "1"}));
    QCOMPARE(rowTexts(actions.window(), count, 4),
             QStringList({"Name 10000", "Node10000", "Cmd 10000", "1"}));
    // Checking the first, a middle and the last row catches entries that were lost or shifted,
    // which the counts alone would not show.
    QCOMPARE(rowTexts(assigns.window(), 1, 4),
             QStringList({"CTRL3", "[B_1 0 1] [B_LS 1 0.1]", "A1 A2",
                          "[Name 1 (Node1 Cmd 1)] [Name 2 (Node2 Cmd 2)]"}));
    QCOMPARE(rowTexts(assigns.window(), 5000, 4),
             QStringList({"CTRL3", "[B_5000 0 1] [B_LS 1 0.5]", "A5000 A5001",
                          "[Name 5000 (Node5000 Cmd 5000)] [Name 5001 (Node5001 Cmd 5001)]"}));
    QCOMPARE(rowTexts(assigns.window(), count, 4),
             QStringList({"CTRL3", "[B_10000 0 1] [B_LS 1 0.1]", "A10000 A1",
                          "[Name 10000 (Node10000 Cmd 10000)] [Name 1 (Node1 Cmd 1)]"}));
    // The last line lists A10000 and then A1, so its pointers must be the addresses of the last
    // and first elements of the action table. This would fail if those elements had moved while
    // the table grew or had been copied.
    const Assign &last = assigns.entries().back();
    QCOMPARE(last.actions.size(), 2);
    QCOMPARE(last.actions.at(0), &actions.entries().back());
    QCOMPARE(last.actions.at(1), &actions.entries().front());

    // Let the polish requests of the new labels be delivered, as the program's event loop does
    // after start-up; each one left queued makes every label's destruction search the queue.
    QCoreApplication::processEvents();
}

// Supplies main() with the application object that the labels need. The include after it brings in
// the meta-object code for the Q_OBJECT class, which is declared in this source file and not in a
// header.
QTEST_MAIN(tst_AssignTable)
#include "tst_assigntable.moc"
