// The nodes the program follows: what it asks the server to relay, the error events it says,
// and a node's leaving and coming back.
#include "nodes/nodefollower.h"
#include "stars/amsg.h"

#include <QSignalSpy>
#include <QTest>

// Each _data slot fills a table, and Qt Test runs the slot of the same name once per row. Every
// run builds its own NodeFollower, so no row depends on another. The sender is a lambda that
// stands in for the connection.
class tst_NodeFollower : public QObject
{
    Q_OBJECT

private slots:
    void asksForEachNameOnce_data();
    void asksForEachNameOnce();
    void events_data();
    void events();
};

void tst_NodeFollower::asksForEachNameOnce_data()
{
    QTest::addColumn<QStringList>("nodes");
    QTest::addColumn<QStringList>("elsewhere");
    QTest::addColumn<QStringList>("asked");

    // Stage1.X1 is already followed elsewhere, so only the part before the dot, Stage1, is left to
    // ask for.
    QTest::newRow("a channel's node without its channel")
        << QStringList {"Stage1.X1"} << QStringList {"Stage1.X1"} << QStringList {"Stage1"};
    // Stage1.X1 yields just Stage1, Stage1.X2 then adds only itself because Stage1 is already on
    // the list, and Stage2 has no dot and counts once. The order matters, since whole lists are
    // compared.
    QTest::newRow("two channels of one node ask for it once")
        << QStringList {"Stage1.X1", "Stage1.X2", "Stage2"} << QStringList {"Stage1.X1"}
        << QStringList {"Stage1", "Stage1.X2", "Stage2"};
    QTest::newRow("a node followed elsewhere is not asked again")
        << QStringList {"Stage2X"} << QStringList {"Stage2X"} << QStringList();
    QTest::newRow("nothing to follow") << QStringList() << QStringList() << QStringList();
}

void tst_NodeFollower::asksForEachNameOnce()
{
    QFETCH(QStringList, nodes);
    QFETCH(QStringList, elsewhere);
    QFETCH(QStringList, asked);

    NodeFollower follower;
    QStringList sent;
    // Node and text are joined with a space, so a request for Stage1 is recorded as "System flgon
    // Stage1".
    follower.setup(nodes, elsewhere, [&sent](const QString &node, const QString &text) {
        sent.append(node + u' ' + text);
        return true;
    });
    follower.loggedIn();
    QStringList expected;
    for (const QString &name : std::as_const(asked))
        expected.append(QStringLiteral("System flgon ") + name);
    QCOMPARE(sent, expected);
    // The server forgets the list with the connection: every log-in asks again.
    follower.loggedIn();
    // The record is not cleared between the log-ins, so it must hold the full list twice, in the
    // same order.
    QCOMPARE(sent, expected + expected);
}

void tst_NodeFollower::events_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("logged");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("returned");

    QTest::newRow("an error event of a motor")
        << "Stage1.X1>System _ErrorStop Failsafe limit ditected."
        << "Stage1.X1: _ErrorStop Failsafe limit ditected."
        << ""
        << "";
    // Only the channel Stage1.X1 is followed, yet its controller Stage1 is heard too.
    QTest::newRow("an error event of the controller node, sent to the program")
        << "Stage1>Vexlor _ErrorNoReply"
        << "Stage1: _ErrorNoReply"
        << ""
        << "";
    QTest::newRow("an error event of a node not followed") << "Other>System _ErrorStop x"
                                                           << ""
                                                           << ""
                                                           << "";
    QTest::newRow("an error reply is no event") << "Stage1.X1>Vexlor @ErrorStop x"
                                                << ""
                                                << ""
                                                << "";
    QTest::newRow("the node leaves") << "Stage1>Vexlor _Disconnected"
                                     << ""
                                     << "Stage1"
                                     << "";
    QTest::newRow("the node is back") << "Stage1>Vexlor _Connected"
                                      << ""
                                      << ""
                                      << "Stage1";
    // Leaving is reported for the part before the dot, so the same event from Stage1 counts and
    // from Stage1.X1 does not.
    QTest::newRow("a channel does not leave by itself") << "Stage1.X1>Vexlor _Disconnected"
                                                        << ""
                                                        << ""
                                                        << "";
    QTest::newRow("a node not followed leaves") << "Other>Vexlor _Disconnected"
                                                << ""
                                                << ""
                                                << "";
    QTest::newRow("other events say nothing") << "Stage1.X1>System _ChangedValue 12"
                                              << ""
                                              << ""
                                              << "";
}

void tst_NodeFollower::events()
{
    QFETCH(QString, line);
    QFETCH(QString, logged);
    QFETCH(QString, left);
    QFETCH(QString, returned);

    NodeFollower follower;
    // Stage1 is not listed itself: the rows that expect it to be heard rely on it being derived
    // from Stage1.X1.
    follower.setup({QStringLiteral("Stage1.X1"), QStringLiteral("Stage2")}, {},
                   [](const QString &, const QString &) { return true; });
    QStringList said;
    // A failed QCOMPARE in here leaves only the lambda, but it still marks the test as failed.
    connect(&follower, &NodeFollower::log, this, [&said](const QString &msg, const QColor &c) {
        QCOMPARE(c, QColor(255, 0, 0));
        said.append(msg);
    });
    // A spy records only what is emitted after it is made, so both must exist before takeEvent.
    QSignalSpy leaving(&follower, &NodeFollower::nodeLeft);
    QSignalSpy returning(&follower, &NodeFollower::nodeReturned);
    AMsg msg;
    // Rows that expect silence must parse too, or a malformed line would pass for an ignored
    // event.
    QVERIFY(msg.parse(line));
    // Messages of another kind never reach the follower, and the checks below then expect no
    // signal.
    if (msg.kind == AMsg::Event)
        follower.takeEvent(msg);
    QCOMPARE(said, logged.isEmpty() ? QStringList() : QStringList {logged});
    QCOMPARE(leaving.count(), left.isEmpty() ? 0 : 1);
    // The count check above returns on a mismatch, so at(0) is reached only when one emission
    // exists.
    if (!left.isEmpty())
        QCOMPARE(leaving.at(0).at(0).toString(), left);
    QCOMPARE(returning.count(), returned.isEmpty() ? 0 : 1);
    if (!returned.isEmpty())
        QCOMPARE(returning.at(0).at(0).toString(), returned);
}

// No GUI application is needed: QColor is a plain value type.
QTEST_GUILESS_MAIN(tst_NodeFollower)
#include "tst_nodefollower.moc"
