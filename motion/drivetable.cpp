/*
 * Turns DRIVE configuration lines into drives and table rows, leaving out lines with mistakes.
 * read() takes the eight fixed items in order, checks them, then hands the same walker on for the
 * options; the problems collect in one list, so a single message can name several mistakes. load()
 * supplies the lookups that read() asks, decides which line owns an id, drops lines with problems,
 * resolves the speed and fast ids to actions and appends the rest. The order matters: the options
 * are judged by what the input check stored, and the ids are resolved only after they were found
 * to exist.
 */
#include "drivetable.h"

#include "app/configstore.h"
#include "app/itemwalker.h"
#include "app/optionreader.h"
#include "mapping/actiontable.h"
#include "mapping/buttoncatalogue.h"
#include "mapping/controllercatalogue.h"
#include "mapping/firstids.h"
#include "motion/linechecks.h"
#include "motion/motiondebug.h"

#include <QLabel>

namespace {

using LineChecks::isAxisName;

// The input is an axis, or two buttons joined by "/": plus first, minus second.
void readInput(Drive &drive, const DriveTable::Names &names, QStringList &problems)
{
    // Splitting an empty text gives one empty part, which would then be looked up as a button id
    // instead of being named as a missing input.
    if (drive.input.isEmpty()) {
        problems.append(QStringLiteral("no input"));
        return;
    }
    // "X" gives one part and "UP/DOWN" two; "UP/" gives two with an empty second and "A/B/C" gives
    // three, and both of these are refused.
    const QStringList parts = drive.input.split(u'/');
    if (parts.size() > 2 || (parts.size() == 2 && (parts[0].isEmpty() || parts[1].isEmpty()))) {
        problems.append(QStringLiteral("input %1 is neither an axis nor two buttons joined by /")
                            .arg(quoted(drive.input)));
        return;
    }
    drive.plusId = parts.at(0);
    // On this path minusId stays empty, and readOptions() takes a filled minusId as the sign of a
    // button pair.
    if (parts.size() == 1) {
        const std::optional<QString> element = names.elementOf(drive.plusId);
        if (!element)
            problems.append(QStringLiteral("button %1 does not exist").arg(quoted(drive.plusId)));
        else if (!isAxisName(*element))
            problems.append(QStringLiteral("%1 is the button %2, not an axis; two buttons are "
                                           "written PLUS/MINUS")
                                .arg(quoted(drive.plusId), quoted(*element)));
        return;
    }
    drive.minusId = parts.at(1);
    if (drive.plusId == drive.minusId) {
        problems.append(
            QStringLiteral("input %1 names the same button twice").arg(quoted(drive.input)));
        return;
    }
    // Both ids are checked even when the first fails, so two unknown buttons give two problems.
    for (const QString &id : parts) {
        const std::optional<QString> element = names.elementOf(id);
        if (!element)
            problems.append(QStringLiteral("button %1 does not exist").arg(quoted(id)));
        else if (isAxisName(*element))
            problems.append(QStringLiteral("input %1: %2 is the axis %3, not a button")
                                .arg(quoted(drive.input), quoted(id), quoted(*element)));
    }
}

// Reads the options after the stop command into `drive`, naming every one that is wrong.
void readOptions(ItemWalker &walk, Drive &drive, QStringList &problems)
{
    // The calls before read() tie each option name to its field and limits; the option texts come
    // from `walk`, which is handed over last.
    OptionReader options(problems);
    options.flag(QStringLiteral("invert"), drive.invert);
    // The flag before the message excludes the upper end: 0.99 passes and 1 does not, while wait=
    // below passes false and accepts 60.
    options.number(QStringLiteral("deadzone"), drive.deadzone, 0.0, 1.0, true,
                   QStringLiteral("a number from 0 to below 1"));
    options.text(QStringLiteral("hold"), drive.holdId, QStringLiteral("hold= names no button"));
    options.text(QStringLiteral("speed"), drive.speedId, QStringLiteral("speed= names no action"));
    options.text(QStringLiteral("fast"), drive.fastId, QStringLiteral("fast= names no action"));
    options.number(QStringLiteral("fast_at"), drive.fastAt, 0.0, 1.0, true,
                   QStringLiteral("a number from 0 to below 1"));
    options.whole(QStringLiteral("settle"), drive.settleMs, 0, Drive::maxSettleMs);
    options.text(QStringLiteral("busy"), drive.busyEvent, QStringLiteral("busy= names no event"));
    options.number(QStringLiteral("wait"), drive.waitSeconds, Drive::minWaitSeconds,
                   Drive::maxWaitSeconds, false,
                   QStringLiteral("a number of seconds from 0.5 to 60"));
    LineChecks::motionOptions(options, drive.timeoutSeconds, drive.group);
    options.text(QStringLiteral("position"), drive.positionId,
                 QStringLiteral("position= names no reading"));
    // Makes the parser for one bound. The field is written only when the text is a number, and
    // being optional it keeps min=0, a real bound, apart from no min= at all. The inner lambda
    // refers to the field itself, so `drive` must outlive its use.
    const auto bound = [](std::optional<double> &target) {
        return [&target](const QString &text) {
            double value = 0.0;
            if (!OptionReader::readNumber(text, value))
                return false;
            target = value;
            return true;
        };
    };
    options.custom(QStringLiteral("min"), bound(drive.softMin),
                   QStringLiteral("min %1 is not a number"));
    options.custom(QStringLiteral("max"), bound(drive.softMax),
                   QStringLiteral("max %1 is not a number"));
    options.number(QStringLiteral("margin"), drive.margin, 0.0, 1e12, false,
                   QStringLiteral("a number from 0 up"));
    options.read(walk);

    // One bound is enough: a drive may be limited on one side and free on the other.
    const bool bounded
        = options.given(QStringLiteral("min")) || options.given(QStringLiteral("max"));
    if (drive.positionId.isEmpty() && (bounded || options.given(QStringLiteral("margin"))))
        problems.append(QStringLiteral("min=, max= and margin= need position="));
    else if (!drive.positionId.isEmpty() && !bounded)
        problems.append(QStringLiteral("position= without min= or max=: nothing is bounded"));
    // Equal bounds are refused too: min=5 with max=5 would leave no range to move in.
    if (drive.softMin && drive.softMax && *drive.softMin >= *drive.softMax)
        problems.append(QStringLiteral("min= must lie below max="));

    if (options.given(QStringLiteral("fast_at")) && !options.given(QStringLiteral("fast")))
        problems.append(QStringLiteral("fast_at= without fast=: no move is ever fast"));
    // The default for fast= applies only when settle= is absent. A written settle=0 stays 0,
    // because the test asks what the line gave and not what the number is.
    if (!options.given(QStringLiteral("settle")) && !drive.fastId.isEmpty())
        drive.settleMs = Drive::fastSettleMs;
    // A button is pressed or not: it has no dead zone and no depth.
    if (!drive.minusId.isEmpty()) {
        // This also asks what was written, so deadzone= is reported for a button pair even when it
        // repeats the default value.
        for (const char *name : {"deadzone", "fast", "fast_at"}) {
            if (options.given(QLatin1String(name)))
                problems.append(QStringLiteral("%1= needs an axis input, not the buttons %2")
                                    .arg(QLatin1String(name), quoted(drive.input)));
        }
    }
}

void checkReferences(const Drive &drive, const DriveTable::Names &names, QStringList &problems)
{
    // An empty id means the option was not used, so there is no action to look for.
    for (const QString *id : {&drive.speedId, &drive.fastId}) {
        if (!id->isEmpty() && !names.hasAction(*id))
            problems.append(QStringLiteral("action %1 does not exist").arg(quoted(*id)));
    }
    LineChecks::holdButton(drive.holdId, names.elementOf, problems);
}

} // namespace

// load() fills these nine columns by position, so a new column needs its text at the same place
// there. Using must stay last, because load() picks its label as the last one.
DriveTable::DriveTable()
    : rows_(tr("Drives"),
            {tr("Name"), tr("Controller"), tr("Input"), tr("Node"), tr("Plus Command"),
             tr("Minus Command"), tr("Stop Command"), tr("Options"), tr("Using")})
{
}

// Each next() moves the walker on, so these statements must keep the order of the items on the
// line. A missing item does not end the reading; the checks below report it.
DriveTable::Reading DriveTable::read(const QString &value, const Names &names)
{
    Reading reading;
    Drive &drive = reading.drive;
    QStringList &problems = reading.problems;
    ItemWalker walk(value, ItemWalker::Quiet);
    drive.id = walk.next();
    drive.name = walk.next();
    drive.controllerId = walk.next();
    drive.input = walk.next();
    drive.node = walk.next();
    drive.plusCommand = walk.next();
    drive.minusCommand = walk.next();
    drive.stopCommand = walk.next();

    if (drive.id.isEmpty())
        problems.append(QStringLiteral("no id"));
    LineChecks::controller(drive.controllerId, names.hasController, problems);
    readInput(drive, names, problems);
    if (drive.node.isEmpty())
        problems.append(QStringLiteral("no node"));
    if (drive.plusCommand.isEmpty())
        problems.append(QStringLiteral("no plus command"));
    if (drive.minusCommand.isEmpty())
        problems.append(QStringLiteral("no minus command"));
    if (drive.stopCommand.isEmpty())
        problems.append(QStringLiteral("no stop command"));

    // The walker must stand just after the stop command here, and readInput() must have run, since
    // the button pair check needs minusId.
    readOptions(walk, drive, problems);
    checkReferences(drive, names, problems);
    // Equality counts: with deadzone=0.3 and fast_at=0.3, a stick that has left the dead zone is
    // already past 0.3. The line stays usable.
    if (!drive.fastId.isEmpty() && drive.fastAt <= drive.deadzone) {
        reading.warnings.append(
            QStringLiteral("warning: fast_at is inside the dead zone: every move is fast"));
    }
    return reading;
}

void DriveTable::load(const ConfigStore &store, const ActionTable &actions,
                      const ButtonCatalogue &buttons, const ControllerCatalogue &controllers)
{
    if (!rows_.startLoading())
        return;
    // The lookups hold references to the tables passed in, so `names` must not be kept beyond this
    // call.
    Names names;
    names.hasController
        = [&controllers](const QString &id) { return controllers.find(id) != nullptr; };
    names.elementOf = [&buttons](const QString &id) { return buttons.elementOf(id); };
    names.hasAction = [&actions](const QString &id) { return actions.find(id) != nullptr; };

    // A drive id is an action id: the actions hold theirs first, then the JOG lines (usable or
    // not).
    FirstIds claimed(ActionTable::duplicate);
    for (const QString &value : store.values(QStringLiteral("JOG")))
        claimed.claim(ItemWalker(value, ItemWalker::Quiet).next());
    for (const QString &value : store.values(QStringLiteral("DRIVE"))) {
        Reading reading = read(value, names);
        // This refers into `reading`, so it must not be used once the record has been moved into
        // the table below.
        const QString &id = reading.drive.id;
        // The first line with an id holds it, broken or not, as in the other tables.
        if (actions.find(id) || !claimed.claim(id)) {
            claimed.sayDuplicate(id);
            continue;
        }
        // The id was claimed before this check. If the first of two lines named m1 has no node, it
        // is left out here and the second counts as a duplicate, so neither becomes a drive.
        if (!reading.problems.isEmpty()) {
            qCDebug(lcMotion).noquote()
                << QStringLiteral("DRIVE %1 left out: %2")
                       .arg(quoted(id), reading.problems.join(QStringLiteral("; ")));
            continue;
        }
        Drive &parsed = reading.drive;
        // read() has already refused ids without an action, so a null pointer here means that the
        // option was not given. The pointers lead into the action table, which must outlive their
        // use.
        parsed.speed = parsed.speedId.isEmpty() ? nullptr : actions.find(parsed.speedId);
        parsed.fast = parsed.fastId.isEmpty() ? nullptr : actions.find(parsed.fastId);
        // The texts are copied out before the record is moved from. The last one is empty because
        // the Using cell is written through its label.
        const QStringList texts {parsed.name,        parsed.controllerId,  parsed.input,
                                 parsed.node,        parsed.plusCommand,   parsed.minusCommand,
                                 parsed.stopCommand, parsed.optionsText(), QString()};
        Drive &drive = rows_.append(std::move(reading.drive), texts,
                                    [](Drive &entry, const QList<QLabel *> &labels) {
                                        entry.usingLabel = labels.constLast();
                                    });
        // This must act on the stored entry: `parsed` has been moved from by now.
        drive.setUsing(true);
    }
}
