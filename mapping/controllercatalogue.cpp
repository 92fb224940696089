/*
 * Fills the catalogue from the store: load() passes each CONTROLLER value to add(), which parses
 * it, lets the first line with an id win and appends the entry together with its table row.
 */
#include "controllercatalogue.h"

#include "app/configstore.h"

ControllerCatalogue::ControllerCatalogue()
    : rows_(tr("Controllers"), {tr("Type Id"), tr("Other Info")})
{
}

void ControllerCatalogue::load(const ConfigStore &store)
{
    if (!rows_.startLoading())
        return;
    for (const QString &value : store.values(QStringLiteral("CONTROLLER")))
        add(value);
}

ControllerEntry ControllerCatalogue::parse(const QString &value, ItemWalker::Report report)
{
    ItemWalker items(value, report);
    ControllerEntry entry;
    entry.id = items.next();
    entry.namePattern = items.next();
    entry.infoPattern = items.next();
    return entry;
}

bool ControllerCatalogue::add(const QString &value)
{
    ControllerEntry parsed = parse(value);
    if (!ids_.claim(parsed.id)) {
        ids_.sayDuplicate(parsed.id);
        return false;
    }
    // Copied before the move below, which leaves parsed without its patterns. The order here
    // decides which label is at(0) and which at(1).
    const QStringList texts {parsed.namePattern, parsed.infoPattern};
    rows_.append(std::move(parsed), texts,
                 [](ControllerEntry &entry, const QList<QLabel *> &labels) {
                     entry.nameLabel = labels.at(0);
                     entry.infoLabel = labels.at(1);
                 });
    return true;
}
