#include "actiontable.h"

#include "app/configstore.h"
#include "mapping/mappingdebug.h"

#include <QLabel>
#include <utility>

ActionTable::ActionTable()
    : window_(tr("Actions"), {tr("Name"), tr("Command"), tr("Parameter"), tr("Using")})
{
}

void ActionTable::load(const ConfigStore &store)
{
    if (loaded_)
        return;
    loaded_ = true;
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
    if (find(parsed.id)) {
        qCDebug(lcMapping).nospace()
            << "Caution !!!! Action of id " << parsed.id << " had already registered";
        return false;
    }
    const QList<QLabel *> labels
        = window_.appendRow({parsed.name, parsed.command, parsed.parameter, QString()});
    Action &action = entries_.emplace_back(std::move(parsed));
    action.nameLabel = labels.at(0);
    action.commandLabel = labels.at(1);
    action.parameterLabel = labels.at(2);
    action.usingLabel = labels.at(3);
    action.setUsing(true);
    return true;
}

const Action *ActionTable::find(const QString &id) const
{
    for (const Action &action : entries_) {
        if (action.id == id)
            return &action;
    }
    return nullptr;
}

Action *ActionTable::find(const QString &id)
{
    // The entries belong to this non-const table, so handing them out mutable is sound.
    return const_cast<Action *>(std::as_const(*this).find(id));
}
