/*
 * Turns ACTION lines into table rows and keeps the first line for each id. load() hands each line
 * to add(), which parses it, claims its id and appends the entry with its labels.
 */
#include "actiontable.h"

#include "app/configstore.h"

ActionTable::ActionTable()
    : rows_(tr("Actions"), {tr("Name"), tr("Command"), tr("Parameter"), tr("Using")})
{
}

void ActionTable::load(const ConfigStore &store)
{
    if (!rows_.startLoading())
        return;
    for (const QString &value : store.values(QStringLiteral("ACTION")))
        add(value);
}

Action ActionTable::parse(const QString &value, ItemWalker::Report report)
{
    ItemWalker items(value, report);
    Action action;
    action.id = items.next();
    action.name = items.next();
    action.command = items.next();
    action.parameter = items.next();
    return action;
}

bool ActionTable::add(const QString &value)
{
    Action parsed = parse(value);
    // Claimed before anything is appended, so a repeated id leaves no row.
    if (!ids_.claim(parsed.id)) {
        ids_.sayDuplicate(parsed.id);
        return false;
    }
    // Copied out before `parsed` is moved from; the empty fourth text is filled by setUsing()
    // below, once usingLabel is set.
    const QStringList texts {parsed.name, parsed.command, parsed.parameter, QString()};
    Action &action
        = rows_.append(std::move(parsed), texts, [](Action &entry, const QList<QLabel *> &labels) {
              entry.nameLabel = labels.at(0);
              entry.commandLabel = labels.at(1);
              entry.parameterLabel = labels.at(2);
              entry.usingLabel = labels.at(3);
          });
    action.setUsing(true);
    return true;
}
