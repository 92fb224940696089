#include "buttoncatalogue.h"

#include "app/configstore.h"
#include "app/lineitems.h"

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
    const QStringList items = takeItems(value, 2);
    const std::optional<double> deadzone = parseDeadzone(items.at(1));
    if (!deadzone)
        return;
    for (ButtonEntry &entry : entries_) {
        if (entry.id == items.at(0)) {
            entry.deadzone = *deadzone;
            return;
        }
    }
}

bool ButtonCatalogue::add(const QString &value)
{
    const QStringList items = takeItems(value, 3);
    for (const ButtonEntry &entry : entries_) {
        if (entry.id == items.at(0)) {
            qDebug().nospace() << "The same buttn of id " << items.at(0)
                               << " has already been registered";
            return false;
        }
    }
    const QList<QLabel *> labels = window_.appendRow({items.at(1), items.at(2)});
    entries_.push_back({items.at(0), items.at(1), items.at(2), labels.at(0), labels.at(1)});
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
