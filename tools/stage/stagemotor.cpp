/*
 * Works out where a motor is from the time that has passed, and tells what changed. command()
 * first calls advance() to settle the motion up to now, then checks the parameters, then whether
 * the motor is free, and starts moves through start(). advance() itself tells nobody; report()
 * compares its result with what was last told and returns the difference as events.
 */
#include "stagemotor.h"

#include <QtMath>

namespace {

const QByteArray busyReply = "Er: Busy.";
const QByteArray badCommand = "Er: Bad command or parameter";

std::optional<double> positiveNumber(const QByteArray &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !(v > 0) || !qIsFinite(v))
        return std::nullopt;
    return v;
}

QByteArray limitReply(int direction)
{
    return direction > 0 ? "Er: Cw limit detected." : "Er: Ccw limit detected.";
}

// A whole number of pulses, as the drivers take positions and lengths.
std::optional<qint64> wholeNumber(const QByteArray &text)
{
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    // Far beyond any stage, and small enough that a sum of two stays exact in a double.
    constexpr qint64 far = qint64(1) << 40;
    if (!ok || v < -far || v > far)
        return std::nullopt;
    return v;
}

} // namespace

StageMotor::StageMotor()
    : StageMotor(Settings())
{
}

StageMotor::StageMotor(const Settings &settings)
    : settings_(settings)
    , position_(double(settings.position))
{
    // The starting limit and position count as told, so a first poll of a resting motor sends no
    // events.
    reportedLimit_ = limit();
    reportedValue_ = value();
}

qint64 StageMotor::value() const
{
    return qRound64(position_);
}

int StageMotor::direction() const
{
    if (motion_ != Motion::Constant || velocity_ == 0)
        return 0;
    return velocity_ > 0 ? 1 : -1;
}

int StageMotor::limit() const
{
    if (settings_.cwLimit && position_ >= double(*settings_.cwLimit))
        return 1;
    if (settings_.ccwLimit && position_ <= double(*settings_.ccwLimit))
        return -1;
    return 0;
}

bool StageMotor::limitAhead(int direction) const
{
    return direction != 0 && limit() == direction;
}

void StageMotor::halt()
{
    motion_ = Motion::Idle;
    velocity_ = 0;
    target_.reset();
}

void StageMotor::advance(qint64 now)
{
    const qint64 from = lastAdvance_;
    // Kept up even while idle; otherwise a move started after 5 s of rest would be credited with
    // those 5 s at its first step.
    lastAdvance_ = qMax(lastAdvance_, now);
    if (motion_ == Motion::Idle || now <= from)
        return;
    double next = position_;
    bool ended = false;
    if (motion_ == Motion::Constant) {
        // At 1000 pulses a second, 50 ms since the last step add 50 pulses. A late step can go far
        // past the target, so the target itself is then taken as the position.
        next = position_ + velocity_ * double(now - from) / 1000.0;
        if (target_ && (velocity_ > 0 ? next >= *target_ : next <= *target_)) {
            next = *target_;
            ended = true;
        }
    } else {
        // Linear slowing down: the velocity falls from velocity_ at rampStart_ to 0 at its end.
        const auto travelled = [this](qint64 t) {
            // The distance covered since the ramp began, with t held inside the ramp. For 1000
            // pulses a second and 110 ms the whole ramp gives 1000 * (0.11 - 0.0121 / 0.22) = 55
            // pulses, and the first half of its time already 41.25.
            const double s = double(qBound(qint64(0), t - rampStart_, rampMs_)) / 1000.0;
            const double total = double(rampMs_) / 1000.0;
            return velocity_ * (s - s * s / (2 * total));
        };
        // As the difference of two distances from the ramp's start, the way does not depend on how
        // often advance() is called.
        next = position_ + travelled(now) - travelled(from);
        ended = now >= rampStart_ + rampMs_;
    }
    const double direction = velocity_;
    position_ = next;
    // Checked after the target, so a switch in front of it wins: with a switch at 5000 and a
    // target of 6000, a late step to 6000 is drawn back to 5000. Only the switch in the direction
    // of the move counts, so a motor standing beyond one can move back.
    if (direction > 0 && settings_.cwLimit && position_ >= double(*settings_.cwLimit)) {
        position_ = double(*settings_.cwLimit);
        limitStopped_ = true;
        ended = true;
    } else if (direction < 0 && settings_.ccwLimit && position_ <= double(*settings_.ccwLimit)) {
        position_ = double(*settings_.ccwLimit);
        limitStopped_ = true;
        ended = true;
    }
    if (ended)
        halt();
}

QList<QByteArray> StageMotor::report(qint64 now)
{
    advance(now);
    QList<QByteArray> events;
    const int atLimit = limit();
    if (atLimit != reportedLimit_) {
        events.append(atLimit != 0 ? "_ChangedIsLimit 1" : "_ChangedIsLimit 0");
        reportedLimit_ = atLimit;
    }
    if (limitStopped_) {
        events.append("_ErrorStop Failsafe limit ditected.");
        limitStopped_ = false;
    }
    if (busy()) {
        // start() sets lastValueAt_, so with an interval of 500 a move begun at 1000 tells no
        // value before 1500.
        if (value() != reportedValue_ && now - lastValueAt_ >= settings_.valueIntervalMs) {
            reportedValue_ = value();
            lastValueAt_ = now;
            events.append("_ChangedValue " + QByteArray::number(reportedValue_));
        }
    } else if (reportedBusy_) {
        // The end always names where the motor came to rest.
        reportedValue_ = value();
        reportedBusy_ = false;
        events.append("_ChangedValue " + QByteArray::number(reportedValue_));
        events.append("_ChangedIsBusy 0");
    }
    return events;
}

StageMotor::Answer StageMotor::start(int direction, Kind kind, std::optional<double> target,
                                     qint64 now)
{
    if (limitAhead(direction))
        return {limitReply(direction), {}};
    // A move that ended since the last poll is told before the new one starts.
    Answer answer {settings_.success, report(now)};
    motion_ = Motion::Constant;
    kind_ = kind;
    target_ = target;
    // JogSpeed has already put in its own signed velocity; the other moves take the set speed.
    if (kind != Kind::Jog)
        velocity_ = direction * settings_.speed;
    lastValueAt_ = now;
    // The busy event leaves with the reply, so report() must know of it to tell the end later.
    reportedBusy_ = true;
    answer.events.append("_ChangedIsBusy 1");
    return answer;
}

StageMotor::Answer StageMotor::moveTo(qint64 target, qint64 now)
{
    // Compares the rounded position: at 99.6 a move to 100 answers with success and moves nothing.
    if (target == value())
        return {settings_.success, {}};
    return start(double(target) > position_ ? 1 : -1, Kind::Target, double(target), now);
}

void StageMotor::rampDown(qint64 now)
{
    // A second Stop during a ramp must not start the ramp anew.
    if (motion_ != Motion::Constant)
        return;
    if (settings_.rampMs <= 0) {
        halt();
        return;
    }
    motion_ = Motion::Ramp;
    // The ramp runs its full length unless a switch ends it, even past the place where the move
    // was to end.
    target_.reset();
    rampStart_ = now;
    rampMs_ = settings_.rampMs;
}

StageMotor::Answer StageMotor::command(const QByteArray &name, const QByteArray &params, qint64 now,
                                       bool othersBusy)
{
    // Settled first, so that a move whose end has passed no longer counts as busy, and a stop acts
    // from the position reached by now.
    advance(now);
    const bool refused = busy() || othersBusy;
    const QByteArray arg = params.trimmed();
    if (name == "ScanCw" || name == "ScanCcw" || name == "JogPlus" || name == "JogMinus") {
        if (!arg.isEmpty())
            return {badCommand, {}};
        if (refused)
            return {busyReply, {}};
        return start(name == "ScanCw" || name == "JogPlus" ? 1 : -1, Kind::Scan, std::nullopt, now);
    }
    if (name == "Stop") {
        // Answers with success even when nothing moves. The end of the move is not told here but
        // by the next report().
        rampDown(now);
        return {settings_.success, {}};
    }
    if (name == "StopEmergency") {
        halt();
        return {settings_.success, {}};
    }
    if (name == "GetValue" && arg.isEmpty())
        return {QByteArray::number(value()), {}};
    if (name == "IsBusy" && arg.isEmpty())
        return {busy() ? "1" : "0", {}};
    if (name == "SetSpeedAccTime") {
        // Takes three numbers: "100,2000,200" sets the speed to 2000 and the ramp to 200 ms, while
        // the first is only checked. value() gives an empty text for a missing part, which then
        // fails its conversion.
        const QList<QByteArray> parts = arg.split(',');
        bool lowOk = false;
        bool accOk = false;
        const std::optional<double> high = positiveNumber(parts.value(1));
        const qint64 low = parts.value(0).trimmed().toLongLong(&lowOk);
        const qint64 acc = parts.value(2).trimmed().toLongLong(&accOk);
        if (parts.size() != 3 || !lowOk || low < 0 || !high || !accOk || acc < 0)
            return {badCommand, {}};
        if (refused)
            return {busyReply, {}};
        settings_.speed = *high;
        settings_.rampMs = acc;
        return {settings_.success, {}};
    }
    if (name == "SetSpeed" || name == "SetHighSpeed") {
        const std::optional<double> speed = positiveNumber(arg);
        if (!speed)
            return {badCommand, {}};
        if (refused)
            return {busyReply, {}};
        settings_.speed = *speed;
        return {settings_.success, {}};
    }
    if (name == "GoHome") {
        bool ok = false;
        arg.toLongLong(&ok);
        if (!ok)
            return {badCommand, {}};
        if (refused)
            return {busyReply, {}};
        if (value() == 0)
            return {settings_.success, {}};
        return start(position_ > 0 ? -1 : 1, Kind::Target, 0.0, now);
    }
    if (name == "SetValue" || name == "SetValueREL") {
        const std::optional<qint64> n = wholeNumber(arg);
        if (!n)
            return {badCommand, {}};
        if (refused)
            return {busyReply, {}};
        // At 100, "SetValueREL -30" gives the target 70, and "SetValue -30" the target -30.
        return moveTo(name == "SetValue" ? *n : value() + *n, now);
    }
    if (name == "JogCw" || name == "JogCcw") {
        if (!arg.isEmpty())
            return {badCommand, {}};
        if (refused)
            return {busyReply, {}};
        const int direction = name == "JogCw" ? 1 : -1;
        if (limitAhead(direction))
            return {limitReply(direction), {}};
        return moveTo(value() + direction * settings_.jogPulse, now);
    }
    if (name == "SetJogPulse") {
        const std::optional<qint64> n = wholeNumber(arg);
        if (!n || *n <= 0)
            return {badCommand, {}};
        if (refused)
            return {busyReply, {}};
        settings_.jogPulse = *n;
        return {settings_.success, {}};
    }
    if (name == "JogSpeed") {
        bool ok = false;
        const double speed = arg.toDouble(&ok);
        if (!ok || !qIsFinite(speed))
            return {badCommand, {}};
        // A jog changes its own speed at will; any other move, or another motor, refuses it.
        const bool jogging = busy() && kind_ == Kind::Jog;
        if (!jogging && refused)
            return {busyReply, {}};
        if (speed == 0) {
            rampDown(now);
            return {settings_.success, {}};
        }
        const int direction = speed > 0 ? 1 : -1;
        if (!jogging) {
            velocity_ = speed;
            return start(direction, Kind::Jog, std::nullopt, now);
        }
        if (limitAhead(direction))
            return {limitReply(direction), {}};
        // This also takes a jog out of its ramp. The advance() at the top has already counted the
        // way made at the old velocity, so the new one holds only from now on. No event follows,
        // as the motor was busy all along.
        motion_ = Motion::Constant;
        velocity_ = speed;
        return {settings_.success, {}};
    }
    return {badCommand, {}};
}
