/*
 * Loads the example configuration into fresh tables for each table test and compares what the rows
 * and records show with fixed expected values, so editing config.cfg can mean editing this test as
 * well. Actions are loaded first, because the action sets and the assignments are loaded against
 * them. Choosing a set then changes the in-use flags on those shared action records, which are
 * seen through both the action table and the assignments. A last test compares the built-in copy
 * of the configuration with the file on disk.
 */
#include "app/configstore.h"
#include "mapping/actionsettable.h"
#include "mapping/actiontable.h"
#include "mapping/assigntable.h"
#include "mapping/buttoncatalogue.h"
#include "mapping/controllercatalogue.h"
#include "tablefixture.h"

#include <QtTest>
#include <algorithm>

// The example configuration shipped with the program, read into the five tables in the order the
// main window reads them.
class tst_ExampleConfig : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void startUpState();
    void selectingTheOtherSet();
    void catalogues();
    void assignments();
    void embeddedCopy();

private:
    // Keep the actions ahead of the sets and assignments: both go on using them after loading, and
    // members are destroyed in reverse order, so the actions outlive both.
    struct Tables
    {
        ActionTable actions;
        ActionSetTable sets;
        ButtonCatalogue buttons;
        ControllerCatalogue controllers;
        AssignTable assigns;
    };

    // Fills `tables` from examples/config.cfg; false when the file cannot be read.
    [[nodiscard]] static bool load(Tables &tables);
    // The Using column of the actions with the given ids, in that order.
    [[nodiscard]] static QString usingFlags(const ActionTable &actions, const QStringList &ids);
    [[nodiscard]] static QStringList ids(const char *prefix, int first, int last);
};

bool tst_ExampleConfig::load(Tables &tables)
{
    ConfigStore store;
    if (!store.read(QStringLiteral(VEXLOR_EXAMPLES "/config.cfg")))
        return false;
    tables.actions.load(store);
    tables.sets.load(store, tables.actions);
    tables.buttons.load(store);
    tables.controllers.load(store);
    tables.assigns.load(store, tables.actions);
    return true;
}

// Gives one character per id, such as "11" for two actions in use. Trouble is returned as a
// message in place of the flags, so the caller's QCOMPARE fails and prints which id was at fault.
QString tst_ExampleConfig::usingFlags(const ActionTable &actions, const QStringList &ids)
{
    QString flags;
    for (const QString &id : ids) {
        const std::deque<Action> &entries = actions.entries();
        const auto found = std::find_if(entries.cbegin(), entries.cend(),
                                        [&id](const Action &action) { return action.id == id; });
        if (found == entries.cend())
            return QStringLiteral("no action ") + id;
        // Window rows count from 1 and the entries from 0, so the first action is row 1. Columns
        // count from 0, which makes 3 the fourth cell.
        const int row = int(found - entries.cbegin()) + 1;
        const QString shown = actions.window().cellText(row, 3);
        // The record and its row must agree.
        if (shown != (found->inUse ? QLatin1String("1") : QLatin1String("0")))
            return QStringLiteral("row of %1 disagrees").arg(id);
        flags += shown;
    }
    return flags;
}

// Pads the number to three digits: prefix "Ac" with 1 to 10 gives Ac001 to Ac010. Both ends are
// included, and a last below first gives an empty list.
QStringList tst_ExampleConfig::ids(const char *prefix, int first, int last)
{
    QStringList result;
    for (int i = first; i <= last; ++i)
        result.append(QString::fromLatin1(prefix) + QString::number(i).rightJustified(3, u'0'));
    return result;
}

// Qt Test calls this before each test function. The negative lookahead makes any warning a failure
// unless it starts with the quoted size-hint message, which some platform plugins print.
void tst_ExampleConfig::init()
{
    QTest::failOnWarning(
        QRegularExpression(QStringLiteral("^(?!This plugin does not support propagateSizeHints)")));
}

void tst_ExampleConfig::startUpState()
{
    Tables tables;
    QVERIFY(load(tables));

    // The three id groups checked below add up to this: 10 + 10 + 6.
    QCOMPARE(int(tables.actions.entries().size()), 26);
    QCOMPARE(tables.sets.window().entryCount(), 2);
    QCOMPARE(rowTexts(tables.sets.window(), 1, 2), QStringList({"2AxSET", "1"}));
    QCOMPARE(rowTexts(tables.sets.window(), 2, 2), QStringList({"4AxSET", "0"}));
    QCOMPARE(usingFlags(tables.actions, ids("Ac", 1, 10)), QString(10, u'1'));
    QCOMPARE(usingFlags(tables.actions, ids("Ac", 101, 110)), QString(10, u'0'));
    QCOMPARE(usingFlags(tables.actions, {"Ac01", "Ac02", "Ac03", "Ac04", "Ac05", "Ac06"}),
             QString(6, u'1'));
    // Ac07 must not be taken for Ac007, which does exist.
    QCOMPARE(tables.actions.find("Ac07"), nullptr);
    QCOMPARE(rowTexts(tables.actions.window(), 1, 4),
             QStringList({"Shutter In", "Shutter", "SetValue 1", "1"}));
    QCOMPARE(rowTexts(tables.actions.window(), 3, 4),
             QStringList({"Use     2Ax", "--Active", "2AxSET", "1"}));
}

void tst_ExampleConfig::selectingTheOtherSet()
{
    Tables tables;
    QVERIFY(load(tables));

    tables.sets.select("4AxSET");
    QCOMPARE(rowTexts(tables.sets.window(), 1, 2), QStringList({"2AxSET", "0"}));
    QCOMPARE(rowTexts(tables.sets.window(), 2, 2), QStringList({"4AxSET", "1"}));
    QCOMPARE(usingFlags(tables.actions, ids("Ac", 1, 10)), QString(10, u'0'));
    QCOMPARE(usingFlags(tables.actions, ids("Ac", 101, 110)), QString(10, u'1'));
    QCOMPARE(usingFlags(tables.actions, {"Ac01", "Ac02", "Ac03", "Ac04", "Ac05", "Ac06"}),
             QString(6, u'1'));

    // Set names are case-sensitive, so this selects nothing. The set chosen before is switched off
    // all the same, and the actions of both sets drop to 0.
    tables.sets.select("2axset");
    QCOMPARE(rowTexts(tables.sets.window(), 1, 2), QStringList({"2AxSET", "0"}));
    QCOMPARE(rowTexts(tables.sets.window(), 2, 2), QStringList({"4AxSET", "0"}));
    QCOMPARE(usingFlags(tables.actions, ids("Ac", 1, 10) + ids("Ac", 101, 110)), QString(20, u'0'));
    QCOMPARE(usingFlags(tables.actions, {"Ac01", "Ac06"}), QStringLiteral("11"));
}

void tst_ExampleConfig::catalogues()
{
    Tables tables;
    QVERIFY(load(tables));

    QCOMPARE(tables.buttons.window().entryCount(), 18);
    QCOMPARE(rowTexts(tables.buttons.window(), 1, 2), QStringList({"a", "A"}));
    QCOMPARE(rowTexts(tables.buttons.window(), 7, 2), QStringList({"leftshoulder", "L Shoulder"}));
    QCOMPARE(rowTexts(tables.buttons.window(), 18, 2), QStringList({"righttrigger", "R Trigger"}));
    const ButtonEntry *dpup = tables.buttons.findByElementName("dpup");
    QVERIFY(dpup);
    QCOMPARE(dpup->id, QStringLiteral("B_U"));

    QCOMPARE(tables.controllers.window().entryCount(), 2);
    QCOMPARE(rowTexts(tables.controllers.window(), 1, 2), QStringList({"*", "*"}));
    QCOMPARE(rowTexts(tables.controllers.window(), 2, 2), QStringList({"*", "*"}));
    QCOMPARE(tables.controllers.entries().at(0).id, QStringLiteral("CTRL3"));
    QCOMPARE(tables.controllers.entries().at(1).id, QStringLiteral("CTRL4"));
    QVERIFY(tables.controllers.entries().at(0).matches("Virtual Pad", "Gamepad, 0, 0, 0, 0, 0, "));
}

void tst_ExampleConfig::assignments()
{
    Tables tables;
    QVERIFY(load(tables));
    const TableWindow &window = tables.assigns.window();

    QCOMPARE(window.entryCount(), 14);
    // The last cell is built from the action's own columns: "Shutter In", "Shutter" and "SetValue
    // 1" become "[Shutter In (Shutter SetValue 1)]".
    QCOMPARE(rowTexts(window, 1, 4),
             QStringList({"CTRL3", "[B_X 0 1]", "Ac01", "[Shutter In (Shutter SetValue 1)]"}));
    QCOMPARE(rowTexts(window, 3, 4),
             QStringList({"CTRL3", "[B_SEL 0 1] [B_LS 0 1]", "Ac03 Ac06",
                          "[Use     2Ax (--Active 2AxSET)] [Leave 4Ax (--Deactive 4AxSET)]"}));
    // Ac007 goes with 2AxSET and Ac107 with 4AxSET. Both are listed although only 2AxSET is
    // selected after loading.
    QCOMPARE(rowTexts(window, 6, 4),
             QStringList({"CTRL3", "[B_U 0 0]", "Ac007 Ac107",
                          "[2Ax Y Stop (Stage2Y Stop)] [4Ax Y Stop (Stage4Y Stop)]"}));
    QCOMPARE(
        rowTexts(window, 13, 4),
        QStringList({"CTRL3", "[A_RT 1 0.5]", "Ac008 Ac108",
                     "[2Ax Fast (Stage2X SetSpeed 2000)] [4Ax Fast (Stage4X SetSpeed 2000)]"}));
    QCOMPARE(rowTexts(window, 14, 4),
             QStringList({"CTRL4", "[B_A 0 1]", "Ac004 Ac009 Ac104 Ac109",
                          "[2Ax X Home (Stage2X GoHome 0)] [2Ax Y Home (Stage2Y GoHome 0)] "
                          "[4Ax Z Home (Stage4Z GoHome 0)] [4Ax Theta Home (Stage4T GoHome 0)]"}));
    // The assignments see the flags the sets give their actions.
    const Assign &moveUp = tables.assigns.entries().at(4);
    QCOMPARE(moveUp.name, QStringLiteral("M U On"));
    // With 2AxSET selected at start-up, the first action is in use and the second is not. The size
    // is checked first because at() needs a valid index.
    QCOMPARE(moveUp.actions.size(), 2);
    QVERIFY(moveUp.actions.at(0)->inUse);
    QVERIFY(!moveUp.actions.at(1)->inUse);
}

// The program carries the example as a resource; it must be the file shipped beside it.
void tst_ExampleConfig::embeddedCopy()
{
    QFile embedded(QStringLiteral(":/config.cfg"));
    QVERIFY(embedded.open(QIODevice::ReadOnly));
    QFile shipped(QStringLiteral(VEXLOR_EXAMPLES "/config.cfg"));
    QVERIFY(shipped.open(QIODevice::ReadOnly));
    const QByteArray bytes = shipped.readAll();
    // Two empty reads would compare equal, so an empty file is ruled out first.
    QVERIFY(!bytes.isEmpty());
    QCOMPARE(embedded.readAll(), bytes);
}

QTEST_MAIN(tst_ExampleConfig)
#include "tst_exampleconfig.moc"
