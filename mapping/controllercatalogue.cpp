#include "controllercatalogue.h"

#include "app/configstore.h"

#include <QDebug>
#include <QLabel>
#include <algorithm>

ControllerCatalogue::ControllerCatalogue()
    : window_(tr("Controllers"), {tr("Type Id"), tr("Other Info")})
{
}

void ControllerCatalogue::load(const ConfigStore &store)
{
    if (loaded_)
        return;
    loaded_ = true;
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
    for (const ControllerEntry &entry : entries_) {
        if (entry.id == parsed.id) {
            qDebug().nospace() << "The same controller of id " << parsed.id
                               << " has already been registered";
            return false;
        }
    }
    const QList<QLabel *> labels = window_.appendRow({parsed.namePattern, parsed.infoPattern});
    parsed.nameLabel = labels.at(0);
    parsed.infoLabel = labels.at(1);
    entries_.push_back(std::move(parsed));
    return true;
}

bool ControllerCatalogue::contains(const QString &id) const
{
    return std::any_of(entries_.cbegin(), entries_.cend(),
                       [&id](const ControllerEntry &entry) { return entry.id == id; });
}
