#include "controllercatalogue.h"

#include "app/configstore.h"
#include "app/lineitems.h"

#include <QDebug>
#include <QLabel>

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

bool ControllerCatalogue::add(const QString &value)
{
    const QStringList items = takeItems(value, 3);
    for (const ControllerEntry &entry : entries_) {
        if (entry.id == items.at(0)) {
            qDebug().nospace() << "The same controller of id " << items.at(0)
                               << " has already been registered";
            return false;
        }
    }
    const QList<QLabel *> labels = window_.appendRow({items.at(1), items.at(2)});
    entries_.push_back({items.at(0), items.at(1), items.at(2), labels.at(0), labels.at(1)});
    return true;
}
