/*
 * Sorts each line that reaches the node to one motor or to the controller as a whole, and builds
 * the lines that go back. take() splits a line into sender, target and command, and brings the
 * motors up to the given time before it asks whether another one blocks the command. poll()
 * gathers what the motors have to tell by themselves. Both use the time of the last line, which
 * can keep a poll silent.
 */
#include "tools/stage/stagecontroller.h"

namespace {

const QByteArray systemNode = "System";

} // namespace

StageController::StageController(const QByteArray &node, const QList<QByteArray> &channels)
    : StageController(node, channels, Settings())
{
}

StageController::StageController(const QByteArray &node, const QList<QByteArray> &channels,
                                 const Settings &settings)
    : node_(node)
    , settings_(settings)
{
    // A name given twice makes one motor, since try_emplace leaves an existing entry alone.
    for (const QByteArray &channel : channels)
        motors_.try_emplace(channel, settings.motor);
    if (motors_.empty())
        motors_.try_emplace(QByteArray(), settings.motor);
}

const StageMotor *StageController::motor(const QByteArray &channel) const
{
    const auto it = motors_.find(channel);
    return it == motors_.end() ? nullptr : &it->second;
}

QList<QByteArray> StageController::channels() const
{
    QList<QByteArray> names;
    for (const auto &[channel, motor] : motors_)
        names.append(channel);
    return names;
}

QByteArray StageController::fullName(const QByteArray &channel) const
{
    return channel.isEmpty() ? node_ : node_ + '.' + channel;
}

void StageController::advance(qint64 now)
{
    for (auto &[channel, motor] : motors_)
        motor.advance(now);
}

// Counts only the other motors, since a motor checks its own state in command(). With maxMoving 1,
// one other motor in motion gives 1 >= 1 and blocks; with 2 it gives 1 >= 2 and does not. The
// motors must be advanced first, or a move that is already over still counts.
bool StageController::othersBusy(const StageMotor *except) const
{
    int moving = 0;
    for (const auto &[channel, motor] : motors_) {
        if (&motor != except && motor.busy())
            ++moving;
    }
    return moving >= settings_.maxMoving;
}

std::optional<double> StageController::stepSpeed(const QByteArray &name) const
{
    static const std::array<QByteArray, 3> names {"SpeedLow", "SpeedMiddle", "SpeedHigh"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (name == names.at(i))
            return settings_.stepSpeeds.at(i);
    }
    return std::nullopt;
}

QByteArray StageController::controllerCommand(const QByteArray &name, const QByteArray &params,
                                              qint64 now)
{
    const std::optional<double> speed = stepSpeed(name);
    if (!speed || !params.trimmed().isEmpty())
        return "Er: Bad command or parameter";
    // Moves that are over must be settled first, or a motor already at rest would still refuse the
    // choice.
    advance(now);
    // One choice for every motor, made only while none of them moves.
    for (const auto &[channel, motor] : motors_) {
        if (motor.busy())
            return "Er: Busy.";
    }
    for (auto &[channel, motor] : motors_)
        motor.setSpeed(*speed);
    return settings_.motor.success;
}

QList<QByteArray> StageController::take(const QByteArray &line, qint64 now)
{
    // Whatever the line says, it keeps the driver from its polling for a while.
    lastLineAt_ = now;
    const qsizetype gt = line.indexOf('>');
    if (gt <= 0)
        return {};
    const QByteArray from = line.left(gt);
    const QByteArray rest = line.mid(gt + 1);
    const qsizetype blank = rest.indexOf(' ');
    const QByteArray to = blank < 0 ? rest : rest.left(blank);
    const QByteArray text = blank < 0 ? QByteArray() : rest.mid(blank + 1);
    // Replies and events are not commands; a driver answers neither.
    if (text.startsWith('@') || text.startsWith('_'))
        return {};
    // For the node Stage1, the target "Stage1.X1" gives the channel "X1" and "Stage1" the empty
    // one; another node's name gets no reply.
    QByteArray channel;
    if (to == node_)
        channel = QByteArray();
    else if (to.startsWith(node_ + '.'))
        channel = to.mid(node_.size() + 1);
    else
        return {};

    const qsizetype space = text.indexOf(' ');
    const QByteArray name = space < 0 ? text : text.left(space);
    const QByteArray params = space < 0 ? QByteArray() : text.mid(space + 1);
    const auto replyLine = [&](const QByteArray &sender, const QByteArray &reply) -> QByteArray {
        return sender + '>' + from + " @" + text + ' ' + reply;
    };

    const auto it = motors_.find(channel);
    if (it == motors_.end()) {
        // The node itself answers for an unknown channel: "A>Stage1.X9 IsBusy" gives "Stage1>A
        // @IsBusy Er: Stage1.X9 is down."
        if (!channel.isEmpty())
            return {replyLine(node_, "Er: " + to + " is down.")};
        return {replyLine(node_, controllerCommand(name, params, now))};
    }
    StageMotor &motor = it->second;
    // A node that is its one motor takes the controller's step speeds too.
    if (channel.isEmpty() && stepSpeed(name))
        return {replyLine(to, controllerCommand(name, params, now))};
    // Every motor moves up to now, not just this one, because othersBusy() reads their state.
    advance(now);
    const StageMotor::Answer answer = motor.command(name, params, now, othersBusy(&motor));
    QList<QByteArray> lines {replyLine(to, answer.reply)};
    for (const QByteArray &event : answer.events)
        lines.append(to + '>' + systemNode + ' ' + event);
    return lines;
}

QList<QByteArray> StageController::poll(qint64 now)
{
    // With quietMs 100 and a line at 1000, a poll at 1099 gives nothing and one at 1100 reports. A
    // silent poll does not advance the motors either; the next report() catches up in one step.
    if (settings_.quietMs > 0 && lastLineAt_ && now - *lastLineAt_ < settings_.quietMs)
        return {};
    QList<QByteArray> lines;
    for (auto &[channel, motor] : motors_) {
        const QByteArray sender = fullName(channel);
        for (const QByteArray &event : motor.report(now))
            lines.append(sender + '>' + systemNode + ' ' + event);
    }
    return lines;
}
