#include "actionsettable.h"

#include "action.h"
#include "actiontable.h"
#include "app/configstore.h"
#include "motion/drive.h"
#include "motion/drivetable.h"
#include "motion/jog.h"
#include "motion/jogtable.h"

#include <QLabel>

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
    : window_(tr("Action Sets"), {tr("Set Name"), tr("Status")})
{
}

void ActionSetTable::load(const ConfigStore &store, ActionTable &actions, JogTable *jogs,
                          DriveTable *drives)
{
    if (loaded_)
        return;
    loaded_ = true;
    for (const QString &value : store.values(QStringLiteral("SET")))
        add(value, actions, jogs, drives);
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
    for (const QString &id : line.actionIds) {
        if (Action *action = actions.find(id))
            set.actions.append(action);
        else if (Jog *jog = jogs ? jogs->find(id) : nullptr)
            set.jogs.append(jog);
        else if (Drive *drive = drives ? drives->find(id) : nullptr)
            set.drives.append(drive);
    }
    const QList<QLabel *> labels = window_.appendRow({set.name, QString()});
    set.nameLabel = labels.at(0);
    set.statusLabel = labels.at(1);
    set.setStatus(true);
    entries_.push_back(std::move(set));
}

void ActionSetTable::select(const QString &name)
{
    for (ActionSet &set : entries_)
        switchSet(set, set.name == name);
}

void ActionSetTable::activate(const QString &name, bool on)
{
    for (ActionSet &set : entries_) {
        if (set.name == name)
            switchSet(set, on);
    }
}
