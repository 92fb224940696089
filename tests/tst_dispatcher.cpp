// The road from a controller change to the lines a node gets, without the main window, a server or
// SDL: the tables are read from a configuration text, the controller is a plain record and the
// sender records what it is handed and can refuse it.
#include "app/configstore.h"
#include "lock/remotelock.h"
#include "mapping/actionsettable.h"
#include "mapping/actiontable.h"
#include "mapping/assigntable.h"
#include "mapping/buttoncatalogue.h"
#include "mapping/configcheck.h"
#include "mapping/controllercatalogue.h"
#include "mapping/dispatcher.h"
#include "motion/jogengine.h"
#include "motion/jogtable.h"

#include "fakepad.h"
#include "messagecapture.h"
#include "tablefixture.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// The tables of one configuration and a dispatcher over them.
struct Panel
{
    // Every table below is filled from this store, so one configuration text decides the whole
    // panel.
    ConfigStore store;
    ActionTable actions;
    ButtonCatalogue buttons;
    ControllerCatalogue controllers;
    JogTable jogs;
    ActionSetTable sets;
    AssignTable assigns;
    RemoteLock lock;
    JogEngine jogEngine;
    // Members are built in the order they are declared, so the dispatcher has to come after the
    // tables and the lock it is given. It is bound to them while they are still empty; load()
    // fills them afterwards and the dispatcher works with what they hold by then.
    Dispatcher dispatcher {assigns, sets, lock};
    // Only lines the sender accepted, each as the node, a space and the text, in the order they
    // went out.
    QStringList sent;
    // Every message of the dispatcher's log signal, with "red: " put before those in pure red.
    QStringList logged;
    // What the sender answers: empty when the line is written.
    QString refusal;

    // Returns false when the text cannot be read, and then no table, sender or engine has been set
    // up. The lambdas below capture this, so a panel has to stay where it is once loaded.
    bool load(const QByteArray &config)
    {
        MessageCapture silenced;
        if (!readConfigText(store, QString::fromUtf8(config)))
            return false;
        // The order follows the arguments: jogs need the actions, buttons and controllers, sets
        // need the actions and jogs, and assignments need the actions.
        actions.load(store);
        buttons.load(store);
        controllers.load(store);
        jogs.load(store, actions, buttons, controllers);
        sets.load(store, actions, &jogs);
        assigns.load(store, actions);
        // Scan1 is the one node the lock accepts here, which is why the tests that lock the panel
        // do so in its name.
        lock.setAllowedNodes({QStringLiteral("Scan1")});
        // The refusal is read at each call, not when the sender is set, so a test can change it
        // after load(). The text returned is the reason that the log shows after "not sent:".
        const auto send = [this](const QString &node, const QString &text) {
            if (refusal.isEmpty())
                sent.append(node + u' ' + text);
            return refusal;
        };
        dispatcher.setSender(send);
        // Through this list a change of the controller reaches the jogs, and so does a stop-all.
        dispatcher.setEngines({&jogEngine});
        // The engine's lines go back through the dispatcher, so a jog's line meets the same lock,
        // sender and log as an action's.
        jogEngine.setup(jogs.entries(),
                        [this](const QString &node, const QString &text, JogEngine::LineKind kind) {
                            // The last argument is true for a stop alone. It is what lets the
                            // jog's stop pass a lock that holds back its move.
                            return dispatcher.sendToNode(node, text,
                                                         kind == JogEngine::LineKind::Stop);
                        });
        QObject::connect(&dispatcher, &Dispatcher::log, &dispatcher,
                         [this](const QString &msg, const QColor &c) {
                             // Only this exact colour gets the mark; a message in another colour
                             // is kept as plain text, so the tests cannot tell those colours
                             // apart.
                             logged.append(c == QColor(255, 0, 0) ? QStringLiteral("red: ") + msg
                                                                  : msg);
                         });
        return true;
    }
};

// Set A is active at the start, so P and S can be sent and Y, which is in B alone, cannot. On,
// Off, Sel and All are in no set and still run. The last line ends in a newline too, so a test can
// append its own ASSIGN and JOG lines directly.
const QByteArray tables = "ACTION P \"Plus\" Stage JogPlus\n"
                          "ACTION S \"Stop\" Stage Stop\n"
                          "ACTION Y \"Out\" Shutter \"SetValue 0\"\n"
                          "ACTION On \"Use B\" --Active B\n"
                          "ACTION Off \"Leave B\" --Deactive B\n"
                          "ACTION Sel \"Only B\" --Select B\n"
                          "ACTION All \"Stop all\" --StopAll\n"
                          "SET A P S\n"
                          "SET B Y\n"
                          "DEFAULT_SET A\n"
                          "CONTROLLER C1 \"*\" \"*\"\n"
                          "CONTROLLER C2 \"*\" \"*\"\n"
                          "BUTTON A_LX leftx \"Left X\"\n"
                          "BUTTON B_A a A\n"
                          "BUTTON B_B b B\n"
                          "BUTTON B_LS leftshoulder L\n";

// One change of the controller: the element, its new value.
using Step = QPair<QString, double>;
using Steps = QList<Step>;

} // namespace

// The macro specialises a Qt template and so has to stand outside the unnamed namespace. The alias
// also spares it the comma inside the pair's type, which would split the macro's argument.
Q_DECLARE_METATYPE(Steps)

class tst_Dispatcher : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs the slots by name: the one ending in _data fills the table, then its partner
    // runs once for each row.
    void changesFireActions_data();
    void changesFireActions();
    void lockHoldsBackAllButStops();
    void internalCommandOfAnEarlierAssignmentCounts();
    void internalWordsTheCheckerKnows_data();
    void internalWordsTheCheckerKnows();
    void pressesThatDidNotGoOut_data();
    void pressesThatDidNotGoOut();
};

void tst_Dispatcher::changesFireActions_data()
{
    QTest::addColumn<QByteArray>("assigns");
    QTest::addColumn<QString>("controller");
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QStringList>("logged");

    const QString c1 = QStringLiteral("C1");
    const QString b = QStringLiteral("B_A");
    QTest::newRow("a press sends its action and logs it")
        << QByteArray("ASSIGN a C1 B_A 0 1 P\n") << c1 << Steps {{b, 1}} << QString()
        << QStringList {"Stage JogPlus"} << QStringList {"Stars: Stage JogPlus"};
    QTest::newRow("a release does not hold a press condition")
        << QByteArray("ASSIGN a C1 B_A 0 1 P\n") << c1 << Steps {{b, 1}, {b, 0}} << QString()
        << QStringList {"Stage JogPlus"} << QStringList {"Stars: Stage JogPlus"};
    // The single value 1 meets both conditions: a gives P and S, then b gives P again, three lines
    // from one press.
    QTest::newRow("actions in their line's order, assignments in table order")
        << QByteArray("ASSIGN a C1 B_A 0 1 P S\nASSIGN b C1 B_A 1 0.5 P\n") << c1 << Steps {{b, 1}}
        << QString() << QStringList {"Stage JogPlus", "Stage Stop", "Stage JogPlus"}
        << QStringList {"Stars: Stage JogPlus", "Stars: Stage Stop", "Stars: Stage JogPlus"};
    QTest::newRow("another controller's assignment stays quiet")
        << QByteArray("ASSIGN a C2 B_A 0 1 P\n") << c1 << Steps {{b, 1}} << QString()
        << QStringList() << QStringList();
    QTest::newRow("a second condition that does not hold")
        << QByteArray("ASSIGN a C1 B_A 0 1 + B_LS 0 1 P\n") << c1
        << Steps {{QStringLiteral("B_LS"), 0}, {b, 1}} << QString() << QStringList()
        << QStringList();
    // Setting B_LS to 1 fires nothing by itself, as B_A is still 0; the line comes with the second
    // step.
    QTest::newRow("a second condition that holds")
        << QByteArray("ASSIGN a C1 B_A 0 1 + B_LS 0 1 P\n") << c1
        << Steps {{QStringLiteral("B_LS"), 1}, {b, 1}} << QString() << QStringList {"Stage JogPlus"}
        << QStringList {"Stars: Stage JogPlus"};
    // The test gives its pad no B_B, and an element without a value does not meet a condition.
    QTest::newRow("a second condition on an element the controller lacks")
        << QByteArray("ASSIGN a C1 B_A 0 1 + B_B 0 1 P\n") << c1 << Steps {{b, 1}} << QString()
        << QStringList() << QStringList();
    // Unlike a refused line, an action outside the active sets leaves no trace in the log either.
    QTest::newRow("an action out of the active sets is not sent")
        << QByteArray("ASSIGN a C1 B_A 0 1 Y\n") << c1 << Steps {{b, 1}} << QString()
        << QStringList() << QStringList();
    QTest::newRow("a line that did not go out is marked red")
        << QByteArray("ASSIGN a C1 B_A 0 1 P\n") << c1 << Steps {{b, 1}}
        << QStringLiteral("not logged in") << QStringList()
        << QStringList {"red: Stars: Stage JogPlus (not sent: not logged in)"};
    QTest::newRow("a stick past its threshold fires on every change")
        << QByteArray("ASSIGN a C1 A_LX 1 0.5 P\n") << c1
        << Steps {{QStringLiteral("A_LX"), 0.6}, {QStringLiteral("A_LX"), 0.7}} << QString()
        << QStringList {"Stage JogPlus", "Stage JogPlus"}
        << QStringList {"Stars: Stage JogPlus", "Stars: Stage JogPlus"};
    // 0.6 enters the condition and fires, 0.7 is still inside and stays quiet, 0.1 leaves it, and
    // 0.9 enters again and fires: two lines from four changes.
    QTest::newRow("once fires on entering its conditions only")
        << QByteArray("ASSIGN_ONCE a C1 A_LX 1 0.5 P\n") << c1
        << Steps {{QStringLiteral("A_LX"), 0.6},
                  {QStringLiteral("A_LX"), 0.7},
                  {QStringLiteral("A_LX"), 0.1},
                  {QStringLiteral("A_LX"), 0.9}}
        << QString() << QStringList {"Stage JogPlus", "Stage JogPlus"}
        << QStringList {"Stars: Stage JogPlus", "Stars: Stage JogPlus"};
    // Y is out of the active sets until the first step runs On. The switch is logged without the
    // "Stars:" prefix, as nothing is sent to a node.
    QTest::newRow("switching sets is logged and switches the sets")
        << QByteArray("ASSIGN a C1 B_A 0 1 On\nASSIGN b C1 B_B 0 1 Y\n") << c1
        << Steps {{b, 1}, {QStringLiteral("B_B"), 1}} << QString()
        << QStringList {"Shutter SetValue 0"}
        << QStringList {"Activate B", "Stars: Shutter SetValue 0"};
    // Selecting B also switches A off, so of P and Y on the second button only Y goes out.
    QTest::newRow("select leaves only the set selected")
        << QByteArray("ASSIGN a C1 B_A 0 1 Sel\nASSIGN b C1 B_B 0 1 P Y\n") << c1
        << Steps {{b, 1}, {QStringLiteral("B_B"), 1}} << QString()
        << QStringList {"Shutter SetValue 0"}
        << QStringList {"Select B", "Stars: Shutter SetValue 0"};
}

void tst_Dispatcher::changesFireActions()
{
    QFETCH(QByteArray, assigns);
    QFETCH(QString, controller);
    QFETCH(Steps, steps);
    QFETCH(QString, refusal);
    QFETCH(QStringList, sent);
    QFETCH(QStringList, logged);

    Panel panel;
    QVERIFY(panel.load(tables + assigns));
    panel.refusal = refusal;
    FakePad pad(controller, 1);
    // These starting values are put on the pad without telling the dispatcher, so they fire
    // nothing. B_B is left out on purpose: one row needs an element that the pad lacks.
    pad.set(QStringLiteral("A_LX"), 0);
    pad.set(QStringLiteral("B_A"), 0);
    pad.set(QStringLiteral("B_LS"), 0);
    for (const Step &step : std::as_const(steps)) {
        // The pad gets the new value before the dispatcher hears of it, because a second condition
        // is read from the pad and not from the reported change.
        pad.set(step.first, step.second);
        panel.dispatcher.padChanged(pad, step.first, step.second);
    }
    QCOMPARE(panel.sent, sent);
    QCOMPARE(panel.logged, logged);
}

void tst_Dispatcher::lockHoldsBackAllButStops()
{
    Panel panel;
    QVERIFY(panel.load(tables
                       + "JOG J1 \"X jog\" C1 A_LX Stage2X \"MoveAt {value}\" Halt max=1\n"
                         "ASSIGN a C1 B_A 0 1 P\nASSIGN b C1 B_B 0 1 All\n"));
    QCOMPARE(panel.lock.lock(QStringLiteral("Scan1"), QStringLiteral("scan")),
             QStringLiteral("Ok:"));
    FakePad pad(QStringLiteral("C1"), 1);
    pad.set(QStringLiteral("B_A"), 1);
    panel.dispatcher.padChanged(pad, QStringLiteral("B_A"), 1);
    // A stop-all is never held back: the jog's stop goes out although the panel is locked.
    pad.set(QStringLiteral("B_B"), 1);
    panel.dispatcher.padChanged(pad, QStringLiteral("B_B"), 1);
    // No stick has moved in this test, yet the halt is sent: a stop-all does not depend on the jog
    // having been started from here.
    QCOMPARE(panel.sent, QStringList {"Stage2X Halt"});
    QCOMPARE(panel.logged,
             (QStringList {"red: Stars: Stage JogPlus (not sent: locked by Scan1)",
                           "Stars: Stage2X Halt"}));

    // Unlocked, the same press goes out.
    panel.lock.unlockHere();
    // The release fires nothing, so the list grows by exactly one line, from the press that
    // follows.
    pad.set(QStringLiteral("B_A"), 0);
    panel.dispatcher.padChanged(pad, QStringLiteral("B_A"), 0);
    pad.set(QStringLiteral("B_A"), 1);
    panel.dispatcher.padChanged(pad, QStringLiteral("B_A"), 1);
    QCOMPARE(panel.sent, (QStringList {"Stage2X Halt", "Stage JogPlus"}));
}

void tst_Dispatcher::internalWordsTheCheckerKnows_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("known");
    QTest::addColumn<QStringList>("logged");

    // The rows vary the case of the word, which must not matter, and its length, which must: a
    // word counts only when it matches as a whole.
    QTest::newRow("activate") << "--ACTIVE" << true << QStringList {"Activate B"};
    QTest::newRow("activate in small letters") << "--active" << true << QStringList {"Activate B"};
    QTest::newRow("deactivate in mixed case")
        << "--Deactive" << true << QStringList {"Deactivate B"};
    QTest::newRow("select") << "--Select" << true << QStringList {"Select B"};
    // Nothing is logged because these tables hold no JOG line, so there is nothing to stop.
    QTest::newRow("stop all") << "--StopAll" << true << QStringList {};
    QTest::newRow("stop all in capitals") << "--STOPALL" << true << QStringList {};
    QTest::newRow("a longer word is unknown") << "--Activate" << false << QStringList {};
    QTest::newRow("a shorter word is unknown") << "--SELEC" << false << QStringList {};
    QTest::newRow("the prefix alone is unknown") << "--" << false << QStringList {};
}

void tst_Dispatcher::internalWordsTheCheckerKnows()
{
    QFETCH(QString, word);
    QFETCH(bool, known);
    QFETCH(QStringList, logged);

    // The checker reads an action with the word the way the dispatcher runs it.
    ConfigStore store;
    MessageCapture silenced;
    // The word stands where other actions name their node, as in "ACTION W w --Active B".
    QVERIFY(readConfigText(store,
                           QString::fromUtf8(tables) + QStringLiteral("ACTION W w ") + word
                               + QStringLiteral(" B\n")));
    const ConfigCheck check(store);
    // Only findings about unknown commands are looked at, so other remarks on this configuration
    // do not disturb the result.
    QCOMPARE(check.findings().filter(QStringLiteral("unknown internal command")).isEmpty(), known);

    Panel panel;
    QVERIFY(panel.load(tables));
    QSignalSpy setsChanged(&panel.dispatcher, &Dispatcher::setsChanged);
    panel.dispatcher.execInternalCmd(word, QStringLiteral("B"));
    QCOMPARE(panel.logged, logged);
    // The signal comes once for each command, even for a stop-all or an unknown word, so it does
    // not prove that the sets differ.
    QCOMPARE(setsChanged.size(), 1);
    QVERIFY(panel.sent.isEmpty());
}

void tst_Dispatcher::internalCommandOfAnEarlierAssignmentCounts()
{
    // Both assignments are collected before either fires; the second one's action is read at
    // its turn, after the first one switched its set on. The third was collected too although
    // the set switch leaves its own action's set on: conditions are not read again.
    Panel panel;
    // The press runs On, then Y, Off and Y. The first Y finds B active and goes out; the second
    // comes after Off and is dropped without a log line.
    QVERIFY(panel.load(tables + "ASSIGN a C1 B_A 0 1 On\nASSIGN b C1 B_A 0 1 Y Off Y\n"));
    QSignalSpy setsChanged(&panel.dispatcher, &Dispatcher::setsChanged);
    FakePad pad(QStringLiteral("C1"), 1);
    pad.set(QStringLiteral("B_A"), 1);
    panel.dispatcher.padChanged(pad, QStringLiteral("B_A"), 1);
    QCOMPARE(panel.sent, QStringList {"Shutter SetValue 0"});
    QCOMPARE(panel.logged,
             (QStringList {"Activate B", "Stars: Shutter SetValue 0", "Deactivate B"}));
    // One signal for On and one for Off; the two Y actions add none.
    QCOMPARE(setsChanged.count(), 2);
}

// A line that a controller's change set off and that did not go out is told with the controller
// that set it off, so that it can answer the hand that pressed.
void tst_Dispatcher::pressesThatDidNotGoOut_data()
{
    QTest::addColumn<QString>("element");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QString>("refusal");
    // A line refused by the sender counts here and one stopped by the lock in the next column, so
    // no row has both.
    QTest::addColumn<int>("notSent");
    QTest::addColumn<int>("heldBack");
    QTest::addColumn<int>("told"); // lines sent, told with the controller

    const QString a = QStringLiteral("B_A");
    const QString x = QStringLiteral("A_LX");
    const QString b = QStringLiteral("B_B");
    QTest::newRow("written") << a << 1.0 << false << QString() << 0 << 0 << 1;
    QTest::newRow("not written") << a << 1.0 << false << "not logged in" << 1 << 0 << 0;
    // The sender would accept the line here, so the count can come from the lock alone.
    QTest::newRow("held back by the lock") << a << 1.0 << true << QString() << 0 << 1 << 0;
    QTest::newRow("a jog's move not written")
        << x << 0.5 << false << "not connected" << 1 << 0 << 0;
    QTest::newRow("a jog's move held back") << x << 0.5 << true << QString() << 0 << 1 << 0;
    // Stops go out whatever the lock: a stop-all while locked is no refused press.
    QTest::newRow("stop-all while locked") << b << 1.0 << true << QString() << 0 << 0 << 1;
    // The refusal is set so that a line tried by mistake would show up as not sent.
    QTest::newRow("a change that fires nothing")
        << QStringLiteral("B_LS") << 1.0 << false << "not logged in" << 0 << 0 << 0;
}

void tst_Dispatcher::pressesThatDidNotGoOut()
{
    QFETCH(QString, element);
    QFETCH(double, value);
    QFETCH(bool, locked);
    QFETCH(QString, refusal);
    QFETCH(int, notSent);
    QFETCH(int, heldBack);
    QFETCH(int, told);

    Panel panel;
    QVERIFY(panel.load(tables
                       + "JOG J1 \"X jog\" C1 A_LX Stage2X \"MoveAt {value}\" Halt max=1\n"
                         "ASSIGN a C1 B_A 0 1 P\nASSIGN b C1 B_B 0 1 All\n"));
    if (locked)
        QCOMPARE(panel.lock.lock(QStringLiteral("Scan1"), QString()), QStringLiteral("Ok:"));
    panel.refusal = refusal;
    QSignalSpy notSentSpy(&panel.dispatcher, &Dispatcher::pressNotSent);
    QSignalSpy heldBackSpy(&panel.dispatcher, &Dispatcher::pressHeldByLock);
    QSignalSpy toldSpy(&panel.dispatcher, &Dispatcher::pressSent);
    // A number other than the 1 used elsewhere, so that the signals are seen to carry this pad's
    // own id.
    constexpr quint32 instanceId = 7;
    FakePad pad(QStringLiteral("C1"), instanceId);
    pad.set(element, value);
    panel.dispatcher.padChanged(pad, element, value);
    QCOMPARE(notSentSpy.count(), notSent);
    QCOMPARE(heldBackSpy.count(), heldBack);
    QCOMPARE(toldSpy.count(), told);
    // Arguments 1 and 2 are the node and the text. No row expects more than one line told, so
    // comparing with the first line sent is enough.
    for (const QList<QVariant> &arguments : toldSpy)
        QCOMPARE(arguments.at(1).toString() + u' ' + arguments.at(2).toString(), panel.sent.at(0));
    // All three signals carry the controller's instance id first; a spy that caught nothing is
    // simply passed over.
    for (const QSignalSpy *spy : {&notSentSpy, &heldBackSpy, &toldSpy}) {
        for (const QList<QVariant> &arguments : *spy)
            QCOMPARE(arguments.at(0).toUInt(), instanceId);
    }
    // A line sent outside a controller's change (a stop at a disconnect, ...) is no one's press.
    panel.dispatcher.sendToNode(QStringLiteral("Stage"), QStringLiteral("JogPlus"));
    QCOMPARE(notSentSpy.count(), notSent);
    QCOMPARE(heldBackSpy.count(), heldBack);
    QCOMPARE(toldSpy.count(), told);
}

// The tables keep their rows in table windows: they need an application with widgets.
QTEST_MAIN(tst_Dispatcher)
#include "tst_dispatcher.moc"
