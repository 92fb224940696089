/*
 * Keeps one state per motor and turns its changes into episodes and figures. setInput() and
 * setMotor() hand a change to update(), which opens and closes episodes; setReachable() starts and
 * stops the grace clock of an open one, and check() judges it when that clock has run out. No
 * timer runs here, so the caller has to call check() regularly.
 */
#include "stopjudge.h"

StopJudge::StopJudge(int motors, qint64 graceMs)
    : graceMs_(graceMs)
    , motors_(std::size_t(motors))
{
}

void StopJudge::setInput(int m, int direction, qint64 now)
{
    MotorState &s = motors_.at(std::size_t(m));
    if (s.input == direction)
        return;
    s.input = direction;
    update(m, now, std::nullopt, true);
}

void StopJudge::setMotor(int m, int direction, qint64 now, std::optional<qint64> lineAt)
{
    MotorState &s = motors_.at(std::size_t(m));
    if (s.motor == direction)
        return;
    s.motor = direction;
    // Only rest ends a runaway: a turn from +1 straight to -1 keeps it, so a later missing stop
    // does not add to runaways.
    if (direction == 0)
        s.runaway = false;
    update(m, now, lineAt, false);
}

void StopJudge::setReachable(int m, bool reachable, bool programLast, qint64 now)
{
    MotorState &s = motors_.at(std::size_t(m));
    if (s.reachable == reachable)
        return;
    s.reachable = reachable;
    s.programLast = programLast;
    s.reachableSince = now;
    if (!s.open || s.judged)
        return;
    if (!reachable) {
        // Grace used so far is dropped; the next return starts it afresh.
        s.clockFrom.reset();
    } else if (!s.clockFrom) {
        s.clockFrom = now;
        s.open->reachable = now;
        s.open->afterReturn = true;
        s.open->programLast = programLast;
    }
}

void StopJudge::update(int m, qint64 now, std::optional<qint64> stopAt, bool byInput)
{
    MotorState &s = motors_.at(std::size_t(m));
    if (against(s)) {
        if (!s.open) {
            Episode e;
            e.motor = m;
            e.start = now;
            s.open = e;
            s.judged = false;
            s.clockFrom.reset();
            if (s.reachable) {
                s.clockFrom = now;
                s.open->reachable = now;
            }
        }
        // A swing from +1 to -1 with input 0 stays one episode: the directions follow, the start
        // and the clock do not.
        s.open->motorDirection = s.motor;
        s.open->inputDirection = s.input;
        return;
    }
    if (!s.open)
        return;
    Episode e = *s.open;
    e.end = now;
    const bool judged = s.judged;
    const std::optional<qint64> from = s.clockFrom;
    s.open.reset();
    s.clockFrom.reset();
    s.judged = false;
    if (judged)
        return;
    if (byInput) {
        if (from)
            ++figures_.overtaken;
        return;
    }
    ++figures_.seen;
    // The program's line reached the node before the motor was seen to change.
    const qint64 base = from.value_or(e.start);
    // With base 150, a line at 140 came too early to be the stop, so now is taken; one at 170
    // gives a delay of 20.
    const qint64 at = stopAt && *stopAt >= base ? *stopAt : now;
    figures_.delays.append(at - base);
    if (e.afterReturn)
        (e.programLast ? figures_.programReturnDelays : figures_.nodeReturnDelays)
            .append(at - base);
}

void StopJudge::check(qint64 now)
{
    for (MotorState &s : motors_) {
        // With graceMs_ 500 and a clock from 1000, 1500 still waits and 1501 is judged.
        if (!s.open || s.judged || !s.clockFrom || now - *s.clockFrom <= graceMs_)
            continue;
        s.judged = true;
        ++figures_.missing;
        if (!s.runaway)
            ++figures_.runaways;
        s.runaway = true;
        Episode e = *s.open;
        e.end = now;
        if (onMissing_)
            onMissing_(e);
    }
}
