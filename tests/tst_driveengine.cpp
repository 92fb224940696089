// The drive engine alone: a sender that records lines and can fail, a clock the test moves, a
// controller that is a plain record, and the node's answers and events as the server relays them.
// Each case is a short script of steps and the lines that must have reached the server.
#include "drivefixture.h"
#include "fakepad.h"
#include "mapping/action.h"
#include "motion/drive.h"
#include "motion/driveengine.h"
#include "motion/drivetable.h"
#include "motion/jog.h"
#include "motion/jogengine.h"
#include "motion/jogtable.h"
#include "motion/motiongroups.h"
#include "stars/amsg.h"

#include <QHash>
#include <QSignalSpy>
#include <QTest>
#include <deque>
#include <memory>

namespace {

using Kind = DriveEngine::LineKind;
using State = DriveEngine::State;

// The engine's clock counts nanoseconds while the steps are written in milliseconds, so each time
// a step names is multiplied by this before it reaches now_.
constexpr qint64 ms = 1000000;

// The trailing space lets a case append its options directly, as in head + "invert". A string that
// has no such space at its end needs one in front of the next option.
const QString head = QStringLiteral("X \"X drive\" C1 A_LX Stage1.X1 ScanCw ScanCcw Stop ");
const QString buttons = QStringLiteral("X \"X drive\" C1 B_R/B_L Stage1.X1 ScanCw ScanCcw Stop ");

// What the server relays from the drive's node.
QString fromX1(const QString &text)
{
    // The sender stands in angle brackets in front of the receiver. Since the result starts with
    // '<', it can stand in a step list as it is and run() hands it to takeMessage().
    return QStringLiteral("<Stage1.X1>Vexlor ") + text;
}
const QString busy1 = fromX1(QStringLiteral("_ChangedIsBusy 1"));
// The lines the drives of these tests send.
const QString cw = QStringLiteral("Stage1.X1 ScanCw");
const QString ccw = QStringLiteral("Stage1.X1 ScanCcw");
const QString stop = QStringLiteral("Stage1.X1 Stop");
const QString ask = QStringLiteral("Stage1.X1 IsBusy");
const QString slow = QStringLiteral("Stage1.X1 SetSpeedAccTime 100,2000,100");
const QString fast = QStringLiteral("Stage2 SpeedHigh");
const QString busy0 = fromX1(QStringLiteral("_ChangedIsBusy 0"));

} // namespace

// Most cases go through check(): start() builds one engine from the row's line, run() plays the
// steps against it, and the lines the send callback took are compared with the expected ones, then
// the drive's end state. Cases with several drives call start() and run() themselves. All of them
// share one fake clock, one fake controller and one switch that makes sending fail, so a case
// depends on no real time or connection.
class tst_DriveEngine : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void oneMoveOneLine_data();
    void oneMoveOneLine();
    void waitsForTheMotor_data();
    void waitsForTheMotor();
    void refusalsEndTheMove_data();
    void refusalsEndTheMove();
    void refusedStopSentAgain_data();
    void refusedStopSentAgain();
    void stopCauses_data();
    void stopCauses();
    void owedStops_data();
    void owedStops();
    void longestMove_data();
    void longestMove();
    void oneOfAGroupMoves_data();
    void oneOfAGroupMoves();
    void groupSharedWithAJog();
    void softLimits_data();
    void softLimits();
    void heldStickSendsNothing();
    void stopAllSendsEveryDrive();
    void nodeLeftSaysWhetherADriveMoved();
    void nodesOnce();

private:
    // Reads each DRIVE line (its items after the key) and starts an engine on them.
    void start(const QStringList &lines);
    // Runs the steps of a case (see run's comment in the source).
    void run(const QStringList &steps);
    void advance(qint64 ns) { now_ += ns; }
    void addColumns();
    void check();
    [[nodiscard]] QStringList texts() const;
    [[nodiscard]] QStringList linesIn(const QColor &colour) const;
    [[nodiscard]] QStringList redLines() const { return linesIn(QColor(255, 0, 0)); }
    [[nodiscard]] QStringList orangeLines() const { return linesIn(QColor(255, 165, 0)); }

    // Drives keep pointers to these actions. Adding at the end of a deque leaves its other
    // elements where they are, so those pointers stay good while the container grows.
    std::deque<Action> actions_;
    // The "off" and "on" steps change a record in here after setup() and count on the engine
    // seeing that change, so the drives have to stay in place for as long as the engine lives.
    // They are declared before engine_ and so are destroyed after it.
    std::deque<Drive> drives_;
    std::unique_ptr<DriveEngine> engine_;
    std::unique_ptr<QSignalSpy> logSpy_;
    qint64 now_ = 0;
    bool sendFails_ = false;
    // The position of the reading "St"; none: not known.
    std::optional<double> position_;
    QStringList sent_;
    // Runs parallel to sent_: the drive engine's callback adds one entry to both for each line it
    // takes.
    QList<Kind> kinds_;
    // The id 7 is the one the "unplug" step reports as gone, so the two have to be changed
    // together.
    FakePad pad_ {QStringLiteral("C1"), 7};
};

// Qt Test calls this before each test function and before each row of its data, so no row inherits
// lines, time or controller positions from the one before it.
void tst_DriveEngine::init()
{
    // Taken down from user to used: the spy watches the engine, the engine works on the drives,
    // and the drives point at the actions. Clearing the actions first would leave the other
    // objects with dangling pointers for a while.
    logSpy_.reset();
    engine_.reset();
    drives_.clear();
    actions_.clear();
    now_ = 1000 * ms;
    sendFails_ = false;
    position_.reset();
    sent_.clear();
    kinds_.clear();
    pad_ = FakePad(QStringLiteral("C1"), 7);
    // The ids Slow and Fast are what speed= and fast= name in the drive lines. Command and
    // parameter joined by a space give the texts of the constants slow and fast above, which these
    // local references hide inside this function.
    Action &slow = actions_.emplace_back();
    slow.id = QStringLiteral("Slow");
    slow.command = QStringLiteral("Stage1.X1");
    slow.parameter = QStringLiteral("SetSpeedAccTime 100,2000,100");
    Action &fast = actions_.emplace_back();
    fast.id = QStringLiteral("Fast");
    fast.command = QStringLiteral("Stage2");
    fast.parameter = QStringLiteral("SpeedHigh");
}

void tst_DriveEngine::start(const QStringList &lines)
{
    const DriveTable::Names names = driveFixtureNames();
    for (const QString &line : lines) {
        const DriveTable::Reading reading = DriveTable::read(line, names);
        // A line the table has any complaint about fails here, so a misspelt option shows up as a
        // bad line and not as odd behaviour of the engine.
        QCOMPARE(reading.problems, QStringList());
        Drive &drive = drives_.emplace_back(reading.drive);
        // The table reader yields only the ids of the speed actions, so they are turned into
        // pointers here, before setup() gets the drives.
        for (const Action &action : actions_) {
            if (action.id == drive.speedId)
                drive.speed = &action;
            if (action.id == drive.fastId)
                drive.fast = &action;
        }
    }
    engine_ = std::make_unique<DriveEngine>();
    // The lambda reads now_ at each call, so advance() moves the engine's time without telling it.
    // The engine acts on the new time only when tick() or another input reaches it.
    engine_->setClock([this] { return now_; });
    engine_->setup(drives_, [this](const QString &node, const QString &text, Kind kind) {
        // False tells the engine that the connection did not take the line. Such a line is not
        // recorded, so the expected lists hold only lines that were accepted.
        if (sendFails_)
            return false;
        sent_.append(node + u' ' + text);
        kinds_.append(kind);
        return true;
    });
    // Only the reading "St" can have a value. It is looked up at the time of the call, so a "pos="
    // step has to store the new value before it announces the change.
    engine_->setPositions(
        [this](const QString &id) { return id == QLatin1String("St") ? position_ : std::nullopt; });
    logSpy_ = std::make_unique<QSignalSpy>(engine_.get(), &DriveEngine::log);
}

// Steps: "A_LX=0.6" moves an element of the controller; "+300" moves the clock on by 300 ms and
// lets the engine do what is due ("+100*30": thirty times); "<LINE" is a line from the server;
// "left:NODE"/"back:NODE" is the server's word that the node left or came back;
// "fail"/"ok" makes the connection refuse lines or take them; the other words are the engine's
// other inputs.
void tst_DriveEngine::run(const QStringList &steps)
{
    // The order of the tests matters. Server lines are picked out first, since their text may hold
    // anything, and "pos=" has to come before the general test for '=', or "pos=50" would move a
    // controller element called pos.
    for (const QString &step : steps) {
        if (step.startsWith(u'<')) {
            AMsg msg;
            QVERIFY2(msg.parse(step.mid(1)), qPrintable(step));
            engine_->takeMessage(msg);
        } else if (step.startsWith(u'+')) {
            // "+100*30" makes thirty ticks 100 ms apart, while "+3000" makes a single tick after
            // the whole 3 s. Cases that count repeated questions need the first form, since the
            // engine is not called in between with the second.
            const QStringList parts = step.mid(1).split(u'*');
            const int times = parts.size() > 1 ? parts.at(1).toInt() : 1;
            for (int i = 0; i < times; ++i) {
                advance(parts.at(0).toInt() * ms);
                engine_->tick();
            }
        } else if (step.startsWith(QLatin1String("left:"))) {
            engine_->nodeLeft(step.mid(5));
        } else if (step.startsWith(QLatin1String("back:"))) {
            engine_->nodeReturned(step.mid(5));
        } else if (step.startsWith(QLatin1String("pos="))) {
            bool ok = false;
            // Text that is not a number, such as "pos=?", leaves ok false and clears the position,
            // which is how a case loses a reading it had.
            const double value = step.mid(4).toDouble(&ok);
            position_ = ok ? std::optional<double>(value) : std::nullopt;
            engine_->positionChanged(QStringLiteral("St"));
        } else if (step.contains(u'=')) {
            const QString element = step.section(u'=', 0, 0);
            // The controller record is changed before the engine is told, because the engine gets
            // the whole record along with the name of the element that changed.
            pad_.set(element, step.section(u'=', 1).toDouble());
            engine_->padChanged(pad_, element);
        } else if (step == QLatin1String("fail")) {
            sendFails_ = true;
        } else if (step == QLatin1String("ok")) {
            sendFails_ = false;
        } else if (step == QLatin1String("halt")) {
            engine_->haltAll();
        } else if (step == QLatin1String("login")) {
            engine_->loggedIn();
        } else if (step == QLatin1String("stopall")) {
            engine_->sendEveryStop();
        } else if (step == QLatin1String("close")) {
            engine_->stopAll();
        } else if (step == QLatin1String("flushed")) {
            engine_->flushed();
        } else if (step == QLatin1String("lost")) {
            engine_->unflushedLost();
        } else if (step == QLatin1String("unplug")) {
            // The function answers whether a controller is still there, and says no for id 7
            // alone. The values in pad_ are left as they were, so the engine has to stop without
            // seeing the stick return to 0.
            engine_->padRemoved([](quint32 id) { return id != 7; });
        } else if (step == QLatin1String("off") || step == QLatin1String("on")) {
            // Acts on the first drive of the table only; the engine learns of the changed record
            // through usingChanged().
            drives_.front().inUse = step == QLatin1String("on");
            engine_->usingChanged();
        } else {
            // A misspelt step fails the case. Skipped silently, it could let a row that expects no
            // lines pass for the wrong reason.
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
    }
}

QStringList tst_DriveEngine::texts() const
{
    return sent_;
}

QStringList tst_DriveEngine::linesIn(const QColor &colour) const
{
    QStringList lines;
    // Each recorded signal holds the text as its first argument and the colour as its second.
    // Colours are compared exactly, so another shade of red would not be counted.
    for (const QList<QVariant> &args : *logSpy_) {
        if (args.at(1).value<QColor>() == colour)
            lines.append(args.at(0).toString());
    }
    return lines;
}

// Rows fill the columns in this order. Functions that need one more column add it after this call,
// so its value stands last in their rows.
void tst_DriveEngine::addColumns()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<State>("state");
}

// Runs the row's steps on one drive and compares what reached the server and where it ends.
void tst_DriveEngine::check()
{
    // Fetches the columns by name and type from the current row. A test that needs one of them
    // again, such as the line, has to fetch it anew, since these are locals.
    QFETCH(QString, line);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, expected);
    QFETCH(State, state);
    start({line});
    run(steps);
    QCOMPARE(texts(), expected);
    // Index 0 is the only drive here, since start() got a single line. The state tells apart ends
    // that look alike by their lines, such as Rest and Blocked after the same stop.
    QCOMPARE(engine_->state(0), state);
}

void tst_DriveEngine::oneMoveOneLine_data()
{
    addColumns();

    // With no deadzone= the limit is 0.3, as the edge case further down shows, so even 0.31 is
    // still out and the move that is running is kept.
    QTest::newRow("stick out and wobbling sends one move")
        << head << QStringList {"A_LX=0.5", "A_LX=0.7", "A_LX=0.95", "A_LX=0.4", "A_LX=0.31"}
        << QStringList {cw} << State::Moving;
    // The stop goes out at 0.1, the first value inside the dead zone. The later -0.2 is on the
    // other side but also inside, so it starts nothing.
    QTest::newRow("back to rest sends the stop once")
        << head << QStringList {"A_LX=0.5", "A_LX=0.1", "A_LX=0", "A_LX=-0.2"}
        << QStringList {cw, stop} << State::Rest;
    QTest::newRow("minus side") << head << QStringList {"A_LX=-0.6", "A_LX=0"}
                                << QStringList {ccw, stop} << State::Rest;
    QTest::newRow("on the dead zone edge is rest")
        << head << QStringList {"A_LX=0.3", "A_LX=-0.3"} << QStringList {} << State::Rest;
    QTest::newRow("a dead zone of its own")
        << head + "deadzone=0.05" << QStringList {"A_LX=0.1"} << QStringList {cw} << State::Moving;
    QTest::newRow("invert swaps the commands")
        << head + "invert" << QStringList {"A_LX=0.6"} << QStringList {ccw} << State::Moving;
    // Both lines go out at the first push with no clock step between them, speed before move so
    // that the motor has its speed when it starts. Pushing on to 0.9 repeats neither.
    QTest::newRow("speed line goes first")
        << head + "speed=Slow" << QStringList {"A_LX=0.6", "A_LX=0.9"} << QStringList {slow, cw}
        << State::Moving;
    // The busy0 in the middle is needed: without it the press of B_L would leave the opposite move
    // waiting for the motor to come to rest.
    QTest::newRow("a pair of buttons")
        << buttons << QStringList {"B_R=1", "B_R=0", busy0, "B_L=1", "B_L=0"}
        << QStringList {cw, stop, ccw, stop} << State::Rest;
    QTest::newRow("both buttons held is rest")
        << buttons << QStringList {"B_R=1", "B_L=1"} << QStringList {cw, stop} << State::Rest;
    QTest::newRow("inverted buttons")
        << buttons + "invert" << QStringList {"B_L=1"} << QStringList {cw} << State::Moving;
    QTest::newRow("nothing without the hold button")
        << head + "hold=B_A" << QStringList {"A_LX=0.6", "A_LX=0.8"} << QStringList {}
        << State::Rest;
    QTest::newRow("the hold button starts and its release stops")
        << head + "hold=B_A" << QStringList {"A_LX=0.6", "B_A=1", "A_LX=0.8", "B_A=0"}
        << QStringList {cw, stop} << State::Rest;
    // The stick is back at 50 of the 100 ms, which drops the pending move; the 200 ms after that
    // find nothing to send.
    QTest::newRow("a flick inside the settle time sends nothing")
        << head + "settle=100" << QStringList {"A_LX=0.6", "+50", "A_LX=0", "+200"}
        << QStringList {} << State::Rest;
    // One millisecond short of the settle time. The change to 0.7 does not start the move early,
    // so the drive is still Settling with nothing sent.
    QTest::newRow("the move starts when the settle time ends")
        << head + "settle=100" << QStringList {"A_LX=0.6", "+99", "A_LX=0.7"} << QStringList {}
        << State::Settling;
    // No settle= is given, yet the choice is still open after 40 ms, as a move sent then at 0.5
    // would have carried the slow line. By 80 ms it has been made, from the stick's position at
    // that moment.
    QTest::newRow("deep at the end of the settle time is fast")
        << head + "speed=Slow fast=Fast" << QStringList {"A_LX=0.5", "+40", "A_LX=0.95", "+40"}
        << QStringList {fast, cw} << State::Moving;
    QTest::newRow("shallow at the end of the settle time is the speed")
        << head + "speed=Slow fast=Fast" << QStringList {"A_LX=0.95", "+40", "A_LX=0.5", "+40"}
        << QStringList {slow, cw} << State::Moving;
    // The comparison is strict: 0.5 does not exceed fast_at=0.5. With no speed= on the line
    // either, the move goes out with no speed line before it.
    QTest::newRow("on fast_at is not past it")
        << head + "fast=Fast fast_at=0.5" << QStringList {"A_LX=0.5", "+80"} << QStringList {cw}
        << State::Moving;
}

void tst_DriveEngine::oneMoveOneLine()
{
    check();
}

// A move never goes to a motor that may still move: it waits for the node's busy event to say
// 0, asking IsBusy when no event comes, and gives up after wait=.
void tst_DriveEngine::waitsForTheMotor_data()
{
    addColumns();

    // The stop leaves as soon as the stick changes sides, while ScanCcw is held back for as long
    // as the last busy event says 1.
    QTest::newRow("reversal waits for the busy event's 0")
        << head << QStringList {"A_LX=0.6", busy1, "A_LX=-0.6", "+100", busy0}
        << QStringList {cw, stop, ccw} << State::Moving;
    // The first question goes at 299 + 1 = 300 ms after the stop. The answer 1 starts a new 300
    // ms, so the second goes after another 299 + 1, and its answer 0 releases the move.
    QTest::newRow("reversal asks when no event comes")
        << head << QStringList {"A_LX=0.6",          "A_LX=-0.6", "+299", "+1",
                                fromX1("@IsBusy 1"), "+299",      "+1",   fromX1("@IsBusy 0")}
        << QStringList {cw, stop, ask, ask, ccw} << State::Moving;
    // Thirty ticks of 100 ms are 3000 ms, which at one question each 300 ms gives the ten expected
    // here. The drive is then still Waiting, so the default wait is longer than 3 s.
    QTest::newRow("no answer: asked every 0.3 s, no more")
        << head << QStringList {"A_LX=0.6", "A_LX=-0.6", "+100*30"}
        << QStringList {cw, stop, ask, ask, ask, ask, ask, ask, ask, ask, ask, ask}
        << State::Waiting;
    // The event arrives at 200 ms and starts the 300 ms again. At 400 ms only 200 have passed
    // since it, so the question goes at 500 ms.
    QTest::newRow("a busy event holds the question back")
        << head << QStringList {"A_LX=0.6", "A_LX=-0.6", "+200", busy1, "+200", "+100"}
        << QStringList {cw, stop, ask} << State::Waiting;
    QTest::newRow("back to rest cancels the waiting move")
        << head << QStringList {"A_LX=0.6", "A_LX=-0.6", "A_LX=0", busy0} << QStringList {cw, stop}
        << State::Rest;
    // The same direction has to wait too: the motor may still be slowing down from the stop when
    // the stick comes out again.
    QTest::newRow("a new move after a stop waits")
        << head << QStringList {"A_LX=0.6", "A_LX=0", "A_LX=0.6", busy0}
        << QStringList {cw, stop, cw} << State::Moving;
    // The busy event is remembered even though this drive has sent nothing, so its first push
    // finds the motor taken and asks after 300 ms.
    QTest::newRow("moved by someone else: the move waits")
        << head << QStringList {busy1, "A_LX=0.6", "+300", busy0} << QStringList {ask, cw}
        << State::Moving;
    // With busy= set, the usual _ChangedIsBusy no longer counts for this drive; only the 0 of the
    // event named there lets the move go.
    QTest::newRow("an event of its own name")
        << head + "busy=Moving" << QStringList {"A_LX=0.6", "A_LX=-0.6", busy0, fromX1("_Moving 0")}
        << QStringList {cw, stop, ccw} << State::Moving;
    QTest::newRow("another motor's 0 is not this one's")
        << head
        << QStringList {"A_LX=0.6", "A_LX=-0.6", "<Stage1.X2>Vexlor _ChangedIsBusy 0", "+100"}
        << QStringList {cw, stop} << State::Waiting;
    // Questions go at 300, 600 and 900 ms, and at 1000 ms the drive gives up. The later busy0 does
    // not revive the move and -0.9 is ignored, but after the rest at 0 the next push goes at once,
    // since the motor is known to be still.
    QTest::newRow("past wait= the drive rests until its input does")
        << head + "wait=1" << QStringList {"A_LX=0.6",  "A_LX=-0.6", "+100*20",  busy0,
                                           "A_LX=-0.9", "A_LX=0",    "A_LX=-0.6"}
        << QStringList {cw, stop, ask, ask, ask, ccw} << State::Moving;
}

void tst_DriveEngine::waitsForTheMotor()
{
    check();
    QFETCH(QString, line);
    const QStringList red = redLines();
    // Rows are told apart by their line text: one that contains wait=1, which wait=10 would too,
    // has to give exactly one red line, and the others none.
    if (line.contains(QLatin1String("wait=1"))) {
        QCOMPARE(red.size(), 1);
        QVERIFY2(red.constFirst().startsWith(QLatin1String("Stage1.X1 ")),
                 qPrintable(red.join(u'|')));
    } else {
        QCOMPARE(red, QStringList());
    }
}

// A refused move or speed leaves the drive at rest until its input has been back at rest; the
// refusal itself is said elsewhere, so the engine logs nothing of its own for it.
void tst_DriveEngine::refusalsEndTheMove_data()
{
    addColumns();
    // An answer carries @ and the command's name, with Er: in front of the reason. The name ties
    // the refusal to the move and not to a stop or a speed line.
    const QString refused = fromX1(QStringLiteral("@ScanCw Er: Busy."));

    QTest::newRow("a refused move sends nothing more while the stick holds")
        << head << QStringList {"A_LX=0.6", refused, "A_LX=0.9", "A_LX=0.5"} << QStringList {cw}
        << State::Blocked;
    // The refusal leaves it open whether the motor stands still, so the next push sends IsBusy at
    // once, with no 300 ms before it, and moves only after the answer 0.
    QTest::newRow("after a refusal and rest, the next move asks first")
        << head << QStringList {"A_LX=0.6", refused, "A_LX=0", "A_LX=0.6", fromX1("@IsBusy 0")}
        << QStringList {cw, ask, cw} << State::Moving;
    // The motor may still run from before the server lost its node.
    QTest::newRow("the server says the node is down: its stop waits for the return")
        << head
        << QStringList {"A_LX=0.6", "<System>Vexlor @ScanCw Er: Stage1.X1 is down.", "A_LX=0.8"}
        << QStringList {cw} << State::StopOwed;
    // The return is reported for Stage1, while the drive's command goes to Stage1.X1, so a node's
    // return covers the devices under it. The stick is still out at 0.8, which leaves the drive
    // Blocked and not at Rest.
    QTest::newRow("the server says the node is down: the stop goes at its return")
        << head
        << QStringList {"A_LX=0.6", "<System>Vexlor @ScanCw Er: Stage1.X1 is down.", "A_LX=0.8",
                        "back:Stage1"}
        << QStringList {cw, stop} << State::Blocked;
    // The move has left by the time the speed is refused, so blocking the drive is not enough: a
    // stop has to follow, or the motor would run on at a speed nobody chose.
    QTest::newRow("a refused speed stops the move")
        << head + "speed=Fast"
        << QStringList {"A_LX=0.6", "<Stage2>Vexlor @SpeedHigh Er: Busy.", "A_LX=0.9"}
        << QStringList {fast, cw, stop} << State::Blocked;
    QTest::newRow("an accepted move goes on")
        << head << QStringList {"A_LX=0.6", fromX1("@ScanCw Ok:"), "A_LX=0.8"} << QStringList {cw}
        << State::Moving;
    // An answer need not say Ok: to count as accepted; a plain value without Er: does as well.
    QTest::newRow("a move taken with 1 goes on")
        << head << QStringList {"A_LX=0.6", fromX1("@ScanCw 1")} << QStringList {cw}
        << State::Moving;
    QTest::newRow("another motor's refusal is not this one's")
        << head << QStringList {"A_LX=0.6", "<Stage1.X2>Vexlor @ScanCw Er: Busy."}
        << QStringList {cw} << State::Moving;
    // The late answer belongs to a move that has already been stopped. The drive stays at Rest, so
    // the next push is not blocked by it.
    QTest::newRow("a refusal after the stop changes nothing")
        << head << QStringList {"A_LX=0.6", "A_LX=0", refused} << QStringList {cw, stop}
        << State::Rest;
    // The first ScanCw never reached the motor, so nothing is asked after the rest, unlike after a
    // refusal by the node. The single line expected is the second push's.
    QTest::newRow("a move the connection did not take is not tried again")
        << head << QStringList {"fail", "A_LX=0.6", "ok", "A_LX=0.9", "A_LX=0", "A_LX=0.6"}
        << QStringList {cw} << State::Moving;
}

void tst_DriveEngine::refusalsEndTheMove()
{
    check();
    QCOMPARE(redLines(), QStringList());
}

// A stop answered with Er: goes out again at most three times, 0.5 s apart; then the log says
// that the node did not confirm it.
void tst_DriveEngine::refusedStopSentAgain_data()
{
    addColumns();
    QTest::addColumn<int>("red");
    const QString refused = fromX1(QStringLiteral("@Stop Er: Bad command or parameters."));

    // The first stop and three repeats make four. The fourth refusal brings the red line instead
    // of a fifth stop, and the 2 s that follow stay silent.
    QTest::newRow("refused four times")
        << head << QStringList {"A_LX=0.6", "A_LX=0", refused, "+500",  refused,
                                "+500",     refused,  "+500",  refused, "+500*4"}
        << QStringList {cw, stop, stop, stop, stop} << State::Rest << 1;
    QTest::newRow("0.5 s apart") << head << QStringList {"A_LX=0.6", "A_LX=0", refused, "+499"}
                                 << QStringList {cw, stop} << State::Rest << 0;
    QTest::newRow("taken the second time")
        << head
        << QStringList {"A_LX=0.6", "A_LX=0", refused, "+500", fromX1("@Stop Ok:"), "+500*4"}
        << QStringList {cw, stop, stop} << State::Rest << 0;
    // A motor that reports 0 has come to rest, so the stop has done its work although the node
    // refused it.
    QTest::newRow("the motor's 0 ends the retries")
        << head << QStringList {"A_LX=0.6", "A_LX=0", refused, busy0, "+500*4"}
        << QStringList {cw, stop} << State::Rest << 0;
    // The server's own answer that the node is down is handled unlike the node's refusal: no
    // repeats by the clock and no red line, only a stop kept as owed.
    QTest::newRow("a node that is down is not asked again")
        << head
        << QStringList {"A_LX=0.6", "A_LX=0", "<System>Vexlor @Stop Er: Stage1.X1 is down.",
                        "+500*4"}
        << QStringList {cw, stop} << State::StopOwed << 0;
    QTest::newRow("a node that is down gets it on its return")
        << head
        << QStringList {"A_LX=0.6", "A_LX=0", "<System>Vexlor @Stop Er: Stage1.X1 is down.",
                        "+500*4", "back:Stage1"}
        << QStringList {cw, stop, stop} << State::Rest << 0;
}

void tst_DriveEngine::refusedStopSentAgain()
{
    check();
    QFETCH(int, red);
    // The loop below checks the wording of each line and passes when there are none, so the count
    // has to be compared on its own.
    const QStringList lines = redLines();
    QCOMPARE(lines.size(), red);
    for (const QString &line : lines) {
        QVERIFY2(line.contains(QLatin1String("Stage1.X1 did not confirm the stop")),
                 qPrintable(line));
    }
}

// Every way a jog must stop stops a moving drive, and the input has to come back to rest
// before the drive moves again.
void tst_DriveEngine::stopCauses_data()
{
    addColumns();
    // After the cause: the stick pushed further sends nothing; back at rest and out again moves.
    const QStringList after {"A_LX=0.9", busy0, "A_LX=0", "A_LX=0.6"};

    // Letting go of the hold button ends at Rest although the stick is at 0.9, because without the
    // button the input as a whole counts as rest. The other causes below that leave the stick out
    // end in Blocked.
    QTest::newRow("hold released")
        << head + "hold=B_A" << QStringList {"B_A=1", "A_LX=0.6", "B_A=0", "A_LX=0.9"}
        << QStringList {cw, stop} << State::Rest;
    // The stick's last value, 0.6, is still in the record. The state is Rest and not Blocked,
    // since a controller that has gone cannot hold its input out.
    QTest::newRow("controller unplugged, not re-centred")
        << head << QStringList {"A_LX=0.6", "unplug"} << QStringList {cw, stop} << State::Rest;
    QTest::newRow("set switched off") << head << QStringList {"A_LX=0.6", "off", "A_LX=0.9", busy0}
                                      << QStringList {cw, stop} << State::Blocked;
    QTest::newRow("a drive switched off does not move")
        << head << QStringList {"off", "A_LX=0.6", "+1000"} << QStringList {} << State::Rest;
    // Switching the drive on again does not lift the block. The stick has to pass through 0 first,
    // and the busy0 before that lets the last push move without waiting.
    QTest::newRow("set switched on again with the stick out")
        << head << QStringList {"A_LX=0.6", "off", "on", "A_LX=0.9", busy0, "A_LX=0", "A_LX=0.6"}
        << QStringList {cw, stop, cw} << State::Moving;
    // In the shared tail, 0.9 sends nothing because the drive is blocked, busy0 clears the wait
    // for the motor, 0 lifts the block and 0.6 sends the second ScanCw.
    QTest::newRow("lock, Disconnect or session end")
        << head << QStringList {"A_LX=0.6", "halt"} + after << QStringList {cw, stop, cw}
        << State::Moving;
    QTest::newRow("--StopAll") << head << QStringList {"A_LX=0.6", "stopall"} + after
                               << QStringList {cw, stop, cw} << State::Moving;
    // The one stop is the reversal's own; the halt adds no second one. It does drop the held
    // ScanCcw, so the motor's 0 and a further second bring nothing.
    QTest::newRow("a halt cancels a waiting move")
        << head << QStringList {"A_LX=0.6", "A_LX=-0.6", "halt", busy0, "+1000"}
        << QStringList {cw, stop} << State::Blocked;
    // After stopAll() the engine takes no more orders: rest and a new push, a log-in and even the
    // request for every stop send nothing, and the state does not leave Blocked.
    QTest::newRow("close, SDL quit or a signal: nothing afterwards")
        << head << QStringList {"A_LX=0.6", "close", "A_LX=0",  "A_LX=-0.6",
                                busy0,      "login", "stopall", "+1000"}
        << QStringList {cw, stop} << State::Blocked;
}

void tst_DriveEngine::stopCauses()
{
    check();
}

// A stop that may not have left is owed: it goes first at the next log-in, or when the server
// says the node is back after it said the node left.
void tst_DriveEngine::owedStops_data()
{
    addColumns();
    const QString left = QStringLiteral("left:Stage1");
    const QString back = QStringLiteral("back:Stage1");

    // The log-in while the connection still refuses lines does not use the stop up: it stays owed
    // until the second log-in, when it is taken. Only that one is recorded.
    QTest::newRow("refused by the connection, sent at the log-in")
        << head << QStringList {"A_LX=0.6", "fail", "A_LX=0", "login", "ok", "login"}
        << QStringList {cw, stop} << State::Rest;
    // The connection took the stop, but "lost" says that lines not yet flushed never left, so it
    // counts as owed again and goes out a second time.
    QTest::newRow("lost before it left")
        << head << QStringList {"A_LX=0.6", "A_LX=0", "lost", "login"}
        << QStringList {cw, stop, stop} << State::Rest;
    // "flushed" comes first and confirms that the stop has left, so the loss after it makes
    // nothing owed.
    QTest::newRow("left before the loss")
        << head << QStringList {"A_LX=0.6", "A_LX=0", "flushed", "lost", "login"}
        << QStringList {cw, stop} << State::Rest;
    // No stop had been sent when the connection went, but the motor may be running, so the log-in
    // sends one. The stick was out all along, which leaves the drive Blocked.
    QTest::newRow("moving across a reconnect")
        << head << QStringList {"A_LX=0.6", "lost", "login", "A_LX=0.9"} << QStringList {cw, stop}
        << State::Blocked;
    QTest::newRow("the node left: nothing goes out while it is away")
        << head << QStringList {"A_LX=0.6", left, "A_LX=0", "+1000"} << QStringList {cw}
        << State::StopOwed;
    QTest::newRow("the node left: the stop waits for its return")
        << head << QStringList {"A_LX=0.6", left, "A_LX=0", "+1000", back} << QStringList {cw, stop}
        << State::Rest;
    // Whichever comes first, the log-in or the node's return, settles the debt; the return after
    // the log-in sends no second stop.
    QTest::newRow("the node left: a log-in sends it too")
        << head << QStringList {"A_LX=0.6", left, "login", back} << QStringList {cw, stop}
        << State::Blocked;
    QTest::newRow("another node leaving changes nothing")
        << head << QStringList {"A_LX=0.6", "left:Stage2", "A_LX=0"} << QStringList {cw, stop}
        << State::Rest;
    // The drive was at rest when the node left, so no stop is owed and the return has nothing to
    // send.
    QTest::newRow("a node back after leaving at rest gets nothing")
        << head << QStringList {left, back} << QStringList {} << State::Rest;
}

void tst_DriveEngine::owedStops()
{
    check();
}

// A stick held out for ten seconds, wandering, while the node reports its position: one line.
void tst_DriveEngine::longestMove_data()
{
    addColumns();
    QTest::addColumn<int>("told");

    // At 1999 ms the move still runs; the next millisecond reaches timeout=2 and brings both the
    // stop and the orange line.
    QTest::newRow("a held stick stops at its timeout")
        << head + "timeout=2" << QStringList {"A_LX=0.8", "+1999", "+1"} << QStringList {cw, stop}
        << State::Blocked << 1;
    QTest::newRow("a stick held on moves nothing more")
        << head + "timeout=2" << QStringList {"A_LX=0.8", "+2000", busy0, "A_LX=0.9", "+3000"}
        << QStringList {cw, stop} << State::Blocked << 1;
    // Each move is timed from its own start: 1500 + 500 ms reach the limit again, with a second
    // orange line. Time from the first move would have ended the second too early.
    QTest::newRow("back at rest it moves again, with a new longest move")
        << head + "timeout=2"
        << QStringList {"A_LX=0.8", "+2000", "A_LX=0", busy0, "A_LX=-0.8", "+1500", "+500"}
        << QStringList {cw, stop, ccw, stop} << State::Blocked << 2;
    // The rest at 1900 ms ends the timing along with the move, so the 5 s after it bring neither a
    // second stop nor a message.
    QTest::newRow("a move back at rest in time is a plain stop")
        << head + "timeout=2" << QStringList {"A_LX=0.8", "+1900", "A_LX=0", "+5000"}
        << QStringList {cw, stop} << State::Rest << 0;
    QTest::newRow("a wedged button")
        << buttons + "timeout=0.5" << QStringList {"B_R=1", "+500", "+1000"}
        << QStringList {cw, stop} << State::Blocked << 1;
    QTest::newRow("no timeout: the move goes on")
        << head << QStringList {"A_LX=0.8", "+100000"} << QStringList {cw} << State::Moving << 0;
}

// A move that lasted timeout= seconds is stopped, said in orange, and moves again only after its
// input was back at rest.
void tst_DriveEngine::longestMove()
{
    QFETCH(int, told);
    check();
    QCOMPARE(orangeLines().size(), told);
    if (told > 0)
        QVERIFY2(orangeLines().constFirst().contains(QLatin1String("X drive")),
                 qPrintable(orangeLines().constFirst()));
}

void tst_DriveEngine::oneOfAGroupMoves_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("expected");

    // Both lines name the group XY. Which drive gets it depends on which input comes out first,
    // not on the order of the lines.
    const QString x = head + "group=XY";
    const QString y
        = QStringLiteral("Y \"Y drive\" C1 A_LY Stage1.Y1 ScanCw ScanCcw Stop group=XY");
    const QString yAlone = QStringLiteral("Y \"Y drive\" C1 A_LY Stage1.Y1 ScanCw ScanCcw Stop");
    const QString ycw = QStringLiteral("Stage1.Y1 ScanCw");
    const QString ystop = QStringLiteral("Stage1.Y1 Stop");

    QTest::newRow("a diagonal push moves the first axis only")
        << QStringList {x, y} << QStringList {"A_LX=0.7", "A_LY=0.7", "A_LY=0.9"}
        << QStringList {cw};
    // Y is still out at 0.7 when X frees the group, but a push made while the group was taken is
    // not kept, so Y stays still even after a further second.
    QTest::newRow("the other axis waits for its own rest, not queued")
        << QStringList {x, y} << QStringList {"A_LX=0.7", "A_LY=0.7", "A_LX=0", "+1000"}
        << QStringList {cw, stop};
    QTest::newRow("after the holder's rest the other axis moves from rest")
        << QStringList {x, y}
        << QStringList {"A_LX=0.7", "A_LY=0.7", "A_LX=0", "A_LY=0", "A_LY=0.7"}
        << QStringList {cw, stop, ycw};
    // The stick goes from 0.7 to -0.7 without a value at rest in between, so X does not give the
    // group up while it waits for the motor, and the later push of Y finds it taken.
    QTest::newRow("the holder keeps the group through a reversal")
        << QStringList {x, y} << QStringList {"A_LX=0.7", "A_LX=-0.7", busy0, "A_LY=0.7"}
        << QStringList {cw, stop, ccw};
    // The stop at 1000 ms does not free the group, since the stick of X is still out. Y's first
    // push is therefore refused; X returns to 0, and only the push of Y after that moves.
    QTest::newRow("a timed-out holder keeps the group until its rest")
        << QStringList {x + " timeout=1", y}
        << QStringList {"A_LX=0.7", "+1000", "A_LY=0.7", "A_LY=0", "A_LX=0", "A_LY=0.6"}
        << QStringList {cw, stop, ycw};
    // Both drives sit on the controller that is reported gone, and Y moves again from that same
    // one. The removal thus frees the group and leaves the drives able to take later input.
    QTest::newRow("an unplugged holder frees the group")
        << QStringList {x, y} << QStringList {"A_LX=0.7", "unplug", "A_LY=0.7"}
        << QStringList {cw, stop, ycw};
    QTest::newRow("without a group both axes move")
        << QStringList {head, yAlone} << QStringList {"A_LX=0.7", "A_LY=0.7", "A_LX=0", "A_LY=0"}
        << QStringList {cw, ycw, stop, ystop};
}

// Within a group one motion moves: the first out of rest, until it is back at rest.
void tst_DriveEngine::oneOfAGroupMoves()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, expected);
    // check() handles a single drive, so this test starts the engine from the row's whole list of
    // lines and compares only what was sent.
    start(lines);
    run(steps);
    QCOMPARE(texts(), expected);
}

// A jog and a drive of one group, on the two axes of one stick, through one MotionGroups as the
// main window shares it: the first out of rest holds the other still, whatever its kind.
void tst_DriveEngine::groupSharedWithAJog()
{
    start({head + "group=XY"});
    MotionGroups groups;
    engine_->setGroups(groups);
    JogTable::Names names;
    // The jog table reads its lines with the same two lookups as the drive table, so controller
    // and element names mean the same in both.
    names.hasController = driveFixtureNames().hasController;
    names.elementOf = driveFixtureNames().elementOf;
    const JogTable::Reading reading = JogTable::read(
        "J \"Y jog\" C1 A_LY Stage1.Y1 \"MoveAt {value}\" Stop max=100 group=XY", names);
    QCOMPARE(reading.problems, QStringList());
    // Declared before the jog engine, so the jogs are still there when that engine is destroyed at
    // the end of the test.
    std::deque<Jog> jogs {reading.jog};
    JogEngine jogEngine;
    jogEngine.setGroups(groups);
    jogEngine.setClock([this] { return now_; });
    // Both engines write to the one list, so the comparison also shows the order of lines between
    // them. The jog's lines are not added to kinds_.
    jogEngine.setup(jogs, [this](const QString &node, const QString &text, JogEngine::LineKind) {
        sent_.append(node + u' ' + text);
        return true;
    });
    // Each change goes to the drive engine first and then to the jog engine, both reading the same
    // controller record.
    const auto move = [&](const char *axis, double v) {
        pad_.set(QLatin1String(axis), v);
        engine_->padChanged(pad_, QLatin1String(axis));
        jogEngine.padChanged(pad_, QLatin1String(axis));
    };

    // The drive comes out first and takes the group, so the jog sends nothing for its 0.55 and X
    // is the holder.
    move("A_LX", 0.7);
    move("A_LY", 0.55);
    QCOMPARE(texts(), QStringList {cw});
    QCOMPARE(groups.holder(QStringLiteral("XY")), QStringLiteral("X"));
    move("A_LX", 0);
    move("A_LY", 0);
    // The clock moves without a tick, so it is the next push, not the time itself, that makes the
    // engines act.
    advance(1000 * ms);
    move("A_LY", 0.55);
    move("A_LX", 0.7);
    // With max=100 a push of 0.55 gives 50 and not 55, so the value sent is not simply the stick
    // times max. The drive's push after it adds no line, because the jog J now holds the group.
    QCOMPARE(texts(), (QStringList {cw, stop, QStringLiteral("Stage1.Y1 MoveAt 50")}));
    QCOMPARE(groups.holder(QStringLiteral("XY")), QStringLiteral("J"));
}

void tst_DriveEngine::softLimits_data()
{
    addColumns();
    QTest::addColumn<int>("told");

    const QString bounded = head + "position=St min=-50 max=100";
    // From 0 at 100 a second: the stop goes out 0.1 s of travel (10) before max.
    const QStringList toward {"pos=0", "A_LX=0.8", "+500", "pos=50"};
    // The reports give 50 in 500 ms, or 100 a second. The stop point is 100 - 10 = 90, and the 40
    // still to go take 400 ms, so nothing happens at 399. No report comes in that time: the engine
    // works the position out from the clock.
    QTest::newRow("stops ahead of max at the reports' speed")
        << bounded << toward + QStringList {"+399", "+1"} << QStringList {cw, stop}
        << State::Blocked << 1;
    // 95 in 500 ms is 190 a second, which puts the stop point 19 before max, at 81. The report is
    // already past it, so the stop goes without a clock step.
    QTest::newRow("a report closer than the stop point stops at once")
        << bounded << QStringList {"pos=0", "A_LX=0.8", "+500", "pos=95"} << QStringList {cw, stop}
        << State::Blocked << 1;
    // The margin comes on top of the travel: 100 - 20 - 10 = 70. From 50 that is 20 to go, or 200
    // ms.
    QTest::newRow("a margin stops it earlier")
        << bounded + " margin=20" << toward + QStringList {"+199", "+1"} << QStringList {cw, stop}
        << State::Blocked << 1;
    // 25 in 500 ms is 50 a second, so the travel kept free is 5 and the stop point -45. The 20
    // left from -25 take 400 ms.
    QTest::newRow("toward min") << bounded << QStringList {"pos=0",   "A_LX=-0.8", "+500",
                                                           "pos=-25", "+399",      "+1"}
                                << QStringList {ccw, stop} << State::Blocked << 1;
    // The motor came to rest at 94.5, short of max, yet another push that way is refused.
    // Otherwise repeated short pushes could creep up to the bound. The refusal is the second
    // orange line.
    QTest::newRow("not again toward the bound it stopped at")
        << bounded << toward + QStringList {"+400", "A_LX=0", busy0, "pos=94.5", "A_LX=0.8"}
        << QStringList {cw, stop} << State::Blocked << 2;
    QTest::newRow("away from it after a stop there")
        << bounded << toward + QStringList {"+400", "A_LX=0", busy0, "pos=94.5", "A_LX=-0.8"}
        << QStringList {cw, stop, ccw} << State::Moving << 1;
    QTest::newRow("no move toward a bound at it")
        << bounded << QStringList {"pos=100", "A_LX=0.8"} << QStringList {} << State::Blocked << 1;
    QTest::newRow("no move toward a bound beyond it")
        << bounded << QStringList {"pos=-60", "A_LX=-0.8"} << QStringList {} << State::Blocked << 1;
    // Being outside the bounds does not hold the drive fast: at 130 the way back is open, or
    // nobody could bring it inside again with the stick.
    QTest::newRow("away from a bound it is beyond")
        << bounded << QStringList {"pos=130", "A_LX=-0.8"} << QStringList {ccw} << State::Moving
        << 0;
    // Three pushes toward both bounds give one orange line, so the missing position is not told
    // again for each push or for the other side.
    QTest::newRow("position not known: no move toward a bound, said once")
        << bounded << QStringList {"A_LX=0.8", "A_LX=0", "A_LX=0.8", "A_LX=0", "A_LX=-0.8"}
        << QStringList {} << State::Blocked << 1;
    // There is no min= here, so the minus side needs no position and runs on without a reading.
    QTest::newRow("position not known: the unbounded side moves")
        << head + "position=St max=100" << QStringList {"A_LX=-0.8", "+100000"} << QStringList {ccw}
        << State::Moving << 0;
    // Without a position the distance to max can no longer be worked out, so the stop goes out at
    // once and not when the last known speed would have reached it.
    QTest::newRow("position lost while moving toward a bound")
        << bounded << QStringList {"pos=0", "A_LX=0.8", "+200", "pos=?"} << QStringList {cw, stop}
        << State::Blocked << 1;
    // 10 in 500 ms is 20 a second, which puts the stop point at 98. From 20 that is 3.9 s away, so
    // the last 500 ms bring no stop.
    QTest::newRow("inside the bounds the move goes on")
        << bounded << QStringList {"pos=0", "A_LX=0.8", "+500", "pos=10", "+500", "pos=20", "+500"}
        << QStringList {cw} << State::Moving << 0;
}

// position= min= max=: a move toward a bound stops early enough to come to rest inside it, from
// the reports' speed between them; it does not start at or beyond a bound or while the position
// is not known, and a move away is always allowed.
void tst_DriveEngine::softLimits()
{
    QFETCH(int, told);
    check();
    QCOMPARE(orangeLines().size(), told);
}

void tst_DriveEngine::heldStickSendsNothing()
{
    start({head + QStringLiteral("speed=Slow")});
    QStringList steps {"A_LX=0.8", fromX1(QStringLiteral("@SetSpeedAccTime Ok:")),
                       fromX1(QStringLiteral("@ScanCw Ok:")), busy1};
    // A hundred rounds of 100 ms make the ten seconds. The stick wanders between 0.5 and 0.945,
    // outside the dead zone throughout, and each fifth round adds a position event, which must not
    // make the engine send anything either.
    for (int i = 0; i < 100; ++i) {
        steps.append(QStringLiteral("A_LX=%1").arg(0.5 + 0.005 * (i % 90)));
        steps.append(QStringLiteral("+100"));
        if (i % 5 == 0)
            steps.append(fromX1(QStringLiteral("_ChangedValue %1").arg(i * 10)));
    }
    run(steps);
    QCOMPARE(texts(), QStringList({"Stage1.X1 SetSpeedAccTime 100,2000,100", "Stage1.X1 ScanCw"}));
    QCOMPARE(kinds_, QList<Kind>({Kind::Speed, Kind::Move}));
}

// --StopAll sends every drive's stop in table order, moving or not.
void tst_DriveEngine::stopAllSendsEveryDrive()
{
    start({head, QStringLiteral("Y \"Y drive\" C1 A_LY Stage1.X2 ScanCw ScanCcw Stop")});
    run({"A_LY=0.6", "stopall"});
    // The first line is Y's own move. After it X gets a stop although it never moved, and comes
    // before Y because its line is first in the table.
    QCOMPARE(texts(), QStringList({"Stage1.X2 ScanCw", "Stage1.X1 Stop", "Stage1.X2 Stop"}));
    QCOMPARE(kinds_.mid(1), QList<Kind>({Kind::Stop, Kind::Stop}));
    // The same request leaves different states: X, with its input at 0, stays at Rest, while Y is
    // still pushed out and has to come back to rest before it moves again.
    QCOMPARE(engine_->state(0), State::Rest);
    QCOMPARE(engine_->state(1), State::Blocked);
}

void tst_DriveEngine::nodeLeftSaysWhetherADriveMoved()
{
    start({head, QStringLiteral("Y \"Y drive\" C1 A_LY Stage2 ScanCw ScanCcw Stop")});
    run({"A_LX=0.6"});
    // The answer is true only when a drive on that node was moving. Y belongs to Stage2 but is at
    // rest, so that node's leaving gives false.
    QVERIFY(!engine_->nodeLeft(QStringLiteral("Stage2")));
    QVERIFY(engine_->nodeLeft(QStringLiteral("Stage1")));
    QCOMPARE(engine_->state(0), State::StopOwed);
    // The return of Stage2 must not release the stop owed to Stage1.X1; that one goes only when
    // its own node is back.
    engine_->nodeReturned(QStringLiteral("Stage2"));
    QCOMPARE(texts(), QStringList {"Stage1.X1 ScanCw"});
    engine_->nodeReturned(QStringLiteral("Stage1"));
    QCOMPARE(texts(), QStringList({"Stage1.X1 ScanCw", "Stage1.X1 Stop"}));
}

void tst_DriveEngine::nodesOnce()
{
    start({head, QStringLiteral("Y \"Y\" C1 A_LY Stage1.X2 ScanCw ScanCcw Stop"),
           QStringLiteral("Z \"Z\" C1 B_R/B_L Stage2 ScanCw ScanCcw Stop"),
           QStringLiteral("W \"W\" C1 B_A/B_L Stage1.X1 ScanCw ScanCcw Stop")});
    // The fourth drive uses Stage1.X1 again, which is not listed twice. The others keep the order
    // of the table.
    QCOMPARE(engine_->nodes(), QStringList({"Stage1.X1", "Stage1.X2", "Stage2"}));
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file has to be included
// after the class because the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(tst_DriveEngine)
#include "tst_driveengine.moc"
