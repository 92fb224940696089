/*
 * Turns the JOG values of the configuration into Jog records and keeps the usable ones as table
 * rows. read() takes seven positional items and then the options, and gathers its complaints in a
 * list instead of stopping at the first, so one pass can name several faults. load() gives read()
 * its lookups into the controllers and buttons, settles which line owns an id, and appends a
 * record only when its problem list is empty.
 */
#include "jogtable.h"

#include "app/configstore.h"
#include "app/itemwalker.h"
#include "app/optionreader.h"
#include "mapping/actiontable.h"
#include "mapping/buttoncatalogue.h"
#include "mapping/controllercatalogue.h"
#include "motion/linechecks.h"
#include "motion/motiondebug.h"

#include <cmath>

namespace {

using LineChecks::isAxisName;

// Reads the options after the stop command into `jog`, naming every one that is wrong.
void readOptions(ItemWalker &walk, Jog &jog, QStringList &problems)
{
    // The reader writes its complaints into the same list as the positional checks, so both kinds
    // end up in one report.
    OptionReader options(problems);
    options.flag(QStringLiteral("invert"), jog.invert);
    options.custom(
        QStringLiteral("max"),
        [&jog](const QString &text) {
            // Parsed into a local first, so a refused text such as max=0 or max=-5 leaves jog.max
            // as it was.
            double number = 0.0;
            if (!OptionReader::readNumber(text, number) || number <= 0.0)
                return false;
            jog.max = number;
            return true;
        },
        QStringLiteral("max %1 is not a number above 0"));
    // The true leaves the upper bound out: 0 is accepted, 1 is not. The rate below passes false,
    // so 100 itself is allowed.
    options.number(QStringLiteral("deadzone"), jog.deadzone, 0.0, 1.0, true,
                   QStringLiteral("a number from 0 to below 1"));
    options.custom(
        QStringLiteral("curve"),
        [&jog](const QString &text) {
            // The match is exact, case included: "Cubic" is refused and the curve keeps the value
            // it had.
            if (text == QLatin1String("linear"))
                jog.curve = Jog::Curve::Linear;
            else if (text == QLatin1String("quadratic"))
                jog.curve = Jog::Curve::Quadratic;
            else if (text == QLatin1String("cubic"))
                jog.curve = Jog::Curve::Cubic;
            else
                return false;
            return true;
        },
        QStringLiteral("curve %1 is not linear, quadratic or cubic"));
    // Below a line every ten seconds a jog is no jog, and the interval would not fit.
    options.number(QStringLiteral("rate"), jog.rate, Jog::minRate, Jog::maxRate, false,
                   QStringLiteral("a number from 0.1 to 100"));
    options.whole(QStringLiteral("decimals"), jog.decimals, 0, 6);
    options.text(QStringLiteral("hold"), jog.holdId, QStringLiteral("hold= names no button"));
    LineChecks::motionOptions(options, jog.timeoutSeconds, jog.group);
    // The calls above only declare options; this one takes the remaining items from the walker, so
    // every declaration has to come before it.
    options.read(walk);
    // Can be asked only after the read. Unlike the other options, max must be written on the line,
    // so its absence is a problem of its own.
    if (!options.given(QStringLiteral("max")))
        problems.append(QStringLiteral("no max= option"));
}

} // namespace

// The eight headings stand in the same order as the texts that load() builds for a row, so a new
// column has to be added in both places.
JogTable::JogTable()
    : rows_(tr("Jogs"),
            {tr("Name"), tr("Controller"), tr("Axis"), tr("Node"), tr("Command"),
             tr("Stop Command"), tr("Options"), tr("Using")})
{
}

// The record comes back even when there are problems, with the fields read so far, which lets
// load() name the id of a line it leaves out.
JogTable::Reading JogTable::read(const QString &value, const Names &names)
{
    Reading reading;
    Jog &jog = reading.jog;
    QStringList &problems = reading.problems;
    ItemWalker walk(value, ItemWalker::Quiet);
    // The order of these calls is the format of the line. Of the seven items only the name may be
    // empty; the checks below report each of the others.
    jog.id = walk.next();
    jog.name = walk.next();
    jog.controllerId = walk.next();
    jog.axisId = walk.next();
    jog.node = walk.next();
    jog.command = walk.next();
    jog.stopCommand = walk.next();

    if (jog.id.isEmpty())
        problems.append(QStringLiteral("no id"));
    LineChecks::controller(jog.controllerId, names.hasController, problems);

    if (jog.axisId.isEmpty()) {
        problems.append(QStringLiteral("no axis"));
    } else {
        // No element means that no BUTTON line has the id; an element that is not an axis means
        // the id exists but cannot drive a jog. The two get different messages.
        const std::optional<QString> element = names.elementOf(jog.axisId);
        if (!element)
            problems.append(QStringLiteral("button %1 does not exist").arg(quoted(jog.axisId)));
        else if (!isAxisName(*element))
            problems.append(QStringLiteral("%1 is the button %2, not an axis")
                                .arg(quoted(jog.axisId), quoted(*element)));
    }

    if (jog.node.isEmpty())
        problems.append(QStringLiteral("no node"));
    if (jog.command.isEmpty())
        problems.append(QStringLiteral("no command"));
    if (jog.stopCommand.isEmpty())
        problems.append(QStringLiteral("no stop command"));

    // Has to follow the seven items, because the walker goes on from where they ended, and has to
    // precede the hold check, which needs the holdId read here.
    readOptions(walk, jog, problems);

    LineChecks::holdButton(jog.holdId, names.elementOf, problems);

    // An empty command is already a problem, so it gets no warning on top.
    if (!jog.command.isEmpty() && !jog.command.contains(QLatin1String("{value}"))) {
        reading.warnings.append(
            QStringLiteral("warning: command %1 has no {value}: every value sends the same line")
                .arg(quoted(jog.command)));
    }
    return reading;
}

void JogTable::load(const ConfigStore &store, const ActionTable &actions,
                    const ButtonCatalogue &buttons, const ControllerCatalogue &controllers)
{
    if (!rows_.startLoading())
        return;
    // The lambdas hold references to the catalogues, so names must not be kept beyond this call.
    Names names;
    names.hasController
        = [&controllers](const QString &id) { return controllers.find(id) != nullptr; };
    names.elementOf = [&buttons](const QString &id) { return buttons.elementOf(id); };

    // A jog id is an action id: the actions hold theirs first.
    FirstIds claimed(ActionTable::duplicate);
    for (const QString &value : store.values(QStringLiteral("JOG"))) {
        Reading reading = read(value, names);
        // Refers into the record that is moved into the table below, so it must not be used after
        // that move.
        const QString &id = reading.jog.id;
        // The first JOG line with an id holds it, broken or not, as in the other tables.
        if (actions.find(id) || !claimed.claim(id)) {
            claimed.sayDuplicate(id);
            continue;
        }
        // The id is already claimed here: if the first line with id J1 is broken and the second is
        // sound, the second counts as a duplicate and neither is loaded.
        if (!reading.problems.isEmpty()) {
            qCDebug(lcMotion).noquote()
                << QStringLiteral("JOG %1 left out: %2")
                       .arg(quoted(id), reading.problems.join(QStringLiteral("; ")));
            continue;
        }
        const Jog &parsed = reading.jog;
        // Copied before the record is moved away. The last text is empty because it belongs to the
        // Using column, whose label is handed to the entry below.
        const QStringList texts {
            parsed.name,    parsed.controllerId, parsed.axisId,        parsed.node,
            parsed.command, parsed.stopCommand,  parsed.optionsText(), QString()};
        Jog &jog = rows_.append(std::move(reading.jog), texts,
                                [](Jog &entry, const QList<QLabel *> &labels) {
                                    entry.usingLabel = labels.constLast();
                                });
        // Set on the entry inside the table, not on the parsed record, which has been moved from.
        jog.setUsing(true);
    }
}
