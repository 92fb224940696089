// The simulated motor stage: its controllers driven line by line on a clock the test sets, a stage
// node in this process logged in to the real starslite with a listener beside it, and the
// vexlor-stage program as a user starts it.
#include "tools/stage/stagenode.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include "socketlines.h"

#include <memory>

// Checks the simulated stage at three levels. StageController and StageMotor are called directly
// with times chosen by the test, so replies and events can be compared to the pulse. A StageNode
// in this process then talks through a real starslite to a raw socket listener, and last the built
// program is started with command-line arguments. The server tests share the key files written
// once by initTestCase; each starts its own server, and cleanup ends it after every data row. A
// listener must register with flgon before the stage connects or moves, or it misses the events
// the test waits for.
class tst_Stage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void controller_data();
    void controller();
    void direction_data();
    void direction();
    void onTheServer();
    void destroyedWhileConnected();
    void program_data();
    void program();
    void programMoves_data();
    void programMoves();
    void programArguments_data();
    void programArguments();

private:
    // Starts starslite on a free port; the port, or 0.
    quint16 startServer();
    // Logs a listener in as Vexlor; false when that failed.
    bool logIn(QTcpSocket &socket, quint16 port);

    // Declared before server_, so it is destroyed after it: the server process is gone before the
    // folder with the keys it was started on is deleted.
    QTemporaryDir dir_;
    // Set in initTestCase, which Qt Test runs before any _data function, so program_data can
    // already put the path into its rows.
    QString keyFolder_;
    // Empty in the tests that need no server. It is a member because the process has to outlive
    // startServer, and because cleanup must still reach it when a failed check has returned early
    // from a test.
    std::unique_ptr<QProcess> server_;
};

namespace {

// Read in text mode: a Windows program ends its printed lines with CR LF.
constexpr QIODevice::OpenMode textMode = QIODevice::ReadWrite | QIODevice::Text;

// How long a test waits for a line that comes by itself (the stage's events come on its own
// clock, every half second).
constexpr int waitMs = 10000;

// Fixes the wait at waitMs for the many one-argument calls in the tests. The call inside needs its
// "::", since within this namespace the plain name would find this function and hide the
// two-argument one from the header.
QByteArray readLine(QTcpSocket &socket)
{
    return ::readLine(socket, waitMs);
}

// Reads lines until one equals `line`; the lines before it, or an error text when it never came.
QList<QByteArray> readUntil(QTcpSocket &socket, const QByteArray &line)
{
    // The lines are collected so that a caller can check what came in between: an empty list means
    // the awaited line was the very next one. On failure the returned text takes the place of the
    // lines, so a comparison with the expected list fails and prints what was read instead.
    QList<QByteArray> before;
    // The count bounds the wait when other lines keep arriving, where the time-out of a single
    // read would not end it. A test that expects more lines than this before its target needs a
    // higher bound.
    for (int i = 0; i < 100; ++i) {
        const QByteArray next = readLine(socket);
        // An empty read is taken as the time-out, so the search ends at the first silence of
        // waitMs and does not wait again for every remaining turn.
        if (next.isEmpty())
            return {"no " + line + " after:", before.join(" | ")};
        if (next == line)
            return before;
        before.append(next);
    }
    // Reached when lines kept coming but none was the awaited one, which is a different failure
    // from silence and so has its own text.
    return {"no " + line + " within 100 lines"};
}

} // namespace

// Lays out the keys for all later tests. The node keys go into a subfolder, so that the temporary
// folder itself can serve as a key folder in which the nodes' files are missing.
void tst_Stage::initTestCase()
{
    QVERIFY(dir_.isValid());
    keyFolder_ = dir_.filePath(QStringLiteral("keys"));
    QVERIFY(QDir().mkpath(keyFolder_));
    // The server's challenge is 7: the second of two lines is the key.
    writeFile(keyFolder_ + "/Vexlor.key", "v-first\nv-second\n");
    // Two lines as in the listener's file, so a node that always took the first line would be
    // refused: the log-in of Stage1 also tests how the key is chosen.
    writeFile(keyFolder_ + "/Stage1.key", "s-first\ns-second\n");
    // One line is the other case: the same challenge of 7 has to end on it although the file has
    // no second line.
    writeFile(keyFolder_ + "/Stage2X.key", "x-only\n");
    // Kept outside keyFolder_. It can be read but does not match, so the refusal it provokes comes
    // from the server and not from opening the file.
    writeFile(dir_.filePath("wrong.key"), "nope\n");
}

// Runs after every row, passed or failed. The tests that kill the server themselves may leave it
// still ending, so the state is asked first, and the wait lets the process finish before its
// QProcess is destroyed, which would otherwise complain about a running process.
void tst_Stage::cleanup()
{
    if (server_ && server_->state() != QProcess::NotRunning) {
        server_->kill();
        server_->waitForFinished();
    }
    server_.reset();
}

// The new QProcess replaces any earlier one, so a test has one server at a time. Callers check the
// port against 0 before they use it, because a failed start is reported only through that value.
quint16 tst_Stage::startServer()
{
    server_ = std::make_unique<QProcess>();
    QString output;
    return startStarslite(*server_, keyFolder_, output, waitMs);
}

// The server speaks first: its greeting is the challenge, and the key sent back is the one that
// fits 7. A different greeting therefore counts as a failure here, rather than showing up later as
// a refused key. Once this returns true the reply has been consumed, so the next line read belongs
// to the test.
bool tst_Stage::logIn(QTcpSocket &socket, quint16 port)
{
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(waitMs) || readLine(socket) != "7")
        return false;
    socket.write("Vexlor v-second\n");
    return readLine(socket) == "System>Vexlor Ok:";
}

// Each row is one script run on a fresh controller. The times are arguments and not waits, so a
// script of several seconds runs at once and its positions are exact. Speed, ramp and step length
// are left at the motor's defaults, which the expected figures reveal: 1000 pulses/s (500 pulses
// in 500 ms), a ramp of 110 ms and a step of 100 pulses. Changing a default means recalculating
// these rows.
void tst_Stage::controller_data()
{
    QTest::addColumn<QByteArray>("node");
    // An empty list stands for a node that is itself the motor: commands then go to the node's own
    // name, without a channel after a dot.
    QTest::addColumn<QList<QByteArray>>("channels");
    // How many motors of the controller may move at the same time; with 1, a motor at rest is
    // refused as busy while its neighbour moves.
    QTest::addColumn<int>("maxMoving");
    // How long no line may have arrived before a poll does anything. The bound is inclusive: with
    // 100, a line at 1400 still lets the poll at 1500 send its events. 0 lets every poll through.
    QTest::addColumn<qint64>("quietMs");
    // The least time between two position reports of a moving motor. The report at the end of a
    // motion does not wait for it.
    QTest::addColumn<qint64>("valueIntervalMs");
    // Steps: "T < LINE" hands LINE to the controller at T ms, "T poll" polls it; the "> LINE"
    // lines after a step are what that step sends, all of it and in this order.
    QTest::addColumn<QByteArray>("script");

    // Shows the division of work between the two calls. The start event comes with the reply to
    // the command, while positions and the end of a motion are sent by a poll. So the motor is at
    // rest from 1110, and IsBusy says 0 at 1111, but the event follows with the poll at 1300.
    // Until the ramp is over a new move is refused, as at 1050. The poll at 900 is silent because
    // the last report was at 500 and the next is due at 1000.
    const QList<QByteArray> xy {"X1", "X2"};
    QTest::newRow("scan, events while moving, stop with a ramp")
        << QByteArray("Stage1") << xy << 1 << qint64(100) << qint64(500)
        << QByteArray("0 < Vexlor>Stage1.X1 ScanCw\n"
                      "> Stage1.X1>Vexlor @ScanCw Ok:\n"
                      "> Stage1.X1>System _ChangedIsBusy 1\n"
                      "200 poll\n"
                      "500 poll\n"
                      "> Stage1.X1>System _ChangedValue 500\n"
                      "600 < Vexlor>Stage1.X1 IsBusy\n"
                      "> Stage1.X1>Vexlor @IsBusy 1\n"
                      "900 poll\n"
                      "1000 poll\n"
                      "> Stage1.X1>System _ChangedValue 1000\n"
                      "1000 < Vexlor>Stage1.X1 Stop\n"
                      "> Stage1.X1>Vexlor @Stop Ok:\n"
                      "1050 < Vexlor>Stage1.X1 ScanCcw\n"
                      "> Stage1.X1>Vexlor @ScanCcw Er: Busy.\n"
                      "1100 < Vexlor>Stage1.X1 IsBusy\n"
                      "> Stage1.X1>Vexlor @IsBusy 1\n"
                      // The ramp of 110 ms from 1000 pulses/s covers 55 pulses.
                      "1111 < Vexlor>Stage1.X1 IsBusy\n"
                      "> Stage1.X1>Vexlor @IsBusy 0\n"
                      "1300 poll\n"
                      "> Stage1.X1>System _ChangedValue 1055\n"
                      "> Stage1.X1>System _ChangedIsBusy 0\n"
                      "1400 poll\n"
                      "1400 < Vexlor>Stage1.X1 GetValue\n"
                      "> Stage1.X1>Vexlor @GetValue 1055\n"
                      "1400 < Vexlor>Stage1.X1 ScanCcw\n"
                      "> Stage1.X1>Vexlor @ScanCcw Ok:\n"
                      "> Stage1.X1>System _ChangedIsBusy 1\n");
    // A refusal repeats the command with its parameters before the error, so the sender can tell
    // which line was refused. The closing GetValue proves that none of the refused commands
    // touched the motion: 90 ms at 1000 pulses/s is still 90, with neither the speed nor the
    // direction changed.
    QTest::newRow("every move and speed command refused while moving")
        << QByteArray("Stage1") << xy << 1 << qint64(100) << qint64(500)
        << QByteArray("0 < Vexlor>Stage1.X1 ScanCw\n"
                      "> Stage1.X1>Vexlor @ScanCw Ok:\n"
                      "> Stage1.X1>System _ChangedIsBusy 1\n"
                      "10 < Vexlor>Stage1.X1 ScanCw\n"
                      "> Stage1.X1>Vexlor @ScanCw Er: Busy.\n"
                      "20 < Vexlor>Stage1.X1 ScanCcw\n"
                      "> Stage1.X1>Vexlor @ScanCcw Er: Busy.\n"
                      "30 < Vexlor>Stage1.X1 SetSpeedAccTime 100,4000,100\n"
                      "> Stage1.X1>Vexlor @SetSpeedAccTime 100,4000,100 Er: Busy.\n"
                      "40 < Vexlor>Stage1.X1 JogMinus\n"
                      "> Stage1.X1>Vexlor @JogMinus Er: Busy.\n"
                      "50 < Vexlor>Stage1.X1 GoHome 0\n"
                      "> Stage1.X1>Vexlor @GoHome 0 Er: Busy.\n"
                      "60 < Vexlor>Stage1 SpeedHigh\n"
                      "> Stage1>Vexlor @SpeedHigh Er: Busy.\n"
                      // One busy flag for the controller: the other motor waits too.
                      "70 < Vexlor>Stage1.X2 ScanCw\n"
                      "> Stage1.X2>Vexlor @ScanCw Er: Busy.\n"
                      "80 < Vexlor>Stage1.X2 SetSpeed 300\n"
                      "> Stage1.X2>Vexlor @SetSpeed 300 Er: Busy.\n"
                      "90 < Vexlor>Stage1.X1 GetValue\n"
                      "> Stage1.X1>Vexlor @GetValue 90\n");
    // Each motor counts from its own start: at 600 the first has run 600 ms and stands at 600, the
    // second started at 100 and stands at -500. One poll reports both, in the order of the
    // channels.
    QTest::newRow("a controller that moves two motors at once")
        << QByteArray("Stage1") << xy << 2 << qint64(100) << qint64(500)
        << QByteArray("0 < Vexlor>Stage1.X1 ScanCw\n"
                      "> Stage1.X1>Vexlor @ScanCw Ok:\n"
                      "> Stage1.X1>System _ChangedIsBusy 1\n"
                      "100 < Vexlor>Stage1.X2 ScanCcw\n"
                      "> Stage1.X2>Vexlor @ScanCcw Ok:\n"
                      "> Stage1.X2>System _ChangedIsBusy 1\n"
                      "600 poll\n"
                      "> Stage1.X1>System _ChangedValue 600\n"
                      "> Stage1.X2>System _ChangedValue -500\n");
    // At 4000 pulses/s from 100, the poll at 1000 finds 900 ms of travel, 3600 pulses, and the
    // remaining 1400 take 350 ms more. GetValue at 1400 already answers 5000 though no poll has
    // noticed the switch yet. The poll then sends limit, error, position and end of motion in that
    // order. The limit event 0 comes with the first poll after the motor has left the switch,
    // ahead of the next position report.
    QTest::newRow("limit switch: the motor halts, the driver says so, the way back is free")
        << QByteArray("Stage1") << xy << 1 << qint64(100) << qint64(500)
        << QByteArray("0 < Vexlor>Stage1.X1 SetSpeed 4000\n"
                      "> Stage1.X1>Vexlor @SetSpeed 4000 Ok:\n"
                      "100 < Vexlor>Stage1.X1 ScanCw\n"
                      "> Stage1.X1>Vexlor @ScanCw Ok:\n"
                      "> Stage1.X1>System _ChangedIsBusy 1\n"
                      "1000 poll\n"
                      "> Stage1.X1>System _ChangedValue 3600\n"
                      // The switch at 5000 is reached at 1350.
                      "1400 < Vexlor>Stage1.X1 GetValue\n"
                      "> Stage1.X1>Vexlor @GetValue 5000\n"
                      "1500 poll\n"
                      "> Stage1.X1>System _ChangedIsLimit 1\n"
                      "> Stage1.X1>System _ErrorStop Failsafe limit ditected.\n"
                      "> Stage1.X1>System _ChangedValue 5000\n"
                      "> Stage1.X1>System _ChangedIsBusy 0\n"
                      "1600 < Vexlor>Stage1.X1 ScanCw\n"
                      "> Stage1.X1>Vexlor @ScanCw Er: Cw limit detected.\n"
                      "1700 < Vexlor>Stage1.X1 ScanCcw\n"
                      "> Stage1.X1>Vexlor @ScanCcw Ok:\n"
                      "> Stage1.X1>System _ChangedIsBusy 1\n"
                      "1800 poll\n"
                      "> Stage1.X1>System _ChangedIsLimit 0\n"
                      "2200 poll\n"
                      "> Stage1.X1>System _ChangedValue 3000\n");
    // The mirror of the row before, on the second channel and with no quiet time, so a poll may
    // follow a command in the same millisecond. The poll at 3000 reports where the ramp begins,
    // -3000, and the one at 4000 where it ended, 55 pulses further. The 1945 pulses left to the
    // switch are covered well before the poll at 6000.
    QTest::newRow("the minus switch")
        << QByteArray("Stage1") << xy << 1 << qint64(0) << qint64(500)
        << QByteArray("0 < Vexlor>Stage1.X2 JogMinus\n"
                      "> Stage1.X2>Vexlor @JogMinus Ok:\n"
                      "> Stage1.X2>System _ChangedIsBusy 1\n"
                      "3000 < Vexlor>Stage1.X2 Stop\n"
                      "> Stage1.X2>Vexlor @Stop Ok:\n"
                      "3000 poll\n"
                      "> Stage1.X2>System _ChangedValue -3000\n"
                      "4000 poll\n"
                      "> Stage1.X2>System _ChangedValue -3055\n"
                      "> Stage1.X2>System _ChangedIsBusy 0\n"
                      "4000 < Vexlor>Stage1.X2 SetSpeedAccTime 100,2000,200\n"
                      "> Stage1.X2>Vexlor @SetSpeedAccTime 100,2000,200 Ok:\n"
                      "4000 < Vexlor>Stage1.X2 ScanCcw\n"
                      "> Stage1.X2>Vexlor @ScanCcw Ok:\n"
                      "> Stage1.X2>System _ChangedIsBusy 1\n"
                      "6000 poll\n"
                      "> Stage1.X2>System _ChangedIsLimit 1\n"
                      "> Stage1.X2>System _ErrorStop Failsafe limit ditected.\n"
                      "> Stage1.X2>System _ChangedValue -5000\n"
                      "> Stage1.X2>System _ChangedIsBusy 0\n"
                      "6000 < Vexlor>Stage1.X2 ScanCcw\n"
                      "> Stage1.X2>Vexlor @ScanCcw Er: Ccw limit detected.\n");
    // The lines are spaced so that every poll but the last comes less than 100 ms after one: 50,
    // 60, 70, 90 and 60 ms, then 100 ms at 5140. The motor itself is not held up. It reaches 5000
    // at 5000, so the same ScanCw is refused as busy at 4950 and for the switch at 5040, a full
    // 100 ms before the events tell anybody.
    QTest::newRow("deaf while lines keep coming, a limit switch included")
        << QByteArray("Stage1") << xy << 1 << qint64(100) << qint64(500)
        << QByteArray("0 < Vexlor>Stage1.X1 ScanCw\n"
                      "> Stage1.X1>Vexlor @ScanCw Ok:\n"
                      "> Stage1.X1>System _ChangedIsBusy 1\n"
                      "4550 < Vexlor>Stage1.X1 hello\n"
                      "> Stage1.X1>Vexlor @hello Er: Bad command or parameter\n"
                      "4600 poll\n"
                      "4640 < Vexlor>Stage1 hello\n"
                      "> Stage1>Vexlor @hello Er: Bad command or parameter\n"
                      "4700 poll\n"
                      // Not even replies and events, which a driver does not answer, let it poll.
                      "4730 < Vexlor>Stage1.X1 @GetValue 3\n"
                      "4800 poll\n"
                      "4810 < Someone>Stage1.X1 _ChangedValue 3\n"
                      "4900 poll\n"
                      "4950 < Vexlor>Stage1.X1 ScanCw\n"
                      "> Stage1.X1>Vexlor @ScanCw Er: Busy.\n"
                      "5040 < Vexlor>Stage1.X1 ScanCw\n"
                      "> Stage1.X1>Vexlor @ScanCw Er: Cw limit detected.\n"
                      "5100 poll\n"
                      "5140 poll\n"
                      "> Stage1.X1>System _ChangedIsLimit 1\n"
                      "> Stage1.X1>System _ErrorStop Failsafe limit ditected.\n"
                      "> Stage1.X1>System _ChangedValue 5000\n"
                      "> Stage1.X1>System _ChangedIsBusy 0\n");
    // The counterpart of the row before: with a quiet time of 0, the poll 10 ms after a line sends
    // the overdue position, 560 at 560 ms.
    QTest::newRow("a driver that polls whatever comes")
        << QByteArray("Stage1") << xy << 1 << qint64(0) << qint64(500)
        << QByteArray("0 < Vexlor>Stage1.X1 ScanCw\n"
                      "> Stage1.X1>Vexlor @ScanCw Ok:\n"
                      "> Stage1.X1>System _ChangedIsBusy 1\n"
                      "550 < Vexlor>Stage1.X1 hello\n"
                      "> Stage1.X1>Vexlor @hello Er: Bad command or parameter\n"
                      "560 poll\n"
                      "> Stage1.X1>System _ChangedValue 560\n");
    // An unknown channel is answered by the controller node, which names the channel as down.
    // Lines for another node, such as Stage2, and lines without a destination get no answer at
    // all, so no expected line follows them. The last IsBusy makes sure that none of the malformed
    // commands started a motion.
    QTest::newRow("unknown commands, channels and parameters")
        << QByteArray("Stage1") << xy << 1 << qint64(100) << qint64(500)
        << QByteArray("0 < Vexlor>Stage1.X1 Frobnicate\n"
                      "> Stage1.X1>Vexlor @Frobnicate Er: Bad command or parameter\n"
                      "0 < Vexlor>Stage1.Nope GetValue\n"
                      "> Stage1>Vexlor @GetValue Er: Stage1.Nope is down.\n"
                      "0 < Vexlor>Stage1.X1 ScanCw 5\n"
                      "> Stage1.X1>Vexlor @ScanCw 5 Er: Bad command or parameter\n"
                      "0 < Vexlor>Stage1.X1 SetSpeedAccTime 100,fast,100\n"
                      "> Stage1.X1>Vexlor @SetSpeedAccTime 100,fast,100 Er: Bad command or "
                      "parameter\n"
                      "0 < Vexlor>Stage1.X1 SetSpeedAccTime 100,2000\n"
                      "> Stage1.X1>Vexlor @SetSpeedAccTime 100,2000 Er: Bad command or parameter\n"
                      "0 < Vexlor>Stage1.X1 SetSpeed -5\n"
                      "> Stage1.X1>Vexlor @SetSpeed -5 Er: Bad command or parameter\n"
                      "0 < Vexlor>Stage1.X1 GoHome\n"
                      "> Stage1.X1>Vexlor @GoHome Er: Bad command or parameter\n"
                      // The step speeds belong to the controller node.
                      "0 < Vexlor>Stage1.X1 SpeedHigh\n"
                      "> Stage1.X1>Vexlor @SpeedHigh Er: Bad command or parameter\n"
                      "0 < Vexlor>Stage1 GetValue\n"
                      "> Stage1>Vexlor @GetValue Er: Bad command or parameter\n"
                      "0 < Vexlor>Stage2 GetValue\n"
                      "0 < Vexlor>Stage1.X1\n"
                      "> Stage1.X1>Vexlor @ Er: Bad command or parameter\n"
                      "0 < no destination\n"
                      "0 < Vexlor>Stage1.X1 IsBusy\n"
                      "> Stage1.X1>Vexlor @IsBusy 0\n");
    // The positions show the step speeds: SpeedHigh covers 1000 pulses in 500 ms, so 2000
    // pulses/s, and SpeedLow covers 100 in the same time, so 200. After StopEmergency the position
    // stays at 1000, with no ramp added as Stop would. The final report is sent although its value
    // is the same as the one before, so a watcher always gets a position together with the end of
    // the motion.
    QTest::newRow("step speeds set every motor of the controller")
        << QByteArray("Stage1") << xy << 2 << qint64(100) << qint64(500)
        << QByteArray("0 < Vexlor>Stage1 SpeedHigh\n"
                      "> Stage1>Vexlor @SpeedHigh Ok:\n"
                      "0 < Vexlor>Stage1.X1 ScanCw\n"
                      "> Stage1.X1>Vexlor @ScanCw Ok:\n"
                      "> Stage1.X1>System _ChangedIsBusy 1\n"
                      "0 < Vexlor>Stage1.X2 ScanCw\n"
                      "> Stage1.X2>Vexlor @ScanCw Ok:\n"
                      "> Stage1.X2>System _ChangedIsBusy 1\n"
                      "500 poll\n"
                      "> Stage1.X1>System _ChangedValue 1000\n"
                      "> Stage1.X2>System _ChangedValue 1000\n"
                      "500 < Vexlor>Stage1.X1 StopEmergency\n"
                      "> Stage1.X1>Vexlor @StopEmergency Ok:\n"
                      "500 < Vexlor>Stage1.X2 StopEmergency\n"
                      "> Stage1.X2>Vexlor @StopEmergency Ok:\n"
                      "600 poll\n"
                      "> Stage1.X1>System _ChangedValue 1000\n"
                      "> Stage1.X1>System _ChangedIsBusy 0\n"
                      "> Stage1.X2>System _ChangedValue 1000\n"
                      "> Stage1.X2>System _ChangedIsBusy 0\n"
                      "600 < Vexlor>Stage1 SpeedLow\n"
                      "> Stage1>Vexlor @SpeedLow Ok:\n"
                      "600 < Vexlor>Stage1.X2 ScanCcw\n"
                      "> Stage1.X2>Vexlor @ScanCcw Ok:\n"
                      "> Stage1.X2>System _ChangedIsBusy 1\n"
                      "1100 < Vexlor>Stage1.X2 GetValue\n"
                      "> Stage1.X2>Vexlor @GetValue 900\n");
    // GoHome ends exactly on 0 and without a ramp: 555 pulses at 2000 pulses/s take 277.5 ms, and
    // after 200 ms 400 of them are done, leaving 155. A second GoHome at 0 is answered Ok but
    // starts nothing, so it brings no busy event and the next poll is silent.
    QTest::newRow("the example's words on a node that is its motor")
        << QByteArray("Stage2X") << QList<QByteArray>() << 1 << qint64(100) << qint64(500)
        << QByteArray("0 < Vexlor>Stage2X JogPlus\n"
                      "> Stage2X>Vexlor @JogPlus Ok:\n"
                      "> Stage2X>System _ChangedIsBusy 1\n"
                      "500 < Vexlor>Stage2X Stop\n"
                      "> Stage2X>Vexlor @Stop Ok:\n"
                      "800 poll\n"
                      "> Stage2X>System _ChangedValue 555\n"
                      "> Stage2X>System _ChangedIsBusy 0\n"
                      "800 < Vexlor>Stage2X SetSpeed 2000\n"
                      "> Stage2X>Vexlor @SetSpeed 2000 Ok:\n"
                      "800 < Vexlor>Stage2X GoHome 0\n"
                      "> Stage2X>Vexlor @GoHome 0 Ok:\n"
                      "> Stage2X>System _ChangedIsBusy 1\n"
                      // From 555 at 2000 pulses/s, home at 1077.5.
                      "1000 < Vexlor>Stage2X GetValue\n"
                      "> Stage2X>Vexlor @GetValue 155\n"
                      "1200 poll\n"
                      "> Stage2X>System _ChangedValue 0\n"
                      "> Stage2X>System _ChangedIsBusy 0\n"
                      "1200 < Vexlor>Stage2X GoHome 0\n"
                      "> Stage2X>Vexlor @GoHome 0 Ok:\n"
                      "1300 poll\n"
                      "1300 < Vexlor>Stage2X SpeedLow\n"
                      "> Stage2X>Vexlor @SpeedLow Ok:\n"
                      "1300 < Vexlor>Stage2X JogMinus\n"
                      "> Stage2X>Vexlor @JogMinus Ok:\n"
                      "> Stage2X>System _ChangedIsBusy 1\n"
                      "1800 poll\n"
                      "> Stage2X>System _ChangedValue -100\n");
    // JogSpeed is accepted while the motor runs, where ScanCw is refused, and changing the speed
    // sends no second busy event. The position is carried over the change: 300 after the first
    // second, then 500 ms at -600 bring it back to 0. Speed 0 acts as a stop with the usual ramp,
    // 600 pulses/s over 110 ms, so 33 pulses more.
    QTest::newRow("a jog by speed changes its speed while it runs")
        << QByteArray("Stage2X") << QList<QByteArray>() << 1 << qint64(100) << qint64(500)
        << QByteArray("0 < Vexlor>Stage2X JogSpeed 300\n"
                      "> Stage2X>Vexlor @JogSpeed 300 Ok:\n"
                      "> Stage2X>System _ChangedIsBusy 1\n"
                      "1000 < Vexlor>Stage2X JogSpeed -600\n"
                      "> Stage2X>Vexlor @JogSpeed -600 Ok:\n"
                      "1000 < Vexlor>Stage2X ScanCw\n"
                      "> Stage2X>Vexlor @ScanCw Er: Busy.\n"
                      "1500 < Vexlor>Stage2X GetValue\n"
                      "> Stage2X>Vexlor @GetValue 0\n"
                      "1500 < Vexlor>Stage2X JogSpeed 0\n"
                      "> Stage2X>Vexlor @JogSpeed 0 Ok:\n"
                      "1800 poll\n"
                      "> Stage2X>System _ChangedValue -33\n"
                      "> Stage2X>System _ChangedIsBusy 0\n");
    // A move to a target has no ramp at its end: 700 pulses take 700 ms and IsBusy is 0 at that
    // very moment. The relative move starts from the reached position, 700 - 250 = 450, which it
    // reaches at 1050. A Stop on the way gives up the target: 200 pulses after 200 ms, plus the
    // ramp of 55, make -255. The malformed commands at the end come while nothing moves, so their
    // refusal cannot be the busy one.
    QTest::newRow("absolute and relative moves: busy while moving, at rest on the target")
        << QByteArray("Stage1") << xy << 1 << qint64(100) << qint64(500)
        << QByteArray("0 < Vexlor>Stage1.X1 SetValue 700\n"
                      "> Stage1.X1>Vexlor @SetValue 700 Ok:\n"
                      "> Stage1.X1>System _ChangedIsBusy 1\n"
                      "200 < Vexlor>Stage1.X1 SetValue 100\n"
                      "> Stage1.X1>Vexlor @SetValue 100 Er: Busy.\n"
                      "210 < Vexlor>Stage1.X1 SetValueREL 5\n"
                      "> Stage1.X1>Vexlor @SetValueREL 5 Er: Busy.\n"
                      // One busy flag for the controller.
                      "220 < Vexlor>Stage1.X2 SetValue 5\n"
                      "> Stage1.X2>Vexlor @SetValue 5 Er: Busy.\n"
                      "230 < Vexlor>Stage1.X1 JogCcw\n"
                      "> Stage1.X1>Vexlor @JogCcw Er: Busy.\n"
                      "240 < Vexlor>Stage1.X1 SetJogPulse 50\n"
                      "> Stage1.X1>Vexlor @SetJogPulse 50 Er: Busy.\n"
                      "500 poll\n"
                      "> Stage1.X1>System _ChangedValue 500\n"
                      "700 < Vexlor>Stage1.X1 IsBusy\n"
                      "> Stage1.X1>Vexlor @IsBusy 0\n"
                      "800 poll\n"
                      "> Stage1.X1>System _ChangedValue 700\n"
                      "> Stage1.X1>System _ChangedIsBusy 0\n"
                      "800 < Vexlor>Stage1.X1 SetValueREL -250\n"
                      "> Stage1.X1>Vexlor @SetValueREL -250 Ok:\n"
                      "> Stage1.X1>System _ChangedIsBusy 1\n"
                      "1000 < Vexlor>Stage1.X1 GetValue\n"
                      "> Stage1.X1>Vexlor @GetValue 500\n"
                      "1200 poll\n"
                      "> Stage1.X1>System _ChangedValue 450\n"
                      "> Stage1.X1>System _ChangedIsBusy 0\n"
                      // Where it is already: done, nothing moves.
                      "1200 < Vexlor>Stage1.X1 SetValue 450\n"
                      "> Stage1.X1>Vexlor @SetValue 450 Ok:\n"
                      "1300 poll\n"
                      // A Stop ends an absolute move short of its target, after the ramp.
                      "1300 < Vexlor>Stage1.X2 SetValue -1000\n"
                      "> Stage1.X2>Vexlor @SetValue -1000 Ok:\n"
                      "> Stage1.X2>System _ChangedIsBusy 1\n"
                      "1500 < Vexlor>Stage1.X2 Stop\n"
                      "> Stage1.X2>Vexlor @Stop Ok:\n"
                      "1700 poll\n"
                      "> Stage1.X2>System _ChangedValue -255\n"
                      "> Stage1.X2>System _ChangedIsBusy 0\n"
                      "1700 < Vexlor>Stage1.X1 SetValue 2.5\n"
                      "> Stage1.X1>Vexlor @SetValue 2.5 Er: Bad command or parameter\n"
                      "1700 < Vexlor>Stage1.X1 SetValue\n"
                      "> Stage1.X1>Vexlor @SetValue Er: Bad command or parameter\n"
                      "1700 < Vexlor>Stage1.X1 SetValueREL far\n"
                      "> Stage1.X1>Vexlor @SetValueREL far Er: Bad command or parameter\n"
                      "1700 < Vexlor>Stage1 SetValue 5\n"
                      "> Stage1>Vexlor @SetValue 5 Er: Bad command or parameter\n");
    // A target past the switch is accepted as long as the motor stands away from the switch, and
    // the motion then ends there like a scan. On the switch it is the direction that decides:
    // -6000 and a relative -1 lead further in and are refused, -4000 leads away and is accepted.
    QTest::newRow("absolute moves beyond a switch end on it")
        << QByteArray("Stage1") << xy << 1 << qint64(100) << qint64(500)
        << QByteArray("0 < Vexlor>Stage1.X1 SetValue -8000\n"
                      "> Stage1.X1>Vexlor @SetValue -8000 Ok:\n"
                      "> Stage1.X1>System _ChangedIsBusy 1\n"
                      "6000 poll\n"
                      "> Stage1.X1>System _ChangedIsLimit 1\n"
                      "> Stage1.X1>System _ErrorStop Failsafe limit ditected.\n"
                      "> Stage1.X1>System _ChangedValue -5000\n"
                      "> Stage1.X1>System _ChangedIsBusy 0\n"
                      "6000 < Vexlor>Stage1.X1 SetValue -6000\n"
                      "> Stage1.X1>Vexlor @SetValue -6000 Er: Ccw limit detected.\n"
                      "6000 < Vexlor>Stage1.X1 SetValueREL -1\n"
                      "> Stage1.X1>Vexlor @SetValueREL -1 Er: Ccw limit detected.\n"
                      "6000 < Vexlor>Stage1.X1 SetValue -4000\n"
                      "> Stage1.X1>Vexlor @SetValue -4000 Ok:\n"
                      "> Stage1.X1>System _ChangedIsBusy 1\n"
                      "7200 poll\n"
                      "> Stage1.X1>System _ChangedIsLimit 0\n"
                      "> Stage1.X1>System _ChangedValue -4000\n"
                      "> Stage1.X1>System _ChangedIsBusy 0\n");
    // The second step would lead from 100 to 6100, but the switch ends it at 5000, reached at
    // 5100. The step back is stopped after 100 ms: 5000 - 100 - 55 = 4845. The second motor still
    // steps by the default 100, although the first one was set to 6000. A length must be a whole
    // number above 0, and JogCw itself takes no parameter.
    QTest::newRow("jog steps of the set length, up to the switch")
        << QByteArray("Stage1") << xy << 1 << qint64(100) << qint64(500)
        << QByteArray("0 < Vexlor>Stage1.X1 JogCw\n"
                      "> Stage1.X1>Vexlor @JogCw Ok:\n"
                      "> Stage1.X1>System _ChangedIsBusy 1\n"
                      "50 < Vexlor>Stage1.X1 JogCcw\n"
                      "> Stage1.X1>Vexlor @JogCcw Er: Busy.\n"
                      "200 poll\n"
                      "> Stage1.X1>System _ChangedValue 100\n"
                      "> Stage1.X1>System _ChangedIsBusy 0\n"
                      "200 < Vexlor>Stage1.X1 SetJogPulse 6000\n"
                      "> Stage1.X1>Vexlor @SetJogPulse 6000 Ok:\n"
                      "200 < Vexlor>Stage1.X1 JogCw\n"
                      "> Stage1.X1>Vexlor @JogCw Ok:\n"
                      "> Stage1.X1>System _ChangedIsBusy 1\n"
                      "5200 poll\n"
                      "> Stage1.X1>System _ChangedIsLimit 1\n"
                      "> Stage1.X1>System _ErrorStop Failsafe limit ditected.\n"
                      "> Stage1.X1>System _ChangedValue 5000\n"
                      "> Stage1.X1>System _ChangedIsBusy 0\n"
                      "5200 < Vexlor>Stage1.X1 JogCw\n"
                      "> Stage1.X1>Vexlor @JogCw Er: Cw limit detected.\n"
                      "5200 < Vexlor>Stage1.X1 JogCcw\n"
                      "> Stage1.X1>Vexlor @JogCcw Ok:\n"
                      "> Stage1.X1>System _ChangedIsBusy 1\n"
                      // The ramp of 110 ms from 1000 pulses/s covers 55 pulses.
                      "5300 < Vexlor>Stage1.X1 Stop\n"
                      "> Stage1.X1>Vexlor @Stop Ok:\n"
                      "5500 poll\n"
                      "> Stage1.X1>System _ChangedIsLimit 0\n"
                      "> Stage1.X1>System _ChangedValue 4845\n"
                      "> Stage1.X1>System _ChangedIsBusy 0\n"
                      // Each motor keeps its own length.
                      "5500 < Vexlor>Stage1.X2 JogCcw\n"
                      "> Stage1.X2>Vexlor @JogCcw Ok:\n"
                      "> Stage1.X2>System _ChangedIsBusy 1\n"
                      "5700 poll\n"
                      "> Stage1.X2>System _ChangedValue -100\n"
                      "> Stage1.X2>System _ChangedIsBusy 0\n"
                      "5700 < Vexlor>Stage1.X1 SetJogPulse 0\n"
                      "> Stage1.X1>Vexlor @SetJogPulse 0 Er: Bad command or parameter\n"
                      "5700 < Vexlor>Stage1.X1 SetJogPulse -5\n"
                      "> Stage1.X1>Vexlor @SetJogPulse -5 Er: Bad command or parameter\n"
                      "5700 < Vexlor>Stage1.X1 SetJogPulse\n"
                      "> Stage1.X1>Vexlor @SetJogPulse Er: Bad command or parameter\n"
                      "5700 < Vexlor>Stage1.X1 JogCw 5\n"
                      "> Stage1.X1>Vexlor @JogCw 5 Er: Bad command or parameter\n");
    // The interval is counted from the last report: after the one at 200, the poll at 299 is one
    // millisecond early and silent, the one at 300 sends. At 400 the motor reaches its target, and
    // the position appears once, followed by the end of the motion. The poll at 450 then has
    // nothing to say.
    QTest::newRow("faster position reports when asked for")
        << QByteArray("Stage2X") << QList<QByteArray>() << 1 << qint64(0) << qint64(100)
        << QByteArray("0 < Vexlor>Stage2X SetValue -400\n"
                      "> Stage2X>Vexlor @SetValue -400 Ok:\n"
                      "> Stage2X>System _ChangedIsBusy 1\n"
                      "50 poll\n"
                      "100 poll\n"
                      "> Stage2X>System _ChangedValue -100\n"
                      "150 poll\n"
                      "200 poll\n"
                      "> Stage2X>System _ChangedValue -200\n"
                      "299 poll\n"
                      "300 poll\n"
                      "> Stage2X>System _ChangedValue -300\n"
                      "400 poll\n"
                      "> Stage2X>System _ChangedValue -400\n"
                      "> Stage2X>System _ChangedIsBusy 0\n"
                      "450 poll\n");
}

// What the controller answers and sends, step by step, against what a driver does.
void tst_Stage::controller()
{
    QFETCH(QByteArray, node);
    QFETCH(QList<QByteArray>, channels);
    QFETCH(int, maxMoving);
    QFETCH(qint64, quietMs);
    QFETCH(qint64, valueIntervalMs);
    QFETCH(QByteArray, script);

    // The switches lie at 5000 on both sides in all rows, so the scripts can count on them. What
    // is not set here stays at the defaults on which the rows' figures are built.
    StageController::Settings settings;
    settings.motor.cwLimit = 5000;
    settings.motor.ccwLimit = -5000;
    settings.maxMoving = maxMoving;
    settings.quietMs = quietMs;
    settings.motor.valueIntervalMs = valueIntervalMs;
    StageController stage(node, channels, settings);

    // What the last step sent and what the script says it should have sent. Both cover a single
    // step, so a line that comes one step too late fails at the step where it was missing.
    QList<QByteArray> sent;
    QList<QByteArray> expected;
    QByteArray step;
    // QVERIFY2 leaves only this lambda when it fails, not the test, which is why the loop asks
    // currentTestFailed after calling it. The order of the lines counts as well as their text.
    const auto check = [&] {
        QVERIFY2(sent == expected,
                 qPrintable("after \"" + step + "\":\n  sent     " + sent.join("\n           ")
                            + "\n  expected " + expected.join("\n           ")));
    };
    for (const QByteArray &line : script.split('\n')) {
        // The scripts end with a line break, so the split yields an empty last piece.
        if (line.isEmpty())
            continue;
        // Expected lines stand after their step, so they are only gathered here and compared once
        // the next step, or the end of the script, shows that the list is complete.
        if (line.startsWith("> ")) {
            expected.append(line.mid(2));
            continue;
        }
        // Judges the step before this one and has to come before expected is cleared and sent is
        // overwritten. On the first step both lists are still empty and it passes.
        check();
        if (QTest::currentTestFailed())
            return;
        step = line;
        expected.clear();
        // The first blank ends the time; everything after it is the action, whose own blanks
        // belong to the line handed over.
        const qsizetype blank = line.indexOf(' ');
        bool ok = false;
        const qint64 at = line.left(blank).toLongLong(&ok);
        QVERIFY2(ok, line.constData());
        const QByteArray what = line.mid(blank + 1);
        if (what == "poll")
            sent = stage.poll(at);
        else if (what.startsWith("< "))
            sent = stage.take(what.mid(2), at);
        else
            QFAIL(line.constData());
    }
    // The last step has no step after it to trigger its comparison; without this call its output
    // would go unchecked.
    check();
}

// Which way a motor runs, as a watcher reads it without a clock: a stop counts at once, though the
// motor still ramps down.
void tst_Stage::direction_data()
{
    // The commands are given 10 ms apart, so whatever follows a Stop in these rows falls within
    // the ramp of 110 ms.
    QTest::addColumn<QList<QByteArray>>("commands");
    QTest::addColumn<int>("expected");

    QTest::newRow("idle") << QList<QByteArray>() << 0;
    QTest::newRow("scan plus") << QList<QByteArray> {"ScanCw"} << 1;
    QTest::newRow("scan minus") << QList<QByteArray> {"ScanCcw"} << -1;
    QTest::newRow("ramping down after a stop") << QList<QByteArray> {"ScanCw", "Stop"} << 0;
    QTest::newRow("emergency stop") << QList<QByteArray> {"ScanCcw", "StopEmergency"} << 0;
    QTest::newRow("jog minus") << QList<QByteArray> {"JogSpeed -216"} << -1;
    QTest::newRow("jog reversed") << QList<QByteArray> {"JogSpeed 300", "JogSpeed -20"} << -1;
    QTest::newRow("jog speed zero") << QList<QByteArray> {"JogSpeed 300", "JogSpeed 0"} << 0;
    // JogSpeed is taken up again during the ramp, so the motor has a direction once more; compare
    // the last row, where a scan is refused in the same situation.
    QTest::newRow("jog restarted while ramping")
        << QList<QByteArray> {"JogSpeed 300", "Stop", "JogSpeed 50"} << 1;
    // ScanCcw comes 10 ms after the Stop, while the motor still ramps down, and is refused. The
    // result must be 0 and not -1: a refused command may not leave its direction behind.
    QTest::newRow("refused move leaves it idle")
        << QList<QByteArray> {"ScanCw", "Stop", "ScanCcw"} << 0;
}

void tst_Stage::direction()
{
    QFETCH(QList<QByteArray>, commands);
    QFETCH(int, expected);

    // A bare motor without a controller around it, so the quiet time and the limit on moving
    // motors play no part. The replies are dropped, since the rows judge only the direction left
    // after the last command.
    StageMotor motor;
    qint64 now = 0;
    for (const QByteArray &line : commands) {
        const qsizetype blank = line.indexOf(' ');
        const QByteArray name = blank < 0 ? line : line.left(blank);
        const QByteArray params = blank < 0 ? QByteArray() : line.mid(blank + 1);
        (void)motor.command(name, params, now, false);
        now += 10;
    }
    QCOMPARE(motor.direction(), expected);
}

// A stage node in this process on the real starslite: a listener that follows the motor gets its
// replies and events, and one that follows the controller node hears it come and go.
// A node that goes while logged in closes its connection as it goes, and the server tells its
// followers.
void tst_Stage::destroyedWhileConnected()
{
    const quint16 port = startServer();
    QVERIFY(port != 0);
    QTcpSocket listener;
    QVERIFY(logIn(listener, port));
    // Registered before the node exists, so that its very first connection is already reported to
    // the listener.
    listener.write("Vexlor>System flgon Stage1\n");
    QCOMPARE(readLine(listener),
             QByteArray("System>Vexlor @flgon Node Stage1 has been registered."));
    {
        // The inner block ends the node's life at a known point, with no call to
        // disconnectFromServer: the line read after the block can only come from its destruction.
        StageNode stage("Stage1", {"X1"});
        stage.connectToServer(QStringLiteral("127.0.0.1"), port, keyFolder_ + "/Stage1.key");
        QTRY_COMPARE_WITH_TIMEOUT(stage.state(), StageNode::State::LoggedIn, waitMs);
        QCOMPARE(readLine(listener), QByteArray("Stage1>Vexlor _Connected"));
    }
    QCOMPARE(readLine(listener), QByteArray("Stage1>Vexlor _Disconnected"));
}

// Follows one node through its whole life: log-in, motion into a switch, a disconnect on request,
// a second log-in and the loss of the server. The listener reads every line in turn, so an extra
// or missing event shifts the sequence and fails the next comparison.
void tst_Stage::onTheServer()
{
    const quint16 port = startServer();
    QVERIFY(port != 0);
    QTcpSocket listener;
    QVERIFY(logIn(listener, port));
    // Registers for the motor and for the controller node, which are separate names to the server:
    // motion events come under the first, connecting and disconnecting under the second. X2 is
    // left out on purpose for a later step.
    for (const QByteArray node : {"Stage1.X1", "Stage1"}) {
        listener.write("Vexlor>System flgon " + node + '\n');
        QCOMPARE(readLine(listener), "System>Vexlor @flgon Node " + node + " has been registered.");
    }

    StageController::Settings settings;
    // Near enough for the motor to run into it between the two clock settings of 500 and 1000.
    settings.motor.cwLimit = 600;
    StageNode stage("Stage1", {"X1", "X2"}, settings);
    // The node polls at its own pace, on the test's clock.
    qint64 now = 0;
    // The polls come from a real timer, but the motor's time stands still until the test changes
    // now. However long a reply takes to travel, the position at a given step is therefore exact.
    // Each event must be read before now is moved on, or the next poll skips over it.
    stage.setClock([&now] { return now; });
    stage.setPollInterval(10);
    QSignalSpy failed(&stage, &StageNode::failed);
    stage.connectToServer(QStringLiteral("127.0.0.1"), port, keyFolder_ + "/Stage1.key");
    QTRY_COMPARE_WITH_TIMEOUT(stage.state(), StageNode::State::LoggedIn, waitMs);
    QCOMPARE(readLine(listener), QByteArray("Stage1>Vexlor _Connected"));

    listener.write("Vexlor>Stage1.X1 ScanCw\n");
    QCOMPARE(readLine(listener), QByteArray("Stage1.X1>Vexlor @ScanCw Ok:"));
    QCOMPARE(readLine(listener), QByteArray("Stage1.X1>Vexlor _ChangedIsBusy 1"));
    listener.write("Vexlor>Stage1.X2 ScanCcw\n");
    QCOMPARE(readLine(listener), QByteArray("Stage1.X2>Vexlor @ScanCcw Er: Busy."));
    now = 500;
    // Many polls may happen while the clock shows 500, but the interval is counted on that same
    // clock, so the position is sent once.
    QCOMPARE(readLine(listener), QByteArray("Stage1.X1>Vexlor _ChangedValue 500"));
    // The motor runs into its switch at 600 by itself.
    now = 1000;
    // The clock jumped from 500 to 1000, past the moment the switch was reached. The position
    // still ends at 600, since the switch cuts the motion off and not the poll that discovers it.
    QCOMPARE(readLine(listener), QByteArray("Stage1.X1>Vexlor _ChangedIsLimit 1"));
    QCOMPARE(readLine(listener),
             QByteArray("Stage1.X1>Vexlor _ErrorStop Failsafe limit ditected."));
    QCOMPARE(readLine(listener), QByteArray("Stage1.X1>Vexlor _ChangedValue 600"));
    QCOMPARE(readLine(listener), QByteArray("Stage1.X1>Vexlor _ChangedIsBusy 0"));
    QCOMPARE(stage.controller().motor("X1")->value(), 600);
    // The other channel's events are not followed: its move's replies alone come back.
    listener.write("Vexlor>Stage1.X2 JogMinus\nVexlor>Stage1.X2 Stop\n");
    // Both commands were sent in one write. The busy event of X2 lies between these two replies on
    // the stage's side, so reading them back to back shows that the server passes events to
    // registered followers only.
    QCOMPARE(readLine(listener), QByteArray("Stage1.X2>Vexlor @JogMinus Ok:"));
    QCOMPARE(readLine(listener), QByteArray("Stage1.X2>Vexlor @Stop Ok:"));

    stage.disconnectFromServer();
    // Checked without waiting: the state has to change within the call. The listener's line after
    // it shows that the server noticed the end too.
    QCOMPARE(stage.state(), StageNode::State::Unconnected);
    QCOMPARE(readLine(listener), QByteArray("Stage1>Vexlor _Disconnected"));
    // A disconnect that was asked for is not a failure, so the signal must have stayed silent up
    // to here. It is expected further down, when the server disappears.
    QVERIFY(failed.isEmpty());
    // And back: the server says so again.
    stage.connectToServer(QStringLiteral("127.0.0.1"), port, keyFolder_ + "/Stage1.key");
    QTRY_COMPARE_WITH_TIMEOUT(stage.state(), StageNode::State::LoggedIn, waitMs);
    QCOMPARE(readLine(listener), QByteArray("Stage1>Vexlor _Connected"));
    listener.write("Vexlor>Stage1.X1 GetValue\n");
    // The controller lives as long as the node object and not as long as the connection, so the
    // motor is still where the switch stopped it.
    QCOMPARE(readLine(listener), QByteArray("Stage1.X1>Vexlor @GetValue 600"));

    // The server goes: the node is left unconnected and says why.
    server_->kill();
    // The same spy has stayed empty since the start, so this wait can only be ended by the loss of
    // the server.
    QVERIFY(failed.wait(waitMs));
    QCOMPARE(stage.state(), StageNode::State::Unconnected);
}

// One row logs in, two are refused for different reasons: a readable key the server rejects, and
// key files that do not exist. Each refused row expects a line from both nodes, so the program may
// not end at the first refusal without reporting the other.
void tst_Stage::program_data()
{
    QTest::addColumn<QStringList>("keyArguments");
    // What the program prints before it ends with status 1; none: both nodes log in.
    QTest::addColumn<QStringList>("refusals");

    QTest::newRow("key folder") << QStringList {"--keys", keyFolder_} << QStringList();
    QTest::newRow("one key file for every node, a wrong one")
        << QStringList {"--key-file", dir_.filePath("wrong.key")}
        << QStringList {"Stage2X: log-in refused: System>Stage2X Er: Bad key",
                        "Stage1: log-in refused: System>Stage1 Er: Bad key"};
    // The temporary folder holds the subfolder with the keys but no node key itself, so the
    // failure comes from reading the file, with the full path in the message.
    QTest::newRow("a key folder without the nodes' keys")
        << QStringList {"--keys", dir_.path()}
        << QStringList {"Stage2X: cannot read the key file " + dir_.filePath("Stage2X.key"),
                        "Stage1: cannot read the key file " + dir_.filePath("Stage1.key")};
}

// The program as the start scripts run it: two nodes, one of them the motor itself, on the
// real starslite; a node that cannot log in ends the program with status 1.
void tst_Stage::program()
{
    QFETCH(QStringList, keyArguments);
    QFETCH(QStringList, refusals);

    const quint16 port = startServer();
    QVERIFY(port != 0);
    QTcpSocket listener;
    QVERIFY(logIn(listener, port));
    listener.write("Vexlor>System flgon Stage2X\n");
    QCOMPARE(readLine(listener),
             QByteArray("System>Vexlor @flgon Node Stage2X has been registered."));

    QProcess stage;
    // The limit of -50 at 500 pulses/s is reached after 100 ms. This test runs on the program's
    // own clock, so the short way keeps it quick and lets the motor arrive before a position
    // report is due.
    stage.start(QStringLiteral(STAGE_BINARY),
                QStringList {"--port", QString::number(port), "--motor", "Stage2X", "--motor",
                             "Stage1.X1", "--ccw-limit", "-50", "--speed", "500"}
                    + keyArguments,
                textMode);
    QVERIFY(stage.waitForStarted());
    // The refused rows end here. The lines are searched for one by one in the whole output, so the
    // order in which the two nodes fail does not matter.
    if (!refusals.isEmpty()) {
        QVERIFY(stage.waitForFinished(waitMs));
        QCOMPARE(stage.exitCode(), 1);
        const QString out = QString::fromUtf8(stage.readAllStandardOutput());
        for (const QString &refusal : refusals)
            QVERIFY2(out.contains(refusal), qPrintable(out));
        return;
    }
    QCOMPARE(readLine(listener), QByteArray("Stage2X>Vexlor _Connected"));
    // Reading the output empties the buffer of the process, so the pieces are added up; a message
    // split over two reads would otherwise never be found.
    QByteArray out;
    // Ends at the log-in, or at once when a node was refused or the program ended.
    QTRY_VERIFY_WITH_TIMEOUT((out += stage.readAllStandardOutput()).contains("Stage1 logged in")
                                 || out.contains("refused")
                                 || stage.state() == QProcess::NotRunning,
                             waitMs);
    // The wait above also ends on a refusal or when the program stops, so the success still has to
    // be checked, with the output as the explanation.
    QVERIFY2(out.contains("Stage1 logged in"), out.constData());
    listener.write("Vexlor>Stage2X JogMinus\n");
    QCOMPARE(readLine(listener), QByteArray("Stage2X>Vexlor @JogMinus Ok:"));
    QCOMPARE(readLine(listener), QByteArray("Stage2X>Vexlor _ChangedIsBusy 1"));
    // The empty list means that the limit event is the next line, with no position before it: the
    // 100 ms of travel are shorter than the default interval of 500 ms.
    QCOMPARE(readUntil(listener, "Stage2X>Vexlor _ChangedIsLimit 1"), QList<QByteArray>());
    QCOMPARE(readLine(listener), QByteArray("Stage2X>Vexlor _ErrorStop Failsafe limit ditected."));
    QCOMPARE(readLine(listener), QByteArray("Stage2X>Vexlor _ChangedValue -50"));
    QCOMPARE(readLine(listener), QByteArray("Stage2X>Vexlor _ChangedIsBusy 0"));
    listener.write("Vexlor>Stage1.X1 IsBusy\n");
    // Two nodes are two controllers, each with its own busy state; this also shows that the second
    // node answers although the first has just hit its switch.
    QCOMPARE(readLine(listener), QByteArray("Stage1.X1>Vexlor @IsBusy 0"));

    // With the server gone, the program ends.
    server_->kill();
    // Losing the server ends the program by itself with status 1, the same status as a refused
    // log-in. NormalExit tells this apart from a crash.
    QVERIFY(stage.waitForFinished(waitMs));
    QCOMPARE(stage.exitStatus(), QProcess::NormalExit);
    QCOMPARE(stage.exitCode(), 1);
}

void tst_Stage::programMoves_data()
{
    QTest::addColumn<QStringList>("arguments");
    // The least time between two position reports while moving, ms.
    QTest::addColumn<int>("intervalMs");

    QTest::newRow("reports every half second by default") << QStringList() << 500;
    QTest::newRow("faster reports") << QStringList {"--value-interval", "100"} << 100;
}

// The program's absolute moves and steps through the real starslite, with the words a driver
// uses: refused while moving, position reports while moving at least the interval apart (the
// speed turns the interval into pulses), and the last report on the target.
void tst_Stage::programMoves()
{
    // Added at the end of the command line, so the default row passes no interval at all and tests
    // the program's own value.
    QFETCH(QStringList, arguments);
    QFETCH(int, intervalMs);

    const quint16 port = startServer();
    QVERIFY(port != 0);
    QTcpSocket listener;
    QVERIFY(logIn(listener, port));
    // Follows the motor but not the controller node, so no _Connected line arrives here and the
    // test learns of the log-in from the program's output instead.
    listener.write("Vexlor>System flgon Stage1.X1\n");
    QCOMPARE(readLine(listener),
             QByteArray("System>Vexlor @flgon Node Stage1.X1 has been registered."));

    // Together they make a motion of 3 s: long enough for several half-second reports, and at one
    // pulse per millisecond the distance between two positions reads directly as time.
    constexpr int speed = 1000;
    constexpr int target = 3000;
    QProcess stage;
    stage.start(QStringLiteral(STAGE_BINARY),
                QStringList {"--port", QString::number(port), "--motor", "Stage1.X1", "--keys",
                             keyFolder_, "--speed", QString::number(speed), "--jog-pulse", "250"}
                    + arguments);
    QVERIFY(stage.waitForStarted());
    QByteArray out;
    QTRY_VERIFY_WITH_TIMEOUT((out += stage.readAllStandardOutput()).contains("Stage1 logged in")
                                 || stage.state() == QProcess::NotRunning,
                             waitMs);
    QVERIFY2(out.contains("Stage1 logged in"), out.constData());

    listener.write("Vexlor>Stage1.X1 SetValue " + QByteArray::number(target) + '\n');
    QCOMPARE(readLine(listener),
             "Stage1.X1>Vexlor @SetValue " + QByteArray::number(target) + " Ok:");
    QCOMPARE(readLine(listener), QByteArray("Stage1.X1>Vexlor _ChangedIsBusy 1"));
    // Sent in one write right after the start, while nearly the whole motion lies ahead, so both
    // are refused as busy. The last position on the target then proves that neither had an effect.
    listener.write("Vexlor>Stage1.X1 SetValue 0\nVexlor>Stage1.X1 JogCcw\n");
    QCOMPARE(readLine(listener), QByteArray("Stage1.X1>Vexlor @SetValue 0 Er: Busy."));
    QCOMPARE(readLine(listener), QByteArray("Stage1.X1>Vexlor @JogCcw Er: Busy."));

    // Everything up to the end of the motion is gathered. Should the end never come, the list
    // holds the error text, which the check of each line below then rejects and prints.
    const QList<QByteArray> reports = readUntil(listener, "Stage1.X1>Vexlor _ChangedIsBusy 0");
    QVERIFY(!reports.isEmpty());
    QList<qint64> values;
    for (const QByteArray &line : reports) {
        QVERIFY2(line.startsWith("Stage1.X1>Vexlor _ChangedValue "), line.constData());
        values.append(line.mid(line.lastIndexOf(' ') + 1).toLongLong());
    }
    QCOMPARE(values.constLast(), qint64(target));
    // Each report while moving is at least the interval's travel past the one before it.
    const qint64 leastStep = qint64(speed) * intervalMs / 1000;
    // The last value is left out: it is sent because the motion ended, at whatever distance from
    // the report before it.
    for (qsizetype i = 1; i + 1 < values.size(); ++i)
        QVERIFY2(values.at(i) - values.at(i - 1) >= leastStep - 1,
                 qPrintable(QStringLiteral("%1 then %2").arg(values.at(i - 1)).arg(values.at(i))));
    // Half-second reports fit no more than five times into the move; faster ones come more often.
    const qsizetype whileMoving = values.size() - 1;
    // With 500 ms the bound is 3000 / 1000 * 1000 / 500 - 1 = 5, the reports at 500 to 2500. With
    // 100 ms there must be more than 6, well under the 29 that would fit, so a slow machine still
    // passes. The division works in whole numbers from left to right, so target should stay a
    // multiple of speed.
    if (intervalMs >= 500)
        QVERIFY2(whileMoving <= target / speed * 1000 / intervalMs - 1,
                 qPrintable(reports.join(" | ")));
    else
        QVERIFY2(whileMoving > target / speed * 1000 / 500, qPrintable(reports.join(" | ")));

    // A step of the length given at start, from where the move ended.
    listener.write("Vexlor>Stage1.X1 JogCw\n");
    QCOMPARE(readLine(listener), QByteArray("Stage1.X1>Vexlor @JogCw Ok:"));
    QCOMPARE(readLine(listener), QByteArray("Stage1.X1>Vexlor _ChangedIsBusy 1"));
    // The number of reports on the way is left open, as it depends on timing; what counts is that
    // the last one is 3000 + 250.
    const QList<QByteArray> stepped = readUntil(listener, "Stage1.X1>Vexlor _ChangedIsBusy 0");
    QVERIFY(!stepped.isEmpty());
    QCOMPARE(stepped.constLast(), QByteArray("Stage1.X1>Vexlor _ChangedValue 3250"));
    listener.write("Vexlor>Stage1.X1 GetValue\n");
    QCOMPARE(readLine(listener), QByteArray("Stage1.X1>Vexlor @GetValue 3250"));

    // The way to end the program here: it has no other reason to stop, and it must be gone before
    // its QProcess is destroyed.
    server_->kill();
    QVERIFY(stage.waitForFinished(waitMs));
}

void tst_Stage::programArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");

    // A complete set of key arguments for the rows that test something else, so that the missing
    // key is not what the program complains about.
    const QStringList keys {"--keys", "."};
    QTest::newRow("no motor") << keys << "name at least one --motor";
    QTest::newRow("no key") << QStringList {"--motor", "Stage1.X1"}
                            << "give either --keys FOLDER or --key-file FILE";
    // The named key file does not exist and need not: the two options contradict each other before
    // any file matters.
    QTest::newRow("two kinds of key")
        << QStringList {"--motor", "S", "--keys", ".", "--key-file", "k"}
        << "give either --keys FOLDER or --key-file FILE";
    QTest::newRow("empty channel")
        << keys + QStringList {"--motor", "Stage1."} << "not a motor name: \"Stage1.\"";
    QTest::newRow("blank in a name")
        << keys + QStringList {"--motor", "Stage 1"} << "not a motor name: \"Stage 1\"";
    QTest::newRow("the server's own name")
        << keys + QStringList {"--motor", "System.X"} << "not a motor name: \"System.X\"";
    QTest::newRow("a motor twice")
        << keys + QStringList {"--motor", "S.X", "--motor", "S.X"} << "motor named twice: \"S.X\"";
    QTest::newRow("a speed of nothing")
        << keys + QStringList {"--motor", "S", "--speed", "0"}
        << "--speed takes a whole number from 1 to 1000000000, not \"0\"";
    QTest::newRow("a port out of range")
        << keys + QStringList {"--motor", "S", "--port", "70000"}
        << "--port takes a whole number from 1 to 65535, not \"70000\"";
    QTest::newRow("a step of nothing")
        << keys + QStringList {"--motor", "S", "--jog-pulse", "0"}
        << "--jog-pulse takes a whole number from 1 to 1099511627776, not \"0\"";
    // Each value is acceptable by itself; only the comparison of the two can refuse them.
    QTest::newRow("switches the wrong way round")
        << keys + QStringList {"--motor", "S", "--cw-limit", "-10", "--ccw-limit", "10"}
        << "--ccw-limit must lie below --cw-limit";
}

// What the program refuses to start with: status 2 and one line that says why.
void tst_Stage::programArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);

    QProcess stage;
    // No server is started for these rows, so the program has to refuse its arguments before it
    // depends on a connection.
    stage.start(QStringLiteral(STAGE_BINARY), arguments, textMode);
    QVERIFY(stage.waitForFinished(waitMs));
    // Status 2 keeps wrong arguments apart from the 1 of a failed log-in or a lost server, so a
    // start script can tell them apart.
    QCOMPARE(stage.exitCode(), 2);
    // Compares the whole error output and not a part of it, so any further line would fail too.
    // The text mode set at the start is what makes the plain line break match on Windows as well.
    QCOMPARE(QString::fromUtf8(stage.readAllStandardError()),
             QStringLiteral("vexlor-stage: %1\n").arg(error));
}

// Sockets, timers and child processes need an application with an event loop, but nothing here
// opens a window, so the tests also run without a display.
QTEST_GUILESS_MAIN(tst_Stage)
#include "tst_stage.moc"
