#include "actiontable.h"

#include "app/configstore.h"
#include "app/lineitems.h"

#include <QDebug>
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

bool ActionTable::add(const QString &value)
{
    const QStringList items = takeItems(value, 4);
    if (find(items.at(0))) {
        qDebug().nospace() << "Caution !!!! Action of id " << items.at(0)
                           << " had already registered";
        return false;
    }
    const QList<QLabel *> labels
        = window_.appendRow({items.at(1), items.at(2), items.at(3), QString()});
    Action &action = entries_.emplace_back();
    action.id = items.at(0);
    action.name = items.at(1);
    action.command = items.at(2);
    action.parameter = items.at(3);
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
