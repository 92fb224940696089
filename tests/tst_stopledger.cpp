// The stop rules every motion kind shares, each tried on a jog and on a drive: a stick on
// controller C1 moves the motor Stage1.X1 through its engine, whose lines go to a sender that
// records them and can refuse them, on a clock the test moves. The server's answers and its
// words about the node are fed in as the connection would hand them on.
#include "drivefixture.h"
#include "fakepad.h"
#include "motion/drive.h"
#include "motion/driveengine.h"
#include "motion/drivetable.h"
#include "motion/jog.h"
#include "motion/jogengine.h"
#include "motion/stopledger.h"
#include "stars/amsg.h"

#include <QSignalSpy>
#include <QTest>
#include <deque>
#include <memory>

namespace {

constexpr qint64 ms = 1000000;

enum class Kind { Jog, Drive };

// One motion engine seen through what the ledger's rules speak of: the input out or at rest,
// the connection, the server's words, time. Lines are recorded as "move" and "stop" (questions
// and speeds left out) so that one expectation holds for every kind.
class Rig
{
public:
    virtual ~Rig() = default;
    virtual void input(bool out) = 0;
    // The node says the motor stopped.
    virtual void stands() = 0;
    // The engine's own timer work (a jog's waiting values, a drive's questions and waits).
    virtual void tick() = 0;
    // The rest is the same for every kind: what the motion interface takes.
    void login() { motion_->loggedIn(); }
    void left() { motion_->nodeLeft(QStringLiteral("Stage1")); }
    void back() { motion_->nodeReturned(QStringLiteral("Stage1")); }
    void message(const QString &line)
    {
        AMsg msg;
        QVERIFY(msg.parse(line));
        motion_->takeMessage(msg);
    }
    void flushed() { motion_->flushed(); }
    void lost() { motion_->unflushedLost(); }
    void halt() { motion_->haltAll(); }
    void stopAll() { motion_->sendEveryStop(); }
    void close() { motion_->stopAll(); }
    [[nodiscard]] const StopLedger &ledger() const { return motion_->ledger(); }

    QStringList lines;
    bool fails = false;
    qint64 now = 1000 * ms;

protected:
    // The engine of the kind, set by its rig.
    MotionEngine *motion_ = nullptr;
    bool record(const QString &what)
    {
        if (fails)
            return false;
        lines.append(what);
        return true;
    }
    FakePad pad_ {QStringLiteral("C1"), 7};
    // A jog sends a value only when it differs from the last: each push goes a little further.
    double depth_ = 0.0;
};

class JogRig : public Rig
{
public:
    JogRig()
    {
        Jog &jog = jogs_.emplace_back();
        jog.id = QStringLiteral("J1");
        jog.name = QStringLiteral("X jog");
        jog.controllerId = QStringLiteral("C1");
        jog.axisId = QStringLiteral("A_LX");
        jog.node = QStringLiteral("Stage1.X1");
        jog.command = QStringLiteral("MoveAt {value}");
        jog.stopCommand = QStringLiteral("Stop");
        jog.max = 100.0;
        jog.rate = 100.0;
        motion_ = &engine_;
        engine_.setClock([this] { return now; });
        engine_.setup(jogs_, [this](const QString &, const QString &, JogEngine::LineKind kind) {
            return record(kind == JogEngine::LineKind::Stop ? QStringLiteral("stop")
                                                            : QStringLiteral("move"));
        });
    }
    void input(bool out) override
    {
        depth_ = out ? std::max(depth_, 0.5) + 0.05 : 0.0;
        pad_.set(QStringLiteral("A_LX"), depth_);
        now += 100 * ms;
        engine_.padChanged(pad_, QStringLiteral("A_LX"));
    }
    // A jog hears nothing of its motor.
    void stands() override { }
    void tick() override { engine_.sendDue(); }

private:
    std::deque<Jog> jogs_;
    JogEngine engine_;
};

class DriveRig : public Rig
{
public:
    DriveRig()
    {
        const DriveTable::Reading reading = DriveTable::read(
            QStringLiteral("X \"X drive\" C1 A_LX Stage1.X1 ScanCw ScanCcw Stop"),
            driveFixtureNames());
        drives_.push_back(reading.drive);
        motion_ = &engine_;
        engine_.setClock([this] { return now; });
        engine_.setup(drives_,
                      [this](const QString &, const QString &, DriveEngine::LineKind kind) {
                          switch (kind) {
                          case DriveEngine::LineKind::Stop:
                              return record(QStringLiteral("stop"));
                          case DriveEngine::LineKind::Move:
                              return record(QStringLiteral("move"));
                          case DriveEngine::LineKind::Speed:
                          case DriveEngine::LineKind::Query:
                              break;
                          }
                          return !fails;
                      });
    }
    void input(bool out) override
    {
        pad_.set(QStringLiteral("A_LX"), out ? 0.6 : 0.0);
        now += 100 * ms;
        engine_.padChanged(pad_, QStringLiteral("A_LX"));
    }
    void stands() override { message(QStringLiteral("Stage1.X1>Vexlor _ChangedIsBusy 0")); }
    void tick() override { engine_.tick(); }

private:
    std::deque<Drive> drives_;
    DriveEngine engine_;
};

std::unique_ptr<Rig> rigFor(Kind kind)
{
    if (kind == Kind::Jog)
        return std::make_unique<JogRig>();
    return std::make_unique<DriveRig>();
}

const QString downStop = QStringLiteral("System>Vexlor @Stop Er: Stage1 is down.");
const QString downMove = QStringLiteral("System>Vexlor @MoveAt 55 Er: Stage1 is down.");
const QString refused = QStringLiteral("Stage1.X1>Vexlor @Stop Er: Busy.");
const QString accepted = QStringLiteral("Stage1.X1>Vexlor @Stop Ok:");

} // namespace

class tst_StopLedger : public QObject
{
    Q_OBJECT

private slots:
    void rules_data();
    void rules();
    void refusedStopGivesUp_data();
    void refusedStopGivesUp();
    void owedSinceFirstOwed_data();
    void owedSinceFirstOwed();

private:
    // Steps: "out"/"rest" move the input; "stands": the node says the motor stopped; "fail"/"ok"
    // make the connection refuse lines or take them; "login", "left", "back", "flushed", "lost",
    // "halt", "stopall", "close"; "<LINE" is a line from the server; "+N" moves the clock on N ms
    // and lets the engine do what is due.
    static void run(Rig &rig, const QStringList &steps);
    // One row for each kind in `kinds`.
    static void addRow(const char *name, const QStringList &steps, const QStringList &lines,
                       StopLedger::State state, QList<Kind> kinds = {Kind::Jog, Kind::Drive});
};

void tst_StopLedger::run(Rig &rig, const QStringList &steps)
{
    for (const QString &step : steps) {
        if (step == QLatin1String("out") || step == QLatin1String("rest"))
            rig.input(step == QLatin1String("out"));
        else if (step == QLatin1String("stands"))
            rig.stands();
        else if (step == QLatin1String("fail") || step == QLatin1String("ok"))
            rig.fails = step == QLatin1String("fail");
        else if (step == QLatin1String("login"))
            rig.login();
        else if (step == QLatin1String("left"))
            rig.left();
        else if (step == QLatin1String("back"))
            rig.back();
        else if (step == QLatin1String("flushed"))
            rig.flushed();
        else if (step == QLatin1String("lost"))
            rig.lost();
        else if (step == QLatin1String("halt"))
            rig.halt();
        else if (step == QLatin1String("stopall"))
            rig.stopAll();
        else if (step == QLatin1String("close"))
            rig.close();
        else if (step.startsWith(u'<'))
            rig.message(step.mid(1));
        else if (step.startsWith(u'+')) {
            rig.now += step.mid(1).toLongLong() * ms;
            rig.tick();
        } else
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
    }
}

void tst_StopLedger::addRow(const char *name, const QStringList &steps, const QStringList &lines,
                            StopLedger::State state, QList<Kind> kinds)
{
    for (const Kind kind : kinds) {
        const char *prefix = kind == Kind::Jog ? "JOG: " : "DRIVE: ";
        QTest::newRow(qPrintable(QLatin1String(prefix) + QLatin1String(name)))
            << kind << steps << lines << state;
    }
}

void tst_StopLedger::rules_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<StopLedger::State>("state");
    using S = StopLedger::State;
    const QString move = QStringLiteral("move");
    const QString stop = QStringLiteral("stop");

    // A move owes its stop; the stop that went out and came not back clears it.
    addRow("a move owes its stop", {"out"}, {move}, S::Moving);
    addRow("the stop clears it", {"out", "rest"}, {move, stop}, S::Clear);
    addRow("an accepted stop stays clear", {"out", "rest", "<" + accepted}, {move, stop}, S::Clear);
    addRow("at rest nothing is owed", {"rest", "login", "left", "back"}, {}, S::Clear);

    // A stop that could not go out goes first at the next log-in.
    addRow("a stop the connection refused goes at the log-in",
           {"out", "fail", "rest", "ok", "login"}, {move, stop}, S::Clear);
    addRow("a stop lost before it was on the wire goes again", {"out", "rest", "lost", "login"},
           {move, stop, stop}, S::Clear);
    addRow("a stop on the wire before the loss is not sent again",
           {"out", "rest", "flushed", "lost", "login"}, {move, stop}, S::Clear);
    addRow("moving across a reconnect stops at the log-in", {"out", "lost", "login"}, {move, stop},
           S::Clear);

    // The server restarts while the motor moves, and the program logs in before the motor's
    // node: the stop bounces, and waits for the node.
    addRow("a stop bounced at the log-in waits for the node",
           {"out", "fail", "rest", "ok", "login", "<" + downStop, "+1000"}, {move, stop}, S::Away);
    addRow("a stop bounced at the log-in goes at the node's return",
           {"out", "fail", "rest", "ok", "login", "<" + downStop, "+1000", "back"},
           {move, stop, stop}, S::Clear);
    addRow("a move bounced while moving owes its stop to the return",
           {"out", "<" + downMove, "rest", "+1000", "back"}, {move, stop}, S::Clear);
    addRow("another node's bounce changes nothing",
           {"out", "<System>Vexlor @Stop Er: Stage2 is down.", "rest"}, {move, stop}, S::Clear);
    addRow("a bounce from an earlier line after the stop is taken changes nothing",
           {"out", "rest", "<" + accepted, "<" + downStop}, {move, stop}, S::Clear);

    // The node leaves while the motor moves and the input goes on moving.
    addRow("nothing goes to a node that left", {"out", "left", "rest", "out", "rest", "out"},
           {move}, S::Away);
    addRow("the node's return sends the stop, and no move on its own",
           {"out", "left", "rest", "out", "back"}, {move, stop}, S::Clear);
    addRow("after the return the input moves the motor again",
           {"out", "left", "rest", "out", "back", "rest", "stands", "out"}, {move, stop, move},
           S::Moving);
    addRow("a stop unanswered when the node left goes again at its return",
           {"out", "rest", "left", "back"}, {move, stop, stop}, S::Clear);
    addRow("a log-in while the node is away tries the stop", {"out", "left", "login"}, {move, stop},
           S::Clear);

    // No move goes to a node while its stop is owed: the stop goes first.
    // Then each kind judges the input as after any stop: a jog follows the stick at once, a
    // drive waits for its input to come back to rest.
    addRow("an owed stop goes before the next move", {"out", "fail", "rest", "ok", "out"},
           {move, stop, move}, S::Moving, {Kind::Jog});
    addRow("an owed stop goes before the next move", {"out", "fail", "rest", "ok", "out"},
           {move, stop}, S::Clear, {Kind::Drive});

    // A refused stop is sent again until the node takes it or says the motor stands.
    addRow("a refused stop is sent again", {"out", "rest", "<" + refused, "+500"},
           {move, stop, stop}, S::Clear);
    addRow("not before its time", {"out", "rest", "<" + refused, "+400"}, {move, stop}, S::Clear);
    // Only a drive hears of its motor.
    addRow("the motor standing ends the retries", {"out", "rest", "<" + refused, "stands", "+500"},
           {move, stop}, S::Clear, {Kind::Drive});

    // Every cause stops a moving motor; Stop all sends every stop, moving or not.
    addRow("a halt stops a moving motor", {"out", "halt"}, {move, stop}, S::Clear);
    addRow("Stop all sends the stop at rest too", {"stopall"}, {stop}, S::Clear);
    addRow("Stop all tries a node that is away", {"out", "left", "stopall"}, {move, stop},
           S::Clear);
    addRow("closing stops, then nothing goes out", {"out", "close", "out", "login", "stopall"},
           {move, stop}, S::Clear);
}

void tst_StopLedger::rules()
{
    QFETCH(Kind, kind);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, lines);
    QFETCH(StopLedger::State, state);
    const std::unique_ptr<Rig> rig = rigFor(kind);
    run(*rig, steps);
    QCOMPARE(rig->lines, lines);
    QCOMPARE(rig->ledger().state(0), state);
}

void tst_StopLedger::refusedStopGivesUp_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("JOG") << Kind::Jog;
    QTest::newRow("DRIVE") << Kind::Drive;
}

// Refused four times: the stop went out four times, and one red line says the motor may move.
void tst_StopLedger::refusedStopGivesUp()
{
    QFETCH(Kind, kind);
    const std::unique_ptr<Rig> rig = rigFor(kind);
    QSignalSpy logs(&rig->ledger(), &StopLedger::log);
    run(*rig, {"out", "rest"});
    for (int i = 0; i <= StopLedger::retries; ++i)
        run(*rig, {"<" + refused, "+500"});
    QCOMPARE(rig->lines.count(QStringLiteral("stop")), StopLedger::retries + 1);
    QCOMPARE(logs.size(), 1);
    QCOMPARE(logs.at(0).at(0).toString(),
             QStringLiteral("Stage1.X1 did not confirm the stop of %1 (Stop sent 4 times): the "
                            "motor may still be moving")
                 .arg(kind == Kind::Jog ? QStringLiteral("X jog") : QStringLiteral("X drive")));
    QCOMPARE(logs.at(0).at(1).value<QColor>(), QColor(255, 0, 0));
}

void tst_StopLedger::owedSinceFirstOwed_data()
{
    refusedStopGivesUp_data();
}

// A stop owed since the node left stays owed since then through the bounces of later tries:
// the delay of the stop is counted from the first moment.
void tst_StopLedger::owedSinceFirstOwed()
{
    QFETCH(Kind, kind);
    const std::unique_ptr<Rig> rig = rigFor(kind);
    run(*rig, {"out", "+100"});
    const qint64 leftAt = rig->now;
    run(*rig, {"left", "+1000", "login", "<" + downStop, "+1000"});
    QCOMPARE(rig->ledger().state(0), StopLedger::State::Away);
    QCOMPARE(rig->ledger().sinceNs(0), leftAt);
}

QTEST_GUILESS_MAIN(tst_StopLedger)
#include "tst_stopledger.moc"
