#include "jogengine.h"

#include "jog.h"
#include "padreading.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

JogEngine::JogEngine(QObject *parent)
    : QObject(parent)
{
    QElapsedTimer started;
    started.start();
    clock_ = [started] { return started.nsecsElapsed(); };
    dueTimer_.setSingleShot(true);
    dueTimer_.setTimerType(Qt::PreciseTimer);
    connect(&dueTimer_, &QTimer::timeout, this, &JogEngine::sendDue);
}

void JogEngine::setup(std::deque<Jog> &jogs, Sender sender)
{
    jogs_ = &jogs;
    sender_ = std::move(sender);
    motions_.assign(jogs.size(), Motion());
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
    if (!jog.inUse)
        return;
    motions_[i].source = pad.instanceId();
    const bool held = jog.holdId.isEmpty() || pad.valueOf(jog.holdId).value_or(0.0) > 0.5;
    // A pad without the axis reads as a stick at rest.
    const QString value = held ? jog.valueText(pad.valueOf(jog.axisId).value_or(0.0)) : QString();
    // A press of the hold button starts the motion like a move of the stick: within the rate.
    if (value.isEmpty())
        halt(i);
    else
        offer(i, value);
}

void JogEngine::padRemoved(const std::function<bool(quint32)> &connected)
{
    if (closed_ || !jogs_)
        return;
    for (std::size_t i = 0; i < motions_.size(); ++i) {
        // SDL usually reports the stick back at rest first; then the jog has stopped already.
        if (!connected(motions_[i].source))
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
    if (closed_)
        return;
    // What was sent before belongs to a connection that ended: the node may still be moving.
    for (std::size_t i = 0; i < motions_.size(); ++i) {
        if (motions_[i].state != State::Rest)
            sendStop(i);
    }
}

bool JogEngine::nodeLeft(const QString &node)
{
    bool anyMoving = false;
    for (std::size_t i = 0; i < motions_.size(); ++i) {
        if (closed_ || (*jogs_)[i].node.section(u'.', 0, 0) != node
            || motions_[i].state != State::Moving)
            continue;
        anyMoving = true;
        motions_[i].waiting.reset();
        setState(i, State::StopOwed);
    }
    scheduleDue();
    return anyMoving;
}

void JogEngine::nodeReturned(const QString &node)
{
    if (closed_)
        return;
    for (std::size_t i = 0; i < motions_.size(); ++i) {
        if ((*jogs_)[i].node.section(u'.', 0, 0) == node && motions_[i].state == State::StopOwed)
            sendStop(i);
    }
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
        sendStop(i);
}

void JogEngine::stopAll()
{
    haltAll();
    closed_ = true;
    dueTimer_.stop();
}

void JogEngine::flushed()
{
    for (Motion &motion : motions_)
        motion.unflushed = false;
}

void JogEngine::unflushedLost()
{
    for (std::size_t i = 0; i < motions_.size(); ++i) {
        Motion &motion = motions_[i];
        // A moving jog owes its stop already; one at rest may have lost its stop.
        if (std::exchange(motion.unflushed, false) && motion.state == State::Rest)
            setState(i, State::StopOwed);
    }
}

void JogEngine::setState(std::size_t i, State state)
{
    Motion &motion = motions_[i];
    if (motion.state == state)
        return;
    motion.state = state;
    if (state != State::Moving)
        motion.lastValue.clear();
    emit stateChanged(int(i), state);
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
    // A value that did not go out is tried again with the next reading, even an equal one.
    if (send(i, jog.commandFor(value), LineKind::Value)) {
        setState(i, State::Moving);
        motion.lastValue = value;
    }
}

void JogEngine::halt(std::size_t i)
{
    motions_[i].waiting.reset();
    if (motions_[i].state == State::Moving)
        sendStop(i);
    scheduleDue();
}

void JogEngine::sendStop(std::size_t i)
{
    Motion &motion = motions_[i];
    motion.waiting.reset();
    motion.lastValue.clear();
    // A stop never waits for the rate: it is the line that must not be late.
    const bool sent = send(i, (*jogs_)[i].stopCommand, LineKind::Stop);
    setState(i, sent ? State::Rest : State::StopOwed);
}

bool JogEngine::send(std::size_t i, const QString &text, LineKind kind)
{
    Motion &motion = motions_[i];
    motion.lastLineNs = clock_();
    motion.anyLine = true;
    // Set before the line is handed over: the connection may say within the call that it went
    // out (flushed) or that it was lost.
    motion.unflushed = true;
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
