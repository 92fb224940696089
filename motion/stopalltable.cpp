/*
 * Reads STOP_ALL values into node and command pairs and keeps those without problems. read()
 * judges one value and stores nothing, so load() alone decides what is left out.
 */
#include "stopalltable.h"

#include "app/configstore.h"
#include "app/itemwalker.h"
#include "app/optionreader.h"
#include "motion/motiondebug.h"

StopAllTable::Reading StopAllTable::read(const QString &value)
{
    Reading reading;
    ItemWalker walk(value, ItemWalker::Quiet);
    reading.line.node = walk.next();
    reading.line.command = walk.next();
    if (reading.line.node.isEmpty())
        reading.problems.append(QStringLiteral("no node"));
    else if (reading.line.command.isEmpty())
        reading.problems.append(QStringLiteral("no command"));
    // The command is one item: a line that goes on would be sent other than written.
    const QString rest = walk.next();
    // With "Stage1.X1 Stop now" the node is Stage1.X1, the command Stop and the rest "now", so the
    // line is left out whole rather than sent as a bare Stop.
    if (!rest.isEmpty())
        reading.problems.append(
            QStringLiteral("%1 after the command: quote a command with blanks").arg(quoted(rest)));
    return reading;
}

void StopAllTable::load(const ConfigStore &store)
{
    if (loaded_)
        return;
    // Set even when the store has no such line; without this flag a second load would append every
    // line again.
    loaded_ = true;
    for (const QString &value : store.values(QStringLiteral("STOP_ALL"))) {
        Reading reading = read(value);
        if (!reading.problems.isEmpty()) {
            qCDebug(lcMotion).noquote()
                << QStringLiteral("STOP_ALL %1 left out: %2")
                       .arg(quoted(value.trimmed()), reading.problems.join(QStringLiteral("; ")));
            continue;
        }
        lines_.push_back(std::move(reading.line));
    }
}
