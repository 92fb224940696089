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
    for (const QString &value : store.values(QStringLiteral("AXIS_DEADZONE")))
        setDeadzone(value);
}

std::optional<double> ButtonCatalogue::parseDeadzone(const QString &text)
{
    bool ok = false;
    const double deadzone = text.toDouble(&ok);
    // Written so that a NaN fails too.
    if (!ok || !(deadzone >= 0.0 && deadzone < 1.0))
        return std::nullopt;
    return deadzone;
}

// The last line for an id counts; a line with an unknown id or a value out of range changes
// nothing (the configuration check names both).
void ButtonCatalogue::setDeadzone(const QString &value)
{
    ItemWalker items(value);
    const QString id = items.next();
    const std::optional<double> deadzone = parseDeadzone(items.next());
    if (!deadzone)
        return;
    for (ButtonEntry &entry : entries_) {
        if (entry.id == id) {
            entry.deadzone = *deadzone;
            return;
        }
    }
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

std::optional<QString> ButtonCatalogue::elementOf(const QString &id) const
{
    for (const ButtonEntry &entry : entries_) {
        if (entry.id == id)
            return entry.elementName;
    }
    return std::nullopt;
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
