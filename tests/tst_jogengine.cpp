// The jog engine alone: a sender that records lines and can fail, a clock the test moves, and
// controllers that are plain records. Every way a motion must end is tried here without SDL, a
// server or the wall clock.
#include "fakepad.h"
#include "motion/jog.h"
#include "motion/jogengine.h"
#include "motion/padreading.h"

#include <QHash>
#include <QSignalSpy>
#include <QTest>
#include <deque>

namespace {

using Kind = JogEngine::LineKind;
using State = JogEngine::State;

constexpr qint64 ms = 1000000;

struct Line
{
    qint64 atNs;
    QString node;
    QString text;
    Kind kind;
};

} // namespace

class tst_JogEngine : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void waitingValueNeverFollowsAStop_data();
    void waitingValueNeverFollowsAStop();
    void lostStopIsOwed_data();
    void lostStopIsOwed();
    void failedStopIsOwed();
    void nodeThatLeavesIsOwedItsStop();
    void refusedValueTriedAgain();
    void haltStopsOnlyMovingJogs();
    void holdTappingKeepsTheRate();
    void padRemoval_data();
    void padRemoval();
    void followsOnlyItsController();
    void returnToLastSentDropsWaiting();
    void setSwitchedOffStops();
    void everyStopInTableOrder();
    void nothingAfterClose();
    void longestMove_data();
    void longestMove();
    void oneOfAGroupMoves_data();
    void oneOfAGroupMoves();

private:
    // A jog J<n> on controller C1's axis A_LX, node Stage<n>, max 100.
    Jog &addJog(double rate = 10.0, const QString &hold = QString());
    void start();
    // Moves the stick (and the hold button) of `pad` and tells the engine.
    void stick(FakePad &pad, double reading, const QString &axis = QStringLiteral("A_LX"));
    void press(FakePad &pad, const QString &button, bool down);
    void advance(qint64 ns) { now_ += ns; }
    [[nodiscard]] QStringList texts() const;

    std::deque<Jog> jogs_;
    std::unique_ptr<JogEngine> engine_;
    qint64 now_ = 0;
    bool sendFails_ = false;
    QList<Line> sent_;
    FakePad pad_ {QStringLiteral("C1"), 7};
};

void tst_JogEngine::init()
{
    jogs_.clear();
    engine_.reset();
    now_ = 1000 * ms;
    sendFails_ = false;
    sent_.clear();
    pad_ = FakePad(QStringLiteral("C1"), 7);
}

Jog &tst_JogEngine::addJog(double rate, const QString &hold)
{
    Jog &jog = jogs_.emplace_back();
    const QString n = QString::number(jogs_.size());
    jog.id = QStringLiteral("J") + n;
    jog.controllerId = QStringLiteral("C1");
    jog.axisId = QStringLiteral("A_LX");
    jog.node = QStringLiteral("Stage") + n;
    jog.command = QStringLiteral("MoveAt {value}");
    jog.stopCommand = QStringLiteral("Stop");
    jog.max = 100.0;
    jog.rate = rate;
    jog.holdId = hold;
    return jog;
}

void tst_JogEngine::start()
{
    engine_ = std::make_unique<JogEngine>();
    engine_->setClock([this] { return now_; });
    engine_->setup(jogs_, [this](const QString &node, const QString &text, Kind kind) {
        if (sendFails_)
            return false;
        sent_.append({now_, node, text, kind});
        return true;
    });
}

void tst_JogEngine::stick(FakePad &pad, double reading, const QString &axis)
{
    pad.set(axis, reading);
    engine_->padChanged(pad, axis);
}

void tst_JogEngine::press(FakePad &pad, const QString &button, bool down)
{
    pad.set(button, down ? 1.0 : 0.0);
    engine_->padChanged(pad, button);
}

QStringList tst_JogEngine::texts() const
{
    QStringList lines;
    for (const Line &line : sent_)
        lines.append(line.node + u' ' + line.text);
    return lines;
}

// A value that waits for the rate interval belongs to the motion it was read in: once the jog
// stopped (or never moved), it must not start the motor again when its interval ends.
void tst_JogEngine::waitingValueNeverFollowsAStop_data()
{
    QTest::addColumn<bool>("movingFirst");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("moving, new value waits, stick back")
        << true << QStringList {"Stage1 MoveAt 50", "Stage1 Stop"};
    QTest::newRow("at rest after a stop, value waits, stick back")
        << false << QStringList {"Stage1 MoveAt 50", "Stage1 Stop"};
}

void tst_JogEngine::waitingValueNeverFollowsAStop()
{
    QFETCH(bool, movingFirst);
    QFETCH(QStringList, expected);
    addJog(2.0);
    start();
    stick(pad_, 0.55);
    if (!movingFirst) {
        advance(600 * ms);
        stick(pad_, 0.0);
    }
    advance(100 * ms);
    stick(pad_, 0.82);
    QVERIFY(engine_->waiting(0).has_value());
    advance(50 * ms);
    stick(pad_, 0.0);
    QVERIFY(!engine_->waiting(0).has_value());
    advance(5000 * ms);
    engine_->sendDue();
    QCOMPARE(texts(), expected);
    QCOMPARE(engine_->state(0), State::Rest);
}

// The connection took the stop, then ended before the stop left the program: the stop is owed
// and is the first line after the next log-in. Once the link said its buffer went out, nothing is.
void tst_JogEngine::lostStopIsOwed_data()
{
    QTest::addColumn<bool>("flushedBeforeLoss");
    QTest::addColumn<State>("afterLoss");
    QTest::addColumn<QStringList>("afterLogIn");
    QTest::newRow("lost before it left") << false << State::StopOwed << QStringList {"Stage1 Stop"};
    QTest::newRow("left before the loss") << true << State::Rest << QStringList {};
}

void tst_JogEngine::lostStopIsOwed()
{
    QFETCH(bool, flushedBeforeLoss);
    QFETCH(State, afterLoss);
    QFETCH(QStringList, afterLogIn);
    addJog();
    start();
    stick(pad_, 0.55);
    engine_->flushed();
    advance(200 * ms);
    stick(pad_, 0.0);
    QCOMPARE(engine_->state(0), State::Rest);
    if (flushedBeforeLoss)
        engine_->flushed();
    engine_->unflushedLost();
    QCOMPARE(engine_->state(0), afterLoss);

    sent_.clear();
    engine_->loggedIn();
    QCOMPARE(texts(), afterLogIn);
    QCOMPARE(engine_->state(0), State::Rest);
}

// A stop the connection refused is owed; a log-in whose stop fails again keeps it owed.
void tst_JogEngine::failedStopIsOwed()
{
    addJog();
    start();
    stick(pad_, 0.55);
    sendFails_ = true;
    advance(200 * ms);
    stick(pad_, 0.0);
    QCOMPARE(engine_->state(0), State::StopOwed);
    engine_->loggedIn();
    QCOMPARE(engine_->state(0), State::StopOwed);
    sendFails_ = false;
    engine_->loggedIn();
    QCOMPARE(texts(), QStringList({"Stage1 MoveAt 50", "Stage1 Stop"}));
    QCOMPARE(sent_.constLast().kind, Kind::Stop);
    QCOMPARE(engine_->state(0), State::Rest);
}

// The server says a node left: its moving jogs owe their stop to its return, not to the next
// log-in of the program, and nothing goes to it meanwhile; the other nodes' jogs carry on.
void tst_JogEngine::nodeThatLeavesIsOwedItsStop()
{
    addJog().node = QStringLiteral("Stage1.X1");
    addJog();
    start();
    stick(pad_, 0.55);
    QCOMPARE(texts(), (QStringList {"Stage1.X1 MoveAt 50", "Stage2 MoveAt 50"}));
    sent_.clear();

    QVERIFY(!engine_->nodeLeft(QStringLiteral("Stage3")));
    QVERIFY(engine_->nodeLeft(QStringLiteral("Stage1")));
    QCOMPARE(engine_->state(0), State::StopOwed);
    QCOMPARE(engine_->state(1), State::Moving);
    // A second word of the same departure finds nothing moving.
    QVERIFY(!engine_->nodeLeft(QStringLiteral("Stage1")));
    QCOMPARE(texts(), QStringList());

    engine_->nodeReturned(QStringLiteral("Stage2"));
    QCOMPARE(texts(), QStringList());
    engine_->nodeReturned(QStringLiteral("Stage1"));
    QCOMPARE(texts(), QStringList {"Stage1.X1 Stop"});
    QCOMPARE(sent_.constLast().kind, Kind::Stop);
    QCOMPARE(engine_->state(0), State::Rest);
    QCOMPARE(engine_->state(1), State::Moving);
    engine_->nodeReturned(QStringLiteral("Stage1"));
    QCOMPARE(texts(), QStringList {"Stage1.X1 Stop"});
}

// A value the connection refused never reached the node: the next reading sends it, even one
// that gives the same value.
void tst_JogEngine::refusedValueTriedAgain()
{
    addJog();
    start();
    sendFails_ = true;
    stick(pad_, 0.55);
    QCOMPARE(engine_->state(0), State::Rest);
    sendFails_ = false;
    advance(200 * ms);
    stick(pad_, 0.552);
    QCOMPARE(texts(), QStringList {"Stage1 MoveAt 50"});
    QCOMPARE(engine_->state(0), State::Moving);
}

// The user disconnects (or the panel is locked): the moving jog stops at once, rate or not, a
// jog at rest sends nothing, and a stick left out sends again only when it moves.
void tst_JogEngine::haltStopsOnlyMovingJogs()
{
    addJog(2.0);
    Jog &other = addJog();
    other.axisId = QStringLiteral("A_LY");
    start();
    stick(pad_, 0.55);
    advance(10 * ms);
    stick(pad_, 0.7);
    engine_->haltAll();
    QCOMPARE(texts(), QStringList({"Stage1 MoveAt 50", "Stage1 Stop"}));
    QCOMPARE(sent_.at(1).atNs - sent_.at(0).atNs, 10 * ms);
    QCOMPARE(engine_->state(0), State::Rest);
    QCOMPARE(engine_->state(1), State::Rest);
    advance(5000 * ms);
    engine_->sendDue();
    QCOMPARE(sent_.size(), 2);
    stick(pad_, 0.71);
    QCOMPARE(texts().constLast(), QStringLiteral("Stage1 MoveAt 68"));
}

// Tapping the hold button with the stick out: every value line keeps the rate to the line
// before it; stops go out at once.
void tst_JogEngine::holdTappingKeepsTheRate()
{
    const double rate = 2.0;
    addJog(rate, QStringLiteral("B_LS"));
    start();
    stick(pad_, 0.55);
    QVERIFY(sent_.isEmpty());
    for (int tap = 0; tap < 10; ++tap) {
        press(pad_, QStringLiteral("B_LS"), true);
        advance(60 * ms);
        engine_->sendDue();
        press(pad_, QStringLiteral("B_LS"), false);
        advance(60 * ms);
        engine_->sendDue();
    }
    const qint64 intervalNs = qint64(1e9 / rate);
    int values = 0;
    for (qsizetype i = 0; i < sent_.size(); ++i) {
        if (sent_.at(i).kind != Kind::Value)
            continue;
        ++values;
        if (i > 0)
            QVERIFY2(sent_.at(i).atNs - sent_.at(i - 1).atNs >= intervalNs,
                     qPrintable(texts().join(u',')));
        // Each value is stopped again by the release that follows it.
        QVERIFY(i + 1 < sent_.size());
        QCOMPARE(sent_.at(i + 1).kind, Kind::Stop);
    }
    // 1.2 s of tapping at two lines a second, stops counted among the lines.
    QCOMPARE(values, 2);
    QCOMPARE(engine_->state(0), State::Rest);
}

// A controller goes away. SDL usually re-centres its sticks first; when it does not, the jog
// still stops, and only the jogs that follow that controller do.
void tst_JogEngine::padRemoval_data()
{
    QTest::addColumn<bool>("removedIsTheSource");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("its controller, not re-centred")
        << true << QStringList {"Stage1 MoveAt 50", "Stage1 Stop"};
    QTest::newRow("another controller") << false << QStringList {"Stage1 MoveAt 50"};
}

void tst_JogEngine::padRemoval()
{
    QFETCH(bool, removedIsTheSource);
    QFETCH(QStringList, expected);
    addJog();
    start();
    stick(pad_, 0.55);
    const quint32 source = pad_.instanceId();
    engine_->padRemoved([&](quint32 id) { return removedIsTheSource ? id != source : true; });
    QCOMPARE(texts(), expected);
    QCOMPARE(engine_->state(0), removedIsTheSource ? State::Rest : State::Moving);
}

// The same axis moved on a controller with another CONTROLLER id sends nothing.
void tst_JogEngine::followsOnlyItsController()
{
    addJog();
    start();
    FakePad other(QStringLiteral("C2"), 8);
    stick(other, 0.9);
    QVERIFY(sent_.isEmpty());
    stick(pad_, 0.55);
    QCOMPARE(texts(), QStringList {"Stage1 MoveAt 50"});
}

// A value that waits for its interval is dropped when the stick comes back to the value last
// sent: the node must not end at the speed the stick only passed through.
void tst_JogEngine::returnToLastSentDropsWaiting()
{
    addJog(2.0);
    start();
    stick(pad_, 0.55);
    advance(50 * ms);
    stick(pad_, 0.82);
    QCOMPARE(engine_->waiting(0), std::optional<QString>(QStringLiteral("80")));
    advance(50 * ms);
    stick(pad_, 0.55);
    QVERIFY(!engine_->waiting(0).has_value());
    advance(5000 * ms);
    engine_->sendDue();
    QCOMPARE(texts(), QStringList {"Stage1 MoveAt 50"});
}

// A jog whose set is switched off (by any internal command) stops; one still in use goes on.
void tst_JogEngine::setSwitchedOffStops()
{
    addJog();
    Jog &other = addJog();
    other.axisId = QStringLiteral("A_LY");
    start();
    stick(pad_, 0.55);
    stick(pad_, 0.55, QStringLiteral("A_LY"));
    jogs_[0].inUse = false;
    engine_->usingChanged();
    QCOMPARE(texts(), QStringList({"Stage1 MoveAt 50", "Stage2 MoveAt 50", "Stage1 Stop"}));
    QCOMPARE(engine_->state(1), State::Moving);
    advance(200 * ms);
    stick(pad_, 0.9);
    QCOMPARE(sent_.size(), 3);
}

// Every stop, in table order, moving or not; one owed is owed no more once it went out.
void tst_JogEngine::everyStopInTableOrder()
{
    addJog();
    Jog &second = addJog();
    second.axisId = QStringLiteral("A_LY");
    start();
    stick(pad_, 0.55, QStringLiteral("A_LY"));
    engine_->unflushedLost();
    QCOMPARE(engine_->state(1), State::Moving);
    sent_.clear();
    engine_->sendEveryStop();
    QCOMPARE(texts(), QStringList({"Stage1 Stop", "Stage2 Stop"}));
    QCOMPARE(engine_->state(0), State::Rest);
    QCOMPARE(engine_->state(1), State::Rest);
}

// Closing stops what moves and then sends nothing more, whatever arrives.
void tst_JogEngine::nothingAfterClose()
{
    addJog(2.0);
    start();
    stick(pad_, 0.55);
    advance(10 * ms);
    stick(pad_, 0.9);
    engine_->stopAll();
    QCOMPARE(texts(), QStringList({"Stage1 MoveAt 50", "Stage1 Stop"}));
    advance(5000 * ms);
    engine_->sendDue();
    stick(pad_, 0.3);
    engine_->loggedIn();
    engine_->sendEveryStop();
    QCOMPARE(sent_.size(), 2);
}

void tst_JogEngine::longestMove_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("told");

    QTest::newRow("a held stick stops at its timeout")
        << QStringList {"0.5", "+1999", "0.6", "+1"}
        << QStringList {"Stage1 MoveAt 44", "Stage1 MoveAt 56", "Stage1 Stop"} << 1;
    QTest::newRow("a stick held on sends nothing more")
        << QStringList {"0.5", "+2000", "0.7", "+500", "0.9", "+3000"}
        << QStringList {"Stage1 MoveAt 44", "Stage1 Stop"} << 1;
    QTest::newRow("back at rest it moves again, timed from its new start")
        << QStringList {"0.5", "+2000", "0", "+500", "0.5", "+1999", "+1"}
        << QStringList {"Stage1 MoveAt 44", "Stage1 Stop", "Stage1 MoveAt 44", "Stage1 Stop"} << 2;
    QTest::newRow("a stick at rest in time is a plain stop")
        << QStringList {"0.5", "+1900", "0", "+5000"}
        << QStringList {"Stage1 MoveAt 44", "Stage1 Stop"} << 0;
}

// A jog whose move lasted timeout= seconds gets its stop, an orange line, and sends nothing
// until its stick was back in the dead zone.
void tst_JogEngine::longestMove()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, expected);
    QFETCH(int, told);
    addJog(100.0).timeoutSeconds = 2.0;
    start();
    QSignalSpy logged(engine_.get(), &JogEngine::log);
    for (const QString &step : steps) {
        if (step.startsWith(u'+')) {
            advance(step.mid(1).toInt() * ms);
            engine_->endLongMoves();
        } else {
            stick(pad_, step.toDouble());
        }
    }
    QCOMPARE(texts(), expected);
    QCOMPARE(logged.size(), told);
    for (const QList<QVariant> &line : logged) {
        QCOMPARE(line.at(1).value<QColor>(), QColor(255, 165, 0));
        QVERIFY(line.at(0).toString().contains(QLatin1String("2 s")));
    }
}

void tst_JogEngine::oneOfAGroupMoves_data()
{
    QTest::addColumn<QString>("secondGroup");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("expected");

    // Steps: "x=V" and "y=V" move the two axes of one stick.
    QTest::newRow("a diagonal push moves the first axis only")
        << "XY" << QStringList {"x=0.5", "y=0.5", "y=0.9"} << QStringList {"Stage1 MoveAt 44"};
    QTest::newRow("the other waits for its own rest")
        << "XY" << QStringList {"x=0.5", "y=0.5", "x=0", "y=0.9"}
        << QStringList {"Stage1 MoveAt 44", "Stage1 Stop"};
    QTest::newRow("then it moves from rest")
        << "XY" << QStringList {"x=0.5", "y=0.5", "x=0", "y=0", "y=0.5", "x=0.5"}
        << QStringList {"Stage1 MoveAt 44", "Stage1 Stop", "Stage2 MoveAt 44"};
    QTest::newRow("another group is no hindrance")
        << "Z" << QStringList {"x=0.5", "y=0.5"}
        << QStringList {"Stage1 MoveAt 44", "Stage2 MoveAt 44"};
}

// Two jogs on the two axes of one stick: within a group the first out of rest moves alone.
void tst_JogEngine::oneOfAGroupMoves()
{
    QFETCH(QString, secondGroup);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, expected);
    addJog(100.0).group = QStringLiteral("XY");
    Jog &second = addJog(100.0);
    second.axisId = QStringLiteral("A_LY");
    second.group = secondGroup;
    start();
    for (const QString &step : steps) {
        stick(pad_, step.section(u'=', 1).toDouble(),
              step.startsWith(u'x') ? QStringLiteral("A_LX") : QStringLiteral("A_LY"));
    }
    QCOMPARE(texts(), expected);
}

QTEST_GUILESS_MAIN(tst_JogEngine)
#include "tst_jogengine.moc"
