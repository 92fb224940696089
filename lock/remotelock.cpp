/*
 * Decides which nodes may lock or unlock the panel and remembers who holds the lock. lock() and
 * unlock() test a sender first against the allowed names, then against the holder, and turn a
 * refusal into a log line and a reply through refuse(). State changes before a signal goes out, so
 * a slot that reads isLocked(), holder() or reason() sees the new values.
 */
#include "remotelock.h"

#include "app/configstore.h"
#include "app/itemwalker.h"
#include "app/optionreader.h"
#include "stars/amsg.h"

#include <utility>

namespace {

const QColor lockColour(204, 102, 0);

// What a remote node writes reaches the banner and the log only this long: a request may be a
// line of any length.
QString shortened(const QString &text)
{
    // Counted in UTF-16 units: 200 pass unchanged, 201 are cut to 200, or to 199 where the cut
    // would split a surrogate pair.
    constexpr qsizetype longest = 200;
    if (text.size() <= longest)
        return text;
    // A character outside the basic plane is kept whole or left out whole.
    const qsizetype end = text.at(longest - 1).isHighSurrogate() ? longest - 1 : longest;
    return text.left(end);
}

} // namespace

RemoteLock::RemoteLock(QObject *parent)
    : QObject(parent)
{
}

RemoteLock::Line RemoteLock::readLine(const QString &value)
{
    Line line;
    ItemWalker items(value, ItemWalker::Quiet);
    while (!items.atEnd()) {
        const QString item = items.next();
        if (item.isEmpty())
            continue;
        // A sender is compared without its channel.
        const QString node = AMsg::bareNode(item);
        if (node != item) {
            line.problems.append(QStringLiteral("REMOTE_LOCK node %1: a sender is compared "
                                                "without its channel; write %2")
                                     .arg(quoted(item), quoted(node)));
        }
        // A node written with a channel is reported above but still accepted by its bare name; an
        // item with no name left is only reported.
        if (!node.isEmpty())
            line.nodes.append(node);
    }
    // Skipped when a problem is already noted, so that one bad item does not give two messages.
    if (line.nodes.isEmpty() && line.problems.isEmpty())
        line.problems.append(QStringLiteral("REMOTE_LOCK names no node"));
    return line;
}

QStringList RemoteLock::allowedNodes(const ConfigStore &store)
{
    QStringList nodes;
    for (const QString &value : store.values(QStringLiteral("REMOTE_LOCK"))) {
        for (const QString &node : readLine(value).nodes) {
            if (!nodes.contains(node))
                nodes.append(node);
        }
    }
    return nodes;
}

QString RemoteLock::lock(const QString &fromNode, const QString &reason)
{
    const QString command = QStringLiteral("Lock");
    // Tested on each request, so a holder since taken off the list is refused too; unlockHere()
    // can still lift its lock.
    if (!allowed_.contains(fromNode))
        return refuse(command, fromNode,
                      QStringLiteral("%1 may not lock this panel.").arg(fromNode));
    if (locked_ && holder_ != fromNode)
        return refuse(command, fromNode, QStringLiteral("locked by %1.").arg(holder_));
    locked_ = true;
    holder_ = fromNode;
    reason_ = shortened(reason.trimmed());
    emit log(reason_.isEmpty() ? tr("Locked by %1").arg(fromNode)
                               : tr("Locked by %1: %2").arg(fromNode, reason_),
             lockColour);
    // Said again for a new reason, which the panel shows.
    emit lockedChanged(true);
    return QStringLiteral("Ok:");
}

QString RemoteLock::unlock(const QString &fromNode)
{
    const QString command = QStringLiteral("Unlock");
    if (!allowed_.contains(fromNode))
        return refuse(command, fromNode,
                      QStringLiteral("%1 may not unlock this panel.").arg(fromNode));
    if (locked_ && holder_ != fromNode)
        return refuse(command, fromNode, QStringLiteral("locked by %1.").arg(holder_));
    // Unlocking a panel that is not locked is answered Ok, with no log line and no signal.
    if (std::exchange(locked_, false)) {
        emit log(tr("Unlocked by %1").arg(fromNode), lockColour);
        emit lockedChanged(false);
    }
    return QStringLiteral("Ok:");
}

void RemoteLock::unlockHere()
{
    if (!std::exchange(locked_, false))
        return;
    // holder_ keeps its value after the lock is lifted, so it can still be named here; only
    // locked_ tells whether a lock holds.
    emit log(tr("Unlocked here; the lock was held by %1").arg(holder_), lockColour);
    emit lockedChanged(false);
}

QString RemoteLock::refuse(const QString &command, const QString &fromNode, const QString &why)
{
    emit log(tr("Refused %1 from %2: %3").arg(command, shortened(fromNode), shortened(why)),
             lockColour);
    // The sender gets the full reason; only the log line is shortened.
    return QStringLiteral("Er: ") + why;
}
