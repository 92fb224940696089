/*
 * Carries a controller change through to node commands. padChanged() first collects the
 * assignments that hold, then runs their actions, through execInternalCmd() or sendToNode(), and
 * last tells the motion engines. dispatching_ names the pad for that whole stretch, so
 * sendToNode() can report the outcome of a press; outside it the line is only logged. The sender
 * must be set before the first command goes out.
 */
#include "dispatcher.h"

#include "app/itemwalker.h"
#include "lock/remotelock.h"
#include "mapping/action.h"
#include "mapping/actionsettable.h"
#include "mapping/assigntable.h"
#include "motion/motionengine.h"
#include "motion/padreading.h"

#include <QScopeGuard>
#include <QVarLengthArray>

Dispatcher::Dispatcher(const AssignTable &assigns, ActionSetTable &sets, const RemoteLock &lock,
                       QObject *parent)
    : QObject(parent)
    , assigns_(assigns)
    , sets_(sets)
    , lock_(lock)
{
}

void Dispatcher::padChanged(const PadReading &pad, const QString &trigger, double value)
{
    const QString ctrl = pad.ctrlId();
    dispatching_ = pad.instanceId();
    // Cleared on every way out, so that a later command not set off by a controller is not
    // credited to this pad.
    const auto dispatched = qScopeGuard([this] { dispatching_.reset(); });
    // Every condition is tested before anything fires, so internal commands fired below cannot
    // change which assignments were collected.
    QVarLengthArray<const Assign *, 16> collected;
    for (const Assign &assign : assigns_.entries()) {
        // Needs at least one condition. The first is the trigger: with A first and B second,
        // pressing A while B is held fires, but pressing B while A is held does not.
        const Condition &first = assign.conditions.constFirst();
        if (assign.controllerId != ctrl || first.buttonId != trigger)
            continue;
        // The trigger is tested against the value passed in, the remaining conditions against the
        // state the pad reports.
        bool holds = conditionHolds(first.type, value, first.threshold);
        for (qsizetype i = 1; holds && i < assign.conditions.size(); ++i) {
            const Condition &c = assign.conditions.at(i);
            holds = pad.meets(c.buttonId, c.type, c.threshold);
        }
        // ASSIGN_ONCE fires on entering its conditions, not while it stays in them.
        if (assign.once && !onceLatch_.enters(&assign, pad.instanceId(), holds))
            continue;
        if (holds)
            collected.append(&assign);
    }

    for (const Assign *assign : collected) {
        for (const Action *action : assign->actions) {
            // Read at the action's turn: an internal command earlier in this dispatch counts.
            if (!action->inUse)
                continue;
            // Any "--" word is kept from the nodes, even one that internalCommandOf() does not
            // know.
            if (isInternalCommand(action->command)) {
                execInternalCmd(action->command, action->parameter);
                continue;
            }
            sendToNode(action->command, action->parameter);
        }
    }
    // Told last, so the engines meet the sets as the actions above left them.
    for (MotionEngine *engine : std::as_const(engines_))
        engine->padChanged(pad, trigger);
}

bool Dispatcher::sendToNode(const QString &node, const QString &text, bool isStop)
{
    // arg() with two texts fills both places in one pass, so a "%1" inside the node or command
    // stays as written.
    const QString line = tr("Stars: %1 %2").arg(node, text);
    if (!isStop && lock_.isLocked()) {
        emit log(line + tr(" (not sent: locked by %1)").arg(lock_.holder()), QColor(255, 0, 0));
        if (dispatching_)
            emit pressHeldByLock(*dispatching_);
        return false;
    }
    // Calling an unset std::function throws std::bad_function_call.
    const QString notSent = sender_(node, text);
    // The log must not show a command as gone that never reached the instrument.
    if (notSent.isEmpty()) {
        emit log(line);
        if (dispatching_)
            emit pressSent(*dispatching_, node, text);
        return true;
    }
    emit log(line + tr(" (not sent: %1)").arg(notSent), QColor(255, 0, 0));
    if (dispatching_)
        emit pressNotSent(*dispatching_);
    return false;
}

void Dispatcher::stopAll()
{
    // Stops are never held back, not even by a lock.
    for (MotionEngine *engine : std::as_const(engines_))
        engine->sendEveryStop();
}

void Dispatcher::execInternalCmd(const QString &cmd, const QString &prm)
{
    // An unknown word does nothing here; the checker names it.
    if (const std::optional<InternalCommand> command = internalCommandOf(cmd))
        runInternal(*command, prm);
    // Sent after every internal command, even an unknown one or one that changed no set.
    emit setsChanged();
    for (MotionEngine *engine : std::as_const(engines_))
        engine->usingChanged();
}

void Dispatcher::runInternal(InternalCommand command, const QString &prm)
{
    switch (command) {
    case InternalCommand::Active:
    case InternalCommand::Deactive: {
        const bool activate = command == InternalCommand::Active;
        ItemWalker walker(prm);
        while (!walker.atEnd()) {
            const QString name = walker.next();
            sets_.activate(name, activate);
            emit log((activate ? tr("Activate %1") : tr("Deactivate %1")).arg(name));
        }
        break;
    }
    case InternalCommand::Select: {
        ItemWalker walker(prm);
        QString name;
        // Each name is selected in turn, but only the last is logged: S1 followed by S2 gives
        // "Select S2".
        while (!walker.atEnd()) {
            name = walker.next();
            sets_.select(name);
        }
        emit log(tr("Select %1").arg(name));
        break;
    }
    case InternalCommand::StopAll:
        stopAll();
        break;
    }
}
