#include "jogengine.h"

#include "input/pad.h"
#include "input/pads.h"
#include "jog.h"
#include "jogtable.h"

#include <cmath>

JogEngine::JogEngine(QObject *parent)
    : QObject(parent)
{
    clock_.start();
}

void JogEngine::setup(JogTable &table, Sender sender)
{
    jogs_ = &table.entries();
    sender_ = std::move(sender);
    motions_.clear();
    for (std::size_t i = 0; i < jogs_->size(); ++i) {
        Motion &motion = motions_.emplace_back();
        motion.timer.setSingleShot(true);
        motion.timer.setTimerType(Qt::PreciseTimer);
        connect(&motion.timer, &QTimer::timeout, this, [this, i] { sendWaiting(i); });
    }
}

void JogEngine::padChanged(const Pad &pad, const QString &elementId)
{
    if (closed_ || !jogs_)
        return;
    const QString ctrlId = pad.ctrlId();
    for (std::size_t i = 0; i < jogs_->size(); ++i) {
        const Jog &jog = (*jogs_)[i];
        if (jog.controllerId != ctrlId)
            continue;
        const bool byAxis = elementId == jog.axisId;
        const bool byHold = !jog.holdId.isEmpty() && elementId == jog.holdId;
        if (byAxis || byHold)
            follow(i, pad, byHold && !byAxis);
    }
}

void JogEngine::follow(std::size_t i, const Pad &pad, bool holdChanged)
{
    const Jog &jog = (*jogs_)[i];
    Motion &motion = motions_[i];
    if (!jog.inUse)
        return;
    motion.source = pad.instanceId();
    const bool held = jog.holdId.isEmpty() || pad.valueOf(jog.holdId).value_or(0.0) > 0.5;
    // A pad without the axis reads as a stick at rest.
    const QString value = held ? jog.valueText(pad.valueOf(jog.axisId).value_or(0.0)) : QString();
    if (value.isEmpty()) {
        halt(i);
    } else if (holdChanged) {
        // The hold button was just pressed: the motion starts now, not at the next reading.
        if (value != motion.lastValue)
            sendValue(i, value);
    } else {
        offer(i, value);
    }
}

void JogEngine::padRemoved(const Pads &pads)
{
    if (closed_ || !jogs_)
        return;
    for (std::size_t i = 0; i < motions_.size(); ++i) {
        // SDL usually reports the stick back at rest first; then the jog has stopped already.
        if (!pads.find(motions_[i].source))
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

void JogEngine::stopAll()
{
    if (closed_)
        return;
    for (std::size_t i = 0; i < motions_.size(); ++i) {
        dropWaiting(i);
        if (motions_[i].state != State::Rest)
            sendStop(i);
    }
    closed_ = true;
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
        dropWaiting(i);
        return;
    }
    const qint64 waitNs = nsUntilFree(i);
    if (waitNs <= 0) {
        sendValue(i, value);
        return;
    }
    motion.waiting = value;
    if (!motion.timer.isActive())
        motion.timer.start(int(std::ceil(double(waitNs) / 1e6)));
}

void JogEngine::sendWaiting(std::size_t i)
{
    Motion &motion = motions_[i];
    if (!motion.waiting || closed_)
        return;
    // Timers may fire a little early; the interval is kept whatever they do.
    const qint64 waitNs = nsUntilFree(i);
    if (waitNs > 0) {
        motion.timer.start(int(std::ceil(double(waitNs) / 1e6)));
        return;
    }
    const QString value = *motion.waiting;
    motion.waiting.reset();
    if (value != motion.lastValue)
        sendValue(i, value);
}

void JogEngine::sendValue(std::size_t i, const QString &value)
{
    const Jog &jog = (*jogs_)[i];
    Motion &motion = motions_[i];
    dropWaiting(i);
    motion.lastLineNs = clock_.nsecsElapsed();
    motion.anyLine = true;
    // A value that did not go out is tried again with the next reading, even an equal one.
    if (sender_(jog.node, jog.commandFor(value))) {
        setState(i, State::Moving);
        motion.lastValue = value;
    }
}

void JogEngine::halt(std::size_t i)
{
    dropWaiting(i);
    if (motions_[i].state == State::Moving)
        sendStop(i);
}

void JogEngine::sendStop(std::size_t i)
{
    const Jog &jog = (*jogs_)[i];
    Motion &motion = motions_[i];
    dropWaiting(i);
    motion.lastLineNs = clock_.nsecsElapsed();
    motion.anyLine = true;
    motion.lastValue.clear();
    setState(i, sender_(jog.node, jog.stopCommand) ? State::Rest : State::StopOwed);
}

void JogEngine::dropWaiting(std::size_t i)
{
    Motion &motion = motions_[i];
    motion.waiting.reset();
    motion.timer.stop();
}

qint64 JogEngine::nsUntilFree(std::size_t i) const
{
    const Motion &motion = motions_[i];
    if (!motion.anyLine)
        return 0;
    const auto intervalNs = qint64(1e9 / (*jogs_)[i].rate);
    return motion.lastLineNs + intervalNs - clock_.nsecsElapsed();
}
