#pragma once

#include "stars/commandentry.h"

#include <QList>
#include <QString>

// The commands the client answers by itself, in registration order. Ids and names are unique.
class CommandRegistry
{
public:
    // The id `idOf` gives for a name that is not registered; no entry ever has it.
    static constexpr int NotFound = 4;

    // Appends the entry unless its id or name is taken, or the id is NotFound; a clash goes to
    // the debug output.
    void add(int id, const QString &name, const QString &help);
    void add(int id, const QString &name, const QString &help,
             std::function<QString(const AMsg &)> answer);

    // Takes the entry with this name out; a later add may use the name again.
    void remove(const QString &name);

    [[nodiscard]] int idOf(const QString &name) const;
    [[nodiscard]] QString helpOf(const QString &name) const;
    // The entry with exactly this name, or null.
    [[nodiscard]] const CommandEntry *find(const QString &name) const;
    // The names joined by one blank, without empty names and names starting with '@' or '_'.
    [[nodiscard]] QString commandList() const;
    [[nodiscard]] const QList<CommandEntry> &entries() const { return entries_; }
    // An id for one more command: above every id taken and above NotFound.
    [[nodiscard]] int nextFreeId() const;

private:
    QList<CommandEntry> entries_;
};
