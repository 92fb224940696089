#include "jogengine.h"

#include "jog.h"
#include "padreading.h"
#include "stars/amsg.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

qint64 nsOf(double seconds)
{
    return qint64(std::llround(seconds * 1e9));
}

} // namespace

JogEngine::JogEngine(QObject *parent)
    : MotionEngine(parent)
{
    QElapsedTimer started;
    started.start();
    clock_ = [started] { return started.nsecsElapsed(); };
    dueTimer_.setSingleShot(true);
    dueTimer_.setTimerType(Qt::PreciseTimer);
    connect(&dueTimer_, &QTimer::timeout, this, &JogEngine::sendDue);
    timeoutTimer_.setSingleShot(true);
    timeoutTimer_.setTimerType(Qt::PreciseTimer);
    connect(&timeoutTimer_, &QTimer::timeout, this, &JogEngine::endLongMoves);
    connect(&ledger_, &StopLedger::stateChanged, this, &JogEngine::ledgerChanged);
    connect(&ledger_, &StopLedger::log, this, &JogEngine::log);
}

void JogEngine::setup(std::deque<Jog> &jogs, Sender sender)
{
    jogs_ = &jogs;
    sender_ = std::move(sender);
    motions_.assign(jogs.size(), Motion());
    std::deque<StopLedger::Motion> stops;
    for (const Jog &jog : jogs)
        stops.push_back({jog.node, jog.stopCommand, jog.name});
    ledger_.setup(
        std::move(stops),
        [this](std::size_t i) {
            motions_[i].waiting.reset();
            motions_[i].lastValue.clear();
            // A stop never waits for the rate: it is the line that must not be late.
            return send(i, (*jogs_)[i].stopCommand, LineKind::Stop);
        },
        [this] { return clock_(); });
}

QStringList JogEngine::nodes() const
{
    QStringList nodes;
    if (!jogs_)
        return nodes;
    for (const Jog &jog : *jogs_) {
        if (!nodes.contains(jog.node))
            nodes.append(jog.node);
    }
    return nodes;
}

JogEngine::State JogEngine::state(qsizetype jog) const
{
    switch (ledger_.state(std::size_t(jog))) {
    case StopLedger::State::Clear:
        return State::Rest;
    case StopLedger::State::Moving:
        return State::Moving;
    case StopLedger::State::Owed:
    case StopLedger::State::Away:
        break;
    }
    return State::StopOwed;
}

void JogEngine::padChanged(const PadReading &pad, const QString &elementId)
{
    if (closed_ || !jogs_)
        return;
    const QString ctrlId = pad.ctrlId();
    for (std::size_t i = 0; i < jogs_->size(); ++i) {
        const Jog &jog = (*jogs_)[i];
        if (jog.controllerId != ctrlId)
            continue;
        if (elementId == jog.axisId || (!jog.holdId.isEmpty() && elementId == jog.holdId))
            follow(i, pad);
    }
}

void JogEngine::follow(std::size_t i, const PadReading &pad)
{
    const Jog &jog = (*jogs_)[i];
    Motion &motion = motions_[i];
    const bool held = jog.holdId.isEmpty() || pad.valueOf(jog.holdId).value_or(0.0) > 0.5;
    // A pad without the axis reads as a stick at rest.
    const QString value = held ? jog.valueText(pad.valueOf(jog.axisId).value_or(0.0)) : QString();
    if (value.isEmpty()) {
        // At rest the jog gives its group up, and may move again.
        motion.stilled = false;
        groups().release(jog.group, jog.id);
    }
    if (!jog.inUse)
        return;
    motion.source = pad.instanceId();
    // A press of the hold button starts the motion like a move of the stick: within the rate.
    if (value.isEmpty()) {
        halt(i);
        return;
    }
    if (motion.stilled)
        return;
    // Another motion of the group moves: this one stays still until its stick has rested.
    if (!groups().claim(jog.group, jog.id)) {
        motion.stilled = true;
        return;
    }
    offer(i, value);
}

void JogEngine::padRemoved(const std::function<bool(quint32)> &connected)
{
    if (closed_ || !jogs_)
        return;
    for (std::size_t i = 0; i < motions_.size(); ++i) {
        // SDL usually reports the stick back at rest first; then the jog has stopped already.
        if (connected(motions_[i].source))
            continue;
        // Its stick will not come back to rest: the group is free for the others.
        groups().release((*jogs_)[i].group, (*jogs_)[i].id);
        motions_[i].stilled = false;
        halt(i);
    }
}

void JogEngine::usingChanged()
{
    if (closed_ || !jogs_)
        return;
    for (std::size_t i = 0; i < jogs_->size(); ++i) {
        if (!(*jogs_)[i].inUse)
            halt(i);
    }
}

void JogEngine::loggedIn()
{
    if (!closed_)
        ledger_.loggedIn();
}

bool JogEngine::nodeLeft(const QString &node)
{
    if (closed_ || !jogs_)
        return false;
    const bool moving = ledger_.nodeLeft(node);
    scheduleDue();
    return moving;
}

void JogEngine::nodeReturned(const QString &node)
{
    if (!closed_)
        ledger_.nodeReturned(node);
}

void JogEngine::takeMessage(const AMsg &msg)
{
    if (!closed_)
        ledger_.takeAnswer(msg);
}

void JogEngine::haltAll()
{
    if (closed_)
        return;
    for (std::size_t i = 0; i < motions_.size(); ++i)
        halt(i);
}

void JogEngine::sendEveryStop()
{
    if (closed_)
        return;
    for (std::size_t i = 0; i < motions_.size(); ++i)
        ledger_.stop(i, true);
    scheduleDue();
}

void JogEngine::stopAll()
{
    haltAll();
    closed_ = true;
    ledger_.close();
    dueTimer_.stop();
    timeoutTimer_.stop();
}

void JogEngine::flushed()
{
    ledger_.flushed();
}

void JogEngine::unflushedLost()
{
    ledger_.unflushedLost();
}

void JogEngine::ledgerChanged(int i, StopLedger::State state)
{
    Motion &motion = motions_[std::size_t(i)];
    if (state != StopLedger::State::Moving) {
        motion.lastValue.clear();
        // A value that waited belongs to a move that has ended or cannot go out now.
        if (state != StopLedger::State::Clear)
            motion.waiting.reset();
    }
    emit stateChanged(i, this->state(i));
}

void JogEngine::offer(std::size_t i, const QString &value)
{
    Motion &motion = motions_[i];
    // Only the latest reading counts; one equal to what went out last needs no line.
    if (value == motion.lastValue) {
        motion.waiting.reset();
        scheduleDue();
        return;
    }
    if (nsUntilFree(i) <= 0) {
        sendValue(i, value);
        return;
    }
    motion.waiting = value;
    scheduleDue();
}

void JogEngine::sendDue()
{
    if (closed_)
        return;
    ledger_.tick();
    for (std::size_t i = 0; i < motions_.size(); ++i) {
        Motion &motion = motions_[i];
        // Timers may fire a little early; the interval is kept whatever they do.
        if (!motion.waiting || nsUntilFree(i) > 0)
            continue;
        const QString value = *std::exchange(motion.waiting, std::nullopt);
        if (value != motion.lastValue)
            sendValue(i, value);
    }
    scheduleDue();
}

void JogEngine::sendValue(std::size_t i, const QString &value)
{
    const Jog &jog = (*jogs_)[i];
    Motion &motion = motions_[i];
    motion.waiting.reset();
    // The stops owed to the node go first; while one cannot, no value goes out.
    if (!ledger_.mayMove(i))
        return;
    // A value that did not go out is tried again with the next reading, even an equal one.
    if (send(i, jog.commandFor(value), LineKind::Value)) {
        if (ledger_.state(i) != StopLedger::State::Moving)
            motion.movingSinceNs = clock_();
        ledger_.moved(i);
        motion.lastValue = value;
        scheduleTimeouts();
    }
}

void JogEngine::halt(std::size_t i)
{
    motions_[i].waiting.reset();
    if (ledger_.state(i) == StopLedger::State::Moving)
        ledger_.stop(i);
    scheduleDue();
}

bool JogEngine::send(std::size_t i, const QString &text, LineKind kind)
{
    Motion &motion = motions_[i];
    motion.lastLineNs = clock_();
    motion.anyLine = true;
    return sender_((*jogs_)[i].node, text, kind);
}

void JogEngine::scheduleDue()
{
    std::optional<qint64> earliest;
    for (std::size_t i = 0; i < motions_.size(); ++i) {
        if (motions_[i].waiting)
            earliest = std::min(earliest.value_or(nsUntilFree(i)), nsUntilFree(i));
    }
    if (!earliest || closed_) {
        dueTimer_.stop();
        return;
    }
    const qint64 ms = std::max<qint64>(0, (*earliest + 999999) / 1000000);
    dueTimer_.start(int(std::min<qint64>(ms, std::numeric_limits<int>::max())));
}

qint64 JogEngine::nsUntilFree(std::size_t i) const
{
    const Motion &motion = motions_[i];
    if (!motion.anyLine)
        return 0;
    // The rate is at least 0.1 lines a second: the interval fits easily.
    const auto intervalNs = qint64(std::llround(1e9 / (*jogs_)[i].rate));
    return motion.lastLineNs + intervalNs - clock_();
}

void JogEngine::endLongMoves()
{
    if (closed_)
        return;
    const qint64 now = clock_();
    for (std::size_t i = 0; i < motions_.size(); ++i) {
        const Jog &jog = (*jogs_)[i];
        if (jog.timeoutSeconds <= 0 || ledger_.state(i) != StopLedger::State::Moving
            || now - motions_[i].movingSinceNs < nsOf(jog.timeoutSeconds))
            continue;
        // A stuck stick must not run the motor to its limit.
        emit log(tr("%1 moved for %2 s, its longest move: stopped until its stick is back at rest")
                     .arg(jog.name, QString::number(jog.timeoutSeconds)),
                 QColor(255, 165, 0));
        motions_[i].stilled = true;
        halt(i);
    }
    scheduleTimeouts();
}

void JogEngine::scheduleTimeouts()
{
    std::optional<qint64> earliest;
    for (std::size_t i = 0; i < motions_.size(); ++i) {
        const Jog &jog = (*jogs_)[i];
        if (jog.timeoutSeconds <= 0 || ledger_.state(i) != StopLedger::State::Moving)
            continue;
        const qint64 at = motions_[i].movingSinceNs + nsOf(jog.timeoutSeconds);
        earliest = std::min(earliest.value_or(at), at);
    }
    if (!earliest || closed_) {
        timeoutTimer_.stop();
        return;
    }
    const qint64 ms = std::max<qint64>(0, (*earliest - clock_() + 999999) / 1000000);
    timeoutTimer_.start(int(std::min<qint64>(ms, std::numeric_limits<int>::max())));
}
