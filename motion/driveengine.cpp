/*
 * Turns pad readings into move and stop lines for motors, with one state machine per drive.
 * padChanged() reduces a reading to a direction, inputChanged() acts on a change of it, tryMove()
 * runs the checks and startMove() sends. Stops go through ledger_, which calls back into
 * sendStopLine() and reports to ledgerChanged(). Messages, position reports and the one-shot timer
 * that schedule() arms let waiting drives go on and stop moving ones. setup() has to come first,
 * as the input and message handlers do nothing without drives; after stopAll() they do nothing
 * again.
 */
#include "driveengine.h"

#include "drive.h"
#include "mapping/action.h"
#include "padreading.h"
#include "stars/amsg.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace {

const QColor red(255, 0, 0);
const QColor orange(255, 165, 0);

// Rounds to the nearest nanosecond, where a cast alone would cut: 0.5 s gives 500000000.
qint64 nsOf(double seconds)
{
    return qint64(std::llround(seconds * 1e9));
}

// A node's answer names the command by its first word.
QString firstWord(const QString &text)
{
    return text.section(u' ', 0, 0, QString::SectionSkipEmpty);
}

} // namespace

DriveEngine::DriveEngine(QObject *parent)
    : MotionEngine(parent)
{
    QElapsedTimer started;
    started.start();
    // The lambda holds its own copy of the started timer, so clock_ counts nanoseconds from
    // construction and stays usable after the constructor returns.
    clock_ = [started] { return started.nsecsElapsed(); };
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &DriveEngine::tick);
    connect(&ledger_, &StopLedger::stateChanged, this, &DriveEngine::ledgerChanged);
    connect(&ledger_, &StopLedger::log, this, &DriveEngine::log);
}

// Keeps a pointer to the caller's deque, which must outlive its use here and keep its size and
// order: the drives, motions_ and the ledger's stops share one index.
void DriveEngine::setup(std::deque<Drive> &drives, Sender sender)
{
    drives_ = &drives;
    sender_ = std::move(sender);
    motions_.assign(drives.size(), Motion());
    std::deque<StopLedger::Motion> stops;
    for (const Drive &drive : drives)
        stops.push_back({drive.node, drive.stopCommand, drive.name});
    ledger_.setup(
        std::move(stops), [this](std::size_t i) { return sendStopLine(i); },
        [this] { return clock_(); });
}

// Names each node once, in table order; the list is empty before setup().
QStringList DriveEngine::nodes() const
{
    QStringList nodes;
    if (!drives_)
        return nodes;
    for (const Drive &drive : *drives_) {
        if (!nodes.contains(drive.node))
            nodes.append(drive.node);
    }
    return nodes;
}

void DriveEngine::padChanged(const PadReading &pad, const QString &elementId)
{
    if (closed_ || !drives_)
        return;
    const QString ctrlId = pad.ctrlId();
    for (std::size_t i = 0; i < drives_->size(); ++i) {
        const Drive &drive = (*drives_)[i];
        if (drive.controllerId != ctrlId)
            continue;
        // One element can serve several drives, as input of one and hold button of another, so the
        // loop goes on after a match. The empty ids of an axis or of a drive without a hold button
        // must not match.
        if (elementId == drive.plusId || (!drive.minusId.isEmpty() && elementId == drive.minusId)
            || (!drive.holdId.isEmpty() && elementId == drive.holdId))
            follow(i, pad);
    }
}

// Works out direction (-1, 0 or 1) and depth afresh from the pad's present values, so it does not
// matter which of the drive's elements changed.
void DriveEngine::follow(std::size_t i, const PadReading &pad)
{
    const Drive &drive = (*drives_)[i];
    Motion &motion = motions_[i];
    motion.source = pad.instanceId();
    const bool held = drive.holdId.isEmpty() || pad.valueOf(drive.holdId).value_or(0.0) > 0.5;
    int wanted = 0;
    double depth = 0.0;
    if (drive.isAxis()) {
        // A pad without the axis, or a NaN reading, counts as the stick at rest.
        const double v = pad.valueOf(drive.plusId).value_or(0.0);
        // With a deadzone of 0.3, a reading of -0.5 gives direction -1 and depth 0.5, while 0.3
        // itself is still rest.
        if (std::abs(v) > drive.deadzone) {
            wanted = v > 0 ? 1 : -1;
            depth = std::min(std::abs(v), 1.0);
        }
    } else {
        const bool plus = pad.valueOf(drive.plusId).value_or(0.0) > 0.5;
        const bool minus = pad.valueOf(drive.minusId).value_or(0.0) > 0.5;
        // Both held point nowhere: the drive rests.
        wanted = plus == minus ? 0 : (plus ? 1 : -1);
        depth = wanted != 0 ? 1.0 : 0.0;
    }
    if (drive.invert)
        wanted = -wanted;
    if (!held)
        wanted = 0;
    // Done before the early return below, so each reading at rest gives the group up, even when
    // the direction did not change.
    if (wanted == 0)
        groups().release(drive.group, drive.id);
    if (wanted == motion.wanted && motion.depth == depth)
        return;
    const bool turned = wanted != motion.wanted;
    motion.wanted = wanted;
    // A new depth alone sends nothing: startMove() reads it once, when the move goes out, so the
    // stick can still be pushed deeper while the drive settles.
    motion.depth = depth;
    if (turned)
        inputChanged(i);
}

// Takes the drive's next step after its direction changed; what the new direction leads to depends
// on the state it finds.
void DriveEngine::inputChanged(std::size_t i)
{
    const Drive &drive = (*drives_)[i];
    Motion &motion = motions_[i];
    switch (motion.state) {
    case State::Rest:
        // An unused drive stays in Rest with its direction noted, so switching it on later starts
        // nothing until the direction changes.
        if (motion.wanted == 0 || !drive.inUse)
            return;
        // Another motion of the group moves: this one stays still until its input has rested.
        if (!groups().claim(drive.group, drive.id)) {
            setState(i, State::Blocked);
            return;
        }
        if (drive.settleMs > 0)
            setState(i, State::Settling);
        else
            tryMove(i);
        return;
    // A flip from plus to minus without rest changes no state here. A settling or waiting drive
    // goes on with the new direction, because tryMove() reads it when its time comes; a blocked
    // one stays blocked.
    case State::Settling:
    case State::Waiting:
    case State::Blocked:
        // A move not yet out is cancelled; a blocked drive is free again.
        if (motion.wanted == 0)
            setState(i, State::Rest);
        return;
    case State::Moving:
        // The opposite way without rest: stop, then the new move once the motor has stopped.
        stopNow(i);
        // Once the stop has gone out motion.mayMove is set, so a drive that passes the checks ends
        // in Waiting instead of sending the opposite move at once.
        if (motion.wanted != 0 && drive.inUse && !ledger_.owes(i))
            tryMove(i);
        return;
    case State::StopOwed:
        // The owed stop goes first if it can; the drive then waits for its input's rest.
        if (motion.wanted != 0 && ledger_.mayMove(i))
            settle(i);
        return;
    }
}

// Runs again on news and ticks while the drive waits, so the checks are made afresh before a move
// goes out. Two names look alike: ledger_.mayMove() is the permission to send a move, while
// motion.mayMove says that the motor may still be turning.
void DriveEngine::tryMove(std::size_t i)
{
    Motion &motion = motions_[i];
    if (motion.wanted == 0) {
        setState(i, State::Rest);
        return;
    }
    if (!softLimitAllows(i)) {
        setState(i, State::Blocked);
        return;
    }
    // No move goes to a node that is owed a stop: it goes first, and the motor may still move.
    if (!ledger_.mayMove(i)) {
        setState(i, State::Blocked);
        return;
    }
    if (!motion.mayMove) {
        startMove(i);
        return;
    }
    // Setting Waiting again does nothing in setState(), so sinceNs keeps the time the wait began
    // and repeated tries do not stretch waitSeconds.
    setState(i, State::Waiting);
    const qint64 now = clock_();
    // The node may not send busy events at all: it is asked, but never more often than allowed.
    if (now - motion.newsNs >= askAfterNs
        && (!motion.asked || now - motion.askedNs >= askAfterNs)) {
        motion.asked = true;
        motion.askedNs = now;
        sender_((*drives_)[i].node, QStringLiteral("IsBusy"), LineKind::Query);
    }
    schedule();
}

// Looks only at the bound that lies in the direction of the move, so a motor at its max= can still
// go down. A direction without a bound is free; one with a bound needs a known position.
bool DriveEngine::softLimitAllows(std::size_t i)
{
    const Drive &drive = (*drives_)[i];
    Motion &motion = motions_[i];
    const int side = motion.wanted;
    const std::optional<double> &bound = side > 0 ? drive.softMax : drive.softMin;
    if (drive.positionId.isEmpty() || !bound)
        return true;
    const QString which
        = (side > 0 ? QStringLiteral("max=") : QStringLiteral("min=")) + QString::number(*bound);
    // Its last move ended at the bound: the motor rests just inside it.
    if (motion.limitSide == side) {
        emit log(tr("%1 does not move: it stopped at its soft limit %2").arg(drive.name, which),
                 orange);
        return false;
    }
    const std::optional<double> position = positions_ ? positions_(drive.positionId) : std::nullopt;
    if (!position) {
        if (!motion.toldUnknown) {
            emit log(tr("%1 does not move toward its soft limit %2: its position (%3) is not "
                        "known")
                         .arg(drive.name, which, drive.positionId),
                     orange);
        }
        // Keeps the message to one per spell without a position; positionChanged() clears the flag
        // when a reading comes.
        motion.toldUnknown = true;
        return false;
    }
    // With max=10 and margin=0.5 a plus move is refused from 9.5 upward; with min=0 and the same
    // margin a minus move is refused from 0.5 downward.
    if (side > 0 ? *position >= *bound - drive.margin : *position <= *bound + drive.margin) {
        emit log(tr("%1 does not move: its position %2 is at its soft limit %3")
                     .arg(drive.name, QString::number(*position), which),
                 orange);
        return false;
    }
    // The motor rests: where it is now is where the move starts.
    motion.position = position;
    // With the old time left in place, checkSoftLimit() would count the rest since the last report
    // as travel.
    motion.positionNs = clock_();
    return true;
}

// The position at which the stop has to go out, or nothing when that direction has no bound. With
// max=10, margin=0.5 and a speed of 2 per second the motor needs 0.5 + 2 * 0.1 = 0.7 ahead, so the
// point is 9.3; with min=0 it is 0.7. Until a speed has been measured only the margin counts.
std::optional<double> DriveEngine::stopPoint(std::size_t i, int side) const
{
    const Drive &drive = (*drives_)[i];
    const std::optional<double> &bound = side > 0 ? drive.softMax : drive.softMin;
    if (drive.positionId.isEmpty() || !bound || side == 0)
        return std::nullopt;
    const double ahead = drive.margin + motions_[i].speed.value_or(0.0) * Drive::brakeSeconds;
    return *bound - side * ahead;
}

void DriveEngine::checkSoftLimit(std::size_t i)
{
    const Drive &drive = (*drives_)[i];
    Motion &motion = motions_[i];
    const int side = motion.wanted;
    const std::optional<double> at = stopPoint(i, side);
    if (motion.state != State::Moving || !at || !motion.position)
        return;
    // Between the reports (half a second apart on a real driver) the motor goes on at the speed
    // they showed.
    const double travelled
        = motion.speed.value_or(0.0) * double(clock_() - motion.positionNs) / 1e9;
    // A report of 9.0 at 2 per second, now 0.2 s old, puts the motor at 9.4, which is past a stop
    // point of 9.3.
    const double now = *motion.position + side * travelled;
    if (side > 0 ? now < *at : now > *at)
        return;
    const std::optional<double> &bound = side > 0 ? drive.softMax : drive.softMin;
    emit log(tr("%1 stopped at its soft limit %2")
                 .arg(drive.name,
                      (side > 0 ? QStringLiteral("max=") : QStringLiteral("min="))
                          + QString::number(*bound)),
             orange);
    // Remembered because the motor may come to rest short of the bound less its margin, where the
    // position check alone would let it start toward the bound again.
    motion.limitSide = side;
    stopNow(i);
}

void DriveEngine::positionChanged(const QString &watchId)
{
    if (closed_ || !drives_ || watchId.isEmpty())
        return;
    const qint64 now = clock_();
    for (std::size_t i = 0; i < motions_.size(); ++i) {
        const Drive &drive = (*drives_)[i];
        if (drive.positionId != watchId)
            continue;
        Motion &motion = motions_[i];
        const std::optional<double> position = positions_ ? positions_(watchId) : std::nullopt;
        if (!position) {
            // Without a position, checkSoftLimit() and schedule() have nothing to project from and
            // leave this drive's bound alone.
            motion.position.reset();
            // Where the motor is going is no longer known: a move toward a bound stops.
            if (motion.state == State::Moving && stopPoint(i, motion.wanted)) {
                emit log(tr("%1 stopped: its position (%2) is not known")
                             .arg(drive.name, drive.positionId),
                         orange);
                motion.toldUnknown = true;
                stopNow(i);
            }
            continue;
        }
        motion.toldUnknown = false;
        // A repeated value leaves the time alone, so the next change is divided by the whole time
        // since the last one: 1.0 at 0 s, 1.0 at 0.5 s and 2.0 at 1 s give a speed of 1.
        if (motion.position && *position == *motion.position)
            continue;
        // Going from 4.0 to 5.0 in 500 ms gives 2 per second. The speed has no sign, as the
        // direction comes from wanted, and the test on the time keeps the divisor above zero.
        if (motion.position && motion.state == State::Moving && now > motion.positionNs)
            motion.speed
                = std::abs(*position - *motion.position) * 1e9 / double(now - motion.positionNs);
        motion.position = position;
        motion.positionNs = now;
        checkSoftLimit(i);
    }
    schedule();
}

void DriveEngine::startMove(std::size_t i)
{
    const Drive &drive = (*drives_)[i];
    Motion &motion = motions_[i];
    // The depth must be greater than fastAt, not equal to it. A held button has depth 1.0, so with
    // the default of 0.9 a pair of buttons takes the fast action when there is one.
    const bool fast = drive.fast && motion.depth > drive.fastAt;
    const Action *speed = fast ? drive.fast : drive.speed;
    // Cleared so that a drive moving without a speed action does not match answers by the node and
    // word of an earlier move.
    motion.speedNode.clear();
    motion.speedWord.clear();
    motion.awaitingSpeed = false;
    if (speed) {
        // The action names its node: some drivers take the speed at the controller.
        if (!sender_(speed->command, speed->parameter, LineKind::Speed)) {
            setState(i, State::Blocked);
            return;
        }
        motion.speedNode = speed->command;
        motion.speedWord = firstWord(speed->parameter);
        motion.awaitingSpeed = true;
    }
    const QString &text = motion.wanted > 0 ? drive.plusCommand : drive.minusCommand;
    // A move that did not go out moves nothing: it is not tried again while the input holds.
    if (!sender_(drive.node, text, LineKind::Move)) {
        setState(i, State::Blocked);
        return;
    }
    motion.awaitingMove = true;
    motion.mayMove = true;
    // setState() stamps no time for Moving, so the start that timeoutSeconds counts from is set
    // here, once the line has gone out.
    motion.sinceNs = clock_();
    // Starting the other way lifts the refusal: after a stop at max= limitSide is 1 and plus moves
    // are refused, until the first minus move sets it back to 0.
    if (motion.limitSide != motion.wanted)
        motion.limitSide = 0;
    ledger_.moved(i);
    setState(i, State::Moving);
    schedule();
}

// Called by the ledger when a stop line is to go out. From then on the motor counts as possibly
// turning, and newsNs starts afresh so that the node gets askAfterNs to report before it is asked.
// Clearing asked and the awaiting flags keeps late answers to earlier lines from being taken for
// news after this stop.
bool DriveEngine::sendStopLine(std::size_t i)
{
    Motion &motion = motions_[i];
    motion.mayMove = true;
    motion.newsNs = clock_();
    motion.asked = false;
    motion.awaitingMove = false;
    motion.awaitingSpeed = false;
    return sender_((*drives_)[i].node, (*drives_)[i].stopCommand, LineKind::Stop);
}

// Hands the stop to the ledger first, because settle() chooses the state by whether the stop is
// still owed afterwards.
void DriveEngine::stopNow(std::size_t i, bool always)
{
    ledger_.stop(i, always);
    settle(i);
}

// Picks the state after a stop: StopOwed while the ledger owes it, Blocked while the input still
// points somewhere, so that the move does not resume by itself, and Rest otherwise.
void DriveEngine::settle(std::size_t i)
{
    if (ledger_.owes(i))
        setState(i, State::StopOwed);
    else
        setState(i, motions_[i].wanted != 0 ? State::Blocked : State::Rest);
}

void DriveEngine::ledgerChanged(int drive, StopLedger::State state)
{
    const auto i = std::size_t(drive);
    switch (state) {
    case StopLedger::State::Moving:
        return;
    case StopLedger::State::Owed:
    case StopLedger::State::Away:
        motions_[i].awaitingMove = motions_[i].awaitingSpeed = false;
        setState(i, State::StopOwed);
        return;
    // Other states are left alone, since whoever asked for the stop sets them.
    case StopLedger::State::Clear:
        // A stop owed went out (at a log-in, the node's return): the drive rests until its
        // input has.
        if (motions_[i].state == State::StopOwed)
            settle(i);
        return;
    }
}

// Ends a move or one about to start, without waiting for the input. An input that still points
// somewhere leaves the drive Blocked, so it has to come back to rest first.
void DriveEngine::halt(std::size_t i)
{
    switch (motions_[i].state) {
    case State::Moving:
        stopNow(i);
        return;
    case State::Settling:
    case State::Waiting:
        setState(i, motions_[i].wanted != 0 ? State::Blocked : State::Rest);
        return;
    case State::Rest:
    case State::Blocked:
    case State::StopOwed:
        return;
    }
}

// Treats a drive whose last reading came from a pad now gone as if its input had been let go: the
// group is freed and inputChanged() stops the move or cancels it.
void DriveEngine::padRemoved(const std::function<bool(quint32)> &connected)
{
    if (closed_ || !drives_)
        return;
    for (std::size_t i = 0; i < motions_.size(); ++i) {
        Motion &motion = motions_[i];
        // SDL usually reports the input back at rest first; then the drive has stopped already.
        if (connected(motion.source) || motion.wanted == 0)
            continue;
        groups().release((*drives_)[i].group, (*drives_)[i].id);
        motion.wanted = 0;
        motion.depth = 0.0;
        inputChanged(i);
    }
}

// Acts on drives switched off; switching one on starts no move by itself.
void DriveEngine::usingChanged()
{
    if (closed_ || !drives_)
        return;
    for (std::size_t i = 0; i < drives_->size(); ++i) {
        if (!(*drives_)[i].inUse)
            halt(i);
    }
}

void DriveEngine::loggedIn()
{
    if (closed_ || !drives_)
        return;
    // What was sent before belongs to a connection that ended: no answer to it will come.
    for (Motion &motion : motions_) {
        motion.awaitingMove = motion.awaitingSpeed = false;
        motion.asked = false;
    }
    // The motor may still be moving: the stops go first.
    ledger_.loggedIn();
    // The ledger has dealt with the stops by now, so a drive still in Moving only gets its new
    // state and no second stop.
    for (std::size_t i = 0; i < motions_.size(); ++i) {
        if (motions_[i].state == State::Moving)
            settle(i);
        else
            halt(i);
    }
    schedule();
}

void DriveEngine::haltAll()
{
    if (closed_ || !drives_)
        return;
    for (std::size_t i = 0; i < motions_.size(); ++i)
        halt(i);
    schedule();
}

// Asks the ledger for a stop for every drive, whatever its state, so a motor that this engine did
// not start is covered as well.
void DriveEngine::sendEveryStop()
{
    if (closed_ || !drives_)
        return;
    for (std::size_t i = 0; i < motions_.size(); ++i)
        stopNow(i, true);
    schedule();
}

// The order matters: haltAll() returns at once when closed_ is set, so the stops have to go before
// it, and the timer is stopped last because haltAll() may arm it.
void DriveEngine::stopAll()
{
    haltAll();
    closed_ = true;
    ledger_.close();
    timer_.stop();
}

// Passed on even after stopAll(), so the ledger still hears what became of the last stop lines.
void DriveEngine::flushed()
{
    ledger_.flushed();
}

void DriveEngine::unflushedLost()
{
    ledger_.unflushedLost();
}

void DriveEngine::takeMessage(const AMsg &msg)
{
    if (closed_ || !drives_ || !msg.valid)
        return;
    if (msg.kind == AMsg::Ans) {
        takeAnswer(msg);
        return;
    }
    if (msg.kind != AMsg::Event)
        return;
    // An event speaks to every drive with that node and event name, so the loop does not end at
    // the first match. A parameter other than "0" or "1" is no news.
    for (std::size_t i = 0; i < motions_.size(); ++i) {
        const Drive &drive = (*drives_)[i];
        if (msg.fromFull != drive.node || msg.command != drive.busyEvent)
            continue;
        if (msg.firstParam == QLatin1String("0"))
            motorNews(i, false);
        else if (msg.firstParam == QLatin1String("1"))
            motorNews(i, true);
    }
    schedule();
}

// Takes the node's word on whether the motor turns. Either answer renews newsNs and so puts off
// the next question.
void DriveEngine::motorNews(std::size_t i, bool busy)
{
    Motion &motion = motions_[i];
    motion.newsNs = clock_();
    motion.mayMove = busy;
    if (busy)
        return;
    // The motor stands: a stop the node refused has done its work after all.
    ledger_.motorStands(i);
    // Comes after the ledger has been told and mayMove cleared, because tryMove() checks both
    // before it sends.
    if (motion.state == State::Waiting)
        tryMove(i);
}

void DriveEngine::takeAnswer(const AMsg &msg)
{
    // The answers to the stops, and the server's word that a node is down.
    ledger_.takeAnswer(msg);
    const QString down = msg.downNode();
    for (std::size_t i = 0; i < motions_.size(); ++i) {
        const Drive &drive = (*drives_)[i];
        Motion &motion = motions_[i];
        const bool fromNode = msg.fromFull == drive.node;
        const bool nodeDown = !down.isEmpty() && down == AMsg::bareNode(drive.node);
        const bool speedDown = !down.isEmpty() && down == AMsg::bareNode(motion.speedNode);
        if (!fromNode && !nodeDown && !speedDown && msg.fromFull != motion.speedNode)
            continue;
        if (fromNode && msg.command == QLatin1String("IsBusy") && motion.asked) {
            if (msg.firstParam == QLatin1String("0") || msg.firstParam == QLatin1String("1"))
                motorNews(i, msg.firstParam == QLatin1String("1"));
            break;
        }
        // When the node is down the answer does not come from the node itself, so either sender is
        // accepted. The first drive still awaiting its move takes the answer and the loop ends, as
        // one answer belongs to one line.
        if ((fromNode || nodeDown) && motion.awaitingMove
            && (msg.command == firstWord(drive.plusCommand)
                || msg.command == firstWord(drive.minusCommand))) {
            motion.awaitingMove = false;
            // Refused, the motor did not start: no stop, and the next move waits for its word
            // (it may be busy with another move).
            if (msg.isRefusal() && motion.state == State::Moving)
                setState(i, State::Blocked);
            break;
        }
        // The speed line may have gone to another node than the move, so its answer is matched by
        // its own node and first word.
        if (motion.awaitingSpeed && msg.command == motion.speedWord
            && (msg.fromFull == motion.speedNode || speedDown)) {
            motion.awaitingSpeed = false;
            // The move went out right behind its speed and may have started: it is stopped.
            if (msg.isRefusal() && motion.state == State::Moving) {
                ledger_.stop(i);
                if (!ledger_.owes(i))
                    setState(i, State::Blocked);
            }
            break;
        }
    }
    schedule();
}

bool DriveEngine::nodeLeft(const QString &node)
{
    if (closed_ || !drives_)
        return false;
    for (std::size_t i = 0; i < motions_.size(); ++i) {
        if (!belongsTo(i, node))
            continue;
        Motion &motion = motions_[i];
        // Nothing is known of the motor while its node is away, so it counts as possibly turning
        // and the next move waits for word of it.
        motion.mayMove = true;
        motion.awaitingMove = motion.awaitingSpeed = false;
    }
    // A moving drive owes its stop to the node's return; one about to move stays still.
    const bool moving = ledger_.nodeLeft(node);
    // Runs after the ledger has noted the stops owed: drives already in StopOwed are left as they
    // are, and settling or waiting ones are halted.
    for (std::size_t i = 0; i < motions_.size(); ++i) {
        if (belongsTo(i, node))
            halt(i);
    }
    schedule();
    return moving;
}

void DriveEngine::nodeReturned(const QString &node)
{
    if (closed_ || !drives_)
        return;
    ledger_.nodeReturned(node);
    schedule();
}

void DriveEngine::tick()
{
    if (closed_ || !drives_)
        return;
    ledger_.tick();
    const qint64 now = clock_();
    // The timer is shared, so a tick may be meant for another drive or for the ledger; each
    // drive's own deadline is tested again here.
    for (std::size_t i = 0; i < motions_.size(); ++i) {
        const Drive &drive = (*drives_)[i];
        Motion &motion = motions_[i];
        if (motion.state == State::Settling
            && now - motion.sinceNs >= qint64(drive.settleMs) * 1000000) {
            tryMove(i);
        } else if (motion.state == State::Waiting) {
            if (now - motion.sinceNs >= qint64(std::llround(drive.waitSeconds * 1e9))) {
                emit log(tr("%1 did not say its motor stopped within %2 s: %3 stays at rest "
                            "until its input is back at rest")
                             .arg(drive.node, QString::number(drive.waitSeconds), drive.name),
                         red);
                setState(i, State::Blocked);
            } else {
                tryMove(i);
            }
        } else if (motion.state == State::Moving && stopPoint(i, motion.wanted)) {
            checkSoftLimit(i);
        }
        // Tested apart from the chain above, with the state read again, because the soft limit may
        // just have stopped the drive. A move started in this same tick has sinceNs at or after
        // now, so it cannot be over its time.
        if (motion.state == State::Moving && drive.timeoutSeconds > 0
            && now - motion.sinceNs >= nsOf(drive.timeoutSeconds)) {
            // A stuck stick or a wedged button must not run the motor to its limit.
            emit log(tr("%1 moved for %2 s, its longest move: stopped until its input is back at "
                        "rest")
                         .arg(drive.name, QString::number(drive.timeoutSeconds)),
                     orange);
            stopNow(i);
        }
    }
    schedule();
}

// Setting the same state again neither restarts its time nor emits the signal.
void DriveEngine::setState(std::size_t i, State state)
{
    Motion &motion = motions_[i];
    if (motion.state == state)
        return;
    motion.state = state;
    if (state == State::Settling || state == State::Waiting)
        motion.sinceNs = clock_();
    emit stateChanged(int(i), state);
}

// The node may be given by its full name or its bare one.
bool DriveEngine::belongsTo(std::size_t i, const QString &node) const
{
    const QString &own = (*drives_)[i].node;
    return own == node || AMsg::bareNode(own) == node;
}

// Arms the timer for the nearest deadline of all drives, or stops it when there is none.
void DriveEngine::schedule()
{
    if (closed_ || !drives_) {
        timer_.stop();
        return;
    }
    std::optional<qint64> earliest;
    const auto consider
        = [&earliest](qint64 at) { earliest = std::min(earliest.value_or(at), at); };
    for (std::size_t i = 0; i < motions_.size(); ++i) {
        const Drive &drive = (*drives_)[i];
        const Motion &motion = motions_[i];
        if (motion.state == State::Settling)
            consider(motion.sinceNs + qint64(drive.settleMs) * 1000000);
        if (motion.state == State::Waiting) {
            consider(motion.sinceNs + qint64(std::llround(drive.waitSeconds * 1e9)));
            // The next question is due askAfterNs after the later of the last news and the last
            // question, matching the test in tryMove().
            consider(std::max(motion.newsNs, motion.asked ? motion.askedNs : 0) + askAfterNs);
        }
        if (motion.state == State::Moving && drive.timeoutSeconds > 0)
            consider(motion.sinceNs + nsOf(drive.timeoutSeconds));
        const std::optional<double> at = stopPoint(i, motion.wanted);
        if (motion.state == State::Moving && at && motion.position
            && motion.speed.value_or(0) > 0) {
            // Multiplying by the direction makes the distance positive both ways: from 5 to a stop
            // point of 9.3 going up, or to 0.7 going down, is 4.3, which takes 2.15 s at 2 per
            // second. A point already passed is due at once.
            const double seconds = (*at - *motion.position) * motion.wanted / *motion.speed;
            consider(motion.positionNs + nsOf(std::max(seconds, 0.0)));
        }
    }
    if (!earliest) {
        timer_.stop();
        return;
    }
    // Rounded up so that the timer does not fire just short of the deadline: 1500001 ns left gives
    // 2 ms. A deadline in the past gives 0.
    const qint64 ms = std::max<qint64>(0, (*earliest - clock_() + 999999) / 1000000);
    timer_.start(int(std::min<qint64>(ms, std::numeric_limits<int>::max())));
}
