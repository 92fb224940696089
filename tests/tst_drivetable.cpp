// Reading DRIVE lines: every option and its bounds, the input forms, the ids a line names, and the
// same findings from the configuration check that start-up and -check run.
#include "app/configstore.h"
#include "drivefixture.h"
#include "mapping/action.h"
#include "mapping/actionsettable.h"
#include "mapping/actiontable.h"
#include "mapping/buttoncatalogue.h"
#include "mapping/configcheck.h"
#include "mapping/controllercatalogue.h"
#include "motion/drive.h"
#include "motion/drivetable.h"
#include "tablefixture.h"

#include <QHash>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>
#include <memory>

namespace {

// The lines every DRIVE line of these tests may name.
const QByteArray base = "CONTROLLER C1 \"*\" \"*\"\n"
                        "BUTTON A_LX leftx \"Left X\"\n"
                        "BUTTON A_LY lefty \"Left Y\"\n"
                        "BUTTON B_R rightshoulder \"R\"\n"
                        "BUTTON B_L leftshoulder \"L\"\n"
                        "BUTTON B_A a A\n"
                        "ACTION Slow \"Slow\" Stage1.X1 \"SetSpeedAccTime 100,2000,100\"\n"
                        "ACTION Fast \"Fast\" Stage2 SpeedHigh\n";

const int baseLines = int(base.count('\n'));

// Where a finding says it is: "FILE:LINE: ".
QString at(const ConfigStore &store, int line)
{
    // Both values go into one arg() call, which fills the markers in a single pass: a file name
    // that holds a "%2" is not taken for the line's marker.
    return QStringLiteral("%1:%2: ").arg(store.fileName(), QString::number(line));
}

// Held through a unique_ptr, the tables keep the addresses that load() handed from one to another.
// Members are destroyed in reverse order, so sets goes before drives, and drives before the three
// tables it was loaded with.
struct Tables
{
    ActionTable actions;
    ButtonCatalogue buttons;
    ControllerCatalogue controllers;
    DriveTable drives;
    ActionSetTable sets;
};

// The tables as the main window loads them, the drives after what they refer to.
std::unique_ptr<Tables> load(const ConfigStore &store)
{
    auto tables = std::make_unique<Tables>();
    tables->actions.load(store);
    tables->buttons.load(store);
    tables->controllers.load(store);
    // The actions serve speed= and fast= and show which ids are taken, the buttons serve the input
    // and hold=, and the controllers the controller field. Loaded before them, a sound line would
    // find its names unknown.
    tables->drives.load(store, tables->actions, tables->buttons, tables->controllers);
    // The drive table is passed along so that a SET line can name a drive id beside action ids,
    // which driveIdsInSets relies on.
    tables->sets.load(store, tables->actions, nullptr, &tables->drives);
    return tables;
}

} // namespace

// Qt Test runs the private slots as test functions and takes the rows of each from the slot of the
// same name ending in _data. readsLine parses a single line through DriveTable::read(); the other
// tests go through a whole configuration text, comparing what ConfigCheck reports with what the
// loaded tables hold.
class tst_DriveTable : public QObject
{
    Q_OBJECT

private slots:
    void readsLine_data();
    void readsLine();
    void findings_data();
    void findings();
    void repeatedIdHeldByTheFirstLine_data();
    void repeatedIdHeldByTheFirstLine();
    void driveIdsInSets();
};

void tst_DriveTable::readsLine_data()
{
    // The text after the DRIVE keyword, as DriveTable::read() takes it; the rows of findings_data
    // carry the keyword too.
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("plusId");
    QTest::addColumn<QString>("minusId");
    QTest::addColumn<int>("settleMs");
    QTest::addColumn<QString>("options"); // as the table window lists them

    const QString head = QStringLiteral("D1 \"X drive\" C1 A_LX Stage1.X1 ScanCw ScanCcw Stop ");
    QTest::newRow("defaults") << head << "A_LX" << QString() << 0 << QString();
    // settle=500 and wait=60 are the highest values accepted; findings_data has 501 and 61
    // refused.
    QTest::newRow("every option") << head
            + "deadzone=0 hold=B_A invert speed=Slow fast=Fast fast_at=0.5 settle=500 "
              "busy=ChangedBusy wait=60"
                                  << "A_LX" << QString() << 500
                                  << "deadzone=0 hold=B_A invert speed=Slow fast=Fast "
                                     "fast_at=0.5 settle=500 busy=ChangedBusy wait=60";
    // The 80 ms come from fast= alone and show in settleMs, not in the options text, which lists
    // what the line gave.
    QTest::newRow("fast gives a settle time of 80 ms") << head + "fast=Fast"
                                                       << "A_LX" << QString() << 80 << "fast=Fast";
    // A written 0 has to be told apart from no settle= at all: the row above gets 80 for the same
    // fast=, this one stays at 0 and the option is listed.
    QTest::newRow("settle 0 with fast is kept") << head + "fast=Fast settle=0"
                                                << "A_LX" << QString() << 0 << "fast=Fast settle=0";
    // deadzone=0 also keeps fast_at=0.01 outside the dead zone. Inside it the reading would carry
    // a warning, and readsLine expects none.
    QTest::newRow("lowest bounds")
        << head + "deadzone=0 fast=Fast fast_at=0.01 settle=0 wait=0.5"
        << "A_LX" << QString() << 0 << "deadzone=0 fast=Fast fast_at=0.01 settle=0 wait=0.5";
    QTest::newRow("two buttons, plus first")
        << "D1 \"X drive\" C1 B_R/B_L Stage1.X1 ScanCw ScanCcw Stop speed=Slow"
        << "B_R"
        << "B_L" << 0 << "speed=Slow";
    // The quotes keep each command with its space in one field. readsLine looks for the text "Move
    // +" to know this row, so a change to the command here needs the same change there.
    QTest::newRow("commands with parameters, quoted")
        << "D1 \"X drive\" C1 A_LX Stage1.X1 \"Move +\" \"Move -\" \"Stop 1\""
        << "A_LX" << QString() << 0 << QString();
}

void tst_DriveTable::readsLine()
{
    QFETCH(QString, line);
    QFETCH(QString, plusId);
    QFETCH(QString, minusId);
    QFETCH(int, settleMs);
    QFETCH(QString, options);

    // The ids come from driveFixtureNames() here, not from base, so a name used in a row of
    // readsLine_data must be known to that fixture.
    const DriveTable::Reading reading = DriveTable::read(line, driveFixtureNames());
    // Problems and warnings are compared before the fields: QCOMPARE leaves the function when it
    // fails, so a line refused by mistake shows its messages rather than a field that differs.
    QCOMPARE(reading.problems, QStringList());
    QCOMPARE(reading.warnings, QStringList());
    const Drive &drive = reading.drive;
    QCOMPARE(drive.id, QStringLiteral("D1"));
    QCOMPARE(drive.name, QStringLiteral("X drive"));
    QCOMPARE(drive.controllerId, QStringLiteral("C1"));
    QCOMPARE(drive.plusId, plusId);
    QCOMPARE(drive.minusId, minusId);
    QCOMPARE(drive.node, QStringLiteral("Stage1.X1"));
    QCOMPARE(drive.settleMs, settleMs);
    QCOMPARE(drive.optionsText(), options);
    // The commands have no columns of their own. One row quotes its commands and is told by its
    // text; the others share ScanCw, ScanCcw and Stop.
    if (line.contains(QLatin1String("Move +"))) {
        QCOMPARE(drive.plusCommand, QStringLiteral("Move +"));
        QCOMPARE(drive.minusCommand, QStringLiteral("Move -"));
        QCOMPARE(drive.stopCommand, QStringLiteral("Stop 1"));
    } else {
        QCOMPARE(drive.plusCommand, QStringLiteral("ScanCw"));
        QCOMPARE(drive.minusCommand, QStringLiteral("ScanCcw"));
        QCOMPARE(drive.stopCommand, QStringLiteral("Stop"));
    }
}

// Each broken line is named, with its file and line, by the check the program runs at start and
// with -check; the line is then left out of the drive table.
void tst_DriveTable::findings_data()
{
    // A whole line with its keyword but without the newline, which findings() adds.
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QStringList>("messages"); // after "FILE:LINE: "

    // Two sound beginnings, one with an axis and one with two buttons, so that a finding in a row
    // built on them comes from the options added. Rows that break an earlier field write the line
    // out in full.
    const QByteArray head = "DRIVE D1 \"X drive\" C1 A_LX Stage1.X1 ScanCw ScanCcw Stop ";
    const QByteArray pair = "DRIVE D1 \"X drive\" C1 B_R/B_L Stage1.X1 ScanCw ScanCcw Stop ";
    QTest::newRow("sound line") << head + "hold=B_A speed=Slow fast=Fast" << QStringList();
    QTest::newRow("sound pair of buttons") << pair + "speed=Slow hold=B_A" << QStringList();
    // The upper bound is excluded, so 1 itself is refused, while readsLine_data has 0 accepted.
    QTest::newRow("dead zone of 1")
        << head + "deadzone=1" << QStringList {"deadzone \"1\" is not a number from 0 to below 1"};
    QTest::newRow("negative dead zone")
        << head + "deadzone=-0.1"
        << QStringList {"deadzone \"-0.1\" is not a number from 0 to below 1"};
    QTest::newRow("fast_at of 1") << head + "fast=Fast fast_at=1"
                                  << QStringList {
                                         "fast_at \"1\" is not a number from 0 to below 1"};
    QTest::newRow("fast_at not a number")
        << head + "fast=Fast fast_at=deep"
        << QStringList {"fast_at \"deep\" is not a number from 0 to below 1"};
    QTest::newRow("settle above 500") << head
            + "settle=501" << QStringList {"settle \"501\" is not a whole number from 0 to 500"};
    QTest::newRow("negative settle")
        << head + "settle=-1" << QStringList {"settle \"-1\" is not a whole number from 0 to 500"};
    QTest::newRow("wait below half a second") << head
            + "wait=0.4" << QStringList {"wait \"0.4\" is not a number of seconds from 0.5 to 60"};
    QTest::newRow("wait above a minute") << head
            + "wait=61" << QStringList {"wait \"61\" is not a number of seconds from 0.5 to 60"};
    QTest::newRow("wait infinite") << head
            + "wait=inf" << QStringList {"wait \"inf\" is not a number of seconds from 0.5 to 60"};
    QTest::newRow("empty busy event") << head + "busy=" << QStringList {"busy= names no event"};
    QTest::newRow("fast_at without fast")
        << head + "fast_at=0.8" << QStringList {"fast_at= without fast=: no move is ever fast"};
    QTest::newRow("unknown speed action")
        << head + "speed=Slo" << QStringList {"action \"Slo\" does not exist"};
    QTest::newRow("unknown fast action")
        << head + "fast=Quick" << QStringList {"action \"Quick\" does not exist"};
    QTest::newRow("unknown hold button")
        << head + "hold=B_Q" << QStringList {"button \"B_Q\" does not exist"};
    // A_LY is in the catalogue, so it passes as an id and is refused for its kind: it stands for
    // the axis lefty.
    QTest::newRow("hold naming an axis")
        << head + "hold=A_LY" << QStringList {"hold \"A_LY\" is the axis \"lefty\", not a button"};
    QTest::newRow("unknown option") << head + "rate=3" << QStringList {"unknown option \"rate=3\""};
    // invert is a bare word. With a value added it no longer matches, and the finding quotes the
    // option whole.
    QTest::newRow("invert takes no value")
        << head + "invert=1" << QStringList {"unknown option \"invert=1\""};
    QTest::newRow("unknown controller")
        << QByteArray("DRIVE D1 \"X drive\" C9 A_LX Stage1.X1 ScanCw ScanCcw Stop")
        << QStringList {"controller \"C9\" does not exist"};
    QTest::newRow("unknown axis") << QByteArray(
        "DRIVE D1 \"X drive\" C1 A_ZZ Stage1.X1 ScanCw ScanCcw Stop")
                                  << QStringList {"button \"A_ZZ\" does not exist"};
    QTest::newRow("one button alone")
        << QByteArray("DRIVE D1 \"X drive\" C1 B_A Stage1.X1 ScanCw ScanCcw Stop")
        << QStringList {
               "\"B_A\" is the button \"a\", not an axis; two buttons are written PLUS/MINUS"};
    QTest::newRow("pair with an axis")
        << QByteArray("DRIVE D1 \"X drive\" C1 B_R/A_LY Stage1.X1 ScanCw ScanCcw Stop")
        << QStringList {"input \"B_R/A_LY\": \"A_LY\" is the axis \"lefty\", not a button"};
    // The sound half, B_L, adds no finding of its own.
    QTest::newRow("pair naming an unknown id")
        << QByteArray("DRIVE D1 \"X drive\" C1 B_Q/B_L Stage1.X1 ScanCw ScanCcw Stop")
        << QStringList {"button \"B_Q\" does not exist"};
    QTest::newRow("pair with an empty half")
        << QByteArray("DRIVE D1 \"X drive\" C1 B_R/ Stage1.X1 ScanCw ScanCcw Stop")
        << QStringList {"input \"B_R/\" is neither an axis nor two buttons joined by /"};
    QTest::newRow("three buttons")
        << QByteArray("DRIVE D1 \"X drive\" C1 B_R/B_L/B_A Stage1.X1 ScanCw ScanCcw Stop")
        << QStringList {"input \"B_R/B_L/B_A\" is neither an axis nor two buttons joined by /"};
    QTest::newRow("the same button twice")
        << QByteArray("DRIVE D1 \"X drive\" C1 B_R/B_R Stage1.X1 ScanCw ScanCcw Stop")
        << QStringList {"input \"B_R/B_R\" names the same button twice"};
    QTest::newRow("dead zone on buttons")
        << pair + "deadzone=0.5"
        << QStringList {"deadzone= needs an axis input, not the buttons \"B_R/B_L\""};
    // Each option that needs an axis gets its own finding, in the order written.
    QTest::newRow("fast on buttons")
        << pair + "fast=Fast fast_at=0.5"
        << QStringList {"fast= needs an axis input, not the buttons \"B_R/B_L\"",
                        "fast_at= needs an axis input, not the buttons \"B_R/B_L\""};
    QTest::newRow("no stop command")
        << QByteArray("DRIVE D1 \"X drive\" C1 A_LX Stage1.X1 ScanCw ScanCcw")
        << QStringList {"no stop command"};
    // Every field from the controller on is reported as missing, in the order of the line. The
    // name is missing too, but brings no finding.
    QTest::newRow("nothing after the id")
        << QByteArray("DRIVE D1")
        << QStringList {"no controller",   "no input",         "no node",
                        "no plus command", "no minus command", "no stop command"};
    // fast_at=0.2 lies below deadzone=0.3. It is written before deadzone= here, so the comparison
    // must not depend on the order of the options.
    QTest::newRow("fast_at inside the dead zone is a warning")
        << head + "fast=Fast fast_at=0.2 deadzone=0.3"
        << QStringList {"warning: fast_at is inside the dead zone: every move is fast"};
    // Slow is already the id of an ACTION in base, and drives share their ids with actions.
    QTest::newRow("id of an action")
        << QByteArray("DRIVE Slow \"X drive\" C1 A_LX Stage1.X1 ScanCw ScanCcw Stop")
        << QStringList {"Caution !!!! Action of id \"Slow\" had already registered"};
    // Reading goes on after the first problem, and the findings follow the order of the options on
    // the line.
    QTest::newRow("several problems on one line")
        << head + "settle=x wait=0 deadzone=2"
        << QStringList {"settle \"x\" is not a whole number from 0 to 500",
                        "wait \"0\" is not a number of seconds from 0.5 to 60",
                        "deadzone \"2\" is not a number from 0 to below 1"};
}

void tst_DriveTable::findings()
{
    QFETCH(QByteArray, line);
    QFETCH(QStringList, messages);

    ConfigStore store;
    QVERIFY(readConfigText(store, QString::fromLatin1(base + line + "\n")));
    QStringList expected;
    for (const QString &message : std::as_const(messages))
        expected.append(at(store, baseLines + 1) + message);
    // The whole list is compared, so base itself must bring no finding: one from there would fail
    // every row.
    QCOMPARE(ConfigCheck(store).findings(), expected);

    // A line with problems is left out of the table; a warning leaves it in.
    const bool usable = std::all_of(messages.cbegin(), messages.cend(), [](const QString &m) {
        // On an empty list all_of is true, so a line without findings counts as usable. A single
        // message without the "warning: " prefix makes the line unusable.
        return m.startsWith(QLatin1String("warning: "));
    });
    // ignoreMessage() also demands the message: the test fails if load() logs none that matches.
    // It must therefore be set up before load(), and just for lines that are left out. Slow is in
    // the pattern for the row whose drive has that id.
    if (!usable)
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("D1|Slow")));
    const auto tables = load(store);
    QCOMPARE(int(tables->drives.entries().size()), usable ? 1 : 0);
    QCOMPARE(tables->drives.window().entryCount(), usable ? 1 : 0);
}

// A drive id is an action id: the first line with it holds it, an ACTION, a JOG (usable or not)
// or an earlier DRIVE, in the table and in the check alike.
void tst_DriveTable::repeatedIdHeldByTheFirstLine_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QStringList>("firstFindings");
    // The node tells which line was loaded: Stage1.X2 stands on the first line, Stage1.X1 on the
    // second.
    QTest::addColumn<QStringList>("loadedNodes");

    QTest::newRow("an earlier drive")
        << QByteArray("DRIVE D1 \"First\" C1 A_LY Stage1.X2 ScanCw ScanCcw Stop") << QStringList()
        << QStringList {"Stage1.X2"};
    // The first line is left out for its wait=0 and still holds D1, so the second is refused too
    // and no drive is loaded.
    QTest::newRow("an earlier broken drive")
        << QByteArray("DRIVE D1 \"First\" C1 A_LY Stage1.X2 ScanCw ScanCcw Stop wait=0")
        << QStringList {"wait \"0\" is not a number of seconds from 0.5 to 60"} << QStringList();
    QTest::newRow("a broken jog") << QByteArray(
        "JOG D1 \"Jog\" C1 A_LY Stage1.X2 \"Go {value}\" Stop")
                                  << QStringList {"no max= option"} << QStringList();
}

void tst_DriveTable::repeatedIdHeldByTheFirstLine()
{
    QFETCH(QByteArray, first);
    QFETCH(QStringList, firstFindings);
    QFETCH(QStringList, loadedNodes);

    ConfigStore store;
    QVERIFY(readConfigText(
        store,
        QString::fromLatin1(base + first
                            + "\nDRIVE D1 \"Second\" C1 A_LX Stage1.X1 ScanCw ScanCcw Stop\n")));
    QStringList expected;
    for (const QString &finding : std::as_const(firstFindings))
        expected.append(at(store, baseLines + 1) + finding);
    expected.append(at(store, baseLines + 2)
                    + QStringLiteral("Caution !!!! Action of id \"D1\" had already registered"));
    QCOMPARE(ConfigCheck(store).findings(), expected);

    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("D1")));
    // Each ignoreMessage() covers one message. The call above is for the refused second line; a
    // broken first DRIVE logs one more. A broken JOG adds none here, as load() fills no table of
    // jogs.
    if (!firstFindings.isEmpty() && first.startsWith("DRIVE"))
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("D1")));
    const auto tables = load(store);
    QStringList nodes;
    for (const Drive &drive : tables->drives.entries())
        nodes.append(drive.node);
    QCOMPARE(nodes, loadedNodes);
}

// A drive stands in SET lines like an action: the check knows its id, and switching the set
// switches the drive.
void tst_DriveTable::driveIdsInSets()
{
    ConfigStore store;
    QVERIFY(readConfigText(store,
                           QString::fromLatin1(base
                                               + "DRIVE D1 \"X drive\" C1 A_LX Stage1.X1 ScanCw "
                                                 "ScanCcw Stop speed=Slow\n"
                                                 "SET Motors D1 Slow\n"
                                                 "SET Other Fast\n"
                                                 "DEFAULT_SET Motors\n")));
    QCOMPARE(ConfigCheck(store).findings(), QStringList());
    const auto tables = load(store);
    // The pointer is used again after each change of set below, so switching must alter this entry
    // in place and not rebuild the table.
    Drive *drive = tables->drives.find(QStringLiteral("D1"));
    QVERIFY(drive);
    // Already in use after loading, because DEFAULT_SET names Motors and that set lists D1.
    QVERIFY(drive->inUse);
    // This cell shows inUse as 1 or 0 and has to follow a switch without the tables being loaded
    // again.
    QCOMPARE(tables->drives.window().cellText(1, 8), QStringLiteral("1"));
    // Other lists just Fast, so choosing it takes D1 out of use.
    tables->sets.select(QStringLiteral("Other"));
    QVERIFY(!drive->inUse);
    QCOMPARE(tables->drives.window().cellText(1, 8), QStringLiteral("0"));
    tables->sets.activate(QStringLiteral("Motors"), true);
    QVERIFY(drive->inUse);
    // The speed action is found for the engine.
    QVERIFY(drive->speed);
    // The pointer leads to the ACTION named by speed=Slow: its target is held as the command, and
    // the quoted text after it as the parameter.
    QCOMPARE(drive->speed->command, QStringLiteral("Stage1.X1"));
    QCOMPARE(drive->speed->parameter, QStringLiteral("SetSpeedAccTime 100,2000,100"));
}

// The .moc file is included below because a class with Q_OBJECT defined in a .cpp file needs its
// generated code in the same file.
QTEST_MAIN(tst_DriveTable)
#include "tst_drivetable.moc"
