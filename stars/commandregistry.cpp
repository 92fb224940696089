/*
 * Keeps the commands in one list and looks them up by scanning it from the front. add() refuses a
 * clashing id or name, so find() can stop at its first match, and idOf() and helpOf() rely on
 * that.
 */
#include "commandregistry.h"

#include "starsdebug.h"

#include <QStringList>

#include <utility>

void CommandRegistry::add(int id, const QString &name, const QString &help)
{
    // Leaves `answer` empty. Calling an empty std::function throws, so test it before use.
    add(id, name, help, nullptr);
}

void CommandRegistry::add(int id, const QString &name, const QString &help,
                          std::function<QString(const AMsg &)> answer)
{
    // An entry with the "not found" id would be found for every unknown name.
    if (id == NotFound) {
        qCDebug(lcStars) << "Reserved id" << id << name << help;
        return;
    }
    // Iterating the list as const keeps a shared QList from being copied just to look at it.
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
    entries_.append(CommandEntry {id, name, help, std::move(answer)});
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

int CommandRegistry::nextFreeId() const
{
    // Added commands come after the built-in ones and the reserved id.
    int id = NotFound + 1;
    for (const CommandEntry &e : entries_)
        id = qMax(id, e.id + 1);
    // Ids 1, 2 and 7 give 8; an empty list gives 5. The highest id is given out again once its
    // entry is removed.
    return id;
}

// The pointer leads into entries_, so a later add() or remove() can leave it dangling.
const CommandEntry *CommandRegistry::find(const QString &name) const
{
    for (const CommandEntry &e : entries_) {
        if (e.name == name)
            return &e;
    }
    return nullptr;
}

void CommandRegistry::remove(const QString &name)
{
    entries_.removeIf([&name](const CommandEntry &e) { return e.name == name; });
}
