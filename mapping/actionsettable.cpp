/*
 * Turns SET lines into named groups of pointers to actions, jogs and drives, and switches the
 * members of a group together. load() parses each line, resolves its ids, then applies the default
 * through select(). The pointers lead into the tables passed to load(), so these must be filled
 * beforehand and outlive the sets.
 */
#include "actionsettable.h"

#include "action.h"
#include "actiontable.h"
#include "app/configstore.h"
#include "motion/drive.h"
#include "motion/drivetable.h"
#include "motion/jog.h"
#include "motion/jogtable.h"

namespace {

void switchSet(ActionSet &set, bool on)
{
    set.setStatus(on);
    for (Action *action : std::as_const(set.actions))
        action->setUsing(on);
    for (Jog *jog : std::as_const(set.jogs))
        jog->setUsing(on);
    for (Drive *drive : std::as_const(set.drives))
        drive->setUsing(on);
}

} // namespace

ActionSetTable::ActionSetTable()
    : rows_(tr("Action Sets"), {tr("Set Name"), tr("Status")})
{
}

void ActionSetTable::load(const ConfigStore &store, ActionTable &actions, JogTable *jogs,
                          DriveTable *drives)
{
    if (!rows_.startLoading())
        return;
    for (const QString &value : store.values(QStringLiteral("SET")))
        add(value, actions, jogs, drives);
    // A name that no set bears switches every set off, and its members with it.
    select(store.value(QStringLiteral("DEFAULT_SET"), QString()));
}

ActionSetTable::Line ActionSetTable::parse(const QString &value, ItemWalker::Report report)
{
    Line line;
    ItemWalker items(value, report);
    line.name = items.next();
    while (!items.atEnd())
        line.actionIds.append(items.next());
    return line;
}

void ActionSetTable::add(const QString &value, ActionTable &actions, JogTable *jogs,
                         DriveTable *drives)
{
    const Line line = parse(value);
    ActionSet set;
    set.name = line.name;
    // Actions win over jogs and jogs over drives when an id occurs in more than one table; an id
    // found in none is dropped without a message.
    for (const QString &id : line.actionIds) {
        if (Action *action = actions.find(id))
            set.actions.append(action);
        else if (Jog *jog = jogs ? jogs->find(id) : nullptr)
            set.jogs.append(jog);
        else if (Drive *drive = drives ? drives->find(id) : nullptr)
            set.drives.append(drive);
    }
    const QStringList texts {set.name, QString()};
    rows_.append(std::move(set), texts, [](ActionSet &entry, const QList<QLabel *> &labels) {
        entry.nameLabel = labels.at(0);
        entry.statusLabel = labels.at(1);
        entry.setStatus(true);
    });
}

void ActionSetTable::select(const QString &name)
{
    // With sets A and B in that order sharing an action, select("A") turns it on and then, at B,
    // off again.
    for (ActionSet &set : rows_.entries())
        switchSet(set, set.name == name);
}

void ActionSetTable::activate(const QString &name, bool on)
{
    for (ActionSet &set : rows_.entries()) {
        if (set.name == name)
            switchSet(set, on);
    }
}
