// The answers of nodes to the program's commands: refusals and the server's "is down" said in
// red, once a second at most per node and command, on a clock the test moves.
#include "nodes/replylog.h"
#include "stars/amsg.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// A sent command ("node text"), a received line, or a step of the clock ("+ms").
using Steps = QStringList;

} // namespace

// Each row is replayed on a new ReplyLog, so neither the commands sent nor the times of earlier
// refusals carry over from one row to the next.
class tst_ReplyLog : public QObject
{
    Q_OBJECT

private slots:
    void refusalsAreSaid_data();
    void refusalsAreSaid();
};

void tst_ReplyLog::refusalsAreSaid_data()
{
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<QStringList>("logged");
    // Counts the refused signal, which is not held to once a second as the log lines are, so it
    // can exceed the number of lines logged.
    QTest::addColumn<int>("refusals");

    QTest::newRow("a driver's refusal")
        << Steps {"> Stage1.X1 ScanCw", "Stage1.X1>Vexlor @ScanCw Er: Busy."}
        << QStringList {"Stage1.X1 refused ScanCw: Busy."} << 1;
    QTest::newRow("the server answers for a node that is down")
        << Steps {"> Stage2X ScanCw", "System>Vexlor @ScanCw Er: Stage2X is down."}
        << QStringList {"Stage2X is down: ScanCw not done"} << 1;
    // The server names the node without its channel, so one answer matches both sent commands: one
    // line is logged, but refused comes twice.
    QTest::newRow("a node with a channel is down by its name")
        << Steps {"> Stage1.X1 ScanCw", "> Stage1.X2 ScanCw",
                  "System>Vexlor @ScanCw Er: Stage1 is down."}
        << QStringList {"Stage1 is down: ScanCw not done"} << 2;
    QTest::newRow("the server repeats the parameters before its answer")
        << Steps {"> Shutter SetValue 1", "System>Vexlor @SetValue 1 Er: Shutter is down."}
        << QStringList {"Shutter is down: SetValue not done"} << 1;
    QTest::newRow("a command with parameters is known by its word")
        << Steps {"> Shutter SetValue 1", "Shutter>Vexlor @SetValue Er: Interlocked"}
        << QStringList {"Shutter refused SetValue: Interlocked"} << 1;
    QTest::newRow("a success says nothing")
        << Steps {"> Stage1.X1 ScanCw",
                  "Stage1.X1>Vexlor @ScanCw Ok:", "Stage1.X1>Vexlor @ScanCw 1"}
        << QStringList() << 0;
    // Both halves must match a sent command: the first reply has the right node with another
    // command, the second the right command from another channel.
    QTest::newRow("a reply to a command not sent says nothing")
        << Steps {"> Stage1.X1 ScanCw", "Stage1.X1>Vexlor @ScanCcw Er: Busy.",
                  "Stage1.X2>Vexlor @ScanCw Er: Busy."}
        << QStringList() << 0;
    QTest::newRow("the server's other answers say nothing")
        << Steps {"> Stage1.X1 ScanCw",
                  "System>Vexlor @flgon Er: Node Stage1.X1 is already in the list.",
                  "System>Vexlor @ScanCw Er: Stage9 is down."}
        << QStringList() << 0;
    QTest::newRow("an event with Er: is no reply")
        << Steps {"> Stage1.X1 ScanCw", "Stage1.X1>Vexlor _ScanCw Er: Busy."} << QStringList() << 0;
    // With the clock starting at 5000, the answers come at 5000, 5999 and 6000. The second is held
    // back, the third is exactly 1000 ms after the first and is said again, and all three count as
    // refusals.
    QTest::newRow("the same refusal within a second is said once")
        << Steps {"> Stage2X ScanCw",
                  "System>Vexlor @ScanCw Er: Stage2X is down.",
                  "+999",
                  "System>Vexlor @ScanCw Er: Stage2X is down.",
                  "+1",
                  "System>Vexlor @ScanCw Er: Stage2X is down."}
        << QStringList {"Stage2X is down: ScanCw not done", "Stage2X is down: ScanCw not done"}
        << 3;
    // All four replies come at the same instant. Only the last repeats both node and command of an
    // earlier one, so three lines are logged for four refusals.
    QTest::newRow("each node and command has its own second")
        << Steps {"> Stage1.X1 ScanCw",
                  "> Stage1.X1 Stop",
                  "> Stage1.X2 ScanCw",
                  "Stage1.X1>Vexlor @ScanCw Er: Busy.",
                  "Stage1.X1>Vexlor @Stop Er: Busy.",
                  "Stage1.X2>Vexlor @ScanCw Er: Busy.",
                  "Stage1.X1>Vexlor @ScanCw Er: Busy."}
        << QStringList {"Stage1.X1 refused ScanCw: Busy.", "Stage1.X1 refused Stop: Busy.",
                        "Stage1.X2 refused ScanCw: Busy."}
        << 4;
}

void tst_ReplyLog::refusalsAreSaid()
{
    QFETCH(Steps, steps);
    QFETCH(QStringList, logged);
    QFETCH(int, refusals);

    ReplyLog replies;
    qint64 now = 5000;
    // The clock reads now by reference, so a "+ms" step moves the time ReplyLog sees without
    // setting the clock again.
    replies.setClock([&now] { return now; });
    QStringList said;
    connect(&replies, &ReplyLog::log, this, [&said](const QString &msg, const QColor &c) {
        // A failed comparison returns from this lambda only, so a line in another colour is also
        // missing from said.
        QCOMPARE(c, QColor(255, 0, 0));
        said.append(msg);
    });
    QSignalSpy refused(&replies, &ReplyLog::refused);
    for (const QString &step : std::as_const(steps)) {
        if (step.startsWith(u'+')) {
            now += step.mid(1).toLongLong();
        } else if (step.startsWith(QLatin1String("> "))) {
            const QString sent = step.mid(2);
            // "> Shutter SetValue 1" is split at the first space into the node "Shutter" and the
            // command "SetValue 1", parameters included.
            replies.sent(sent.section(u' ', 0, 0), sent.section(u' ', 1));
        } else {
            AMsg msg;
            QVERIFY(msg.parse(step));
            // Other kinds of message stop here, so the row with "_ScanCw" checks the kind AMsg
            // gives it, and takeReply never sees it.
            if (msg.kind == AMsg::Ans)
                replies.takeReply(msg);
        }
    }
    QCOMPARE(said, logged);
    QCOMPARE(refused.count(), refusals);
}

QTEST_GUILESS_MAIN(tst_ReplyLog)
#include "tst_replylog.moc"
