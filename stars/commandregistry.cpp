#include "commandregistry.h"

#include "starsdebug.h"

#include <QStringList>

void CommandRegistry::add(int id, const QString &name, const QString &help)
{
    for (const CommandEntry &e : std::as_const(entries_)) {
        if (e.id == id) {
            qCDebug(lcStars) << "Duplicated id" << id << name << help;
            return;
        }
        if (e.name == name) {
            qCDebug(lcStars) << "Duplicated msg" << id << name << help;
            return;
        }
    }
    entries_.append(CommandEntry {id, name, help});
}

int CommandRegistry::idOf(const QString &name) const
{
    const CommandEntry *e = find(name);
    return e ? e->id : NotFound;
}

QString CommandRegistry::helpOf(const QString &name) const
{
    const CommandEntry *e = find(name);
    return e ? e->help : QString();
}

QString CommandRegistry::commandList() const
{
    QStringList names;
    for (const CommandEntry &e : entries_) {
        if (!e.name.isEmpty() && !e.name.startsWith(u'@') && !e.name.startsWith(u'_'))
            names.append(e.name);
    }
    return names.join(u' ');
}

const CommandEntry *CommandRegistry::find(const QString &name) const
{
    for (const CommandEntry &e : entries_) {
        if (e.name == name)
            return &e;
    }
    return nullptr;
}
