/*
 * Matches replies against the commands recorded by sent() and reports the refusals among them. A
 * node's own refusal is looked up directly by node and command, while the server's word that a
 * node is down is compared with every recorded command, since it lacks the channel. Both ways emit
 * refused() first and then pass through say(), which limits only the log.
 */
#include "replylog.h"

#include "stars/amsg.h"

#include <QElapsedTimer>

namespace {

const QString errorMark = QStringLiteral("Er:");

QString keyOf(const QString &node, const QString &command)
{
    return node + u' ' + command;
}

} // namespace

ReplyLog::ReplyLog(QObject *parent)
    : QObject(parent)
{
    // The timer is shared because copies of a std::function must go on reading the same start; it
    // starts at the first call.
    clock_ = [timer = std::make_shared<QElapsedTimer>()] {
        if (!timer->isValid())
            timer->start();
        return timer->elapsed();
    };
}

void ReplyLog::sent(const QString &node, const QString &text)
{
    const QString command = text.section(u' ', 0, 0, QString::SectionSkipEmpty);
    // Entries stay after a reply, so a command sent once has each later refusal heard too.
    if (!command.isEmpty())
        sent_.insert(keyOf(node, command));
}

void ReplyLog::takeReply(const AMsg &msg)
{
    const QString text = msg.paramText.trimmed();
    if (msg.fromFull == QLatin1String("System")) {
        // The server answers for a node that is not connected, naming it without its channel.
        const QString node = msg.downNode();
        if (node.isEmpty())
            return;
        const QString reason = msg.downReply().mid(errorMark.size()).trimmed();
        bool ours = false;
        for (const QString &key : std::as_const(sent_)) {
            const QString sentNode = key.section(u' ', 0, 0);
            // The key is split at its first blank, which holds only while node names contain none.
            // If Stop went to Stage1.X1 and Stage1.X2, one reply that Stage1 is down emits
            // refused() twice but logs one line.
            if (AMsg::bareNode(sentNode) != node || key.section(u' ', 1) != msg.command)
                continue;
            ours = true;
            emit refused(sentNode, msg.command, reason);
        }
        // One line for the node, whichever of its channels the command went to.
        if (ours)
            say(keyOf(node, msg.command), tr("%1 is down: %2 not done").arg(node, msg.command));
        return;
    }
    const QString key = keyOf(msg.fromFull, msg.command);
    if (!text.startsWith(errorMark) || !sent_.contains(key))
        return;
    const QString reason = text.mid(errorMark.size()).trimmed();
    emit refused(msg.fromFull, msg.command, reason);
    say(key, tr("%1 refused %2: %3").arg(msg.fromFull, msg.command, reason));
}

void ReplyLog::say(const QString &key, const QString &line)
{
    const qint64 now = clock_();
    const auto last = lastSaid_.constFind(key);
    // The time is stored only when a line is said: after one at 0 ms, refusals at 400 and 999 stay
    // quiet and one at 1000 is logged. Storing it each time would silence a steady run of refusals
    // for good.
    if (last != lastSaid_.constEnd() && now - *last < quietMs)
        return;
    lastSaid_.insert(key, now);
    emit log(line, QColor(255, 0, 0));
}
