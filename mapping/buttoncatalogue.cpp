#include "buttoncatalogue.h"

#include "app/configstore.h"

#include <QDebug>
#include <QLabel>

ButtonCatalogue::ButtonCatalogue()
    : window_(tr("Buttons"), {tr("ID of Button"), tr("Name of Button")})
{
}

void ButtonCatalogue::load(const ConfigStore &store)
{
    if (loaded_)
        return;
    loaded_ = true;
    for (const QString &value : store.values(QStringLiteral("BUTTON")))
        add(value);
}

ButtonEntry ButtonCatalogue::parse(const QString &value, ItemWalker::Report report)
{
    ItemWalker items(value, report);
    ButtonEntry entry;
    entry.id = items.next();
    entry.elementName = items.next();
    entry.displayName = items.next();
    return entry;
}

bool ButtonCatalogue::add(const QString &value)
{
    ButtonEntry parsed = parse(value);
    for (const ButtonEntry &entry : entries_) {
        if (entry.id == parsed.id) {
            qDebug().nospace() << "The same buttn of id " << parsed.id
                               << " has already been registered";
            return false;
        }
    }
    const QList<QLabel *> labels = window_.appendRow({parsed.elementName, parsed.displayName});
    parsed.elementLabel = labels.at(0);
    parsed.displayLabel = labels.at(1);
    entries_.push_back(std::move(parsed));
    return true;
}

const ButtonEntry *ButtonCatalogue::findByElementName(const QString &elementName) const
{
    // An entry whose element name is missing names no element, even one SDL gives no name.
    if (elementName.isEmpty())
        return nullptr;
    for (const ButtonEntry &entry : entries_) {
        if (entry.elementName == elementName)
            return &entry;
    }
    return nullptr;
}
