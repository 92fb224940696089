/*
 * Turns the BUTTON and AXIS_DEADZONE lines of the configuration into table rows and answers
 * lookups on them. Loading parses a line, claims its id and only then appends a row, so the first
 * line with an id wins. Parsing is static and touches no rows, which lets the configuration check
 * read lines by the same rules. Lookups scan the rows in load order.
 */
#include "buttoncatalogue.h"

#include "app/configstore.h"
#include "app/optionreader.h"

ButtonCatalogue::ButtonCatalogue()
    : rows_(tr("Buttons"), {tr("ID of Button"), tr("Name of Button")})
{
}

void ButtonCatalogue::load(const ConfigStore &store)
{
    if (!rows_.startLoading())
        return;
    for (const QString &value : store.values(QStringLiteral("BUTTON")))
        add(value);
    // Dead zones come second because they attach only to rows already present; an AXIS_DEADZONE
    // line may therefore stand above its BUTTON line.
    for (const QString &value : store.values(QStringLiteral("AXIS_DEADZONE")))
        setDeadzone(value);
}

std::optional<double> ButtonCatalogue::parseDeadzone(const QString &text)
{
    // "0" and "0.25" pass, while "1", "-0.1" and empty text give none.
    bool ok = false;
    const double deadzone = text.toDouble(&ok);
    // Written so that a NaN fails too.
    if (!ok || !(deadzone >= 0.0 && deadzone < 1.0))
        return std::nullopt;
    return deadzone;
}

ButtonCatalogue::DeadzoneLine ButtonCatalogue::readDeadzone(const QString &value,
                                                            ItemWalker::Report report)
{
    ItemWalker items(value, report);
    DeadzoneLine line;
    line.id = items.next();
    const QString text = items.next();
    line.deadzone = parseDeadzone(text);
    // A missing second item arrives as empty text and so gets a problem too; the id is kept either
    // way.
    if (!line.deadzone) {
        line.problem
            = QStringLiteral("dead zone %1 is not a number from 0 up to below 1").arg(quoted(text));
    }
    return line;
}

// The last line for an id counts; a line with an unknown id or a value out of range changes
// nothing (the configuration check names both).
void ButtonCatalogue::setDeadzone(const QString &value)
{
    const DeadzoneLine line = readDeadzone(value);
    if (!line.deadzone)
        return;
    if (ButtonEntry *entry = rows_.find(line.id))
        entry->deadzone = *line.deadzone;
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
    if (!ids_.claim(parsed.id)) {
        ids_.sayDuplicate(parsed.id);
        return false;
    }
    // Taken before the entry is moved from; the order here must match the label indexes below.
    const QStringList texts {parsed.elementName, parsed.displayName};
    rows_.append(std::move(parsed), texts, [](ButtonEntry &entry, const QList<QLabel *> &labels) {
        entry.elementLabel = labels.at(0);
        entry.displayLabel = labels.at(1);
    });
    return true;
}

std::optional<QString> ButtonCatalogue::elementOf(const QString &id) const
{
    for (const ButtonEntry &entry : entries()) {
        if (entry.id == id)
            return entry.elementName;
    }
    // Differs from an empty string, which means the id exists but its line names no element.
    return std::nullopt;
}

const ButtonEntry *ButtonCatalogue::findByElementName(const QString &elementName) const
{
    // An entry whose element name is missing names no element, even one SDL gives no name.
    if (elementName.isEmpty())
        return nullptr;
    for (const ButtonEntry &entry : rows_.entries()) {
        if (entry.elementName == elementName)
            return &entry;
    }
    return nullptr;
}
