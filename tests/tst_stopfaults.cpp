// Stops under faults, through the real main window, a virtual controller and a STARS-like server
// on the loopback address that tells followers when a node comes and goes: the server restarting
// while a motor moves, with the program logging in before the motor's node; the motor's node
// leaving while the stick moves on; and the order of the lines a returning node gets.
#include "stars/stars.h"
#include "tests/bodyfixture.h"
#include "tests/panelprobe.h"
#include "tests/scriptednode.h"
#include "tests/virtualgamepad.h"

#include <QTest>
#include <memory>

namespace {

const QByteArray keys = "k0\nk1\nk2\n";
constexpr int leftX = 0;

const QByteArray controls = "CONTROLLER C1 \"*\" \"*\"\n"
                            "BUTTON A_LX leftx \"Left X\"\n";
const QByteArray jogLine = "JOG J1 \"X jog\" C1 A_LX Stage1.X1 \"MoveAt {value}\" Stop max=1000\n";
const QByteArray driveLine = "DRIVE D1 \"X drive\" C1 A_LX Stage1.X1 ScanCw ScanCcw Stop\n";
const QByteArray stopLine = "Vexlor>Stage1.X1 Stop";

// The lines of a move: the jog's values or the drive's directions.
bool isMove(const QByteArray &line)
{
    return line.startsWith("Vexlor>Stage1.X1 MoveAt") || line.startsWith("Vexlor>Stage1.X1 Scan");
}

} // namespace

class tst_StopFaults : public BodyFixture
{
    Q_OBJECT

public:
    tst_StopFaults()
        : BodyFixture(keys)
    {
    }

private slots:
    void initTestCase() { prepare(); }
    void init();
    void cleanup();

    void serverRestartsBeforeTheNode_data();
    void serverRestartsBeforeTheNode();
    void nodeLeavesWhileTheStickMovesOn_data();
    void nodeLeavesWhileTheStickMovesOn();

private:
    // The window with `motion` on Stage1.X1, the node logged in, the stick pushed out and the
    // move at the node.
    void startMoving(const QByteArray &motion, const QByteArray &more = QByteArray());
    // A stick reading of `fraction` of full travel.
    bool stick(double fraction);

    std::unique_ptr<VirtualGamepad> pad_;
    std::unique_ptr<ScriptedNode> node_;
};

void tst_StopFaults::init()
{
    startServer();
    // As a real server does: a line for a node that is not there comes back.
    server_->setBounceUnknown(true);
}

void tst_StopFaults::cleanup()
{
    pad_.reset();
    node_.reset();
    stopWindowAndServer();
}

bool tst_StopFaults::stick(double fraction)
{
    return pad_->setAxis(leftX, qint16(std::lround(fraction * 32767)));
}

void tst_StopFaults::startMoving(const QByteArray &motion, const QByteArray &more)
{
    node_ = std::make_unique<ScriptedNode>("Stage1");
    QVERIFY(node_->logIn(port_));
    startBody(controls + motion + more + "STARS_Reconnect 1\n");
    if (QTest::currentTestFailed())
        return;
    pad_ = std::make_unique<VirtualGamepad>(QStringLiteral("Fault Pad"));
    QVERIFY(pad_->isAttached());
    QTRY_VERIFY(panelValueLabel(*body_, 0, QStringLiteral("leftx")));
    QTRY_VERIFY(!latestText(panelValueLabel(*body_, 0, QStringLiteral("leftx"))).isEmpty());
    // The server follows the node for the program before the motor moves.
    QTRY_VERIFY(server_->messageLines().contains("Vexlor>System flgon Stage1"));
    QVERIFY(stick(0.55));
    QTRY_VERIFY(std::any_of(node_->lines().cbegin(), node_->lines().cend(), isMove));
}

void tst_StopFaults::serverRestartsBeforeTheNode_data()
{
    QTest::addColumn<QByteArray>("motion");
    QTest::newRow("jog") << jogLine;
    QTest::newRow("drive") << driveLine;
}

// The server goes while the motor moves, and the stick comes back to rest meanwhile: the stop
// cannot go out. The program logs in to the new server before the motor's node does; the stop
// it sends first is bounced ("Stage1 is down"), and must reach the node when the node is back.
void tst_StopFaults::serverRestartsBeforeTheNode()
{
    QFETCH(QByteArray, motion);
    startMoving(motion);
    if (QTest::currentTestFailed())
        return;

    server_.reset();
    QTRY_VERIFY(!body_->stars_->client()->isConnected());
    QVERIFY(stick(0.0));
    QTRY_VERIFY(logMessages(*body_).join(u'\n').contains(
        QLatin1String("Stars: Stage1.X1 Stop (not sent: ")));

    // The new server on the same port, without the node.
    server_ = std::make_unique<StarsServer>();
    server_->setKeyFile(keyFile());
    server_->setBounceUnknown(true);
    QVERIFY(server_->listen(port_));
    QTRY_VERIFY_WITH_TIMEOUT(body_->stars_->client()->isConnected(), 10000);
    // The owed stop went first, and the server answered for the node that is not there.
    QTRY_VERIFY(server_->messageLines().contains(stopLine));
    QCOMPARE(server_->messageLines().first(), stopLine);
    QTRY_VERIFY(server_->messageLines().contains("Vexlor>System flgon Stage1"));

    const qsizetype before = node_->count(stopLine);
    node_->leave();
    QVERIFY(node_->logIn(port_));
    QTRY_COMPARE(node_->count(stopLine), before + 1);
    const QList<QByteArray> lines = node_->lines();
    QVERIFY(std::none_of(lines.cbegin() + lines.lastIndexOf(stopLine), lines.cend(), isMove));
}

void tst_StopFaults::nodeLeavesWhileTheStickMovesOn_data()
{
    QTest::addColumn<QByteArray>("motion");
    QTest::newRow("jog") << jogLine;
    QTest::newRow("drive") << driveLine;
}

// The node leaves while its motor moves; the stick comes back to rest and then goes out
// again, the other way, before the node is back. Nothing goes to the node while it is away; when
// it is back its stop goes first, before the reading's query, and no move follows on its own.
void tst_StopFaults::nodeLeavesWhileTheStickMovesOn()
{
    QFETCH(QByteArray, motion);
    int asked = 0;
    startMoving(motion, "WATCH X \"Stage X\" Stage1.X1 ask=GetValue\n");
    if (QTest::currentTestFailed())
        return;
    node_->answer = [&asked](const QByteArray &line) -> QByteArray {
        if (line != "Vexlor>Stage1.X1 GetValue")
            return QByteArray();
        return "Stage1.X1>Vexlor @GetValue " + QByteArray::number(++asked);
    };

    node_->leave();
    QTRY_VERIFY(logMessages(*body_).contains(
        QStringLiteral("Stage1 left the server while moving: its stop goes out when it is back")));
    server_->clearReceived();
    QVERIFY(stick(0.0));
    QTRY_VERIFY(latestText(panelValueLabel(*body_, 0, QStringLiteral("leftx")))
                    .startsWith(QLatin1String("0")));
    QVERIFY(stick(-0.31));
    QTRY_VERIFY(logMessages(*body_).contains(
        QStringLiteral("X %1 does not move: Stage1 is not on the server, and its stop goes first "
                       "when it is back")
            .arg(motion == jogLine ? QStringLiteral("jog") : QStringLiteral("drive"))));
    const QList<QByteArray> whileAway = server_->nodeLines();
    QVERIFY2(std::none_of(whileAway.cbegin(), whileAway.cend(), isMove),
             whileAway.join('\n').constData());

    const qsizetype seen = node_->lines().size();
    QVERIFY(node_->logIn(port_));
    QTRY_VERIFY(node_->lines().mid(seen).contains(stopLine));
    QTRY_VERIFY(node_->lines().mid(seen).contains("Vexlor>Stage1.X1 GetValue"));
    const QList<QByteArray> back = node_->lines().mid(seen);
    QCOMPARE(back.first(), stopLine);
    QVERIFY2(std::none_of(back.cbegin(), back.cend(), isMove), back.join('\n').constData());
}

QTEST_MAIN(tst_StopFaults)
#include "tst_stopfaults.moc"
